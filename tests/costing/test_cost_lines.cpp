// Inserting, deleting and renumbering fee and other-cost lines, formulas typed with "*", and the
// recalculation after an edit, checked against small tables worked out by hand.
#include "costing/fees/CostLines.h"
#include "workbench/engine/CalculationEngine.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// fill stores code as ZLID, parent as FLID, number as XH, name as XM and formula as YJ.
struct LineRow {
    const char *code;
    const char *parent;
    const char *number;
    const char *name;
    const char *formula;
};

class CostLinesTest : public EngineTest
{
public:
    // readCount returns the query's single value, here the ID of the one line with that name in
    // sub-project 7.
    int idOf(const QString &table, const QString &name)
    {
        return readCount(db, u"select ID from "_s + table + u" where GCID=7 and XM=?"_s, {name});
    }

protected:
    void SetUp() override
    {
        // Every test starts from empty fee, other-cost, variable and division tables.
        context.amountDecimals = 2;
        for (const QString &table : {u"QFB"_s, u"QTF"_s, u"GCBL"_s, u"pYSB"_s})
            exec(u"delete from "_s + table);
    }

    // Lines in order, PX from 1; a fee table of sheet kind 2 of sub-project 7, or other costs.
    void fill(CostLineScope::Table table, const std::vector<LineRow> &rows, int gcid = 7, int zlb = 2)
    {
        // PX runs from 1 in the order the rows are given; for the fee table the sheet kind ZLB is
        // put in front of the other values.
        int order = 0;
        for (const LineRow &row : rows) {
            const QVariantList values{gcid, QString::fromUtf8(row.code), QString::fromUtf8(row.parent),
                                      QString::fromUtf8(row.number), QString::fromUtf8(row.name),
                                      QString::fromUtf8(row.formula), ++order};
            if (table == CostLineScope::Table::Fees)
                exec(u"insert into QFB(ZLB,GCID,ZLID,FLID,XH,XM,YJ,PX) values(?,?,?,?,?,?,?,?)"_s,
                     QVariantList{zlb} + values);
            else
                exec(u"insert into QTF(GCID,ZLID,FLID,XH,XM,YJ,PX) values(?,?,?,?,?,?,?)"_s, values);
        }
    }

    CostLineEditor editor(CostLineScope::Table table)
    {
        // The editor works on sub-project 7, sheet kind 2 for fees and 0 for other costs, matching
        // what fill writes by default.
        return CostLineEditor(db, {table, 7, table == CostLineScope::Table::Fees ? 2 : 0});
    }

    // "XH|XM|YJ" of the lines in order; a new line shows as "XH||".
    QStringList lines(const QString &table)
    {
        // Only the fee table has a sheet kind, so only it is narrowed to ZLB=2.
        const QString scope = table == u"QFB" ? u" and ZLB=2"_s : QString();
        return readLines(db, u"select XH,XM,YJ from "_s + table + u" where GCID=7"_s + scope + u" order by PX"_s);
    }

    // Positions run 1, 2, 3 ... and every line's parent is a line (or the line itself).
    void expectWellFormed(const QString &table)
    {
        const QString scope = table == u"QFB" ? u" and ZLB=2"_s : QString();
        const QStringList orders =
            readColumn(db, u"select PX from "_s + table + u" where GCID=7"_s + scope + u" order by PX"_s, {}, u"PX"_s);
        for (qsizetype i = 0; i < orders.size(); ++i)
            EXPECT_EQ(orders.at(i), QString::number(i + 1));
        // A line counts as an orphan when no line of the same sub-project has its FLID as ZLID;
        // top lines name themselves as parent and so pass.
        EXPECT_EQ(readCount(db,
                            u"select count(*) from "_s + table + u" t where GCID=7"_s + scope
                                + u" and not exists(select 1 from "_s + table
                                + u" p where p.GCID=t.GCID and p.ZLID=t.FLID)"_s),
                  0);
    }
};

// The two top lines name themselves as parent; 直接费 sums the range 1～3 of its three numbered
// sub-lines.
const std::vector<LineRow> FeeLines = {
    {"01", "01", "一", "直接费", "1～3之和"}, {"0101", "01", "1", "人工费", "安装定额人工费"},
    {"0102", "01", "2", "材料费", "安装定额材料费"}, {"0103", "01", "3", "机械费", "安装定额机械费"},
    {"02", "02", "二", "税金", "直接费×10%"},
};

