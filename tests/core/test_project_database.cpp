// Structure and defaults of the project database, checked against the SQL text that the build
// turns into the project template BZ/XM.bxm, and the built template itself.
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include "SchemaExpectations.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The twenty-four amount columns FY01 ... FY24 of the fee summary.
std::vector<Column> feeSummaryAmounts()
{
    std::vector<Column> columns;
    for (int i = 1; i <= 24; ++i)
        columns.push_back({u"FY%1"_s.arg(i, 2, 10, QLatin1Char('0')), Kind::Double});
    return columns;
}

std::vector<Column> concat(std::vector<Column> first, const std::vector<Column> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Written by hand from the data model the program relies on, not from the SQL file.
std::vector<Table> projectTables()
{
    using enum Kind;
    return {
        {u"JBXX"_s, {{u"ID"_s, Autonumber}, {u"XM"_s, YesNo}, {u"GCPC"_s, Text}, {u"GCMC"_s, Text},
                     {u"GCBH"_s, Text}, {u"YSLX"_s, Text}, {u"GCXZ"_s, Text}, {u"GCLX"_s, Text},
                     {u"GCMS"_s, Text}, {u"GCZJ"_s, Double}, {u"JSDW"_s, Text}, {u"SGDW"_s, Text},
                     {u"BZDW"_s, Text}, {u"SJDW"_s, Text}, {u"SJFZ"_s, Text}, {u"SJZH"_s, Text},
                     {u"SHR"_s, Text}, {u"SHZH"_s, Text}, {u"BZR"_s, Text}, {u"BZZH"_s, Text},
                     {u"BZRQ"_s, Date}, {u"SBCLK"_s, Text}, {u"PX"_s, Long}, {u"WJBB1"_s, Text},
                     {u"WJBB2"_s, Text}, {u"BZFM"_s, Binary}, {u"BZSM"_s, Binary}}},
        {u"GCCS"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"csName"_s, Text}, {u"csValue"_s, Text}}},
        {u"GCFJ"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"FName"_s, Text}, {u"FSize"_s, Text},
                     {u"AddTime"_s, Date}, {u"FCont"_s, Binary}}},
        {u"GCL"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"SJLB"_s, Long},
                    {u"ZLID"_s, Text}, {u"FLID"_s, Text}, {u"BH"_s, Text}, {u"XM"_s, Text},
                    {u"BeiZhu"_s, Text}, {u"DW"_s, Text}, {u"JSS"_s, Text}, {u"JSSSM"_s, Text},
                    {u"SL"_s, Double}, {u"JJ"_s, Double}, {u"HJ"_s, Double}, {u"RG"_s, Double},
                    {u"CL"_s, Double}, {u"JX"_s, Double}, {u"bzJJ"_s, Double}, {u"bzRG"_s, Double},
                    {u"bzCL"_s, Double}, {u"bzJX"_s, Double}, {u"YCFY"_s, YesNo}, {u"DELX"_s, Text},
                    {u"HFDC"_s, YesNo}, {u"HFTJ"_s, Text}, {u"HFPX"_s, Long}, {u"HFSJ1"_s, YesNo},
                    {u"HFSJ2"_s, YesNo}, {u"HFSJ3"_s, YesNo}, {u"PX"_s, Long}, {u"XH"_s, Text}}},
        {u"ZCSB"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"SJLB"_s, Long},
                     {u"ZLID"_s, Text}, {u"FLID"_s, Text}, {u"DH"_s, Text}, {u"MC"_s, Text},
                     {u"GG"_s, Text}, {u"DW"_s, Text}, {u"SL"_s, Double}, {u"SCJG"_s, Double},
                     {u"DZ"_s, Double}, {u"BZXS"_s, Double}, {u"YSFL"_s, Text}, {u"XHXS"_s, Double},
                     {u"LY"_s, Text}, {u"ZL"_s, Text}, {u"CLYT"_s, Text}, {u"Ini"_s, Text},
                     {u"ppbz"_s, Text}, {u"BeiZhu"_s, Text}, {u"HFDC"_s, YesNo}, {u"HFTJ"_s, Text},
                     {u"HFPX"_s, Long}, {u"HFSJ1"_s, YesNo}, {u"HFSJ2"_s, YesNo}, {u"HFSJ3"_s, YesNo},
                     {u"HFSJ4"_s, YesNo}, {u"PX"_s, Long}, {u"ZSL"_s, Double}, {u"HJ"_s, Double},
                     {u"ZZL"_s, Double}, {u"YSZL"_s, Double}}},
        {u"ZMCJ"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"DEID"_s, Long}, {u"DH"_s, Text},
                     {u"MC"_s, Text}, {u"GG"_s, Text}, {u"DW"_s, Text}, {u"DWYL"_s, Double},
                     {u"bzDWYL"_s, Double}, {u"JG"_s, Double}, {u"SCJG"_s, Double}, {u"CJLB"_s, Long},
                     {u"LY"_s, Text}, {u"BeiZhu"_s, Text}, {u"BZ"_s, Text}, {u"DEPX"_s, Long},
                     {u"PX"_s, Long}, {u"SL"_s, Double}}},
        {u"DETZ"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"LX"_s, Text},
                     {u"XM2"_s, Text}, {u"XM"_s, Text}, {u"HJ"_s, Text}, {u"RGHJ"_s, Text},
                     {u"CLHJ"_s, Text}, {u"JXHJ"_s, Text}, {u"bzRGHJ"_s, Text}, {u"bzCLHJ"_s, Text},
                     {u"bzJXHJ"_s, Text}, {u"BZTZ"_s, YesNo}, {u"TZ"_s, YesNo}, {u"QL"_s, Double},
                     {u"SD"_s, Double}, {u"GS"_s, Double}, {u"JL"_s, Double}, {u"NZ"_s, Double},
                     {u"HW"_s, Double}, {u"SM"_s, Double}, {u"BZ"_s, Text}, {u"SQL"_s, Text},
                     {u"PX"_s, Long}, {u"HJFY"_s, Double}, {u"RGFY"_s, Double}, {u"CLFY"_s, Double},
                     {u"JXFY"_s, Double}}},
        {u"ZSTZ"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"SJLB"_s, Long},
                     {u"TZ"_s, YesNo}, {u"XM"_s, Text}, {u"GX"_s, Text}, {u"BZTZ"_s, YesNo},
                     {u"bzGX"_s, Text}, {u"PX"_s, Long}, {u"HJ"_s, Double}}},
        {u"QFB"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"ZLID"_s, Text},
                    {u"FLID"_s, Text}, {u"XH"_s, Text}, {u"XM"_s, Text}, {u"YJ"_s, Text},
                    {u"bzYJ"_s, Text}, {u"FY"_s, Double}, {u"bzFY"_s, YesNo}, {u"BeiZhu"_s, Text},
                    {u"SM"_s, Text}, {u"PX"_s, Long}, {u"Lev"_s, Long}, {u"lsDW"_s, Text},
                    {u"lsSL"_s, Double}, {u"lsJJ"_s, Double}}},
        {u"QTF"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLID"_s, Text}, {u"FLID"_s, Text},
                    {u"XH"_s, Text}, {u"XM"_s, Text}, {u"YJ"_s, Text}, {u"bzYJ"_s, Text},
                    {u"FY"_s, Double}, {u"bzFY"_s, YesNo}, {u"BeiZhu"_s, Text}, {u"SM"_s, Text},
                    {u"PX"_s, Long}, {u"ZD"_s, YesNo}, {u"Lev"_s, Long}}},
        {u"BZJC"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"ZLID"_s, Text},
                     {u"FLID"_s, Text}, {u"XH"_s, Text}, {u"XM"_s, Text}, {u"YJ"_s, Text},
                     {u"bzYJ"_s, Text}, {u"FY"_s, Double}, {u"BeiZhu"_s, Text}, {u"SJLB"_s, Long},
                     {u"PX"_s, Long}}},
        {u"GCBL"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"blName"_s, Text},
                     {u"blValue"_s, Double}, {u"blType"_s, Long}}},
        {u"pYSB"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"SJLB"_s, Long},
                     {u"ZLID"_s, Text}, {u"FLID"_s, Text}, {u"XH"_s, Text}, {u"BZYJ"_s, Text},
                     {u"XMMC"_s, Text}, {u"DW"_s, Text}, {u"SL"_s, Double}, {u"SBJG"_s, Double},
                     {u"ZCJG"_s, Double}, {u"DEJJ"_s, Double}, {u"QZGZ"_s, Double},
                     {u"HJ_SB"_s, Double}, {u"HJ_ZC"_s, Double}, {u"HJ_FYJE"_s, Double},
                     {u"HJ_QZGZ"_s, Double}, {u"HJ_CL"_s, Double}, {u"HJ_JX"_s, Double},
                     {u"YCFY"_s, YesNo}, {u"HFDC"_s, YesNo}, {u"HFTJ"_s, Text}, {u"HFPX"_s, Long},
                     {u"PX"_s, Long}, {u"BeiZhu"_s, Text}}},
        {u"pCLJX"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"CJLB"_s, Long},
                      {u"DH"_s, Text}, {u"MC"_s, Text}, {u"GG"_s, Text}, {u"DW"_s, Text},
                      {u"SL"_s, Double}, {u"JG"_s, Double}, {u"SCJG"_s, Double}, {u"JDJ"_s, Double},
                      {u"HJG"_s, Double}, {u"HSCJG"_s, Double}, {u"JHJ"_s, Double}, {u"LY"_s, Text},
                      {u"BeiZhu"_s, Text}, {u"BZ"_s, Text}}},
        {u"pZCSB"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long}, {u"SJLB"_s, Long},
                      {u"ZLID"_s, Text}, {u"FLID"_s, Text}, {u"DH"_s, Text}, {u"MC"_s, Text},
                      {u"GG"_s, Text}, {u"DW"_s, Text}, {u"SL"_s, Double}, {u"SCJG"_s, Double},
                      {u"DZ"_s, Double}, {u"BZXS"_s, Double}, {u"YSFL"_s, Text}, {u"XHXS"_s, Double},
                      {u"LY"_s, Text}, {u"ZL"_s, Text}, {u"CLYT"_s, Text}, {u"BeiZhu"_s, Text},
                      {u"HFPX"_s, Long}, {u"PX"_s, Long}, {u"ZSL"_s, Double}, {u"HJ"_s, Double},
                      {u"ZZL"_s, Double}, {u"YSZL"_s, Double}, {u"ZC"_s, YesNo}}},
        {u"pHZQF"_s, concat({{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"ZLB"_s, Long},
                             {u"SJLB"_s, Long}, {u"ZLID"_s, Text}, {u"FLID"_s, Text}, {u"XH"_s, Text},
                             {u"MC"_s, Text}, {u"BeiZhu"_s, Text}, {u"HFDC"_s, YesNo},
                             {u"HFTJ"_s, Text}, {u"HFPX"_s, Long}},
                            feeSummaryAmounts())},
        {u"HZB"_s, {{u"ID"_s, Autonumber}, {u"GCID"_s, Long}, {u"XH"_s, Text}, {u"GCMC"_s, Text},
                    {u"CCGCF"_s, Double}, {u"JZGCF"_s, Double}, {u"AZGCF"_s, Double},
                    {u"SBGZF"_s, Double}, {u"QTFY"_s, Double}, {u"HJ"_s, Double}, {u"BL"_s, Double},
                    {u"SJLB"_s, Long}, {u"PX"_s, Long}}},
    };
}

