// The statistics workbook over marked projects: the projects it takes from the register, the
// cost, fee and material sheets read back from the written workbook, and what it leaves alone.
#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"
#include "workbench/statistics/StatisticsWorkbook.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"
#include "WorkbookReadBack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct SubProject {
    int id;
    QString name;
    QString kind;
};

// The tests build project files and register rows with addProject or addFourProjects, read the
// marked projects back from the register, and write and re-read the workbook through writeAndRead.
class StatisticsWorkbookTest : public ::testing::Test
{
protected:
    // SetUp sets the city and the decimals. With 0 amount decimals and 2 price decimals, the cost
    // cells below carry "0;-0;  " and the price cells "0.00;-0.00;  ".
    void SetUp() override
    {
        ASSERT_TRUE(fixture.start());
        UseCity = u"郑州市"_s;
        AmountDecimals = 0;
        PriceDecimals = 2;
        // Project files and workbooks share one folder under the fixture's documents path. It is
        // created here because project files are written into it.
        folder = QDir(fixture.documentsPath()).filePath(u"统计"_s);
        QDir().mkpath(folder);
    }

    // A project file with these sub-projects and computed rows, and its register rows.
    void addProject(const QString &key, const QString &batch, const QString &name, bool marked,
                    const QList<SubProject> &subProjects, const QStringList &computedRows)
    {
        const QString file = QDir(folder).filePath(key + u".kova"_s);
        // The first item row is the project itself, key 1 and flagged true. Then comes one row per
        // sub-project, all in the same batch.
        QList<TestItemRow> rows{{1, true, name, {}, batch, {}}};
        for (const SubProject &sub : subProjects)
            rows.append({sub.id, false, sub.name, sub.kind, batch, {}, sub.id});
        // An ASSERT in a void helper returns only from addProject, so after a failed file the test
        // goes on with that project unregistered.
        ASSERT_TRUE(makeProjectFile(fixture.dm(), file, rows));
        // Computed rows are written only when some are given, so P3 and P4 keep files without
        // table rows.
        if (!computedRows.isEmpty()) {
            ASSERT_TRUE(runInFile(file, computedRows));
        }
        // The project registers with itself as parent and order 0. Its sub-projects follow as the
        // key plus a two-digit number from 01, parented to the key, ordered 0, 1 and so on, and
        // never marked. P1 gives P101 and P102.
        register_(key, key, batch, name, file, marked, 0);
        for (qsizetype i = 0; i < subProjects.size(); ++i)
            register_(key + QString::number(i + 1).rightJustified(2, u'0'), key, batch, subProjects.at(i).name, {},
                      false, int(i), subProjects.at(i).kind);
    }

    // PX is the parent key after its first character, so P1 sorts as 1 and P5 as 5, giving the
    // register order. FXPX orders rows within a project, GCBH is "B-" plus the parent key, and SZ
    // is 1 only for marked rows.
    void register_(const QString &key, const QString &parent, const QString &batch, const QString &name,
                   const QString &file, bool marked, int order, const QString &kind = {})
    {
        ASSERT_EQ(statementError(fixture.dm().acSys(),
                                 u"insert into glXMGL(ZLID,FLID,GCPC,GCMC,GCBH,GCLX,XMLJ,SZ,PX,FXPX) "
                                 "values(?,?,?,?,?,?,?,?,?,?)"_s,
                                 {key, parent, batch, name, QString(u"B-"_s + parent), kind, file, marked ? 1 : 0,
                                  parent.mid(1).toInt(), order}),
                  QString());
    }

    // Runs the statements on a decrypted copy of the file and encrypts the copy back over it.
    // Returns false if any statement fails, with their errors in the test output, or if encryption
    // fails.
    bool runInFile(const QString &file, const QStringList &statements)
    {
        const QString copy = fixture.dm().DecDataFile(file);
        QStringList failures;
        {
            // The project database closes at the end of this block, before the copy is encrypted
            // back.
            const OpenedDatabase project(copy);
            for (const QString &sql : statements)
                failures << statementError(project.connection(), sql);
        }
        // statementError yields an empty string for a statement that ran, so only real errors
        // remain.
        failures.removeAll(QString());
        EXPECT_EQ(failures, QStringList());
        return failures.isEmpty() && fixture.dm().EncDataFile(copy, file, true);
    }

