// Fee and other-cost template files: export then import gives the lines back exactly; a file
// that is damaged, of another kind or foreign imports nothing and says why; policy topics.
#include "costing/fees/CostTemplateFile.h"
#include "core/data/DataFileContainer.h"

#include "OpenProjectTest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test starts from QFB, QTF and GCCS emptied and refilled with a fixed set: two fee lines for
// GCID 7 in both ZLB 2 and ZLB 3, one fee line for GCID 8, two QTF lines for GCID 7, and a
// template name per fee sheet in GCCS.
class CostTemplatesTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        // Exported files and scratch databases go in this folder; mkpath also succeeds when it
        // already exists.
        QDir().mkpath(fixture.appPath() + u"temp"_s);
        exec(u"delete from QFB"_s);
        exec(u"delete from QTF"_s);
        exec(u"delete from GCCS"_s);
        // The same two rows go into ZLB 2 and ZLB 3, so sheet 3 can later serve as the expected
        // value for sheet 2; the doubled quotes store a remark holding single quotes, and NULL
        // next to '' keeps both empty forms in the data.
        for (int zlb : {2, 3}) {
            exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,BeiZhu,SM,PX,bzFY,bzYJ,FY) values"
                 "(7,?,'01','01','一','直接费','1～1之和','备注''一''','说明一',1,1,'1～1之和',5),"
                 "(7,?,'0101','01','1','人工费','安装定额人工费*2',NULL,'',2,0,NULL,5)"_s,
                 {zlb, zlb});
        }
        // A line of GCID 8 in ZLB 2, which an import into GCID 7 must leave in place.
        exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,PX) values(8,2,'01','01','一','别的工程',1)"_s);
        exec(u"insert into QTF(GCID,ZLID,FLID,XH,XM,YJ,PX,ZD,bzFY,bzYJ) values"
             "(7,'01','01','1','管理费','1.1～1.1之和',1,1,1,'1.1～1.1之和'),"
             "(7,'0101','01','1.1','经费','安装工程费×2%',2,0,1,'安装工程费×1%')"_s);
        // Each sheet's name is kept under qfBM followed by its ZLB; templateName reads it back and
        // an import rewrites only the one for its own sheet.
        exec(u"insert into GCCS(GCID,csName,csValue) values(7,'qfBM2','旧模板'),(7,'qfBM3','旧模板')"_s);
    }

    QString file(const QString &name) const { return fixture.appPath() + u"temp/"_s + name; }

    // Returns only the columns a template carries, in PX order, so sheets of different ZLB or
    // different row IDs compare equal when their lines match.
    QStringList feeLines(int gcid, int zlb)
    {
        return readLines(db, u"select ZLID,FLID,XH,XM,YJ,BeiZhu,SM,PX,bzFY,bzYJ from QFB where GCID=? and ZLB=? "
                             "order by PX"_s,
                         {gcid, zlb});
    }

    // Takes a snapshot of all three tables, IDs included, so a failed import can be shown to have
    // changed no row at all.
    QStringList everything()
    {
        return readLines(db, u"select * from QFB order by ID"_s) + readLines(db, u"select * from QTF order by ID"_s)
               + readLines(db, u"select GCID,csName,csValue from GCCS order by ID"_s);
    }

    // Lists the .lsdt files in UserDataPath; tests compare this before and after to show that no
    // extra working copy is left behind.
    QStringList workingCopies() const
    {
        return QDir(UserDataPath).entryList({u"*.lsdt"_s}, QDir::Files);
    }

    // Builds a fresh CostTemplateFile for GCID 7 on each call; other costs are scoped with ZLB 0.
    CostTemplateFile fees(int zlb) { return CostTemplateFile(fixture.dm(), db, {CostLineScope::Table::Fees, 7, zlb}); }
    CostTemplateFile otherCosts()
    {
        return CostTemplateFile(fixture.dm(), db, {CostLineScope::Table::OtherCosts, 7, 0});
    }

    // This is the opened project document's connection, given to every CostTemplateFile and read
    // by the line helpers.
    QSqlDatabase db = document.connection();
};

