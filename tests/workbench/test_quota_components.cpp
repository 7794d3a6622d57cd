// Component lines of a quota row and quota adjustments: consumptions, items added, replaced
// and deleted, with the row's costs, price and amount recomputed; factors on quantities and
// costs; the sheet's condition adjustments.
#include "workbench/quantity/QuotaAdjustments.h"
#include "workbench/quantity/QuotaComponents.h"

#include "QuantitySheetFixture.h"

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// JD7-12 in 100m (book: RG 500, CL 400, JX 100; lines R1 2.5 × 50 and C1 101 × 10) and JD1-1
// (lines R1 3 × 50), both in the leaf 1.1 with the quantity 2.5.
class ComponentTest : public QuantitySheetTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first because the emplace calls below take its db; the optional
        // members let these objects be built here rather than when the fixture is constructed.
        QuantitySheetTest::SetUp();
        rows.emplace(db, 7, 2);
        rows->setVersionKeyword(u"10技改"_s);
        components.emplace(db, 7);
        // Adds two catalogue items tagged with the same version keyword that rows was given: J1
        // (JG 300, CJLB 5) is the item that later tests add and swap in, and Z1 (CJLB 4) is the
        // item whose consumption the main-material test shows feeding no cost.
        exec(u"insert into deRCJ(DH,MC,GG,DW,JG,SCJG,CJLB,LY) values('J1','吊车','5t','台班',300,320,5,'10技改'),"
             "('Z1','钢管','DN50','t',4000,4200,4,'10技改')"_s);
    }

    // Each call appends a fresh row in division HF010101, so looped cases start from the book
    // values. It uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in
    // functions returning void; a failed step is reported and the row id is still returned.
    int pricedRow(const QString &code, const QString &formula)
    {
        const RowOutcome blank = rows->insertRow(divisionId(u"HF010101"_s), false, false, &prefix);
        EXPECT_TRUE(blank.ok) << blank.message.toStdString();
        EXPECT_TRUE(rows->enterCode(blank.rowId, code, &prefix).ok);
        EXPECT_TRUE(rows->setFormula(blank.rowId, formula).ok);
        return blank.rowId;
    }

    // Assumes a code appears at most once on a row, which addItem and replaceItem enforce (see the
    // duplicate test below).
    int line(int quota, const QString &code)
    {
        return readValue(db, u"select ID from ZMCJ where DEID=? and DH=?"_s, {quota, code}).toInt();
    }

    // RG, CL, JX, JJ, HJ of a row.
    std::vector<double> costs(int id)
    {
        // QList::value(0) yields an empty list when no row matches, so a missing row gives an
        // empty vector and the comparisons fail instead of crashing.
        const QVariantList row = readRows(db, u"select RG,CL,JX,JJ,HJ from GCL where ID=?"_s, {id}).value(0);
        std::vector<double> values;
        for (const QVariant &v : row)
            values.push_back(v.toDouble());
        return values;
    }

    std::optional<QuotaRows> rows;
    std::optional<QuotaComponents> components;
    // Passed to insertRow and enterCode each time a row is created or coded.
    CodePrefix prefix{u"JD"_s, u"JD7"_s};
};

using Costs = std::vector<double>;

} // namespace

TEST_F(ComponentTest, AChangedConsumptionRecomputesItsCategoryPriceAndAmount)
{
    const struct {
        QString code;
        double consumption;
        Costs expected; // RG, CL, JX, JJ, HJ
        bool sheetChanged;
    } cases[] = {
        // 120 × 10 = 1200; 500 + 1200 + 100 = 1800; 2.5 × 1800 = 4500.
        {u"C1"_s, 120, {500, 1200, 100, 1800, 4500}, true},
        // 101.2345 × 10 = 1012.345 → 1012.35; JJ 1612.35; 2.5 × 1612.35 = 4030.875 → 4030.88.
        {u"C1"_s, 101.2345, {500, 1012.35, 100, 1612.35, 4030.88}, true},
        // 3.1 × 50 = 155; 155 + 400 + 100 = 655; 2.5 × 655 = 1637.5.
        {u"R1"_s, 3.1, {155, 400, 100, 655, 1637.5}, true},
    };
    for (const auto &c : cases) {
        // A new row per case keeps the changes from accumulating, since the consumptions are set
        // rather than added.
        const int id = pricedRow(u"JD7-12"_s, u"250"_s);
        const ComponentOutcome outcome = components->setConsumption(line(id, c.code), c.consumption);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_EQ(outcome.sheetChanged, c.sheetChanged);
        const Costs actual = costs(id);
        // The index goes into the failure text so a mismatch names its column (0 is RG, 4 is HJ).
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(actual.at(i), c.expected.at(i), 1e-9) << c.code.toStdString() << " column " << i;
    }
}