TEST_F(CostLinesTest, FeeTableEdits)
{
    // order is the PX of the inserted line or, for a deletion, the PX the removed line held, as
    // the expected values 5, 3, 5 and 3 show.
    const struct {
        const char *title;
        std::function<CostLineOutcome(CostLineEditor &, CostLinesTest &)> command;
        QStringList expected;
        int order;
    } cases[] = {
        {"appending under a line numbers the new line after the last and widens the range",
         [](CostLineEditor &e, CostLinesTest &t) { return e.insertLine(t.idOf(u"QFB"_s, u"直接费"_s)); },
         {u"一|直接费|1～4之和"_s, u"1|人工费|安装定额人工费"_s, u"2|材料费|安装定额材料费"_s, u"3|机械费|安装定额机械费"_s,
          u"4||"_s, u"二|税金|直接费×10%"_s},
         5},
        {"inserting before a numbered sub-line takes its number and moves the later ones up",
         [](CostLineEditor &e, CostLinesTest &t) { return e.insertLine(t.idOf(u"QFB"_s, u"材料费"_s)); },
         {u"一|直接费|1～4之和"_s, u"1|人工费|安装定额人工费"_s, u"2||"_s, u"3|材料费|安装定额材料费"_s,
          u"4|机械费|安装定额机械费"_s, u"二|税金|直接费×10%"_s},
         3},
        {"inserting before a top line adds a top line without number",
         [](CostLineEditor &e, CostLinesTest &t) { return e.insertLine(t.idOf(u"QFB"_s, u"税金"_s)); },
         {u"一|直接费|1～3之和"_s, u"1|人工费|安装定额人工费"_s, u"2|材料费|安装定额材料费"_s, u"3|机械费|安装定额机械费"_s,
          u"||"_s, u"二|税金|直接费×10%"_s},
         5},
        {"deleting the second of three renumbers the third and narrows the range",
         [](CostLineEditor &e, CostLinesTest &t) { return e.deleteLine(t.idOf(u"QFB"_s, u"材料费"_s)); },
         {u"一|直接费|1～2之和"_s, u"1|人工费|安装定额人工费"_s, u"2|机械费|安装定额机械费"_s, u"二|税金|直接费×10%"_s},
         3},
    };
    // Each case starts from three copies of the fee lines, for sheet kinds 2 and 3 of sub-project
    // 7 and kind 2 of sub-project 8; only the first is in the editor's scope.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        exec(u"delete from QFB"_s);
        fill(CostLineScope::Table::Fees, FeeLines);
        fill(CostLineScope::Table::Fees, FeeLines, 7, 3);
        fill(CostLineScope::Table::Fees, FeeLines, 8, 2);
        CostLineEditor e = editor(CostLineScope::Table::Fees);
        const CostLineOutcome outcome = c.command(e, *this);
        EXPECT_TRUE(outcome.done) << outcome.error.toStdString();
        EXPECT_EQ(outcome.order, c.order);
        EXPECT_EQ(lines(u"QFB"_s), c.expected);
        expectWellFormed(u"QFB"_s);
        // Other sheet kinds and sub-projects keep their lines.
        EXPECT_EQ(readCount(db, u"select count(*) from QFB where not (GCID=7 and ZLB=2) and YJ='1～3之和'"_s), 2);
        // The two copies outside the scope make 5 + 5 = 10 lines, both with 直接费's range unchanged.
        EXPECT_EQ(readCount(db, u"select count(*) from QFB where not (GCID=7 and ZLB=2)"_s), 10);
    }
}

TEST_F(CostLinesTest, EmptyFeeTableGetsOneLineShownAtTheTop)
{
    // With no lines, an insert is given no line to go before.
    const CostLineOutcome outcome = editor(CostLineScope::Table::Fees).insertLine(std::nullopt);
    EXPECT_TRUE(outcome.done);
    // The one new line has sheet kind 2, ZLID TJ00001, parent 01, position 1 and no number.
    EXPECT_EQ(readLines(db, u"select ZLB,ZLID,FLID,PX,XH from QFB where GCID=7"_s), QStringList{u"2|TJ00001|01|1|"_s});
}

