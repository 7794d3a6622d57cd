// Custom-quota files carry a book's non-standard quotas to another book.
#include "libraries/quotabook/CustomQuotaExchange.h"

#include "core/data/uDM.h"

#include "SchemaChecks.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each test exports from one book and imports into the other. Both books are working databases
// opened from the paths DecDataFile returns for two quota books in the program folder's quota
// libraries.
class CustomQuotaExchangeTest : public ::testing::Test
{
protected:
    // The quota libraries must be added before openBook runs, because the books are looked up
    // under QuotaLibPath. The template must exist because every export starts from it. Any failed
    // step ends the test before source or target is used.
    void SetUp() override
    {
        ASSERT_TRUE(fixture.start());
        ASSERT_TRUE(fixture.addQuotaLibraries());
        ASSERT_TRUE(QFile::exists(emptyTemplate()));
        source = openBook(u"2010技改定额.bde"_s);
        target = openBook(u"2010检修定额.bde"_s);
        ASSERT_TRUE(source && target);
    }

    // The export writes exchangeFile and the import reads it back, so one path links both halves
    // of a test.
    QString emptyTemplate() const { return fixture.appPath() + u"BZ/temp.bls"_s; }
    QString exchangeFile() const { return fixture.appPath() + u"ZBDEK1.mdb"_s; }

    // An empty path from DecDataFile gives null. SetUp's last assertion turns that into a failed
    // test, not a null dereference.
    std::unique_ptr<OpenedDatabase> openBook(const QString &name)
    {
        const QString copy = fixture.dm().DecDataFile(QuotaLibPath + name);
        if (copy.isEmpty())
            return nullptr;
        return std::make_unique<OpenedDatabase>(copy);
    }

    // Returns "|"-joined rows: first every deB quota whose code starts with ZB, then the deRCJF
    // lines of those codes ordered by code and PX. One list therefore checks both tables and their
    // order. For example, ZB-1 with R001 and C002 gives its quota line, then R001's line, then
    // C002's line.
    QStringList customQuotas(const OpenedDatabase &book) const
    {
        return readLines(book.connection(), u"select BH,XM,JJ,BZ,bzJJ,PX from deB where BH like 'ZB%' order by BH"_s) +
               readLines(book.connection(), u"select BH,DH,DWYL,bzDWYL,BZ,PX from deRCJF where BH like 'ZB%' order by BH,PX"_s);
    }

    // Supplies appPath and dm() to every exchange in the test.
    ProgramFolderFixture fixture;
    // source is the book exports are taken from, and target is the book imports go into. SetUp
    // reopens both for each test.
    std::unique_ptr<OpenedDatabase> source;
    std::unique_ptr<OpenedDatabase> target;
};

TEST_F(CustomQuotaExchangeTest, NonStandardQuotasTravelWithTheirComponents)
{
    // Seeds two custom quotas into source: ZB-1 with component lines R001 (bzDWYL 2, BZ 1) and
    // C002, and ZB-2 with no lines. The expected rows below show that import keeps JJ, DWYL and PX
    // but writes BZ, bzJJ and bzDWYL as 0. For example, R001's 2|2|1 arrives as 2|0|0.
    ASSERT_EQ(scriptError(source->connection(),
                          u"insert into deB(BH,ZLID,FLID,XM,DW,JJ,RG,CL,JX,BZ,PX) values"
                          "('ZB-1','01','0101','自编一','台',96,96,0,0,0,900),('ZB-2','01','0101','自编二','台',0,0,0,0,0,901);"
                          "insert into deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) values('ZB-1','R001',2,2,1,1),('ZB-1','C002',0,0,0,2);"_s),
              QString());
    // Receives the reason for a failed export or import, which the assertions print.
    QString error;
    CustomQuotaExchange exported(fixture.dm(), source->connection());
    ASSERT_TRUE(exported.exportTo(emptyTemplate(), exchangeFile(), &error)) << error.toStdString();

    CustomQuotaExchange imported(fixture.dm(), target->connection());
    CustomQuotaExchange::ImportCounts counts;
    ASSERT_TRUE(imported.importFrom(exchangeFile(), &counts, &error)) << error.toStdString();
    // Both codes are new to target, so both count as imported and none as skipped.
    EXPECT_EQ(counts.imported, 2);
    EXPECT_EQ(counts.skipped, 0);
    // Imported quotas are non-standard with no standard values, and keep the file's order.
    EXPECT_EQ(customQuotas(*target),
              (QStringList{u"ZB-1|自编一|96|0|0|900"_s, u"ZB-2|自编二|0|0|0|901"_s, u"ZB-1|R001|2|0|0|1"_s,
                           u"ZB-1|C002|0|0|0|2"_s}));
    // Counts target's JD-coded quotas whose BZ is false. The expected 0 shows the import did not
    // touch the book's own quotas.
    EXPECT_EQ(readLines(target->connection(), u"select count(*) from deB where BH like 'JD%' and not BZ"_s),
              QStringList{u"0"_s});
}

