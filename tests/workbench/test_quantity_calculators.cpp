// Quantity formulas edited term by term, shape quantities and hardware weights.
#include "core/formula/ScriptEvaluator.h"
#include "core/formula/Parser.h"
#include "core/data/uDM.h"
#include "workbench/calculators/HardwareCalculator.h"
#include "workbench/quantity/QuantityFormula.h"
#include "workbench/calculators/ShapeCalculator.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

ArithmeticEvaluator parserEvaluator()
{
    // One parser is shared by every copy of the evaluator. The shared_ptr keeps it alive for as
    // long as any copy exists, and only the value of evaluateArithmetic's result is returned.
    auto parser = std::make_shared<TMathParser>();
    return [parser](const QString &expression) { return evaluateArithmetic(*parser, expression).value; };
}

// Collects the formula text of each term, in order, so a whole term list can be compared at once.
QStringList formulasOf(const QList<FormulaTerm> &terms)
{
    QStringList formulas;
    for (const FormulaTerm &term : terms)
        formulas.append(term.formula);
    return formulas;
}

}  // namespace

TEST(QuantityFormula, BracketedTermsLoadWithTheirValuesAndSumOnReturn)
{
    // Each bracketed term becomes its own FormulaTerm with the value the evaluator gives, 6 and 4.
    // Descriptions are split at commas in the same order.
    const QList<FormulaTerm> terms = loadQuantityFormula(u"[2*3]+[4]"_s, u"坑,槽"_s, parserEvaluator());
    ASSERT_EQ(terms.size(), 2);
    EXPECT_EQ(terms.at(0).description, u"坑"_s);
    EXPECT_DOUBLE_EQ(terms.at(0).value, 6.0);
    EXPECT_DOUBLE_EQ(terms.at(1).value, 4.0);
    // Composing puts the brackets back and joins the descriptions with commas, giving the same
    // text. The result is the sum 6 + 4 = 10.
    const ComposedFormula composed = composeQuantityFormula(terms);
    EXPECT_EQ(composed.formula, u"[2*3]+[4]"_s);
    EXPECT_EQ(composed.descriptions, u"坑,槽"_s);
    EXPECT_DOUBLE_EQ(composed.result, 10.0);
}

TEST(QuantityFormula, OneTermIsStoredWithoutBrackets)
{
    // A formula without brackets loads as a single term. Composed again, it stays unbracketed as
    // "5*2".
    const QList<FormulaTerm> terms = loadQuantityFormula(u"5*2"_s, u"基坑"_s, parserEvaluator());
    ASSERT_EQ(terms.size(), 1);
    const ComposedFormula composed = composeQuantityFormula(terms);
    EXPECT_EQ(composed.formula, u"5*2"_s);
    EXPECT_EQ(composed.descriptions, u"基坑"_s);
    EXPECT_DOUBLE_EQ(composed.result, 10.0);
}