    // Two marked projects in two batches whose sub-projects share the key 2, a marked project
    // without sub-projects and an unmarked one.
    void addFourProjects()
    {
        // P1, batch 批次一, has sub-projects 2 and 3. Rows of other SJLB values (HZB 90 with 999,
        // pHZQF 1 with 1000, pZCSB 92 with 5000) show up in no sheet total below. The two pZCSB
        // lines without supply, of the same name, spec and unit, become one 钢管Φ50 line.
        addProject(u"P1"_s, u"批次一"_s, u"工程甲"_s, true, {{2, u"甲线"_s, u"架空线路"_s}, {3, u"乙站"_s, u"变电站"_s}},
                   {u"insert into HZB(GCID,SJLB,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ) values(2,91,10,20,30,40,5,105),"
                    "(3,91,1,2,3,4,5,15),(2,90,0,0,0,0,0,999)"_s,
                    u"insert into pHZQF(GCID,SJLB,FY01,FY02,FY24) values(2,0,100,7,0),(2,0,50,0,0),(3,0,10,0,33),"
                    "(2,1,1000,0,0)"_s,
                    u"insert into BZJC(GCID,XM,FY) values(2,'人工费调整',11),(2,'合计',22),(3,'合计',3)"_s,
                    u"insert into QTF(GCID,XM,FY) values(2,'线路检修施工赔偿费',8),(2,'总计',99)"_s,
                    u"insert into pZCSB(GCID,SJLB,ZC,LY,MC,GG,DW,ZSL,SCJG,HJ) values"
                    "(2,93,1,null,'钢管','Φ50','t',2,100,200),(3,93,1,'','钢管','Φ50','t',1,100,100),"
                    "(2,93,0,'甲供','变压器',null,'台',1,5000,5000),(2,92,1,'乙供','钢管','Φ50','t',50,100,5000)"_s});
        // P2, batch 批次二, uses sub-project key 2 as P1 does, yet its figures land only on its own
        // batch's sheets.
        addProject(u"P2"_s, u"批次二"_s, u"工程乙"_s, true, {{2, u"丙线"_s, u"电缆线路"_s}},
                   {u"insert into HZB(GCID,SJLB,CCGCF,HJ) values(2,91,7,7)"_s,
                    u"insert into pHZQF(GCID,SJLB,FY01) values(2,0,70)"_s,
                    u"insert into BZJC(GCID,XM,FY) values(2,'人工费调整',5)"_s,
                    u"insert into QTF(GCID,XM,FY) values(2,'总计',9)"_s,
                    u"insert into pZCSB(GCID,SJLB,ZC,LY,MC,GG,DW,ZSL,SCJG,HJ) values(2,93,1,'乙供','钢管','Φ50','t',4,110,440)"_s});
        // P3 is marked but has no sub-projects, and P4 has one but is unmarked; readMarkedProjects
        // returns neither.
        addProject(u"P3"_s, u"批次一"_s, u"空工程"_s, true, {}, {});
        addProject(u"P4"_s, u"批次一"_s, u"未选工程"_s, false, {{2, u"丁线"_s, u"架空线路"_s}}, {});
    }

    // An error text fails the test, but the list read so far is still returned.
    QList<statistics::Project> markedProjects()
    {
        QString error;
        const QList<statistics::Project> projects = statistics::readMarkedProjects(fixture.dm().acSys(), &error);
        EXPECT_EQ(error, QString());
        return projects;
    }

    // Writes the workbook for the marked projects and reads back the one file the callback
    // reports. That file is the given name with .xlsx added when it lacks a workbook suffix. A
    // failed write or read leaves an empty Workbook after the failed expectations.
    Workbook writeAndRead(const QString &name)
    {
        const QList<statistics::Project> projects = markedProjects();
        QString error;
        QStringList opened;
        const JobStatus status = statistics::writeStatisticsWorkbook(
            projects, QDir(folder).filePath(name), &error, [&opened](const QString &file) { opened.append(file); });
        EXPECT_EQ(status, JobStatus::Succeeded) << error.toStdString();
        EXPECT_EQ(opened.size(), 1);
        Workbook workbook;
        if (!opened.isEmpty()) {
            EXPECT_TRUE(readWorkbook(opened.first(), workbook, &error)) << error.toStdString();
        }
        return workbook;
    }