// Z1 is added with CJLB 4, and changing its consumption leaves all five costs at the book values.
TEST_F(ComponentTest, AMainMaterialConsumptionFeedsNoCost)
{
    const int id = pricedRow(u"JD7-12"_s, u"250"_s);
    const ComponentOutcome added = components->addItem(id, u"Z1"_s, u"10技改"_s);
    ASSERT_TRUE(added.ok) << added.message.toStdString();
    const ComponentOutcome outcome = components->setConsumption(added.lineId, 1.5);
    ASSERT_TRUE(outcome.ok);
    // Unlike the R1 and C1 changes above, which report sheetChanged true, this change does not
    // mark the sheet changed.
    EXPECT_FALSE(outcome.sheetChanged);
    // These are the untouched JD7-12 values: 500 + 400 + 100 = 1000, and 2.5 × 1000 = 2500.
    EXPECT_EQ(costs(id), (Costs{500, 400, 100, 1000, 2500}));
    EXPECT_DOUBLE_EQ(readValue(db, u"select DWYL from ZMCJ where ID=?"_s, {added.lineId}).toDouble(), 1.5);
}

TEST_F(ComponentTest, RestoringGivesBackTheBookConsumptionAndItsCost)
{
    const int id = pricedRow(u"JD7-12"_s, u"250"_s);
    // 4 × 50 = 200, 200 + 400 + 100 = 700, and 2.5 × 700 = 1750 confirm the change took before the
    // restore.
    ASSERT_TRUE(components->setConsumption(line(id, u"R1"_s), 4).ok);
    EXPECT_EQ(costs(id), (Costs{200, 400, 100, 700, 1750}));
    ASSERT_TRUE(components->restoreConsumption(line(id, u"R1"_s)).ok);
    // 2.5 × 50 = 125; 125 + 400 + 100 = 625; 2.5 × 625 = 1562.5.
    EXPECT_EQ(costs(id), (Costs{125, 400, 100, 625, 1562.5}));
    // The line is looked up again by code, so restoring keeps R1 on the row and puts its DWYL back
    // to the book's 2.5.
    EXPECT_DOUBLE_EQ(readValue(db, u"select DWYL from ZMCJ where ID=?"_s, {line(id, u"R1"_s)}).toDouble(), 2.5);
}

TEST_F(ComponentTest, DeletingALineLowersTheCostAndClosesTheOrder)
{
    const int id = pricedRow(u"JD7-12"_s, u"250"_s);
    const ComponentOutcome outcome = components->removeLine(line(id, u"R1"_s));
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    // Labour without lines: 0; 0 + 400 + 100 = 500; 2.5 × 500 = 1250.
    EXPECT_EQ(costs(id), (Costs{0, 400, 100, 500, 1250}));
    // C1 was second after R1; once R1 is removed it is renumbered to PX 1, leaving no gap in the
    // order.
    EXPECT_EQ(readColumn(db, u"select DH||':'||PX as L from ZMCJ where DEID=? order by PX"_s, {id}, u"L"_s),
              QStringList{u"C1:1"_s});
    // The outcome points at the remaining line, which here is C1.
    EXPECT_EQ(outcome.lineId, line(id, u"C1"_s));
}

TEST_F(ComponentTest, AddingAndReplacingRefuseAnItemTheRowHas)
{
    const int id = pricedRow(u"JD7-12"_s, u"250"_s);
    const struct {
        bool replace;
        QString message;
    } cases[] = {{false, u"已经有该材机［C1］，不能进行添加。"_s}, {true, u"已经有该材机［C1］，不能进行替换。"_s}};
    for (const auto &c : cases) {
        const ComponentOutcome outcome = c.replace ? components->replaceItem(line(id, u"R1"_s), u"C1"_s, u"10技改"_s)
                                                   : components->addItem(id, u"C1"_s, u"10技改"_s);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
        // After each refused attempt the lines are unchanged, so a refusal must not write partial
        // data.
        EXPECT_EQ(readColumn(db, u"select DH from ZMCJ where DEID=? order by PX"_s, {id}, u"DH"_s),
                  (QStringList{u"R1"_s, u"C1"_s}));
    }
    // An unknown code is refused as well, checked only by ok.
    EXPECT_FALSE(components->addItem(id, u"XX"_s, u"10技改"_s).ok);
}

