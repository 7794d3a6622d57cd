// The open project: the first rows of a new project, the sub-projects and their order, the
// deletion of a sub-project's rows and the lists read from the system database.
#include "core/data/uDM.h"
#include "workbench/project/ProjectDocument.h"

#include "OpenProjectTest.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

class ProjectDocumentTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        CurUserName = u"张工"_s;
        DefEquipLib = u"2008华中送电装材"_s;
    }

    // Registers a project with sub-projects in the system database, as saving would.
    void registerRow(const QString &zlid, const QString &flid, const QString &kind, const QString &unit)
    {
        // Binds the four varying columns as statement values, so a unit such as O'Neil 建设 goes in
        // with its quote intact; every other column is the same on each registered row, and PX is
        // always 1.
        ASSERT_TRUE(fixture.dm().ExecSQL(
            fixture.dm().acSys(),
            u"insert into glXMGL(ZLID,FLID,GCPC,GCMC,GCBH,YSLX,GCXZ,GCLX,JSDW,SJFZ,BZR,BZZH,BZRQ,SBCLK,PX) "
            "values(?,?,'第一批','检修工程','B-01','结算','改造',?,?,'李四','王五','Z-9','2020-01-02 00:00:00',"
            "'其他库',1)"_s,
            {zlid, flid, kind, unit}));
    }

    // The first row a statement reads.
    QVariantList row(const QString &sql, const QVariantList &values = {})
    {
        // Gives an empty list when the statement returns no row, because value(0) on an empty list
        // yields a default value instead of failing.
        return readRows(document.connection(), sql, values).value(0);
    }

    // Keys of the sub-projects in the order subProjects returns them; the error text is ignored,
    // so a failed read just gives an empty vector.
    std::vector<int> orderedIds()
    {
        std::vector<int> ids;
        QString error;
        for (const SubProjectRow &sub : document.subProjects(&error))
            ids.push_back(sub.id);
        return ids;
    }
};

// Formatted as yyyy-MM-dd so it matches substr(BZRQ,1,10), the date part of a stored timestamp.
const QString Today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);

// With nothing registered, a new project holds exactly two JBXX rows: a header (XM<>0) with the
// given name and PX 0, and one sub-project (XM=0) with PX 1. The sub-project takes BZR and SBCLK
// from the globals set in SetUp and WJBB1 from AppVersion.
TEST_F(ProjectDocumentTest, NewProjectWithEmptyRegisterGetsTheDefaults)
{
    QString error;
    ASSERT_TRUE(document.createNewProject(u"新建工程001"_s, &error)) << error.toStdString();
    EXPECT_EQ(row(u"select GCMC,YSLX,PX from JBXX where XM<>0"_s),
              (QVariantList{u"新建工程001"_s, u"预算"_s, 0}));
    EXPECT_EQ(row(u"select count(*) from JBXX"_s), QVariantList{2});
    EXPECT_EQ(row(u"select GCMC,YSLX,GCLX,BZR,substr(BZRQ,1,10),SBCLK,PX,WJBB1 from JBXX where XM=0"_s),
              (QVariantList{u"技改工程"_s, u"预算"_s, u"架空线路"_s, u"张工"_s, Today, u"2008华中送电装材"_s, 1,
                            AppVersion}));
    EXPECT_EQ(document.projectName(), u"新建工程001"_s);
}