    // An absent cell gives a default-constructed cell whose value converts to 0, so 0 here does
    // not tell a blank cell from a written zero.
    static double number(const WorkbookSheet &sheet, const QString &cell)
    {
        return sheet.cells.value(cell).value.toDouble();
    }

    // start() must succeed in SetUp before any project file or register row is made.
    ProgramFolderFixture fixture;
    QString folder;
};

TEST_F(StatisticsWorkbookTest, TakesTheMarkedProjectsWithSubProjectsInRegisterOrder)
{
    addFourProjects();
    const QList<statistics::Project> projects = markedProjects();
    // Only P1 and P2 come back, in register PX order, with P1 counting its two sub-projects.
    ASSERT_EQ(projects.size(), 2);
    EXPECT_EQ(projects.at(0).name, u"工程甲"_s);
    EXPECT_EQ(projects.at(0).subProjects, 2);
    // The heading puts the project name above its sub-projects, as 甲线 with 架空 of 架空线路 and 乙站 with
    // 变电 of 变电站, joined by /.
    EXPECT_EQ(projects.at(0).heading, u"工程甲\n甲线架空/乙站变电"_s);
    EXPECT_EQ(projects.at(1).batch, u"批次二"_s);
}

TEST_F(StatisticsWorkbookTest, TwoBatchesGiveFiveSheetsWithEachProjectsOwnFigures)
{
    addFourProjects();
    const Workbook workbook = writeAndRead(u"统计"_s);
    QStringList names;
    for (const WorkbookSheet &sheet : workbook.sheets)
        names.append(sheet.name);
    // Each batch gets its own numbered cost and fee sheets, _1 for 批次一 and _2 for 批次二, while one
    // material sheet covers both projects.
    EXPECT_EQ(names, (QStringList{u"工程统计表_1"_s, u"工程统计表_2"_s, u"费用统计表_1"_s, u"费用统计表_2"_s,
                                  u"主材设备汇总表"_s}));
    ASSERT_EQ(workbook.sheets.size(), 5);

    const WorkbookSheet &costs = workbook.sheets.at(0);
    // The title joins 郑州 from the city set in SetUp with the batch name.
    EXPECT_EQ(costs.cells.value(u"A1"_s).value, u"郑州批次一统计汇总表"_s);
    EXPECT_TRUE(costs.mergedRanges.contains(u"A1:J1"_s));
    EXPECT_TRUE(costs.mergedRanges.contains(u"F2:J2"_s));
    for (const QString &merged : {u"A4:A5"_s, u"B4:B5"_s, u"C4:C5"_s})
        EXPECT_TRUE(costs.mergedRanges.contains(merged)) << merged.toStdString();
    // Rows 4 and 5 are P1's sub-projects 2 and 3, with the project cells in A to C merged over
    // both. D joins a sub-project's name and kind with a dash.
    EXPECT_EQ(costs.cells.value(u"C4"_s).value, u"工程甲"_s);
    EXPECT_EQ(costs.cells.value(u"D5"_s).value, u"乙站-变电站"_s);
    // E4 is HJ 105 of sub-project 2's SJLB 91 row, not the 999 of its SJLB 90 row. J5 is QTFY 5 of
    // sub-project 3.
    EXPECT_EQ(number(costs, u"E4"_s), 105);
    EXPECT_EQ(number(costs, u"J5"_s), 5);
    EXPECT_EQ(costs.cells.value(u"C6"_s).value, u"合计"_s);
    // The 合计 row adds the lines above it: 105 + 15 = 120.
    EXPECT_EQ(number(costs, u"E6"_s), 120);
    EXPECT_EQ(costs.cells.value(u"E6"_s).numberFormat, u"0;-0;  "_s);

    // On the fee sheet, E5 adds FY01 of sub-project 2's two SJLB 0 lines, 100 + 50 = 150, and
    // leaves out the 1000 of its SJLB 1 line.
    const WorkbookSheet &fees = workbook.sheets.at(2);
    EXPECT_EQ(fees.cells.value(u"A1"_s).value, u"郑州批次一费用统计分析表"_s);
    EXPECT_TRUE(fees.mergedRanges.contains(u"AD2:AT2"_s));
    EXPECT_EQ(number(fees, u"E5"_s), 150); // FY01 of the sub-project's own lines
    EXPECT_EQ(number(fees, u"U6"_s), 33);  // FY24
    EXPECT_EQ(number(fees, u"V5"_s), 11);  // 人工费调整
    EXPECT_EQ(number(fees, u"AC5"_s), 22); // 合计 of the price differences
    EXPECT_EQ(number(fees, u"AE5"_s), 8);  // either name of the compensation line
    EXPECT_EQ(number(fees, u"AW5"_s), 99);
    EXPECT_EQ(fees.cells.value(u"C7"_s).value, u"合计"_s);
    // Totals: E7 = 150 + 10 from sub-project 3, and AC7 = 22 + 3 from the two 合计 lines.
    EXPECT_EQ(number(fees, u"E7"_s), 160);
    EXPECT_EQ(number(fees, u"AC7"_s), 25);

    // The second project's sub-project 2 keeps its own figures, and its sheet's total only its rows.
    const WorkbookSheet &otherFees = workbook.sheets.at(3);
    EXPECT_EQ(number(otherFees, u"E5"_s), 70);
    EXPECT_EQ(number(otherFees, u"V5"_s), 5);
    EXPECT_EQ(number(otherFees, u"AW5"_s), 9);
    // Row 6 is the second batch's total row and equals its single line: 70 and 9.
    EXPECT_EQ(number(otherFees, u"E6"_s), 70);
    EXPECT_EQ(number(otherFees, u"AW6"_s), 9);
}