// Brackets that are not a term list are the user's parentheses (typed, or left by a quantity
// adjustment): such a formula loads as one term with the value the sheet gave it.
TEST(QuantityFormula, BracketsUsedAsParenthesesKeepTheFormulasValue)
{
    // Only a plain "[..]+[..]" list splits into terms. Any other use of brackets turns them into
    // parentheses and loads the whole text as one term, e.g. "[2]+[3]*[4]" becomes "(2)+(3)*(4)" =
    // 14. "[1.5]+[2]" splits into two terms.
    const struct {
        QString formula;
        QStringList terms;
        double result;
    } cases[] = {
        {u"2*[3+4]"_s, {u"2*(3+4)"_s}, 14.0},
        {u"([200]+[55])*2"_s, {u"((200)+(55))*2"_s}, 510.0},
        {u"[2]+[3]*[4]"_s, {u"(2)+(3)*(4)"_s}, 14.0},
        {u"[1+[2]]+[3]"_s, {u"(1+(2))+(3)"_s}, 6.0},
        {u"[1.5]+[2]"_s, {u"1.5"_s, u"2"_s}, 3.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        const QList<FormulaTerm> terms = loadQuantityFormula(c.formula, u"说明"_s, parserEvaluator());
        EXPECT_EQ(formulasOf(terms), c.terms);
        // value(0) gives an empty term if none loaded, so a failed split shows up in the formulas
        // compared above instead of crashing.
        EXPECT_EQ(terms.value(0).description, u"说明"_s);
        EXPECT_DOUBLE_EQ(composeQuantityFormula(terms).result, c.result);
    }
}

TEST(QuantityFormula, EmptyFormulaHasNoTermsAndGivesZero)
{
    // An empty formula yields no terms. Composing an empty list gives empty text and a result of
    // 0.
    EXPECT_TRUE(loadQuantityFormula(QString(), QString(), parserEvaluator()).isEmpty());
    const ComposedFormula composed = composeQuantityFormula({});
    EXPECT_TRUE(composed.formula.isEmpty());
    EXPECT_TRUE(composed.descriptions.isEmpty());
    EXPECT_DOUBLE_EQ(composed.result, 0.0);
}

TEST(QuantityFormula, TermWithBlanksSurvivesAReload)
{
    // Blanks inside a term are kept, and each term still evaluates: 6 + 2.5 = 8.5.
    const QList<FormulaTerm> terms = loadQuantityFormula(u"[2 * 3]+[1.5 + 1]"_s, QString(), parserEvaluator());
    EXPECT_EQ(formulasOf(terms), (QStringList{u"2 * 3"_s, u"1.5 + 1"_s}));
    EXPECT_DOUBLE_EQ(composeQuantityFormula(terms).result, 8.5);
}

TEST(QuantityFormula, RejectedTermCountsZero)
{
    // "2*" cannot be evaluated, so its term is kept with value 0, and the sum is 0 + 3 = 3.
    const QList<FormulaTerm> terms = loadQuantityFormula(u"[2*]+[3]"_s, QString(), parserEvaluator());
    ASSERT_EQ(terms.size(), 2);
    EXPECT_DOUBLE_EQ(terms.at(0).value, 0.0);
    EXPECT_DOUBLE_EQ(composeQuantityFormula(terms).result, 3.0);
}

TEST(QuantityFormula, DescriptionsKeepBlanksAndMissingOnesAreEmpty)
{
    // Descriptions are split only at commas, keeping inner blanks and symbols. A term with no
    // matching description gets an empty one.
    const QList<FormulaTerm> terms = loadQuantityFormula(u"[1]+[2]+[3]"_s, u"1号 基坑,A&B"_s, parserEvaluator());
    ASSERT_EQ(terms.size(), 3);
    EXPECT_EQ(terms.at(0).description, u"1号 基坑"_s);
    EXPECT_EQ(terms.at(1).description, u"A&B"_s);
    EXPECT_TRUE(terms.at(2).description.isEmpty());
}

TEST(QuantityFormula, CommaInADescriptionDoesNotShiftTheOthers)
{
    // The first typed description holds an ASCII comma. Composing stores it as a full-width comma,
    // so splitting at ASCII commas on reload still gives two descriptions.
    const QList<FormulaTerm> typed = {{u"长,宽"_s, u"1"_s, 1}, {u"深"_s, u"2"_s, 2}};
    const ComposedFormula composed = composeQuantityFormula(typed);
    const QList<FormulaTerm> reloaded = loadQuantityFormula(composed.formula, composed.descriptions, parserEvaluator());
    ASSERT_EQ(reloaded.size(), 2);
    EXPECT_EQ(reloaded.at(0).description, u"长，宽"_s);
    EXPECT_EQ(reloaded.at(1).description, u"深"_s);
}

TEST(QuantityFormula, SeparatorAtTheEndAddsAnEmptyTerm)
{
    // Empty trailing brackets still make a term, with an empty formula.
    const QList<FormulaTerm> terms = loadQuantityFormula(u"[2]+[]"_s, QString(), parserEvaluator());
    EXPECT_EQ(formulasOf(terms), (QStringList{u"2"_s, QString()}));
}

TEST(QuantityFormula, SumIsRoundedToThreeDecimals)
{
    // 0.1234 + 0.2002 = 0.3236, which rounds to three decimals as 0.324.
    const QList<FormulaTerm> terms = {{QString(), u"0.1234"_s, 0.1234}, {QString(), u"0.2002"_s, 0.2002}};
    EXPECT_DOUBLE_EQ(composeQuantityFormula(terms).result, 0.324);
}

TEST(ShapeCalculator, QuotaCodePreselectsShape)
{
    // Number ranges after the prefix choose the shape: JX2-70 to 75 is a trench, JX2-93 to 100 a
    // pile dig, JX3-130 to 132 a pile volume, and other JX2 and JX3 numbers take the defaults.
    // "JX2-70a" falls back to the JX2 default. JX4 codes and a code with no number get none.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"JX2-1"_s, u"基坑土方(放坡开挖)"_s},   {u"JX2-70"_s, u"基槽开挖(双面放边坡)"_s},
        {u"JX2-75"_s, u"基槽开挖(双面放边坡)"_s}, {u"JX2-76"_s, u"基坑土方(放坡开挖)"_s},
        {u"JX2-93"_s, u"人工挖孔桩(挖土)"_s},     {u"JX2-100"_s, u"人工挖孔桩(挖土)"_s},
        {u"JX3-5"_s, u"杯型基础（体积）"_s},      {u"JX3-130"_s, u"人工挖孔桩（体积）"_s},
        {u"JX3-132"_s, u"人工挖孔桩（体积）"_s},   {u"JX3-133"_s, u"杯型基础（体积）"_s},
        {u"JX2-70a"_s, u"基坑土方(放坡开挖)"_s},  {u"JX4-1"_s, QString()},
        {u"JX2"_s, QString()},
    };
    for (const auto &[code, shape] : cases)
        EXPECT_EQ(preselectedShapeName(code), shape) << code.toStdString();
}

