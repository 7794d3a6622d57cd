// Structure and defaults of the project database, checked against the SQL text that the build
// turns into the project template BZ/XM.bxm, and the built template itself.
#include "core/data/uDM.h"

#include "SchemaChecks.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The tables the program's statements use, by name in order.
const QStringList ProjectTables = {u"BZJC"_s, u"DETZ"_s, u"GCBL"_s,  u"GCCS"_s,  u"GCFJ"_s,  u"GCL"_s,
                                   u"HZB"_s,  u"JBXX"_s, u"QFB"_s,   u"QTF"_s,   u"ZCSB"_s,  u"ZMCJ"_s,
                                   u"ZSTZ"_s, u"pCLJX"_s, u"pHZQF"_s, u"pYSB"_s, u"pZCSB"_s};

// A fresh database made from the SQL text, on a connection opened as the program opens them.
class ProjectSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(m_schema.error(), QString()); }

    QStringList query(const QString &sql, const QVariantList &values = {})
    {
        return readLines(m_schema.connection(), sql, values);
    }

    SchemaDatabase m_schema{{u"project_schema.sql"_s}};
};

TEST_F(ProjectSchemaTest, HoldsTheTablesTheProgramUses)
{
    EXPECT_EQ(tableNames(m_schema.connection()), ProjectTables);
}

TEST_F(ProjectSchemaTest, EveryColumnIsOfAKindTheProgramStores)
{
    for (const QString &table : ProjectTables)
        expectStoredKinds(m_schema.connection(), table);
}

// Deleting a sub-project deletes its rows from every table by GCID.
TEST_F(ProjectSchemaTest, EveryTableButTheHeaderHoldsRowsOfASubProject)
{
    for (const QString &table : ProjectTables) {
        if (table != u"JBXX") {
            EXPECT_EQ(query(u"SELECT type FROM pragma_table_info(?) WHERE name = 'GCID'"_s, {table}),
                      QStringList{u"INTEGER"_s})
                << table.toStdString();
        }
    }
}

// The keys a writer always gives: sub-project, row kind and tree codes. Sheet kind and order
// are left out too, as division rows are inserted without them.
KeyValues insertedKeys()
{
    return {{u"GCID"_s, 7}, {u"SJLB"_s, 33}, {u"ZLID"_s, u"HF01"_s}, {u"FLID"_s, u"HF01"_s}};
}

// Rows are inserted with their keys only and then summed, added to or tested as Booleans, so
// every number must read 0 (a whole number as integer, a double as real) and every flag false.
TEST_F(ProjectSchemaTest, RowWithOnlyItsKeysReadsZeroAndFalseElsewhere)
{
    for (const QString &table : ProjectTables)
        expectKeysOnlyRowReadsZero(m_schema.connection(), table, insertedKeys());
}

// What the writers rely on: a sub-project total grows from a defaulted 0, division rows read
// as shared (sheet kind 0), unflagged and worth 0, and the header row is the one with XM set.
TEST_F(ProjectSchemaTest, DefaultedRowsCanBeAddedToSummedAndTested)
{
    query(u"INSERT INTO HZB (GCID, GCMC) VALUES (?, ?)"_s, {3, u"技改工程"_s});
    query(u"UPDATE HZB SET SBGZF = SBGZF + ? WHERE GCID = ?"_s, {1200.5, 3});
    query(u"UPDATE HZB SET SBGZF = SBGZF + ? WHERE GCID = ?"_s, {300, 3});
    EXPECT_EQ(query(u"SELECT SBGZF, HJ FROM HZB"_s), QStringList{u"1500.5|0"_s});

    query(u"INSERT INTO GCL (GCID, ZLID, FLID, SJLB) VALUES (?, ?, ?, ?)"_s, {3, u"HF01"_s, u"HF01"_s, 0});
    query(u"INSERT INTO GCL (GCID, ZLID, FLID, SJLB) VALUES (?, ?, ?, ?)"_s, {3, u"HF0101"_s, u"HF01"_s, 1});
    EXPECT_EQ(query(u"SELECT count(*), sum(HJ), sum(SL) FROM GCL WHERE ZLB = 0 AND NOT YCFY"_s),
              QStringList{u"2|0|0"_s});
    EXPECT_EQ(query(u"SELECT count(*) FROM GCL WHERE HFSJ1 OR HFSJ2 OR HFSJ3 OR HFDC"_s), QStringList{u"0"_s});

    query(u"INSERT INTO JBXX (GCMC, YSLX, XM, PX) VALUES (?, ?, 1, 0)"_s, {u"新建工程001"_s, u"预算"_s});
    query(u"INSERT INTO JBXX (GCMC, PX) VALUES (?, 1)"_s, {u"技改工程"_s});
    EXPECT_EQ(query(u"SELECT GCMC FROM JBXX WHERE XM"_s), QStringList{u"新建工程001"_s});
    EXPECT_EQ(query(u"SELECT GCMC, GCZJ FROM JBXX WHERE NOT XM"_s), QStringList{u"技改工程|0"_s});
}