// Exports sheet 2, spoils sheet 3, then imports into sheet 3: sheet 3 must equal the old sheet 2
// line for line, and sheet 2, GCID 8 and the qfBM2 name must stay as they were.
TEST_F(CostTemplatesTest, FeeSheetRoundTripsIntoAnotherSheetKindOnly)
{
    const QStringList original = feeLines(7, 2);
    const QStringList copiesBefore = workingCopies();
    QString error;
    ASSERT_TRUE(fees(2).exportTo(file(u"备份.bqf"_s), &error)) << error.toStdString();
    EXPECT_EQ(workingCopies(), copiesBefore); // the scratch database is gone
    // Changed text and an extra third row make the import prove it replaces the sheet rather than
    // merging into it; every such row must be gone afterwards.
    exec(u"update QFB set YJ='改过', XM='改过' where GCID=7 and ZLB=3"_s);
    exec(u"insert into QFB(GCID,ZLB,XM,PX) values(7,3,'多余',3)"_s);
    ASSERT_TRUE(fees(3).importFrom(file(u"备份.bqf"_s), u"备份"_s, &error)) << error.toStdString();
    EXPECT_EQ(feeLines(7, 3), original);
    EXPECT_EQ(feeLines(7, 2), original);
    EXPECT_EQ(feeLines(8, 2).size(), 1);
    // The name passed to importFrom becomes the sheet's template name.
    EXPECT_EQ(readValue(db, u"select csValue from GCCS where GCID=7 and csName='qfBM3'"_s).toString(), u"备份"_s);
    EXPECT_EQ(fees(3).templateName(), u"备份"_s);
    EXPECT_EQ(fees(2).templateName(), u"旧模板"_s);
    EXPECT_EQ(workingCopies(), copiesBefore);
}

TEST_F(CostTemplatesTest, OtherCostsRoundTripWithTheirAutomaticMark)
{
    // ZD is included here because other-cost lines must carry it through the file as well.
    const QString columns = u"select ZLID,FLID,XH,XM,YJ,BeiZhu,SM,PX,bzFY,bzYJ,ZD from QTF where GCID=7 order by PX"_s;
    const QStringList original = readLines(db, columns);
    QString error;
    ASSERT_TRUE(otherCosts().exportTo(file(u"其他费.btf"_s), &error)) << error.toStdString();
    // Emptying the whole table means every compared row has to come from the file.
    exec(u"delete from QTF"_s);
    ASSERT_TRUE(otherCosts().importFrom(file(u"其他费.btf"_s), u"其他费"_s, &error)) << error.toStdString();
    EXPECT_EQ(readLines(db, columns), original);
    EXPECT_EQ(otherCosts().templateName(), u"其他费"_s);
}

// The existing file holds junk. Export must replace it whole, because the later import from that
// same file has to succeed and match sheet 3, whose rows equal the original sheet 2.
TEST_F(CostTemplatesTest, ExportReplacesAnExistingFileWhole)
{
    QString error;
    ASSERT_TRUE(writeFile(file(u"旧.bqf"_s), "not a template"));
    ASSERT_TRUE(fees(2).exportTo(file(u"旧.bqf"_s), &error)) << error.toStdString();
    exec(u"delete from QFB where GCID=7 and ZLB=2"_s);
    ASSERT_TRUE(fees(2).importFrom(file(u"旧.bqf"_s), u"旧"_s, &error)) << error.toStdString();
    EXPECT_EQ(feeLines(7, 2), feeLines(7, 3));
}

// A scratch file left behind by an earlier export, or written by another window, is neither
// used nor touched.
TEST_F(CostTemplatesTest, ExportIgnoresScratchFilesLeftBehind)
{
    // These are names an earlier export or another window could have left; their contents are
    // checked unchanged after both exports.
    for (const QString &name : {u"temp.bqf"_s, u"temp.btf"_s})
        ASSERT_TRUE(writeFile(file(name), "left behind"));
    QString error;
    ASSERT_TRUE(fees(2).exportTo(file(u"新.bqf"_s), &error)) << error.toStdString();
    ASSERT_TRUE(otherCosts().exportTo(file(u"新.btf"_s), &error)) << error.toStdString();
    EXPECT_EQ(readFile(file(u"temp.bqf"_s)), QByteArray("left behind"));
    EXPECT_EQ(readFile(file(u"temp.btf"_s)), QByteArray("left behind"));
    exec(u"delete from QFB where GCID=7 and ZLB=2"_s);
    ASSERT_TRUE(fees(2).importFrom(file(u"新.bqf"_s), u"新"_s, &error)) << error.toStdString();
    EXPECT_EQ(feeLines(7, 2), feeLines(7, 3));
}