// A fresh database made from the SQL text, on a connection opened as the program opens them.
class ProjectSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath(u"project.lsdt"_s);
        ASSERT_TRUE(writeFile(path, {}));
        QString error;
        m_db = openSqliteConnection(u"project_schema"_s, path, &error);
        ASSERT_TRUE(m_db.isOpen()) << error.toStdString();
        ASSERT_TRUE(runSqlFile(m_db, u"project_schema.sql"_s));
    }
    void TearDown() override
    {
        m_db = QSqlDatabase();
        closeSqliteConnection(u"project_schema"_s);
    }

    QStringList query(const QString &sql, const QVariantList &values = {}) { return rows(m_db, sql, values); }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

TEST_F(ProjectSchemaTest, HoldsExactlyTheListedTables)
{
    EXPECT_EQ(tableNames(m_db), sortedTableNames(projectTables()));
}

TEST_F(ProjectSchemaTest, EveryColumnHasItsNameOrderTypeAndDefault)
{
    expectColumnsAsListed(m_db, projectTables());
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
    for (const Table &table : projectTables())
        expectKeysOnlyRowReadsZero(m_db, table, insertedKeys());
}

// What the writers rely on: a sub-project total grows from a defaulted 0, division rows read
// as shared (sheet kind 0), unflagged and worth 0, and the header row is the one with XM set.
TEST_F(ProjectSchemaTest, DefaultedRowsCanBeAddedToSummedAndTested)
{
    query(u"INSERT INTO HZB (GCID, GCMC) VALUES (?, ?)"_s, {3, u"技改工程"_s});
    query(u"UPDATE HZB SET SBGZF = SBGZF + ? WHERE GCID = ?"_s, {1200.5, 3});
    query(u"UPDATE HZB SET SBGZF = SBGZF + ? WHERE GCID = ?"_s, {300, 3});
    EXPECT_EQ(query(u"SELECT SBGZF, HJ FROM HZB"_s), QStringList{u"1500.5 0"_s});

    query(u"INSERT INTO GCL (GCID, ZLID, FLID, SJLB) VALUES (?, ?, ?, ?)"_s, {3, u"HF01"_s, u"HF01"_s, 0});
    query(u"INSERT INTO GCL (GCID, ZLID, FLID, SJLB) VALUES (?, ?, ?, ?)"_s, {3, u"HF0101"_s, u"HF01"_s, 1});
    EXPECT_EQ(query(u"SELECT count(*), sum(HJ), sum(SL) FROM GCL WHERE ZLB = 0 AND NOT YCFY"_s),
              QStringList{u"2 0 0"_s});
    EXPECT_EQ(query(u"SELECT count(*) FROM GCL WHERE HFSJ1 OR HFSJ2 OR HFSJ3 OR HFDC"_s), QStringList{u"0"_s});

    query(u"INSERT INTO JBXX (GCMC, YSLX, XM, PX) VALUES (?, ?, 1, 0)"_s, {u"新建工程001"_s, u"预算"_s});
    query(u"INSERT INTO JBXX (GCMC, PX) VALUES (?, 1)"_s, {u"技改工程"_s});
    EXPECT_EQ(query(u"SELECT GCMC FROM JBXX WHERE XM"_s), QStringList{u"新建工程001"_s});
    EXPECT_EQ(query(u"SELECT GCMC, GCZJ FROM JBXX WHERE NOT XM"_s), QStringList{u"技改工程 0"_s});
}