// Keys are referred to from other tables (GCID, DEID), so a deleted key must never come back.
TEST_F(ProjectSchemaTest, AutonumberIsNeverReused)
{
    for (const QString &table : ProjectTables) {
        EXPECT_TRUE(hasAutonumber(m_schema.connection(), table)) << table.toStdString();
        expectAutonumberNeverReused(m_schema.connection(), table);
    }
}

TEST_F(ProjectSchemaTest, CodesKeepTheirLeadingZeros)
{
    for (const QString &table : ProjectTables)
        expectCodesStayText(m_schema.connection(), table);
}

// A new sub-project takes the lines of the fee and other-cost templates, the system database's
// price-difference and main-material lines and the quota book's adjustment lines, copying them
// column by column; saving copies the sub-projects' fields into the register.
TEST_F(ProjectSchemaTest, RowsCopiedInAndOutFitColumnByColumn)
{
    const SchemaDatabase fees({u"fee_template_schema.sql"_s});
    const SchemaDatabase otherCosts({u"other_cost_template_schema.sql"_s});
    const SchemaDatabase system({u"system_schema.sql"_s});
    const SchemaDatabase book({u"quota_book_schema.sql"_s});
    for (const SchemaDatabase *source : {&fees, &otherCosts, &system, &book})
        ASSERT_EQ(source->error(), QString());
    const QSqlDatabase project = m_schema.connection();
    expectColumnsFit(fees.connection(), u"QFB"_s, project, u"QFB"_s);
    expectColumnsFit(otherCosts.connection(), u"QTF"_s, project, u"QTF"_s);
    expectColumnsFit(system.connection(), u"glBZJC"_s, project, u"BZJC"_s);
    expectColumnsFit(system.connection(), u"glZSTZ"_s, project, u"ZSTZ"_s, {u"LX"_s});
    expectColumnsFit(book.connection(), u"deTM"_s, project, u"DETZ"_s);
    expectColumnsFit(project, u"JBXX"_s, system.connection(), u"glXMGL"_s, {u"XM"_s, u"BZFM"_s, u"BZSM"_s});
}

// The built template extracts like any project file, is made from the SQL text and holds every
// table empty: opening a new project writes its header row, so a row in the template would make
// a second one.
TEST(ProjectTemplate, ExtractsAsTheSqlTextWithEveryTableEmpty)
{
    ProgramFolderFixture fixture;
    const QString copy = fixture.projectTemplateCopy();
    ASSERT_FALSE(copy.isEmpty());
    {
        const OpenedDatabase built(copy);
        ASSERT_EQ(built.error(), QString());
        const QSqlDatabase db = built.connection();
        const SchemaDatabase schema({u"project_schema.sql"_s});
        EXPECT_EQ(structureOf(db), structureOf(schema.connection()));
        for (const QString &table : ProjectTables)
            EXPECT_EQ(readLines(db, u"SELECT count(*) FROM %1"_s.arg(table)), QStringList{u"0"_s}) << table.toStdString();

        EXPECT_EQ(statementError(db, u"INSERT INTO JBXX (GCMC, YSLX, XM, PX) VALUES (?, ?, 1, 0)"_s,
                                 {u"新建工程001"_s, u"预算"_s}),
                  QString());
        EXPECT_EQ(readLines(db, u"SELECT ID, GCMC, PX FROM JBXX WHERE XM"_s), QStringList{u"1|新建工程001|0"_s});
    }
    QFile::remove(copy);
}

} // namespace