// A file imported into the book it came from, or twice, adds no second quota of a code and no
// component twice: ZB-1 keeps its one line, which its price counts once. A file repeating a
// code or a component adds it once.
TEST_F(CustomQuotaExchangeTest, CodesTheBookHasAreSkippedAndCounted)
{
    // ZB-1 with one component line is exported and then imported back into source, which already
    // has that code.
    ASSERT_EQ(scriptError(source->connection(),
                          u"insert into deB(BH,ZLID,FLID,XM,DW,JJ,RG,CL,JX,BZ,PX) values"
                          "('ZB-1','01','0101','自编一','台',96,96,0,0,0,900);"
                          "insert into deRCJF(BH,DH,DWYL,bzDWYL,BZ,PX) values('ZB-1','R001',2,0,0,1);"_s),
              QString());
    QString error;
    ASSERT_TRUE(CustomQuotaExchange(fixture.dm(), source->connection()).exportTo(emptyTemplate(), exchangeFile(), &error))
        << error.toStdString();
    // This snapshot lets the self-import be shown to change neither deB nor deRCJF.
    const QStringList before = customQuotas(*source);

    CustomQuotaExchange::ImportCounts counts;
    ASSERT_TRUE(CustomQuotaExchange(fixture.dm(), source->connection()).importFrom(exchangeFile(), &counts, &error))
        << error.toStdString();
    EXPECT_EQ(counts.imported, 0);
    // A code the book already has is counted as skipped: ZB-1 gives imported 0 and skipped 1.
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(customQuotas(*source), before);

    // The same file twice into another book: the second import adds nothing.
    for (const qint64 imported : {1, 0}) {
        ASSERT_TRUE(CustomQuotaExchange(fixture.dm(), target->connection()).importFrom(exchangeFile(), &counts, &error));
        EXPECT_EQ(counts.imported, imported);
        EXPECT_EQ(counts.skipped, 1 - imported);
    }
    // ZB-1 is present exactly once with one line, so its price counts that line once.
    EXPECT_EQ(customQuotas(*target), (QStringList{u"ZB-1|自编一|96|0|0|900"_s, u"ZB-1|R001|2|0|0|1"_s}));

    // A file whose book had doubled a quota and its lines.
    const QString scratch = fixture.appPath() + u"doubled.db"_s;
    const QString doubled = fixture.appPath() + u"doubled.mdb"_s;
    // A plain database whose tables have the exchange file's columns, with ZJF in place of BZ.
    // Both deB and deRCJF hold ZB-3 twice.
    ASSERT_TRUE(makeDatabase(scratch, {u"create table deB(BH,ZLID,FLID,XM,DW,JJ,RG,CL,JX,ZJF,PX)"_s,
                                       u"create table deRCJF(BH,DH,DWYL,PX)"_s,
                                       u"insert into deB values('ZB-3','01','0101','自编三','台',48,48,0,0,0,902),"
                                       "('ZB-3','01','0101','自编三','台',48,48,0,0,0,902)"_s,
                                       u"insert into deRCJF values('ZB-3','R001',1,1),('ZB-3','R001',1,1)"_s}));
    // Converts the plain scratch database into the container form that importFrom reads.
    ASSERT_TRUE(fixture.dm().EncDataFile(scratch, doubled, true, &error)) << error.toStdString();
    ASSERT_TRUE(CustomQuotaExchange(fixture.dm(), target->connection()).importFrom(doubled, &counts, &error))
        << error.toStdString();
    // The repeated deB row counts as skipped, giving 1 imported and 1 skipped. The repeated R001
    // line is added only once.
    EXPECT_EQ(counts.imported, 1);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(readLines(target->connection(), u"select count(*) from deB where BH='ZB-3'"_s), QStringList{u"1"_s});
    EXPECT_EQ(readLines(target->connection(), u"select BH,DH,DWYL from deRCJF where BH='ZB-3'"_s),
              QStringList{u"ZB-3|R001|1"_s});
}