TEST_F(ComponentTest, ARowWithoutLinesGetsAnAddedItemAsANonStandardLine)
{
    const int id = pricedRow(u"JD1-1"_s, u"2"_s);
    // JD1-1 has only R1 among its lines, so removing it leaves the row with no lines, as the count
    // then confirms.
    ASSERT_TRUE(components->removeLine(line(id, u"R1"_s)).ok);
    ASSERT_EQ(readCount(db, u"select count(*) from ZMCJ where DEID=?"_s, {id}), 0);
    const ComponentOutcome added = components->addItem(id, u"J1"_s, u"10技改"_s);
    ASSERT_TRUE(added.ok) << added.message.toStdString();
    EXPECT_TRUE(added.sheetChanged);
    const QVariantList row = readRows(db, u"select DH,MC,JG,CJLB,DWYL,BZ,PX from ZMCJ where ID=?"_s, {added.lineId}).value(0);
    // Name, JG and CJLB are copied from the catalogue's J1. The added line starts at consumption
    // 0, gets BZ "0" and PX 1, and still reports sheetChanged.
    EXPECT_EQ(row, (QVariantList{u"J1"_s, u"吊车"_s, 300.0, 5, 0.0, u"0"_s, 1}));
    // 0.5 × 300 = 150 machines; 0 + 50 + 150 = 200 (JD1-1's material 50 stays); 2 × 200 = 400.
    ASSERT_TRUE(components->setConsumption(added.lineId, 0.5).ok);
    EXPECT_EQ(costs(id), (Costs{0, 50, 150, 200, 400}));
}

TEST_F(ComponentTest, ReplacingKeepsTheConsumptionAndRecomputesBothCategories)
{
    const int id = pricedRow(u"JD7-12"_s, u"250"_s);
    const int c1 = line(id, u"C1"_s);
    // The line keeps its id c1 and its DWYL of 101; only the item data (DH, JG, CJLB) and BZ
    // change to J1's.
    const ComponentOutcome outcome = components->replaceItem(c1, u"J1"_s, u"10技改"_s);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(readRows(db, u"select DH,JG,CJLB,DWYL,BZ from ZMCJ where ID=?"_s, {c1}).value(0),
              (QVariantList{u"J1"_s, 300.0, 5, 101.0, u"0"_s}));
    // Materials lose their only line: 0. Machines: 101 × 300 = 30300. 500 + 0 + 30300 = 30800.
    EXPECT_EQ(costs(id), (Costs{500, 0, 30300, 30800, 77000}));
}

namespace {

class AdjustmentTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // Built after ComponentTest's setup, so the catalogue items and the rows helper are
        // already in place.
        adjustment.emplace(db, 7, 2);
    }

    QString name(int id) { return readValue(db, u"select XM from GCL where ID=?"_s, {id}).toString(); }
    // Reads DWYL by row and code, with the same one-line-per-code assumption as line().
    double consumption(int id, const QString &code)
    {
        return readValue(db, u"select DWYL from ZMCJ where DEID=? and DH=?"_s, {id, code}).toDouble();
    }

    std::optional<QuotaAdjustment> adjustment;
};

} // namespace