TEST_F(CostLinesTest, DeletingTheLastNumberedSubLineClearsTheRangeAndSaysSo)
{
    fill(CostLineScope::Table::Fees, {{"01", "01", "一", "直接费", "1～1之和"}, {"0101", "01", "1", "人工费", "100"},
                                      {"02", "02", "二", "税金", "直接费×10%"}});
    const CostLineOutcome outcome = editor(CostLineScope::Table::Fees).deleteLine(idOf(u"QFB"_s, u"人工费"_s));
    EXPECT_TRUE(outcome.done);
    // With its only sub-line gone, 直接费's range 1～1 is cleared to an empty formula, and the notice
    // names the line.
    EXPECT_EQ(lines(u"QFB"_s), (QStringList{u"一|直接费|"_s, u"二|税金|直接费×10%"_s}));
    EXPECT_TRUE(outcome.notice.contains(u"直接费"_s)) << outcome.notice.toStdString();
    expectWellFormed(u"QFB"_s);
}

TEST_F(CostLinesTest, LineWithSubLinesIsNotDeleted)
{
    fill(CostLineScope::Table::Fees, FeeLines);
    const CostLineOutcome outcome = editor(CostLineScope::Table::Fees).deleteLine(idOf(u"QFB"_s, u"直接费"_s));
    EXPECT_FALSE(outcome.done);
    // The line has sub-lines, so nothing is deleted and all 5 lines remain.
    EXPECT_EQ(outcome.error, u"请先删除下面的子项。"_s);
    EXPECT_EQ(lines(u"QFB"_s).size(), 5);
}

const std::vector<LineRow> OtherCostLines = {
    {"01", "01", "1", "管理费", "1.1～1.2之和"}, {"0101", "01", "1.1", "管理经费", "安装工程费×2%"},
    {"0102", "01", "1.2", "招标费", "安装工程费×1%"}, {"02", "02", "2", "服务费", "2.1～2.1之和"},
    {"0201", "02", "2.1", "设计费", "安装工程费×3%"}, {"03", "03", "3", "合计", "1～2之和"},
};

