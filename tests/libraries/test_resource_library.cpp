// The look-ups of the labour/material/machine library editor: the versions offered, finding a
// resource by part of its code and the resources whose market price differs.
#include "core/data/SqliteConnection.h"
#include "libraries/resources/ResourceLibraryQueries.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Queries = ResourceLibraryQueries;

namespace {

// Each test gets a fresh SQLite file in its own temporary folder, holding a deRCJ resource table
// and a glDEBB book table. Tests read through the shared connection `db`, and failing look-ups
// leave their reason in `error`.
class ResourceLibraryQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath(u"RCJ.db"_s);
        // The rows mix kinds (CJLB 1, 2 and 3), PX values out of table order, and LY strings that
        // name one or two book keywords or none. Between them they exercise each filter and
        // ordering rule the look-ups apply.
        ASSERT_TRUE(makeDatabase(
            path, {u"create table deRCJ(ID integer primary key,DH text,MC text,GG text,DW text,JG real,SCJG real,"
                   "CJLB integer,LY text,ZJF text,BeiZhu text,BZ integer default 0,PX integer)"_s,
                   u"insert into deRCJ(DH,MC,JG,SCJG,CJLB,LY,PX) values"
                   "('C0102','钢材',5,5,3,'10技改10检修',2),"
                   "('C0101','圆钢',4.2,4.5,3,'10技改',1),"
                   "('R0101','技术工',48,50,1,'10技改10检修',9),"
                   "('A_1','混凝土',10,12,2,'10技改',1),"
                   "('AB1','水泥',10,10,2,'10技改',2),"
                   "('C0103','乙炔',18,20,3,'10拆除',3),"
                   "('C0104','空的',18,19,3,'',4),"
                   "('C0105','水',4,4,3,'10检修',5)"_s,
                   u"create table glDEBB(BB text,LJ text,GJZ text)"_s,
                   u"insert into glDEBB values('2010检修定额','b.bde','10检修'),('2010技改定额','a.bde','10技改')"_s}));
        QString reason;
        // The connection is opened under a fixed name so that TearDown can close it by that same
        // name.
        db = openSqliteConnection(u"resource-queries-test"_s, path, &reason);
        ASSERT_TRUE(db.isOpen()) << reason.toStdString();
    }
    void TearDown() override
    {
        // The fixture's handle is released first, so no handle to the named connection is left
        // when it is closed.
        db = QSqlDatabase();
        closeSqliteConnection(u"resource-queries-test"_s);
    }

    // QTemporaryDir deletes the folder and the database file in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    QSqlDatabase db;
    QString error;
};

TEST_F(ResourceLibraryQueriesTest, FindsTheFirstCodeOfTheBookInKindAndOrder)
{
    const struct {
        const char16_t *keyword, *text, *expected;
    } cases[] = {
        {u"10技改", u"0101", u"R0101"},   // labour comes before materials
        {u"10技改", u"C01", u"C0101"},    // PX order within a kind, not table order
        {u"10检修", u"C01", u"C0102"},    // C0101 belongs to another book
        {u"10拆除", u"0101", u"0101"},    // none of this book: the text stays
        {u"10技改", u"A_", u"A_1"},       // "_" typed is a character, not a wildcard
        {u"10技改", u"%", u"%"},
        {u"10检修", u"C0104", u"C0104"},  // an empty LY belongs to no book
    };
    // The text looked for is streamed with a failed comparison, so the failing case is named in
    // the output.
    for (const auto &c : cases) {
        const auto code = Queries::codeContaining(db, QString::fromUtf16(c.keyword), QString::fromUtf16(c.text), &error);
        ASSERT_TRUE(code.has_value()) << error.toStdString();
        EXPECT_EQ(*code, QString::fromUtf16(c.expected)) << QString::fromUtf16(c.text).toStdString();
    }
}

// JG differs from SCJG only in C0101, R0101, A_1, C0103 and C0104. For 10技改 the result is ordered
// by kind (1, 2, 3), giving R0101, A_1, C0101. C0104 is left out because its LY is empty.
TEST_F(ResourceLibraryQueriesTest, ListsTheResourcesOfTheBookWhosePricesDiffer)
{
    const struct {
        const char16_t *keyword;
        QStringList codes;
    } cases[] = {
        {u"10技改", {u"R0101"_s, u"A_1"_s, u"C0101"_s}},
        {u"10检修", {u"R0101"_s}},
        {u"10拆除", {u"C0103"_s}},
    };
    for (const auto &c : cases) {
        const BoundStatement statement = Queries::differingPrices(QString::fromUtf16(c.keyword));
        // readColumn runs the bound SQL against the fixture's database and returns the DH column
        // in result order, so the comparison also checks order.
        EXPECT_EQ(readColumn(db, statement.sql, statement.values, u"DH"_s), c.codes);
    }
}

TEST_F(ResourceLibraryQueriesTest, OffersTheBooksInTableOrder)
{
    // The glDEBB rows were inserted with 检修 before 技改, so index 0 holds the 检修 book.
    const auto versions = Queries::quotaVersions(db, &error);
    ASSERT_TRUE(versions.has_value()) << error.toStdString();
    ASSERT_EQ(versions->size(), 2u);
    EXPECT_EQ(versions->at(0).name, u"2010检修定额"_s);
    EXPECT_EQ(versions->at(0).keyword, u"10检修"_s);
    EXPECT_EQ(versions->at(1).keyword, u"10技改"_s);
}

TEST_F(ResourceLibraryQueriesTest, ReportsALibraryWithoutTheTable)
{
    // After the table is dropped, the look-up returns no value and fills `error`, instead of
    // answering with the text unchanged.
    QSqlQuery(db).exec(u"drop table deRCJ"_s);
    EXPECT_FALSE(Queries::codeContaining(db, u"10技改"_s, u"C"_s, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    QSqlQuery(db).exec(u"drop table glDEBB"_s);
    EXPECT_FALSE(Queries::quotaVersions(db, &error).has_value());
}

} // namespace