// The cases read the factors by position, where 0 means unused. The first factor never appears in
// the suffix. A non-zero second factor gives 定额 and hides the others: {2, 1.25, 3, 0, 0} yields
// only (定额×1.25), with the 3 dropped. The third, fourth and fifth factors give 人工, 材料 and 机械,
// joined by a comma.
TEST(QuotaAdjustmentTexts, SuffixNamesTheCostFactors)
{
    const struct {
        AdjustmentFactors factors;
        QString suffix;
    } cases[] = {
        {{0, 1.1, 0, 0, 0}, u"(定额×1.1)"_s},
        {{0, 0, 1.2, 1.05, 0}, u"(人工×1.2,材料×1.05)"_s},
        {{0, 0, 0, 0, 0.9}, u"(机械×0.9)"_s},
        {{2, 0, 0, 0, 0}, QString()},
        {{2, 1.25, 3, 0, 0}, u"(定额×1.25)"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuotaAdjustment::nameSuffix(c.factors), c.suffix) << c.suffix.toStdString();
}

// A sum is wrapped in parentheses before it is multiplied, while a product just gets the factor
// appended: 5*2 becomes 5*2*1.5. When the formula ends in the unit divisor, the factor goes into
// the numerator, so repeated factors nest there and the divisor stays once at the end.
TEST(QuotaAdjustmentTexts, TheFactorGoesInsideTheUnitDivisor)
{
    const struct {
        QString formula;
        QString unit;
        double factor;
        QString adjusted;
    } cases[] = {
        {u"3+4"_s, u"台"_s, 2, u"(3+4)*2"_s},
        {u"5*2"_s, u"台"_s, 1.5, u"5*2*1.5"_s},
        {u"(250)/100"_s, u"100m"_s, 2, u"(250*2)/100"_s},
        {u"(3+4)/100"_s, u"100m"_s, 2, u"((3+4)*2)/100"_s},
        {u"((3+4)*2)/100"_s, u"100m"_s, 3, u"(((3+4)*2)*3)/100"_s},
        {u"(8-1)/0.5"_s, u"0.5t"_s, 2, u"((8-1)*2)/0.5"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuotaAdjustment::multipliedFormula(c.formula, c.factor, unitDivisor(c.unit)), c.adjusted)
            << c.formula.toStdString();
}

TEST_F(AdjustmentTest, AQuotaFactorOnADivisionScalesConsumptionsAndCostsAndSkipsLumpSums)
{
    const int cable = pricedRow(u"JD7-12"_s, u"250"_s);
    const int transformer = pricedRow(u"JD1-1"_s, u"2"_s);
    // A lump-sum row is inserted after cable and priced at 80; it is passed to adjust below but
    // not returned by divisionRows.
    const RowOutcome lump = rows->insertRow(cable, true, true, &prefix);
    ASSERT_TRUE(rows->setPrice(lump.rowId, 80).ok);
    ASSERT_TRUE(components->addItem(cable, u"Z1"_s, u"10技改"_s).ok);
    // Z1 is given consumption 2 so the test can show that a quota factor leaves this CJLB 4 line
    // alone.
    ASSERT_TRUE(components->setConsumption(line(cable, u"Z1"_s), 2).ok);

    const QList<int> ids = adjustment->divisionRows(u"HF010101"_s);
    // Only the two quota rows of HF010101 are returned, in sheet order; the lump-sum row is not
    // among them.
    EXPECT_EQ(ids, (QList<int>{cable, transformer}));
    const RowOutcome outcome = adjustment->adjust(ids + QList<int>{lump.rowId}, {0, 1.1, 0, 0, 0});
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(outcome.rowId, 2);

    // 2.5 × 1.1 = 2.75; 101 × 1.1 = 111.1; the main material stays 2.
    EXPECT_DOUBLE_EQ(consumption(cable, u"R1"_s), 2.75);
    EXPECT_DOUBLE_EQ(consumption(cable, u"C1"_s), 111.1);
    EXPECT_DOUBLE_EQ(consumption(cable, u"Z1"_s), 2);
    // 500, 400, 100 × 1.1 = 550, 440, 110; JJ 1100; 2.5 × 1100 = 2750.
    EXPECT_EQ(costs(cable), (Costs{550, 440, 110, 1100, 2750}));
    // 120, 50, 30 × 1.1 = 132, 55, 33; JJ 220; 2 × 220 = 440.
    EXPECT_EQ(costs(transformer), (Costs{132, 55, 33, 220, 440}));
    EXPECT_EQ(name(cable), u"电缆敷设(定额×1.1)"_s);
    EXPECT_EQ(name(transformer), u"变压器安装 35kV(定额×1.1)"_s);
    // The lump-sum row keeps its name without a suffix and its 80 in both JJ and HJ, even though
    // it was in the list passed to adjust.
    EXPECT_EQ(name(lump.rowId), u"自定义费用"_s);
    EXPECT_EQ(costs(lump.rowId), (Costs{0, 0, 0, 80, 80}));
    // The book's values stay, so the row shows as changed.
    EXPECT_DOUBLE_EQ(readValue(db, u"select bzRG from GCL where ID=?"_s, {cable}).toDouble(), 500);
    // bzRG and bzDWYL keep the book's 500 and 101, while RG and DWYL now hold 550 and 111.1.
    EXPECT_DOUBLE_EQ(readValue(db, u"select bzDWYL from ZMCJ where DEID=? and DH='C1'"_s, {cable}).toDouble(), 101);
}

// A consumption scaled to a half at the fifth decimal rounds up on both sides of zero, as the
// calculation's statements do: 1.2345 × 0.5 = 0.61725 -> 0.6173, -1.2345 × 0.5 -> -0.6172 (a
// deduction line), -0.0001 × 0.5 = -0.00005 -> 0.
TEST_F(AdjustmentTest, ScaledConsumptionHalvesRoundUp)
{
    const struct {
        double consumption;
        double adjusted;
    } cases[] = {{1.2345, 0.6173}, {-1.2345, -0.6172}, {-0.0001, 0}};
    for (const auto &c : cases) {
        const int cable = pricedRow(u"JD7-12"_s, u"250"_s);
        ASSERT_TRUE(components->setConsumption(line(cable, u"C1"_s), c.consumption).ok);
        // Only the fourth factor is set, and it scales C1, the line under test. Each case uses a
        // new row so the halving is not compounded.
        ASSERT_TRUE(adjustment->adjust({cable}, {0, 0, 0, 0.5, 0}).ok);
        EXPECT_DOUBLE_EQ(consumption(cable, u"C1"_s), c.adjusted) << c.consumption;
    }
}

TEST_F(AdjustmentTest, SeparateFactorsScaleOnlyTheirParts)
{
    const int cable = pricedRow(u"JD7-12"_s, u"250"_s);
    ASSERT_TRUE(adjustment->adjust({cable}, {0, 0, 1.2, 1.05, 0}).ok);
    // R1 2.5 × 1.2 = 3; C1 101 × 1.05 = 106.05. RG 600, CL 420, JX 100; JJ 1120; 2.5 × 1120 = 2800.
    EXPECT_DOUBLE_EQ(consumption(cable, u"R1"_s), 3);
    EXPECT_DOUBLE_EQ(consumption(cable, u"C1"_s), 106.05);
    // The fifth factor is 0, so JX stays 100 while RG and CL follow their scaled lines: 3 × 200 =
    // 600 and 106.05 × 10 ≈ 420.
    EXPECT_EQ(costs(cable), (Costs{600, 420, 100, 1120, 2800}));
    EXPECT_EQ(name(cable), u"电缆敷设(人工×1.2,材料×1.05)"_s);
}

TEST_F(AdjustmentTest, AQuantityFactorMultipliesTheFormulaWithoutASuffix)
{
    const int transformer = pricedRow(u"JD1-1"_s, u"3+4"_s);
    // The first factor changes only the formula and the quantity, so the unit costs stay 120, 50,
    // 30 and 200.
    ASSERT_TRUE(adjustment->adjust({transformer}, {2, 0, 0, 0, 0}).ok);
    EXPECT_EQ(readValue(db, u"select JSS from GCL where ID=?"_s, {transformer}).toString(), u"(3+4)*2"_s);
    // 7 × 2 = 14; 14 × 200 = 2800.
    EXPECT_DOUBLE_EQ(readValue(db, u"select SL from GCL where ID=?"_s, {transformer}).toDouble(), 14);
    EXPECT_EQ(costs(transformer), (Costs{120, 50, 30, 200, 2800}));
    EXPECT_EQ(name(transformer), u"变压器安装 35kV"_s);
}

TEST_F(AdjustmentTest, TwoQuantityAdjustmentsDivideByTheUnitOnce)
{
    // JD7-12's unit is 100m, so the stored formula is (3+4)/100. Two quantity factors then nest
    // inside that single divisor instead of dividing again.
    const int cable = pricedRow(u"JD7-12"_s, u"3+4"_s); // (3+4)/100 = 0.07
    ASSERT_TRUE(adjustment->adjust({cable}, {2, 0, 0, 0, 0}).ok);
    ASSERT_TRUE(adjustment->adjust({cable}, {3, 0, 0, 0, 0}).ok);
    const QString formula = readValue(db, u"select JSS from GCL where ID=?"_s, {cable}).toString();
    EXPECT_EQ(formula, u"(((3+4)*2)*3)/100"_s);
    // 0.07 × 2 × 3 = 0.42; 0.42 × 1000 = 420.
    EXPECT_DOUBLE_EQ(readValue(db, u"select SL from GCL where ID=?"_s, {cable}).toDouble(), 0.42);
    // The evaluator on the nested formula agrees with the stored SL.
    EXPECT_DOUBLE_EQ(QuotaRows::evaluateFormula(formula).value, 0.42);
    // The formula editor shows it without the divisor and writes it back unchanged: its one
    // term is 42 m, so 0.42 again.
    const QString unwrapped = QuotaRows::unwrapFormula(formula, unitDivisor(u"100m"_s));
    // The unwrapped text has no /100. Writing it back with the single 42 m term must rebuild the
    // identical formula, SL and HJ, so editing does not re-divide.
    ASSERT_TRUE(rows->setComposedFormula(cable, {unwrapped, {}, 42}).ok);
    EXPECT_EQ(readValue(db, u"select JSS from GCL where ID=?"_s, {cable}).toString(), formula);
    EXPECT_DOUBLE_EQ(readValue(db, u"select SL from GCL where ID=?"_s, {cable}).toDouble(), 0.42);
    EXPECT_DOUBLE_EQ(readValue(db, u"select HJ from GCL where ID=?"_s, {cable}).toDouble(), 420);
}

namespace {

class ConditionTest : public QuantitySheetTest
{
protected:
    void SetUp() override
    {
        QuantitySheetTest::SetUp();
        conditions.emplace(db, 7, 2);
        // The first two ZLB 2 lines share LX and XM and differ only in XM2. The third has BZTZ 0
        // and no factors. The ZLB 1 line is already on (TZ 1) and no test here changes it.
        exec(u"insert into DETZ(GCID,ZLB,PX,LX,XM2,XM,TZ,RGHJ,CLHJ,JXHJ,bzRGHJ,bzCLHJ,bzJXHJ,BZTZ,HJ) values"
             "(7,2,1,'架线工程','一般架线','地形增加系数',0,'×1.1','','','×1.1','','',1,'人工×1.1'),"
             "(7,2,2,'架线工程','张力架线','地形增加系数',0,'×1.2','×1.2','','×1.2','×1.2','',1,'(人工+材料)×1.2'),"
             "(7,2,3,'变电工程','','高海拔',0,'','','','','','',0,''),"
             "(7,1,1,'架线工程','张力架线','地形增加系数',1,'','','','','','',1,'')"_s);
    }

    // Only ZLB 2 lines are searched, so px picks one of the three lines of that group.
    int lineId(int px) { return readValue(db, u"select ID from DETZ where ZLB=2 and PX=?"_s, {px}).toInt(); }
    QStringList switches()
    {
        // Sorting by ZLB descending lists the three ZLB 2 lines first and the ZLB 1 line last,
        // each as ZLB:PX:TZ.
        return readColumn(db, u"select ZLB||':'||PX||':'||TZ as S from DETZ order by ZLB desc,PX"_s, {}, u"S"_s);
    }
    // Takes every column in ID order, so the restore test compares whole rows rather than selected
    // fields.
    QList<QVariantList> snapshot() { return readRows(db, u"select * from DETZ order by ID"_s); }

    std::optional<ConditionAdjustments> conditions;
};

} // namespace

TEST(ConditionSummary, ComposedFromTheThreeFactors)
{
    const struct {
        // Equal factors are grouped in parentheses, all three equal becomes 定额, and different
        // factors are joined with +. The last case shows a factor without a leading × being left
        // out: "1.1" drops, so only 材料×1.1 remains.
        QString labour, material, machine, summary;
    } cases[] = {
        {{}, {}, {}, {}},
        {u"×1.2"_s, {}, {}, u"人工×1.2"_s},
        {u"×1.05"_s, u"×1.05"_s, {}, u"(人工+材料)×1.05"_s},
        {u"×1.1"_s, {}, u"×1.1"_s, u"(人工+机械)×1.1"_s},
        {{}, u"×1.1"_s, u"×1.1"_s, u"(材料+机械)×1.1"_s},
        {u"×1.1"_s, u"×1.2"_s, {}, u"人工×1.1+材料×1.2"_s},
        {u"×1.1"_s, u"×1.1"_s, u"×1.1"_s, u"定额×1.1"_s},
        {u"×1.1"_s, u"×1.2"_s, u"×1.3"_s, u"人工×1.1+材料×1.2+机械×1.3"_s},
        {u"1.1"_s, u"×1.1"_s, {}, u"材料×1.1"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConditionAdjustments::summary(c.labour, c.material, c.machine), c.summary) << c.summary.toStdString();
}

TEST_F(ConditionTest, TypedFactorsAreStoredWithTimesAndSummarised)
{
    QString error;
    // The typed * is stored as ×, and HJ is recomputed after each factor, as the summary rules
    // above give.
    ASSERT_TRUE(conditions->setFactor(lineId(3), u"RGHJ"_s, u"*1.05"_s, &error)) << error.toStdString();
    ASSERT_TRUE(conditions->setFactor(lineId(3), u"CLHJ"_s, u"*1.05"_s, &error));
    EXPECT_EQ(readRows(db, u"select RGHJ,CLHJ,HJ from DETZ where ID=?"_s, {lineId(3)}).value(0),
              (QVariantList{u"×1.05"_s, u"×1.05"_s, u"(人工+材料)×1.05"_s}));
    ASSERT_TRUE(conditions->setFactor(lineId(3), u"JXHJ"_s, u"*1.05"_s, &error));
    EXPECT_EQ(readValue(db, u"select HJ from DETZ where ID=?"_s, {lineId(3)}).toString(), u"定额×1.05"_s);
    // TZ is refused here as a factor column.
    EXPECT_FALSE(conditions->setFactor(lineId(3), u"TZ"_s, u"1"_s, &error));
}

TEST_F(ConditionTest, SwitchingOnAVariantSwitchesOffTheOther)
{
    QString error;
    ASSERT_TRUE(conditions->switchLine(lineId(1), true, &error)) << error.toStdString();
    EXPECT_EQ(switches(), (QStringList{u"2:1:1"_s, u"2:2:0"_s, u"2:3:0"_s, u"1:1:1"_s}));
    ASSERT_TRUE(conditions->switchLine(lineId(2), true, &error));
    EXPECT_EQ(switches(), (QStringList{u"2:1:0"_s, u"2:2:1"_s, u"2:3:0"_s, u"1:1:1"_s}));
    ASSERT_TRUE(conditions->switchLine(lineId(1), true, &error));
    EXPECT_EQ(switches(), (QStringList{u"2:1:1"_s, u"2:2:0"_s, u"2:3:0"_s, u"1:1:1"_s}));
    // Switching off affects only the line named; it does not turn its sibling back on.
    ASSERT_TRUE(conditions->switchLine(lineId(1), false, &error));
    EXPECT_EQ(switches(), (QStringList{u"2:1:0"_s, u"2:2:0"_s, u"2:3:0"_s, u"1:1:1"_s}));
}

TEST_F(ConditionTest, SwitchingAllLeavesTheTensionTerrainLineOff)
{
    QString error;
    ASSERT_TRUE(conditions->switchAll(&error)) << error.toStdString();
    EXPECT_EQ(switches(), (QStringList{u"2:1:1"_s, u"2:2:0"_s, u"2:3:1"_s, u"1:1:1"_s}));
    ASSERT_TRUE(conditions->switchAll(&error));
    EXPECT_EQ(switches(), (QStringList{u"2:1:0"_s, u"2:2:0"_s, u"2:3:0"_s, u"1:1:1"_s}));
}

TEST_F(ConditionTest, SwitchingAndRestoringGiveBackTheExactRows)
{
    const QList<QVariantList> before = snapshot();
    QString error;
    ASSERT_TRUE(conditions->setFactor(lineId(2), u"RGHJ"_s, u"*1.3"_s, &error));
    ASSERT_TRUE(conditions->setFactor(lineId(2), u"CLHJ"_s, u"×1.25"_s, &error));
    ASSERT_TRUE(conditions->switchAll(&error));
    EXPECT_NE(snapshot(), before);
    ASSERT_TRUE(conditions->restoreFactor(lineId(2), u"RGHJ"_s, &error)) << error.toStdString();
    ASSERT_TRUE(conditions->restoreFactor(lineId(2), u"CLHJ"_s, &error));
    ASSERT_TRUE(conditions->switchAll(&error));
    EXPECT_EQ(snapshot(), before);
}