// The register may count more sub-projects than the file has computed rows for; merging over
// the register's count would run into the next project and the total row.
TEST_F(StatisticsWorkbookTest, ProjectCellsMergeOverTheRowsTheProjectHasOnTheSheet)
{
    addFourProjects();
    // A third sub-project, P103, goes only into the register; P1's file still has rows for
    // sub-projects 2 and 3 only.
    register_(u"P103"_s, u"P1"_s, u"批次一"_s, u"新站"_s, {}, false, 3, u"变电站"_s);
    // P5 joins 批次一 after P1 by its register PX of 5, with one sub-project whose HJ is 40.
    addProject(u"P5"_s, u"批次一"_s, u"工程丙"_s, true, {{2, u"戊线"_s, u"架空线路"_s}},
               {u"insert into HZB(GCID,SJLB,HJ) values(2,91,40)"_s});
    const Workbook workbook = writeAndRead(u"统计"_s);
    const WorkbookSheet *costs = workbook.sheet(u"工程统计表_1"_s);
    ASSERT_NE(costs, nullptr);
    EXPECT_TRUE(costs->mergedRanges.contains(u"A4:A5"_s));
    // Merging over the register's three sub-projects would reach A6, which is P5's row.
    EXPECT_FALSE(costs->mergedRanges.contains(u"A4:A6"_s));
    EXPECT_EQ(costs->cells.value(u"C6"_s).value, u"工程丙"_s);
    // A6 numbers P5 as the second project on the sheet.
    EXPECT_EQ(number(*costs, u"A6"_s), 2);
    // The total in E7 is 105 + 15 + 40 = 160.
    EXPECT_EQ(number(*costs, u"E7"_s), 160);
}