TEST(ShapeCalculator, DefaultValueComesFromFullWidthParentheses)
{
    // A default is read only from full-width parentheses holding a number. Text there, no
    // parentheses, or ASCII parentheses all give 0.
    EXPECT_DOUBLE_EQ(defaultParameterValue(u"工作面宽c（0.3）"_s), 0.3);
    EXPECT_DOUBLE_EQ(defaultParameterValue(u"放坡系数（约）"_s), 0.0);
    EXPECT_DOUBLE_EQ(defaultParameterValue(u"挖深h"_s), 0.0);
    EXPECT_DOUBLE_EQ(defaultParameterValue(u"挖深(1.5)"_s), 0.0);
}

TEST(ShapeCalculator, NamesAreReplacedAsWholeTokensAndMultipliedByCount)
{
    const QList<ShapeParameter> parameters = {{u"a"_s, 2, {}}, {u"b"_s, 3, {}}, {u"ab"_s, 10, {}}};
    // Names are replaced as whole tokens, so "ab" takes 10 rather than being read as a then b. The
    // trimmed formula is bracketed and multiplied by the count: (2*3+10)*2 = 32.
    const CalculatedTerm term =
        calculateShapeTerm(u"基坑"_s, u" a*b+ab "_s, parameters, 2, parserEvaluator());
    EXPECT_EQ(term.name, u"基坑"_s);
    EXPECT_EQ(term.formula, u"(2*3+10)*2"_s);
    EXPECT_DOUBLE_EQ(term.result, 32.0);
}