// Each case file must fail to import with a message containing its expected reason, and must leave
// every table row and the set of working copies exactly as before.
TEST_F(CostTemplatesTest, BadFilesImportNothingAndSayWhy)
{
    ASSERT_TRUE(fixture.addQuotaLibraries());
    QString error;
    ASSERT_TRUE(otherCosts().exportTo(file(u"其他费.btf"_s), &error)) << error.toStdString();
    // An other-costs file renamed with the fee extension is still refused, because it has no QFB
    // table.
    ASSERT_TRUE(QFile::copy(file(u"其他费.btf"_s), file(u"其他费改名.bqf"_s)));
    ASSERT_TRUE(QFile::copy(QuotaLibPath + u"RCJ.bde"_s, file(u"定额库.bqf"_s)));
    ASSERT_TRUE(writeFile(file(u"损坏.bqf"_s), QByteArray("PK\x03\x04 damaged", 14)));
    // The project's own working copy, used as a fee file, cannot be opened as a template.
    ASSERT_TRUE(QFile::copy(project.workingCopy, file(u"工程.bqf"_s)));
    // Templates of the right kind whose table lacks a column or holds no lines.
    const auto container = [&](const QString &name, const QString &table) {
        const QString scratch = fixture.appPath() + u"temp/"_s + name + u".db"_s;
        ASSERT_TRUE(makeDatabase(scratch, {table}));
        ASSERT_TRUE(fixture.dm().EncDataFile(scratch, file(name), true, &error)) << error.toStdString();
    };
    container(u"缺列.bqf"_s, u"create table QFB(ID integer primary key, ZLID, FLID, XH, XM, YJ, BeiZhu, SM, PX, bzFY)"_s);
    container(u"空表.bqf"_s,
              u"create table QFB(ID integer primary key, ZLID, FLID, XH, XM, YJ, BeiZhu, SM, PX, bzFY, bzYJ)"_s);
    // A view of endless rows would keep counting for ever.
    container(u"无尽.bqf"_s, u"create view QFB as with recursive n(i) as (select 1 union all select i+1 from n) "
                             "select i as ID,'01' as ZLID,'' as FLID,'' as XH,'' as XM,'' as YJ,'' as BeiZhu,'' as SM,"
                             "i as PX,0 as bzFY,'' as bzYJ from n"_s);
    const struct {
        const char *file;
        const char *reason;
    } cases[] = {
        {"其他费改名.bqf", "缺少表QFB"}, {"定额库.bqf", "缺少表QFB"},   {"损坏.bqf", "无法打开"},
        {"工程.bqf", "无法打开"},         {"缺列.bqf", "缺少列bzYJ"}, {"空表.bqf", "没有费用行"},
        {"其他费.btf", "不是取费文件"},   {"没有这个文件.bqf", "无法打开"}, {"无尽.bqf", "视图［QFB］"},
    };
    const QStringList before = everything();
    const QStringList copiesBefore = workingCopies();
    // The case name is traced so a failure shows which file it came from.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The error is cleared so that each case's message is checked on its own.
        error.clear();
        EXPECT_FALSE(fees(2).importFrom(file(QString::fromUtf8(c.file)), u"新"_s, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(workingCopies(), copiesBefore);
    }
}

// policyDocumentTopic turns a cost line and its remark into a help path of the form year
// folder/remark.html, with the remark trimmed. It gives nothing for the 合计 line, an empty remark,
// or remarks holding "..", a URL or a drive path.
TEST(PolicyDocuments, TopicsStayPlainNamesInsideTheHelpFolder)
{
    const struct {
        const char *line;
        const char *remark;
        const char *topic; // "" when nothing opens
    } cases[] = {
        {"人工费调整", "2011年12号文", "2011年文件/2011年12号文.html"},
        {"税金", "豫建2013年7号", "2013年文件/豫建2013年7号.html"},
        {"材料费调整", "12号文", "12号文年文件/12号文.html"},
        {"机械费调整", " 2014年3号 ", "2014年文件/2014年3号.html"},
        {"合计", "2011年12号文", ""},
        {"税金", "", ""},
        {"税金", "../../etc/passwd", ""},
        {"税金", "2011年/../x", ""},
        {"税金", "..2011", ""},
        {"税金", "http://example.com/2011", ""},
        {"税金", "C:\\2011", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remark);
        // value_or turns "no topic" into an empty string, which the table writes as "".
        EXPECT_EQ(policyDocumentTopic(QString::fromUtf8(c.line), QString::fromUtf8(c.remark)).value_or(QString()),
                  QString::fromUtf8(c.topic));
    }
    // policyDocumentFile resolves a topic inside the help folder. It returns an empty string for a
    // file that does not exist and for a link that points outside the folder.
    QTemporaryDir root;
    const QString help = root.filePath(u"help"_s);
    ASSERT_TRUE(writeFile(help + u"/2011年文件/2011年12号文.html"_s, "<p>文件</p>"));
    ASSERT_TRUE(writeFile(root.filePath(u"outside.html"_s), "x"));
    // QFile::link makes a symbolic link on Unix, so the link's target lies outside help.
    ASSERT_TRUE(QFile::link(root.filePath(u"outside.html"_s), help + u"/2011年文件/链接.html"_s));
    EXPECT_TRUE(policyDocumentFile(help, u"2011年文件/2011年12号文.html"_s).endsWith(u"2011年12号文.html"_s));
    EXPECT_EQ(policyDocumentFile(help, u"2011年文件/没有.html"_s), QString());
    EXPECT_EQ(policyDocumentFile(help, u"2011年文件/链接.html"_s), QString());
}

} // namespace