TEST_F(CostLinesTest, OtherCostEdits)
{
    const struct {
        const char *title;
        std::function<CostLineOutcome(CostLineEditor &, CostLinesTest &)> command;
        QStringList expected;
    } cases[] = {
        {"inserting before top line 2 moves 2 and 3 up with their sub-lines and the total's range",
         [](CostLineEditor &e, CostLinesTest &t) { return e.insertLine(t.idOf(u"QTF"_s, u"服务费"_s)); },
         {u"1|管理费|1.1～1.2之和"_s, u"1.1|管理经费|安装工程费×2%"_s, u"1.2|招标费|安装工程费×1%"_s, u"2||"_s,
          u"3|服务费|3.1～3.1之和"_s, u"3.1|设计费|安装工程费×3%"_s, u"4|合计|1～3之和"_s}},
        {"inserting before sub-line 1.2 takes its number and widens the range",
         [](CostLineEditor &e, CostLinesTest &t) { return e.insertLine(t.idOf(u"QTF"_s, u"招标费"_s)); },
         {u"1|管理费|1.1～1.3之和"_s, u"1.1|管理经费|安装工程费×2%"_s, u"1.2||"_s, u"1.3|招标费|安装工程费×1%"_s,
          u"2|服务费|2.1～2.1之和"_s, u"2.1|设计费|安装工程费×3%"_s, u"3|合计|1～2之和"_s}},
        {"deleting sub-line 1.1 renumbers 1.2 and narrows the range; top numbers stay",
         [](CostLineEditor &e, CostLinesTest &t) { return e.deleteLine(t.idOf(u"QTF"_s, u"管理经费"_s)); },
         {u"1|管理费|1.1～1.1之和"_s, u"1.1|招标费|安装工程费×1%"_s, u"2|服务费|2.1～2.1之和"_s,
          u"2.1|设计费|安装工程费×3%"_s, u"3|合计|1～2之和"_s}},
        {"a sub-item of a sub-line is appended to its group",
         [](CostLineEditor &e, CostLinesTest &t) { return e.insertSubLine(t.idOf(u"QTF"_s, u"管理经费"_s)); },
         {u"1|管理费|1.1～1.3之和"_s, u"1.1|管理经费|安装工程费×2%"_s, u"1.2|招标费|安装工程费×1%"_s, u"1.3||"_s,
          u"2|服务费|2.1～2.1之和"_s, u"2.1|设计费|安装工程费×3%"_s, u"3|合计|1～2之和"_s}},
        {"a top line without sub-lines gets its first sub-item",
         [](CostLineEditor &e, CostLinesTest &t) { return e.insertSubLine(t.idOf(u"QTF"_s, u"合计"_s)); },
         {u"1|管理费|1.1～1.2之和"_s, u"1.1|管理经费|安装工程费×2%"_s, u"1.2|招标费|安装工程费×1%"_s,
          u"2|服务费|2.1～2.1之和"_s, u"2.1|设计费|安装工程费×3%"_s, u"3|合计|3.1～3.1之和"_s, u"3.1||"_s}},
        {"deleting the only sub-line clears the range",
         [](CostLineEditor &e, CostLinesTest &t) { return e.deleteLine(t.idOf(u"QTF"_s, u"设计费"_s)); },
         {u"1|管理费|1.1～1.2之和"_s, u"1.1|管理经费|安装工程费×2%"_s, u"1.2|招标费|安装工程费×1%"_s,
          u"2|服务费|"_s, u"3|合计|1～2之和"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        exec(u"delete from QTF"_s);
        fill(CostLineScope::Table::OtherCosts, OtherCostLines);
        fill(CostLineScope::Table::OtherCosts, OtherCostLines, 8);
        CostLineEditor e = editor(CostLineScope::Table::OtherCosts);
        const CostLineOutcome outcome = c.command(e, *this);
        EXPECT_TRUE(outcome.done) << outcome.error.toStdString();
        EXPECT_EQ(lines(u"QTF"_s), c.expected);
        expectWellFormed(u"QTF"_s);
        // The copy in sub-project 8 keeps all 6 of its lines whatever the edit in sub-project 7.
        EXPECT_EQ(readCount(db, u"select count(*) from QTF where GCID=8"_s), 6);
    }
}

TEST_F(CostLinesTest, EmptyOtherCostsGetOneTopLineWithoutNumber)
{
    const CostLineOutcome outcome = editor(CostLineScope::Table::OtherCosts).insertLine(std::nullopt);
    EXPECT_TRUE(outcome.done);
    // ZLID=FLID reads 1, so the new line is its own parent, that is a top line, at position 1 with
    // no number.
    EXPECT_EQ(readLines(db, u"select PX,XH,ZLID=FLID from QTF where GCID=7"_s), QStringList{u"1||1"_s});
}

// 1.9 plus one would read as 2 beside the top line 2, or as 1.1 again when written 1.10.
TEST_F(CostLinesTest, SubNumbersNeverRunIntoTheNextWholeNumber)
{
    std::vector<LineRow> rows = {{"01", "01", "1", "管理费", "1.1～1.9之和"}};
    static const char *const codes[] = {"0101", "0102", "0103", "0104", "0105", "0106", "0107", "0108", "0109"};
    static const char *const numbers[] = {"1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9"};
    static const char *const names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    for (int i = 0; i < 9; ++i)
        rows.push_back({codes[i], "01", numbers[i], names[i], "0"});
    rows.push_back({"02", "02", "2", "服务费", "0"});
    fill(CostLineScope::Table::OtherCosts, rows);
    const QStringList before = lines(u"QTF"_s);
    CostLineEditor e = editor(CostLineScope::Table::OtherCosts);
    // Three ways to add a tenth sub-line: before e (1.5), as a sub-item of a, and as a sub-item of
    // 管理费; each must be refused with a message naming 1.9 and leave the table unchanged.
    for (const CostLineOutcome &outcome : {e.insertLine(idOf(u"QTF"_s, u"e"_s)), e.insertSubLine(idOf(u"QTF"_s, u"a"_s)),
                                           e.insertSubLine(idOf(u"QTF"_s, u"管理费"_s))}) {
        EXPECT_FALSE(outcome.done);
        EXPECT_TRUE(outcome.error.contains(u"1.9"_s)) << outcome.error.toStdString();
    }
    EXPECT_EQ(lines(u"QTF"_s), before);
}

TEST_F(CostLinesTest, TypedStarIsStoredAsTimesAndStandardComesBack)
{
    fill(CostLineScope::Table::Fees, FeeLines);
    // Copying YJ into bzYJ gives each line a standard formula that restoreStandard can bring back.
    exec(u"update QFB set bzYJ=YJ"_s);
    CostLineEditor e = editor(CostLineScope::Table::Fees);
    const int tax = idOf(u"QFB"_s, u"税金"_s);
    QString error;
    // Every typed "*" is stored as "×", so the formula reads 直接费×5%×2.
    ASSERT_TRUE(e.storeFormula(tax, u"直接费*5%*2"_s, &error)) << error.toStdString();
    EXPECT_EQ(readValue(db, u"select YJ from QFB where ID=?"_s, {tax}).toString(), u"直接费×5%×2"_s);
    ASSERT_TRUE(e.restoreStandard(tax, &error));
    EXPECT_EQ(readValue(db, u"select YJ from QFB where ID=?"_s, {tax}).toString(), u"直接费×10%"_s);
}

// One installation division: labour 3000, materials 4000, machines 1000.
//   直接费 = 3000 + 4000 + 1000 = 8000; 税金 = 8000 × 10% = 800.
//   税金 typed "直接费*5%": 400.
//   材料费 deleted: 直接费 = 3000 + 1000 = 4000, 税金 = 4000 × 5% = 200.
TEST_F(CostLinesTest, FeeEditsRecalculateAsWorkedOut)
{
    // A division heading, its sub-heading and a subtotal row carrying labour, materials and
    // machines of 3000, 4000 and 1000 for sheet kind 2 of sub-project 7.
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFDC,HFPX) values(7,2,0,'HF','','安装工程',0,0),"
         "(7,2,1,'HF01','HF','变压器安装',1,1)"_s);
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFPX,PX,HJ_QZGZ,HJ_CL,HJ_JX) "
         "values(7,2,66,'DLXJ0166','HF01','变压器安装小计',1,600000,3000,4000,1000)"_s);
    fill(CostLineScope::Table::Fees, FeeLines);
    // Recalculates the fees of sheet kind 2 and maps each line's name to its amount FY.
    const auto recalculate = [this] {
        QString error;
        EXPECT_TRUE(CalculationEngine(fixture.dm(), context).calcFees(2, &error)) << error.toStdString();
        std::map<QString, double> amounts;
        for (const QVariantList &row : readRows(db, u"select XM,FY from QFB where GCID=7 and ZLB=2"_s))
            amounts[row.value(0).toString()] = row.value(1).toDouble();
        return amounts;
    };
    EXPECT_DOUBLE_EQ(recalculate()[u"税金"_s], 800.0);
    CostLineEditor e = editor(CostLineScope::Table::Fees);
    QString error;
    ASSERT_TRUE(e.storeFormula(idOf(u"QFB"_s, u"税金"_s), u"直接费*5%"_s, &error));
    EXPECT_DOUBLE_EQ(recalculate()[u"税金"_s], 400.0);
    // Deleting 材料费 also narrows 直接费's range to 1～2, so it sums 3000 + 1000 and 税金 takes 5% of
    // 4000.
    ASSERT_TRUE(e.deleteLine(idOf(u"QFB"_s, u"材料费"_s)).done);
    const std::map<QString, double> amounts = recalculate();
    EXPECT_DOUBLE_EQ(amounts.at(u"直接费"_s), 4000.0);
    EXPECT_DOUBLE_EQ(amounts.at(u"税金"_s), 200.0);
}