TEST(ShapeCalculator, PitWithSlopeByHand)
{
    // (a+2c+kh)(b+2c+kh)h + k^2 h^3/3 with a=2, b=1, c=0.5, h=2, k=0.5: 4*3*2 + 0.25*8/3 = 24.6667
    const QList<ShapeParameter> parameters = {
        {u"a"_s, 2, {}}, {u"b"_s, 1, {}}, {u"c"_s, 0.5, {}}, {u"h"_s, 2, {}}, {u"k"_s, 0.5, {}}};
    // The shape formula with a count of 1 must reproduce the hand result worked out above.
    const CalculatedTerm term = calculateShapeTerm(u"基坑土方(放坡开挖)"_s, u"(a+2*c+k*h)*(b+2*c+k*h)*h+k^2*h^3/3"_s,
                                                   parameters, 1, parserEvaluator());
    EXPECT_NEAR(term.result, 24.0 + 2.0 / 3.0, 1e-9);
}

TEST(ShapeCalculator, NegativeValueKeepsItsMeaning)
{
    const QList<ShapeParameter> parameters = {{u"a"_s, -2, {}}, {u"h"_s, 1, {}}};
    // a = -2 keeps its sign as a whole operand: 1 - (-2)*2 = 5.
    EXPECT_DOUBLE_EQ(calculateShapeTerm(u"x"_s, u"h-a*2"_s, parameters, 1, parserEvaluator()).result, 5.0);
}

TEST(ShapeCalculator, MissingParameterOrEmptyFormulaGivesZero)
{
    // An unknown name stays in the substituted text, where "h" cannot be evaluated, so the result
    // is 0.
    const CalculatedTerm missing = calculateShapeTerm(u"x"_s, u"a*h"_s, {{u"a"_s, 2, {}}}, 1, parserEvaluator());
    EXPECT_EQ(missing.formula, u"(2*h)*1"_s);
    EXPECT_DOUBLE_EQ(missing.result, 0.0);
    // A blank formula gives an empty term: no name and a result of 0.
    const CalculatedTerm empty = calculateShapeTerm(u"x"_s, u"  "_s, {}, 1, parserEvaluator());
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_DOUBLE_EQ(empty.result, 0.0);
}

TEST(HardwareCalculator, QuotaCodePreselectsItem)
{
    // Ranges after the prefix choose the item: JX5-1 to 5 and 28 to 29 are aluminium-clad steel
    // strand, JD7-6 to 9 steel-core aluminium strand, and JD7-18 to 19 round bar. Numbers outside
    // these ranges, a non-number, or no number give none.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"JX5-1"_s, u"铝包钢绞线"_s}, {u"JX5-5"_s, u"铝包钢绞线"_s}, {u"JX5-28"_s, u"铝包钢绞线"_s},
        {u"JX5-29"_s, u"铝包钢绞线"_s}, {u"JX5-6"_s, QString()},      {u"JD7-6"_s, u"钢芯铝绞线"_s},
        {u"JD7-9"_s, u"钢芯铝绞线"_s}, {u"JD7-10"_s, QString()},       {u"JD7-18"_s, u"圆钢"_s},
        {u"JD7-19"_s, u"圆钢"_s},      {u"JD7-x"_s, QString()},        {u"JD7"_s, QString()},
    };
    for (const auto &[code, item] : cases)
        EXPECT_EQ(preselectedHardwareName(code), item) << code.toStdString();
}