TEST_F(StatisticsWorkbookTest, MaterialSheetGroupsByKindAndSupplyWithTotals)
{
    addFourProjects();
    const Workbook workbook = writeAndRead(u"统计.xlsx"_s);
    const WorkbookSheet *materials = workbook.sheet(u"主材设备汇总表"_s);
    ASSERT_NE(materials, nullptr);
    for (const QString &merged : {u"A1:K1"_s, u"D2:F2"_s, u"G2:I2"_s, u"J2:K2"_s, u"A2:A3"_s})
        EXPECT_TRUE(materials->mergedRanges.contains(merged)) << merged.toStdString();
    EXPECT_EQ(materials->cells.value(u"D2"_s).value, u"工程甲\n甲线架空/乙站变电"_s);
    const auto text = [materials](const QString &cell) { return materials->cells.value(cell).value.trimmed(); };
    // Lines without supply count under 乙供 together with the other project's 乙供 line.
    EXPECT_EQ(text(u"B4"_s), u"1.乙供主材"_s);
    EXPECT_EQ(text(u"B5"_s), u"钢管Φ50"_s);
    EXPECT_EQ(text(u"C5"_s), u"t"_s);
    // D5 to F5 hold P1's quantity, price and amount: 2 + 1 t, 100, and 200 + 100. G5 to I5 hold
    // P2's 4 t at 110, giving 440.
    EXPECT_EQ(number(*materials, u"D5"_s), 3);
    EXPECT_EQ(number(*materials, u"E5"_s), 100);
    EXPECT_EQ(number(*materials, u"F5"_s), 300);
    EXPECT_EQ(number(*materials, u"G5"_s), 4);
    EXPECT_EQ(number(*materials, u"I5"_s), 440);
    // J and K add across the projects: 3 + 4 = 7 t and 300 + 440 = 740.
    EXPECT_EQ(number(*materials, u"J5"_s), 7);
    EXPECT_EQ(number(*materials, u"K5"_s), 740);
    EXPECT_EQ(materials->cells.value(u"E5"_s).numberFormat, u"0.00;-0.00;  "_s);
    EXPECT_EQ(materials->cells.value(u"D5"_s).numberFormat, u"0.000;-0.000;  "_s);
    EXPECT_EQ(text(u"B6"_s), u"乙供主材合计"_s);
    EXPECT_EQ(number(*materials, u"J6"_s), 7);
    EXPECT_EQ(number(*materials, u"K6"_s), 740);
    EXPECT_EQ(text(u"B7"_s), u"2.甲供设备"_s);
    // F8 is P1's 变压器, the only 甲供 line; the 5000 of the SJLB 92 乙供 line appears in no row.
    EXPECT_EQ(number(*materials, u"F8"_s), 5000);
    EXPECT_EQ(text(u"B10"_s), u"总计"_s);
    EXPECT_EQ(number(*materials, u"F10"_s), 5300);
    EXPECT_EQ(number(*materials, u"I10"_s), 440);
    EXPECT_EQ(number(*materials, u"K10"_s), 5740);
    // 7 t and 1 台 make no quantity.
    EXPECT_EQ(number(*materials, u"J9"_s), 1);
    EXPECT_EQ(text(u"J10"_s).trimmed(), QString());
}

// A total row has no price: the 单价 of the subtotals and of 总计 stay blank, the lines keep theirs.
TEST_F(StatisticsWorkbookTest, MaterialTotalsLeaveTheirPricesBlank)
{
    addFourProjects();
    const Workbook workbook = writeAndRead(u"统计.xlsx"_s);
    const WorkbookSheet *materials = workbook.sheet(u"主材设备汇总表"_s);
    ASSERT_NE(materials, nullptr);
    // Rows 6, 9 and 10 are the two subtotals and 总计, and their price cells (E for P1, H for P2)
    // must stay blank.
    for (const QString &cell : {u"E6"_s, u"H6"_s, u"E9"_s, u"H9"_s, u"E10"_s, u"H10"_s})
        EXPECT_EQ(materials->cells.value(cell).value.trimmed(), QString()) << cell.toStdString();
    EXPECT_EQ(number(*materials, u"E5"_s), 100);
    EXPECT_EQ(number(*materials, u"H5"_s), 110);
    EXPECT_EQ(number(*materials, u"E8"_s), 5000);
}