TEST_F(CustomQuotaExchangeTest, ABookWithoutCustomQuotasExportsEmptyTables)
{
    QString error;
    ASSERT_TRUE(CustomQuotaExchange(fixture.dm(), source->connection()).exportTo(emptyTemplate(), exchangeFile(), &error))
        << error.toStdString();
    // The exported file is read back through DecDataFile, the same path openBook uses. The tables
    // exist even though they are empty.
    const std::unique_ptr<OpenedDatabase> file =
        std::make_unique<OpenedDatabase>(fixture.dm().DecDataFile(exchangeFile()));
    // Joins both counts into one line, so "0/0" checks deB and deRCJF together.
    EXPECT_EQ(readLines(file->connection(), u"select (select count(*) from deB)||'/'||(select count(*) from deRCJF)"_s),
              QStringList{u"0/0"_s});
}

TEST_F(CustomQuotaExchangeTest, AFileThatIsNoExchangeFileChangesNothing)
{
    // A copy of the blank template: a container that importFrom still refuses.
    const QString noTables = fixture.appPath() + u"empty.mdb"_s;
    ASSERT_TRUE(QFile::copy(emptyTemplate(), noTables));
    const QString garbage = fixture.appPath() + u"garbage.mdb"_s;
    ASSERT_TRUE(writeFile(garbage, "not a container"));
    const QStringList before = readLines(target->connection(), u"select count(*) from deB"_s);
    // A template copy, bytes that are no container, and a path that does not exist. Each must fail
    // with a non-empty error and leave target's deB count unchanged.
    for (const QString &file : QStringList{noTables, garbage, fixture.appPath() + u"missing.mdb"_s}) {
        QString error;
        CustomQuotaExchange::ImportCounts counts;
        EXPECT_FALSE(CustomQuotaExchange(fixture.dm(), target->connection()).importFrom(file, &counts, &error))
            << file.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readLines(target->connection(), u"select count(*) from deB"_s), before);
}

TEST_F(CustomQuotaExchangeTest, AFileOfEndlessOrTriggeredRowsIsRefusedBeforeACopy)
{
    // This recursive query has no stop condition, so reading all its rows never ends.
    const QString endless = u"with recursive n(i) as (select 1 union all select i+1 from n) "
                            "select 'ZB-'||i as BH,'01' as ZLID,'0101' as FLID,'x' as XM,'台' as DW,1 as JJ,1 as RG,"
                            "0 as CL,0 as JX,1 as ZJF,i as PX from n"_s;
    // In each case, reading or copying deB would not end. In one, deB is the endless view. In the
    // other, a trigger re-inserts all of deB after every insert. importFrom must fail with an
    // error that names the view or the trigger.
    const struct {
        const char *name;
        QStringList statements;
        const char *reason;
    } cases[] = {
        {"view.mdb", {u"create view deB as "_s + endless, u"create table deRCJF(BH,DH,DWYL,PX)"_s}, "视图［deB］"},
        {"trigger.mdb",
         {u"create table deB(BH,ZLID,FLID,XM,DW,JJ,RG,CL,JX,ZJF,PX)"_s, u"create table deRCJF(BH,DH,DWYL,PX)"_s,
          u"create trigger grow after insert on deB begin insert into deB select * from deB; end"_s},
         "触发器［grow］"},
    };
    const QStringList before = readLines(target->connection(), u"select count(*) from deB"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString scratch = fixture.appPath() + u"scratch.db"_s;
        const QString file = fixture.appPath() + QString::fromUtf8(c.name);
        QString error;
        ASSERT_TRUE(makeDatabase(scratch, c.statements));
        ASSERT_TRUE(fixture.dm().EncDataFile(scratch, file, true, &error)) << error.toStdString();
        CustomQuotaExchange::ImportCounts counts;
        EXPECT_FALSE(CustomQuotaExchange(fixture.dm(), target->connection()).importFrom(file, &counts, &error));
        // The reason is matched with contains, so the wording around the quoted name may vary.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    }
    // Neither refused file may leave rows in target.
    EXPECT_EQ(readLines(target->connection(), u"select count(*) from deB"_s), before);
}

} // namespace