TEST(HardwareCalculator, PickColumnFollowsCategoryAndItem)
{
    const QStringList four = {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    const QStringList six = four + QStringList{u"e"_s, u"f"_s};
    // The column depends on category and item: round bar and clad strand give L4, steel-core
    // strand gives L3, and alloy strand gives L2, but only when its item lists six names. With
    // four names, or with a second argument of 0, no column is picked.
    EXPECT_EQ(hardwarePickColumn({u"钢材"_s, u"圆钢"_s, {}, true, four, {}}, 3), u"L4"_s);
    EXPECT_EQ(hardwarePickColumn({u"导线"_s, u"铝包钢绞线"_s, {}, true, four, {}}, 3), u"L4"_s);
    EXPECT_EQ(hardwarePickColumn({u"导线"_s, u"铝合金绞线"_s, {}, true, six, {}}, 3), u"L2"_s);
    EXPECT_EQ(hardwarePickColumn({u"导线"_s, u"钢芯铝绞线"_s, {}, true, four, {}}, 3), u"L3"_s);
    EXPECT_TRUE(hardwarePickColumn({u"导线"_s, u"钢芯铝绞线"_s, {}, true, four, {}}, 0).isEmpty());
    EXPECT_TRUE(hardwarePickColumn({u"导线"_s, u"铝合金绞线"_s, {}, true, four, {}}, 3).isEmpty());
}

TEST(HardwareCalculator, WeightFillsEveryParameterButTheWeight)
{
    // 100 mm2 of aluminium at 2.703 and 10 mm2 of steel at 7.8: 270.3 + 78 = 348.3 kg/km
    const QList<HardwareParameter> parameters = {
        {u"铝截面"_s, u"a"_s, u"铝截面"_s, 100}, {u"钢截面"_s, u"s"_s, u"钢截面"_s, 10},
        {u"理论重量"_s, u"G"_s, u"理论重量"_s, 999}};
    // Every parameter except the weight G is substituted into the right side: 100*2.703 + 10*7.8 =
    // 348.3. The weight's own value 999 is never used.
    EXPECT_NEAR(theoreticalWeight(u"G=[a*2.703+s*7.8]"_s, parameters, parserEvaluator()), 348.3, 1e-9);
    // A right side that refers to G cannot be evaluated, since G is left unreplaced, so the weight
    // is 0.
    EXPECT_DOUBLE_EQ(theoreticalWeight(u"G=a*G"_s, parameters, parserEvaluator()), 0.0);
}

class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folder and its system database must start, or every catalogue test stops
        // here.
        ASSERT_TRUE(fixture.start());
    }
    bool run(const QString &sql, const QVariantList &values = {})
    {
        // Statements run on the system database, which holds both catalogue tables.
        return fixture.dm().ExecSQL(fixture.dm().acSys(), sql, values);
    }
    ProgramFolderFixture fixture;
};

TEST_F(CatalogueTest, ShapesListByCategoryOfFirstShapeAndKeepTheirParameters)
{
    ASSERT_TRUE(run(u"delete from glTXSL"_s));
    const QString insert = u"insert into glTXSL (LX, MC, GS, BL, BM) values (?, ?, ?, ?, ?)"_s;
    // A shape row's BL lists parameter names and BM their descriptions, both separated by commas.
    // "（1.5）" in a description gives that parameter's default.
    ASSERT_TRUE(run(insert, {u"土方"_s, u"坑"_s, u"a*h"_s, u"a,h"_s, u"底面积a,深h（1.5）"_s}));
    ASSERT_TRUE(run(insert, {u"基础"_s, u"坑"_s, u"a"_s, u"a"_s, u"体积a"_s}));
    ASSERT_TRUE(run(insert, {u"土方"_s, u"槽"_s, u"b"_s, u"b"_s, u"b"_s}));

    ShapeCatalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.load(fixture.dm().acSys(), &error)) << error.toStdString();
    // Shapes are grouped by the category of the first row: both "土方" shapes come first, then the
    // "基础" one.
    ASSERT_EQ(catalogue.shapes().size(), 3);
    EXPECT_EQ(catalogue.shapes().at(1).name, u"槽"_s);
    EXPECT_EQ(catalogue.shapes().at(2).category, u"基础"_s);
    EXPECT_EQ(catalogue.shapes().at(0).name, u"坑"_s);
    // Parameters pair each BL name with the BM description at the same position, with defaults
    // read from full-width parentheses.
    const QList<ShapeParameter> parameters = shapeParameters(catalogue.shapes().at(0));
    ASSERT_EQ(parameters.size(), 2);
    EXPECT_EQ(parameters.at(1).name, u"h"_s);
    EXPECT_DOUBLE_EQ(parameters.at(1).value, 1.5);
    EXPECT_EQ(parameters.at(1).description, u"深h（1.5）"_s);
}