// A total row adds the quantities of its lines only where they all have one unit; amounts are
// always added.
TEST_F(StatisticsWorkbookTest, MaterialTotalsAddQuantitiesOfOneUnitOnly)
{
    // With one project alone, D to F are its columns and G and H the totals. 乙供 mixes t and 套,
    // while 甲供 has 台 twice.
    addProject(u"P1"_s, u"批次一"_s, u"工程甲"_s, true, {{2, u"甲线"_s, u"架空线路"_s}},
               {u"insert into pZCSB(GCID,SJLB,ZC,LY,MC,GG,DW,ZSL,SCJG,HJ) values"
                "(2,93,1,'乙供','钢管','Φ50','t',0.504,5000,2520),(2,93,1,'乙供','螺栓','M16','套',2,3,6),"
                "(2,93,0,'甲供','变压器','S11','台',2,5000,10000),(2,93,0,'甲供','断路器','ZW32','台',1,800,800)"_s});
    const Workbook workbook = writeAndRead(u"统计"_s);
    const WorkbookSheet *materials = workbook.sheet(u"主材设备汇总表"_s);
    ASSERT_NE(materials, nullptr);
    const auto text = [materials](const QString &cell) { return materials->cells.value(cell).value.trimmed(); };
    struct Row {
        QString title;
        QString quantity; // G: the quantity total, blank where units differ
        double amount;    // H
    };
    // 乙供 lines come 螺栓M16 before 钢管Φ50. 甲供 adds 2 + 1 = 3 台, and the amounts add to 2520 + 6 =
    // 2526, 10000 + 800 = 10800, and 2526 + 10800 = 13326 in all.
    const std::vector<std::pair<int, Row>> rows = {
        {5, {u"螺栓M16"_s, u"2"_s, 6}},        {6, {u"钢管Φ50"_s, u"0.504"_s, 2520}},
        {7, {u"乙供主材合计"_s, QString(), 2526}}, {9, {u"变压器S11"_s, u"2"_s, 10000}},
        {10, {u"断路器ZW32"_s, u"1"_s, 800}},    {11, {u"甲供设备合计"_s, u"3"_s, 10800}},
        {12, {u"总计"_s, QString(), 13326}},
    };
    for (const auto &[row, expected] : rows) {
        const QString line = QString::number(row);
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(text(u"B"_s + line), expected.title);
        EXPECT_EQ(text(u"G"_s + line), expected.quantity);
        EXPECT_EQ(number(*materials, u"H"_s + line), expected.amount);
    }
}

// A negative amount (a demolition credit) shows with its sign in a workbook, whose empty
// negative section would show nothing; values are stored as they show, without binary noise.
TEST_F(StatisticsWorkbookTest, NegativeAmountsShowAndValuesAreStoredAsShown)
{
    // CCGCF of -50 must be shown with its sign. The material line has a price and a quantity with
    // more decimals than the sheet shows.
    addProject(u"P1"_s, u"批次一"_s, u"工程甲"_s, true, {{2, u"甲线"_s, u"架空线路"_s}},
               {u"insert into HZB(GCID,SJLB,CCGCF,AZGCF,HJ) values(2,91,-50,150,100)"_s,
                u"insert into pZCSB(GCID,SJLB,ZC,LY,MC,GG,DW,ZSL,SCJG,HJ) values"
                "(2,93,1,'乙供','钢管','Φ50','t',1.2345678,90.73999999999999,112.0247)"_s});
    const Workbook workbook = writeAndRead(u"统计"_s);
    const WorkbookSheet &costs = workbook.sheets.at(0);
    // Returns the key of the first number cell whose stored text equals value, or an empty key if
    // there is none.
    const auto cellOf = [](const WorkbookSheet &sheet, const QString &value) {
        for (auto cell = sheet.cells.cbegin(); cell != sheet.cells.cend(); ++cell)
            if (cell->isNumber && cell->value == value)
                return cell.key();
        return QString();
    };
    const QString negative = cellOf(costs, u"-50"_s);
    ASSERT_FALSE(negative.isEmpty());
    const QStringList sections = costs.cells.value(negative).numberFormat.split(u';');
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections.at(1), u"-0"_s);
    EXPECT_EQ(sections.at(2).trimmed(), QString()); // zero alone stays blank

    const WorkbookSheet *materials = workbook.sheet(u"主材设备汇总表"_s);
    ASSERT_NE(materials, nullptr);
    // The price is stored rounded to 2 decimals, 90.73999999999999 becoming 90.74, and the
    // quantity to 3, 1.2345678 becoming 1.235, as their formats show them.
    EXPECT_EQ(materials->cells.value(u"E5"_s).value, u"90.74"_s);
    EXPECT_EQ(materials->cells.value(u"D5"_s).value, u"1.235"_s);
}