// Two sub-project rows share FLID 00001, and the one registered later, 00001002, is the one
// copied. From it the new row takes GCPC, YSLX, GCXZ, GCLX, JSDW, SJFZ, BZZH and SBCLK. GCMC still
// reads 技改工程 and GCBH stays empty, while BZR, BZRQ, PX and WJBB1 come from the current session
// rather than the register.
TEST_F(ProjectDocumentTest, NewProjectCopiesTheMostRecentlyRegisteredSubProject)
{
    registerRow(u"00001001"_s, u"00001"_s, u"变电工程"_s, u"甲建设"_s);
    registerRow(u"00001002"_s, u"00001"_s, u"电缆线路"_s, u"O'Neil 建设"_s);
    // ZLID equals FLID here, and this row is skipped even though it was registered last.
    registerRow(u"00002"_s, u"00002"_s, u"通信工程"_s, u"项目行"_s); // a project row, not a sub-project
    QString error;
    ASSERT_TRUE(document.createNewProject(u"新建工程002"_s, &error)) << error.toStdString();
    EXPECT_EQ(row(u"select GCPC,GCMC,GCBH,YSLX,GCXZ,GCLX,JSDW,SJFZ,BZR,BZZH,substr(BZRQ,1,10),SBCLK,PX,WJBB1 "
                  "from JBXX where XM=0"_s),
              (QVariantList{u"第一批"_s, u"技改工程"_s, u""_s, u"结算"_s, u"改造"_s, u"电缆线路"_s, u"O'Neil 建设"_s,
                            u"李四"_s, u"张工"_s, u"Z-9"_s, Today, u"其他库"_s, 1, AppVersion}));
}

// The copy keeps the source's GCLX and JSDW and all its GCCS parameters under the new key. It
// clears GCMC and GCBH, resets BZRQ from 2019-05-06 to today and appends with PX 2.
TEST_F(ProjectDocumentTest, AddedSubProjectCopiesFieldsAndParametersButNotNameAndNumber)
{
    QString error;
    ASSERT_TRUE(document.createNewProject(u"工程"_s, &error));
    exec(u"update JBXX set GCBH='A-1',JSDW='甲',BZRQ='2019-05-06 00:00:00' where ID=2"_s);
    exec(u"insert into GCCS(GCID,csName,csValue) values(2,'xxDYDJ','220kV'),(2,'xxGCLB','市区')"_s);
    const std::optional<int> added = document.addSubProject(2, &error);
    ASSERT_TRUE(added.has_value()) << error.toStdString();
    EXPECT_EQ(row(u"select GCMC,GCBH,GCLX,JSDW,substr(BZRQ,1,10),PX from JBXX where ID=?"_s, {*added}),
              (QVariantList{u""_s, u""_s, u"架空线路"_s, u"甲"_s, Today, 2}));
    // Sorting inside the subquery gives the two parameters a fixed order, so they can be compared
    // as one joined string.
    EXPECT_EQ(row(u"select group_concat(csName||'='||csValue) from (select * from GCCS where GCID=? order by csName)"_s,
                  {*added}),
              QVariantList{u"xxDYDJ=220kV,xxGCLB=市区"_s});
    // Even with an empty name, a sub-project of kind 架空线路 gets the caption 技改工程-架空线路.
    EXPECT_EQ(SubProjectRow({*added, QString(), u"架空线路"_s, 2}).caption(), u"技改工程-架空线路"_s);
}