TEST_F(CatalogueTest, HardwareItemsTakeTheirFirstRowAndListParametersAndModels)
{
    ASSERT_TRUE(run(u"delete from glWJJS"_s));
    const QString item = u"insert into glWJJS (LX, MC, GS, SL, LM) values (?, ?, ?, ?, ?)"_s;
    const QString parameter = u"insert into glWJJS (LX, MC, NM, BL, SM) values (?, ?, ?, ?, ?)"_s;
    // SL is 1 for round bar and flat bar and 0 for the strand. The catalogue exposes it as
    // enterQuantities.
    ASSERT_TRUE(run(item, {u"钢材"_s, u"圆钢"_s, u"G=0.00617*d^2"_s, 1, u"直径,重量"_s}));
    ASSERT_TRUE(run(item, {u"导线"_s, u"绞线"_s, u"G=s"_s, 0, u"型号"_s}));
    ASSERT_TRUE(run(item, {u"钢材"_s, u"扁钢"_s, u"G=b*t"_s, 1, QString()}));
    // Parameter rows and the model row share round bar's LX and MC. They must not add items, so
    // the catalogue still has three.
    ASSERT_TRUE(run(parameter, {u"钢材"_s, u"圆钢"_s, u"直径"_s, u"d"_s, u"直径(mm)"_s}));
    ASSERT_TRUE(run(parameter, {u"钢材"_s, u"圆钢"_s, u"理论重量"_s, u"G"_s, u"理论重量"_s}));
    ASSERT_TRUE(run(u"insert into glWJJS (LX, MC, L1, L2, L3) values (?, ?, ?, ?, ?)"_s,
                    {u"钢材"_s, u"圆钢"_s, u"10"_s, u"0.617"_s, u"x"_s}));

    HardwareCatalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.load(fixture.dm().acSys(), &error)) << error.toStdString();
    ASSERT_EQ(catalogue.items().size(), 3);
    // Flat bar is listed before round bar although it was inserted after it, so within a category
    // items are not kept in insertion order.
    EXPECT_EQ(catalogue.items().at(0).name, u"扁钢"_s);
    const HardwareItem &roundBar = catalogue.items().at(1);
    EXPECT_EQ(roundBar.name, u"圆钢"_s);
    EXPECT_EQ(roundBar.formula, u"G=0.00617*d^2"_s);
    EXPECT_TRUE(roundBar.enterQuantities);
    EXPECT_EQ(catalogue.items().at(2).category, u"导线"_s);
    EXPECT_FALSE(catalogue.items().at(2).enterQuantities);

    QList<HardwareParameter> parameters;
    // Both parameter rows of round bar are loaded. The one whose symbol is G counts as the weight.
    ASSERT_TRUE(HardwareCatalogue::loadParameters(fixture.dm().acSys(), roundBar, &parameters, &error));
    ASSERT_EQ(parameters.size(), 2);
    EXPECT_EQ(parameters.at(0).symbol, u"d"_s);
    EXPECT_TRUE(parameters.at(1).isWeight());
    const BoundStatement models = HardwareCatalogue::modelRowsStatement(roundBar);
    const QStringList modelRows = readLines(fixture.dm().acSys(), models.sql, models.values);
    ASSERT_EQ(modelRows.size(), 1);
    // Only two values follow the first field: L1 and L2, matching the two names in the item's LM.
    // L3's "x" is not returned.
    EXPECT_EQ(modelRows.at(0).section(u'|', 1), u"10|0.617"_s);
}