TEST_F(StatisticsWorkbookTest, OneBatchNamesTheSheetsByKindAlone)
{
    addFourProjects();
    // Unmarking P2 leaves only batch 批次一, so no sheet name carries a number.
    ASSERT_EQ(statementError(fixture.dm().acSys(), u"update glXMGL set SZ=0 where ZLID='P2'"_s), QString());
    const Workbook workbook = writeAndRead(u"统计"_s);
    QStringList names;
    for (const WorkbookSheet &sheet : workbook.sheets)
        names.append(sheet.name);
    EXPECT_EQ(names, (QStringList{u"工程统计表"_s, u"费用统计表"_s, u"主材设备汇总表"_s}));
    // Every sheet prints A4 across; the cost and material sheets with all their columns on one
    // page width.
    for (const WorkbookSheet &sheet : workbook.sheets) {
        EXPECT_EQ(sheet.pageSetup.value(u"orientation"_s), u"landscape"_s) << qPrintable(sheet.name);
        EXPECT_EQ(sheet.pageSetup.value(u"paperSize"_s), u"9"_s) << qPrintable(sheet.name);
    }
    for (const QString &name : {u"工程统计表"_s, u"主材设备汇总表"_s}) {
        const WorkbookSheet *sheet = workbook.sheet(name);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->pageSetup.value(u"fitToPage"_s), u"1"_s) << qPrintable(name);
        // A missing fitToWidth counts as 1 through the default given to value().
        EXPECT_EQ(sheet->pageSetup.value(u"fitToWidth"_s, u"1"_s), u"1"_s) << qPrintable(name);
        EXPECT_EQ(sheet->pageSetup.value(u"fitToHeight"_s), u"0"_s) << qPrintable(name);
    }
}

// The fee sheet's 49 columns print at their own size on pages across, each page with the columns
// that name the project and its sub-project and the header rows under the title.
TEST_F(StatisticsWorkbookTest, FeeSheetPrintsOnPagesAcrossWithItsNamingColumns)
{
    addFourProjects();
    const Workbook workbook = writeAndRead(u"统计"_s);
    const WorkbookSheet *fees = workbook.sheet(u"费用统计表_1"_s);
    ASSERT_NE(fees, nullptr);
    // The fee sheet is not fit to a page, and a missing scale counts as 100.
    EXPECT_NE(fees->pageSetup.value(u"fitToPage"_s), u"1"_s);
    EXPECT_EQ(fees->pageSetup.value(u"scale"_s, u"100"_s), u"100"_s);
    EXPECT_EQ(fees->pageSetup.value(u"orientation"_s), u"landscape"_s);
    // Print_Titles repeats columns A to D and rows 2 to 4 of 费用统计表_1 on each printed page, and D2
    // heads the last of those columns.
    EXPECT_TRUE(workbook.definedNames.values(u"_xlnm.Print_Titles"_s).contains(u"'费用统计表_1'!$A:$D,'费用统计表_1'!$2:$4"_s))
        << qPrintable(workbook.definedNames.values(u"_xlnm.Print_Titles"_s).join(u' '));
    EXPECT_EQ(fees->cells.value(u"D2"_s).value, u"分项名称"_s);
}

TEST_F(StatisticsWorkbookTest, ChangesNoProjectFileAndNoRegisterRow)
{
    addFourProjects();
    // Takes the bytes of P1's file, the register rows and the file list of UserDataPath; after the
    // write, all three must be unchanged.
    const QString file = QDir(folder).filePath(u"P1.kova"_s);
    const QByteArray before = readFile(file);
    const QStringList registerBefore = readLines(fixture.dm().acSys(), u"select * from glXMGL order by ID"_s);
    const QStringList copiesBefore = QDir(UserDataPath).entryList(QDir::Files);
    writeAndRead(u"统计"_s);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(readLines(fixture.dm().acSys(), u"select * from glXMGL order by ID"_s), registerBefore);
    EXPECT_EQ(QDir(UserDataPath).entryList(QDir::Files), copiesBefore);
}