// 安装工程费 10000: 管理经费 200, 招标费 100, 管理费 300; 设计费 300, 服务费 300; 合计 600.
// Deleting 招标费: 管理费 200, 合计 500.
TEST_F(CostLinesTest, OtherCostEditsRecalculateAsWorkedOut)
{
    // The variable 安装工程费 of 10000 is what the other-cost formulas refer to by name.
    exec(u"insert into GCBL(GCID,blName,blValue,blType) values(7,'安装工程费',10000,2)"_s);
    fill(CostLineScope::Table::OtherCosts, OtherCostLines);
    const auto recalculate = [this] {
        QString error;
        EXPECT_TRUE(CalculationEngine(fixture.dm(), context).calcOtherFees(&error)) << error.toStdString();
        std::map<QString, double> amounts;
        for (const QVariantList &row : readRows(db, u"select XM,FY from QTF where GCID=7"_s))
            amounts[row.value(0).toString()] = row.value(1).toDouble();
        return amounts;
    };
    std::map<QString, double> amounts = recalculate();
    EXPECT_DOUBLE_EQ(amounts.at(u"管理费"_s), 300.0);
    EXPECT_DOUBLE_EQ(amounts.at(u"合计"_s), 600.0);
    // 管理费 then sums only 管理经费 at 200, and 合计 becomes 200 + 300 = 500.
    ASSERT_TRUE(editor(CostLineScope::Table::OtherCosts).deleteLine(idOf(u"QTF"_s, u"招标费"_s)).done);
    amounts = recalculate();
    EXPECT_DOUBLE_EQ(amounts.at(u"管理费"_s), 200.0);
    EXPECT_DOUBLE_EQ(amounts.at(u"合计"_s), 500.0);
}

} // namespace