// Keys are referred to from other tables (GCID, DEID), so a deleted key must never come back.
TEST_F(ProjectSchemaTest, AutonumberIsNeverReused)
{
    for (const Table &table : projectTables()) {
        SCOPED_TRACE(table.name.toStdString());
        const QString insert = u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table.name);
        const QString lastId = u"SELECT max(ID) FROM %1"_s.arg(table.name);
        query(insert);
        query(insert);
        query(u"DELETE FROM %1 WHERE ID = 2"_s.arg(table.name));
        query(insert);
        EXPECT_EQ(query(lastId), QStringList{u"3"_s});
        query(u"DELETE FROM %1"_s.arg(table.name));
        query(insert);
        EXPECT_EQ(query(lastId), QStringList{u"4"_s});
    }
}

// The built template extracts like any project file and holds every table, empty: opening a
// new project writes its header row, so a row in the template would make a second one.
TEST(ProjectTemplate, ExtractsWithEveryTableEmpty)
{
    ProgramFolderFixture fixture;
    const QString copy = fixture.dm().DecDataFile(AppPath + u"BZ/XM.bxm"_s);
    ASSERT_FALSE(copy.isEmpty());
    QString error;
    QSqlDatabase db = openSqliteConnection(u"project_template"_s, copy, &error);
    ASSERT_TRUE(db.isOpen()) << error.toStdString();
    expectTablesAsListed(db, projectTables());
    for (const Table &table : projectTables())
        EXPECT_EQ(rows(db, u"SELECT count(*) FROM %1"_s.arg(table.name)), QStringList{u"0"_s}) << table.name.toStdString();

    rows(db, u"INSERT INTO JBXX (GCMC, YSLX, XM, PX) VALUES (?, ?, 1, 0)"_s, {u"新建工程001"_s, u"预算"_s});
    EXPECT_EQ(rows(db, u"SELECT ID, GCMC, PX FROM JBXX WHERE XM"_s), QStringList{u"1 新建工程001 0"_s});
    db = QSqlDatabase();
    closeSqliteConnection(u"project_template"_s);
    QFile::remove(copy);
}

} // namespace