TEST_F(StatisticsWorkbookTest, AMissingFileAddsNoRowsAndAnUnreadableOneStopsWithItsName)
{
    addFourProjects();
    // With P2's file gone the write still succeeds. Only three sheets remain, so 批次二 gets none,
    // and I5, which held P2's 440, reads 0.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(u"P2.kova"_s)));
    const Workbook workbook = writeAndRead(u"统计"_s);
    const WorkbookSheet *materials = workbook.sheet(u"主材设备汇总表"_s);
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(workbook.sheets.size(), 3);
    EXPECT_EQ(number(*materials, u"I5"_s), 0);

    // A file that exists but is not a project makes the write fail, naming 工程乙 in the error and
    // creating no file at the target.
    ASSERT_TRUE(writeFile(QDir(folder).filePath(u"P2.kova"_s), "not a project"));
    QString error;
    const QList<statistics::Project> projects = markedProjects();
    const QString target = QDir(folder).filePath(u"坏.xlsx"_s);
    EXPECT_EQ(statistics::writeStatisticsWorkbook(projects, target, &error, [](const QString &) {}),
              JobStatus::Failed);
    EXPECT_TRUE(error.contains(u"工程乙"_s)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(StatisticsWorkbookTest, ACancelledJobWritesNothing)
{
    addFourProjects();
    const QList<statistics::Project> projects = markedProjects();
    const QString target = QDir(folder).filePath(u"统计.xlsx"_s);
    // running is set only after job is built; the lambda captures it by reference and reads it
    // only once the job runs.
    BackgroundJob *running = nullptr;
    BackgroundJob job([&](JobContext &context, QString *reason) {
        running->cancel(); // as the progress window's button does while the first project is read
        return statistics::buildStatistics(context, fixture.dm(), projects, {u"郑州市"_s, 2, 0}, target, reason);
    });
    running = &job;
    job.startAndWait();
    EXPECT_EQ(job.status(), JobStatus::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(StatisticsWorkbookTest, AnHtmlNameWritesOnePageWithEverySheet)
{
    addFourProjects();
    QString error;
    const QList<statistics::Project> projects = markedProjects();
    // A .html target gives one page. Each sheet sits under an h2 with its name, P1's project cell
    // spans two rows, and the material 总计 of 5740 appears as cell text.
    const QString target = QDir(folder).filePath(u"统计.html"_s);
    ASSERT_EQ(statistics::writeStatisticsWorkbook(projects, target, &error, [](const QString &) {}),
              JobStatus::Succeeded)
        << error.toStdString();
    const QString html = QString::fromUtf8(readFile(target));
    for (const QString &expected : {u"<h2>工程统计表_1</h2>"_s, u"<h2>主材设备汇总表</h2>"_s,
                                    u"rowspan=\"2\" colspan=\"1\" style=\"text-align:left\">工程甲</td>"_s,
                                    u">1.乙供主材</td>"_s, u">5740</td>"_s})
        EXPECT_TRUE(html.contains(expected)) << expected.toStdString();
}

TEST(StatisticsFileNames, ProposedAndWrittenNames)
{
    // The proposed name joins the folder, 统计分析 with the project count, the date as eight digits,
    // and .xlsx.
    EXPECT_EQ(statistics::proposedFileName(u"/home/u/桌面"_s, 3, QDate(2026, 12, 13)),
              u"/home/u/桌面/统计分析(3个工程)-20261213.xlsx"_s);
    // workbookFileName keeps .xlsx, .htm and .html in either case and otherwise appends .xlsx,
    // even after .xls.
    const struct {
        QString chosen;
        QString written;
    } cases[] = {
        {u"/a/统计"_s, u"/a/统计.xlsx"_s},   {u"/a/统计.xlsx"_s, u"/a/统计.xlsx"_s},
        {u"/a/统计.XLSX"_s, u"/a/统计.XLSX"_s}, {u"/a/统计.htm"_s, u"/a/统计.htm"_s},
        {u"/a/统计.HTML"_s, u"/a/统计.HTML"_s}, {u"/a/统计.xls"_s, u"/a/统计.xls.xlsx"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(statistics::workbookFileName(c.chosen), c.written) << c.chosen.toStdString();
}

} // namespace