// A failed copy sets an error and adds no row, so the list still holds only key 2.
TEST_F(ProjectDocumentTest, AddingACopyOfAMissingSubProjectFails)
{
    QString error;
    ASSERT_TRUE(document.createNewProject(u"工程"_s, &error));
    EXPECT_FALSE(document.addSubProject(99, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(orderedIds(), std::vector<int>{2});
}

// One step of a sequence: 'a' adds a copy of id, 'd' deletes id, 'u'/'w' move id up/down.
struct Step {
    char operation;
    int id;
};

// One scripted sequence of changes, each run on its own fresh document.
struct OrderCase {
    const char *name;
    std::vector<Step> steps;
    std::vector<int> expected; // sub-project keys in tree order; the header is 1, the first sub-project 2
};

// After every step the PX values must read 1..N in list order, and at the end the keys must match.
// Trace of "delete the first, then move": {2} → a2 gives {2,3} → a2 gives {2,3,4} → d2 gives {3,4}
// → u4 gives {4,3} → a3 appends new key 5, giving {4,3,5} → w4 gives {3,4,5}. Keys are never
// reused after a delete.
TEST_F(ProjectDocumentTest, OrderStaysOneToNAfterAnyMixOfChanges)
{
    const std::vector<OrderCase> cases = {
        {"adds append", {{'a', 2}, {'a', 2}, {'a', 3}}, {2, 3, 4, 5}},
        {"delete in the middle, then add", {{'a', 2}, {'a', 2}, {'d', 3}, {'a', 2}}, {2, 4, 5}},
        {"delete the first, then move", {{'a', 2}, {'a', 2}, {'d', 2}, {'u', 4}, {'a', 3}, {'w', 4}}, {3, 4, 5}},
        {"moves past the ends change nothing", {{'a', 2}, {'u', 2}, {'w', 3}}, {2, 3}},
        {"delete, moves, delete, add, move",
         {{'a', 2}, {'a', 2}, {'a', 2}, {'d', 2}, {'w', 3}, {'w', 3}, {'d', 5}, {'a', 4}, {'u', 6}},
         {4, 6, 3}},
        {"delete the last, then add", {{'a', 2}, {'a', 2}, {'d', 4}, {'a', 3}}, {2, 3, 5}},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document on a fresh template copy, so every case starts with sub-project key 2
        // and the next key 3.
        ProjectDocument fresh(fixture.dm());
        QString error;
        ASSERT_TRUE(fresh.open(fixture.projectTemplateCopy(), SysDBFile, &error)) << error.toStdString();
        ASSERT_TRUE(fresh.createNewProject(u"工程"_s, &error));
        for (const Step &step : c.steps) {
            bool ok = true;
            if (step.operation == 'a')
                ok = fresh.addSubProject(step.id, &error).has_value();
            else if (step.operation == 'd')
                ok = fresh.deleteSubProject(step.id, &error);
            else
                ok = fresh.moveSubProject(step.id, step.operation == 'u' ? -1 : 1, &error);
            // Moves past either end must still report success: the "moves past the ends" case
            // asserts ok and expects the order unchanged.
            ASSERT_TRUE(ok) << step.operation << step.id << ": " << error.toStdString();
            std::vector<int> orders;
            for (const SubProjectRow &sub : fresh.subProjects(&error))
                orders.push_back(sub.px);
            for (size_t i = 0; i < orders.size(); ++i)
                ASSERT_EQ(orders[i], static_cast<int>(i) + 1) << "after " << step.operation << step.id;
        }
        std::vector<int> ids;
        for (const SubProjectRow &sub : fresh.subProjects(&error))
            ids.push_back(sub.id);
        EXPECT_EQ(ids, c.expected);
    }
}

// Deleting sub-project 2 must clear its GCID rows from each of these 16 tables and its JBXX row.
// The rows of sibling 3 must survive.
TEST_F(ProjectDocumentTest, DeletingASubProjectRemovesItsRowsFromEveryTable)
{
    const QStringList tables = {u"GCCS"_s, u"GCFJ"_s, u"GCL"_s,   u"ZCSB"_s,  u"ZMCJ"_s,  u"DETZ"_s,
                                u"ZSTZ"_s, u"QFB"_s,  u"QTF"_s,   u"BZJC"_s,  u"GCBL"_s,  u"pYSB"_s,
                                u"pCLJX"_s, u"pZCSB"_s, u"pHZQF"_s, u"HZB"_s};
    QString error;
    ASSERT_TRUE(document.createNewProject(u"工程"_s, &error));
    ASSERT_TRUE(document.addSubProject(2, &error).has_value());
    for (const QString &table : tables)
        exec(u"insert into %1(GCID) values(2),(3)"_s.arg(table));
    ASSERT_TRUE(document.deleteSubProject(2, &error)) << error.toStdString();
    for (const QString &table : tables) {
        EXPECT_EQ(row(u"select sum(GCID=2),sum(GCID=3) from %1"_s.arg(table)), (QVariantList{0, 1}))
            << table.toStdString();
    }
    EXPECT_EQ(row(u"select count(*) from JBXX where ID=2"_s), QVariantList{0});
    // A sub-project added later takes a new key, so no row of the deleted one can show up.
    const std::optional<int> added = document.addSubProject(3, &error);
    ASSERT_TRUE(added.has_value());
    // The new key is 4, not the freed 2, so no rows left behind under key 2 could be picked up.
    EXPECT_EQ(*added, 4);
    EXPECT_EQ(row(u"select count(*) from GCL where GCID=?"_s, {*added}), QVariantList{0});
}

// Refusing to delete leaves the single sub-project in place with PX still 1. Key 1, the header, is
// refused as well.
TEST_F(ProjectDocumentTest, TheLastSubProjectIsKept)
{
    QString error;
    ASSERT_TRUE(document.createNewProject(u"工程"_s, &error));
    EXPECT_FALSE(document.deleteSubProject(2, &error));
    EXPECT_EQ(error, u"不能删除，至少保留一个工程。"_s);
    EXPECT_FALSE(document.deleteSubProject(1, &error)); // the header is not a sub-project
    EXPECT_EQ(orderedIds(), std::vector<int>{2});
    EXPECT_EQ(readLines(document.connection(), u"select PX from JBXX where XM=0 order by PX"_s),
              QStringList{u"1"_s});
}

// A failed open leaves the document closed and does not create the missing file.
TEST_F(ProjectDocumentTest, OpeningAMissingWorkingCopyFails)
{
    ProjectDocument missing(fixture.dm());
    QString error;
    EXPECT_FALSE(missing.open(fixture.userDataPath() + u"nothing.lsdt"_s, SysDBFile, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(QFile::exists(fixture.userDataPath() + u"nothing.lsdt"_s));
}

// The folder and file names hold single and double quotes and a semicolon. The system file is
// attached by its path, and the project name carries an apostrophe.
TEST_F(ProjectDocumentTest, PathsWithQuotesOpenAndAttach)
{
    QTemporaryDir folder;
    const QString odd = folder.filePath(u"it's \"工程\"; drop"_s);
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString copy = odd + u"/a'b.lsdt"_s;
    const QString system = odd + u"/s'ys.lsdt"_s;
    ASSERT_TRUE(QFile::copy(fixture.projectTemplateCopy(), copy));
    ASSERT_TRUE(QFile::copy(SysDBFile, system));
    ProjectDocument quoted(fixture.dm());
    QString error;
    ASSERT_TRUE(quoted.open(copy, system, &error)) << error.toStdString();
    ASSERT_TRUE(quoted.createNewProject(u"O'Neil 工程"_s, &error)) << error.toStdString();
    EXPECT_EQ(quoted.projectName(), u"O'Neil 工程"_s);
}

// Each document has its own connection name, so the two names written stay apart.
TEST_F(ProjectDocumentTest, TwoOpenProjectsKeepTheirOwnConnections)
{
    ProjectDocument other(fixture.dm());
    QString error;
    ASSERT_TRUE(other.open(fixture.projectTemplateCopy(), SysDBFile, &error));
    ASSERT_TRUE(document.createNewProject(u"甲工程"_s, &error));
    ASSERT_TRUE(other.createNewProject(u"乙工程"_s, &error));
    EXPECT_NE(document.connection().connectionName(), other.connection().connectionName());
    EXPECT_EQ(document.projectName(), u"甲工程"_s);
    EXPECT_EQ(other.projectName(), u"乙工程"_s);
}

// Of the units 乙, 甲, 乙, empty and null, only 乙单位 and 甲单位 come back, once each. BZZH gives Z-9
// once, though all five rows hold it. An argument that is not a plain column name returns an empty
// list and sets an error.
TEST_F(ProjectDocumentTest, RegisterValuesAreDistinctAndNotEmpty)
{
    registerRow(u"00001001"_s, u"00001"_s, u"变电工程"_s, u"乙单位"_s);
    registerRow(u"00001002"_s, u"00001"_s, u"变电工程"_s, u"甲单位"_s);
    registerRow(u"00001003"_s, u"00001"_s, u"变电工程"_s, u"乙单位"_s);
    registerRow(u"00001004"_s, u"00001"_s, u"变电工程"_s, u""_s);
    registerRow(u"00001005"_s, u"00001"_s, u"变电工程"_s, QString());
    QString error;
    EXPECT_EQ(document.registerValues(u"JSDW"_s, &error), (QStringList{u"乙单位"_s, u"甲单位"_s}));
    EXPECT_EQ(document.registerValues(u"BZZH"_s, &error), QStringList{u"Z-9"_s});
    EXPECT_TRUE(document.registerValues(u"GCMC from glYHGL --"_s, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// Each list starts with an empty entry. The province's own documents follow, and rows with an
// empty SF are added for any province. An empty province gives only the empty entry.
TEST_F(ProjectDocumentTest, PriceAdjustmentDocumentsOfTheProvince)
{
    const std::vector<std::pair<QString, QStringList>> cases = {
        {u"河南省"_s, {QString(), u"电定造〔2009〕10号"_s, u"电定造〔2011〕6号"_s, u"豫电定〔2013〕2号"_s}},
        {u"湖北省"_s, {QString(), u"电定造〔2009〕10号"_s, u"电定造〔2011〕6号"_s}},
        {u"江西省"_s, {QString(), u"电定造〔2011〕6号"_s}},
        // Only the row with an empty SF applies to any province.
        {u"广东省"_s, {QString(), u"电定造〔2011〕6号"_s}},
        {QString(), {QString()}},
    };
    for (const auto &[province, expected] : cases) {
        QString error;
        EXPECT_EQ(document.priceAdjustmentDocuments(province, &error), expected) << province.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
}

// Only .jgsc files in the 设备材料库 folder count, named without the extension; 说明.txt is skipped. The
// order is not checked.
TEST_F(ProjectDocumentTest, EquipmentLibrariesAreTheLibraryFilesWithoutExtension)
{
    const QString folder = fixture.appPath() + u"设备材料库/"_s;
    ASSERT_TRUE(writeFile(folder + u"乙库.jgsc"_s, "x"));
    ASSERT_TRUE(writeFile(folder + u"甲库.jgsc"_s, "x"));
    ASSERT_TRUE(writeFile(folder + u"说明.txt"_s, "x"));
    const QStringList libraries = ProjectDocument::equipmentLibraries(fixture.dm(), fixture.appPath());
    EXPECT_EQ(libraries.size(), 2);
    EXPECT_TRUE(libraries.contains(u"甲库"_s));
    EXPECT_TRUE(libraries.contains(u"乙库"_s));
}

TEST_F(ProjectDocumentTest, TheBuiltEquipmentLibraryHoldsItsTable)
{
    // The library that ships in the build folder must be listed and must decode. DecDataFile
    // returns an empty path on failure, and the copy is attached to the document's connection as
    // schema lib.
    const QString built = QStringLiteral(KOVA_PROGRAM_DIR "/");
    EXPECT_TRUE(ProjectDocument::equipmentLibraries(fixture.dm(), built).contains(u"2008华中送电装材"_s));
    const QString copy = fixture.dm().DecDataFile(built + u"设备材料库/2008华中送电装材.jgsc"_s);
    ASSERT_FALSE(copy.isEmpty());
    QString error;
    ASSERT_TRUE(TDM::AttachDatabase(document.connection(), copy, u"lib"_s, &error)) << error.toStdString();
    // SCB must hold both rows with SB<>0 and rows with SB=0 that have a YSFL.
    EXPECT_GT(row(u"select count(*) from lib.SCB where SB<>0"_s).value(0).toInt(), 0);
    EXPECT_GT(row(u"select count(*) from lib.SCB where SB=0 and YSFL<>''"_s).value(0).toInt(), 0);
}

} // namespace
