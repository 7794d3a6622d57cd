// The sample templates shipped with the program are checked like code: for every kind of
// project, the fee, other-cost and price-difference templates it loads evaluate with the names
// that kind supplies, with no formula the script engine rejects and no line left out.
#include "core/formula/ScriptEvaluator.h"
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/FormulaRange.h"
#include "workbench/engine/ParameterPropagation.h"
#include "workbench/project/ProjectDocument.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A line of a formula table as the steps read it.
struct TemplateLine {
    QString code;   // ZLID
    QString parent; // FLID
    QString number; // XH
    QString name;   // XM, trimmed
    QString formula;

    int level() const { return code == parent ? 1 : static_cast<int>(parent.size() / 2) + 1; }
};

// Evaluates a fee table in the order of the fee step: the named values of a division, the
// direct-cost components, the direct cost, then the other lines level by level from the
// deepest, a range summing the names of the lines in it; at level 1 a line's number and name
// both become names. Collects every formula the script engine rejects and every range that
// holds no line.
class FeeTableCheck
{
public:
    FeeTableCheck(QList<TemplateLine> lines, const QString &sheetWord)
        : m_lines(std::move(lines)), m_sheetWord(sheetWord)
    {
        for (const char *name : {"主材合计", "设备合计", "定额合计", "定额人工费", "定额材料费", "定额机械费"})
            m_names.append({sheetWord + QString::fromUtf8(name), 10000});
        m_names.append({sheetWord + u"人工调整"_s, 0});
        m_names.append({sheetWord + u"一笔性费用"_s, 500});
    }

    // The problems found; the value of "合计" goes to total.
    QStringList evaluate(double *total)
    {
        const auto direct = std::find_if(m_lines.cbegin(), m_lines.cend(),
                                         [&](const TemplateLine &l) { return l.name == m_sheetWord + u"直接费"_s; });
        if (direct == m_lines.cend())
            return {u"没有“%1直接费”行"_s.arg(m_sheetWord)};
        evaluateDirectCost(*direct);
        int deepest = 1;
        for (const TemplateLine &line : m_lines)
            deepest = std::max(deepest, line.level());
        for (int level = deepest; level >= 1; --level) {
            for (const TemplateLine &line : m_lines) {
                if (line.level() != level || line.code == direct->code || line.parent == direct->code)
                    continue;
                const double value = valueOf(line);
                if (level == 1)
                    m_names.append({line.number, value});
                if (!line.name.isEmpty())
                    m_names.append({line.name, value});
                if (line.name == u"合计")
                    *total = value;
            }
        }
        return m_problems;
    }

private:
    void evaluateDirectCost(const TemplateLine &direct)
    {
        const std::optional<FormulaRange> range = parseFormulaRange(direct.formula);
        double sum = 0;
        bool any = false;
        for (const TemplateLine &line : m_lines) {
            if (line.parent != direct.code || line.code == direct.code)
                continue;
            const double value = evaluate(line, line.formula);
            if (!line.name.isEmpty())
                m_names.append({line.name, value});
            if (!range || range->contains(line.number, false)) {
                sum += value;
                any = true;
            }
        }
        if (!any)
            m_problems.append(direct.name + u"：范围内没有行"_s);
        m_names.append({direct.name, sum});
    }

    double valueOf(const TemplateLine &line)
    {
        const std::optional<FormulaRange> range = parseFormulaRange(line.formula);
        if (!range)
            return evaluate(line, line.formula);
        QStringList members;
        for (const TemplateLine &other : m_lines) {
            if (other.parent == line.code && other.code != line.code && range->contains(other.number, false))
                members.append(other.name.section(u'(', 0, 0));
        }
        if (members.isEmpty()) {
            m_problems.append(line.name + u"：范围内没有行"_s);
            return 0;
        }
        return evaluate(line, members.join(u'+'));
    }

    double evaluate(const TemplateLine &line, const QString &formula)
    {
        const FormulaResult result = m_evaluator.evaluate(asciiFormula(formula), scriptDefinitions(m_names));
        if (!result.ok())
            m_problems.append(line.name + u"（"_s + line.formula + u"）："_s + result.error);
        return result.value;
    }

    QList<TemplateLine> m_lines;
    QString m_sheetWord;
    QList<NamedValue> m_names;
    QStringList m_problems;
    ScriptEvaluator m_evaluator;
};

// A marker that no evaluated line keeps.
constexpr double NotEvaluated = 123456789;

class SampleTemplatesTest : public OpenProjectTest, public ::testing::WithParamInterface<std::pair<int, int>>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.addQuotaLibraries());
        const std::optional<int> first = project.createProject(u"样例模板"_s);
        ASSERT_TRUE(first.has_value());
        gcid = *first;
        const auto [kind, engineering] = GetParam();
        context.connection = document.connection();
        context.gcid = gcid;
        context.maintenanceProject = kind == 1;
        context.engineeringKind = engineering;
        context.amountDecimals = 2;
        loadTemplates(kind, engineering);
    }

    // The templates and rates of the kinds, as leaving the basic-information page loads them.
    void loadTemplates(int kind, int engineering)
    {
        PropagationInput input;
        input.gcid = gcid;
        input.fields.kind = FXMCItems.at(kind);
        input.fields.engineering = GCLXItems.at(engineering);
        input.quotaLibPath = QuotaLibPath;
        input.province = u"河南省"_s;
        input.parameters.priceAdjustment = u"豫电定〔2013〕2号"_s;
        ParameterPropagation propagation(fixture.dm(), document.connection(), input);
        PropagationMarks marks;
        marks.engineeringTag = 7;
        propagation.apply(marks);
        ASSERT_EQ(propagation.messages(), QStringList());
        const QString sheetKinds = u"select distinct ZLB from QFB where GCID=? order by ZLB"_s;
        for (const QString &zlb : readLines(document.connection(), sheetKinds, {gcid}))
            sheets.append(zlb.toInt());
        ASSERT_FALSE(sheets.isEmpty());
        for (int zlb : std::as_const(sheets))
            context.sheetShown.at(static_cast<std::size_t>(zlb)) = true;
    }

    double amount(const QString &sql, const QVariantList &values)
    {
        const QVariant found = readValue(document.connection(), sql, values);
        return found.isValid() ? found.toDouble() : NotEvaluated;
    }

    // The lines of a sheet's fee table in the order of the table.
    QList<TemplateLine> feeLines(int zlb)
    {
        QList<TemplateLine> lines;
        for (const QVariantList &row : readRows(document.connection(),
                                                u"select ZLID,FLID,XH,XM,YJ from QFB where GCID=? and ZLB=? order by PX,ID"_s,
                                                {gcid, zlb}))
            lines.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                          row.value(3).toString().trimmed(), row.value(4).toString()});
        return lines;
    }

    void variable(const QString &name, double value, int kind)
    {
        exec(u"insert into GCBL(GCID,blName,blValue,blType) values(?,?,?,?)"_s, {gcid, name, value, kind});
    }

    CalculationEngine engine() { return CalculationEngine(fixture.dm(), context); }

    int gcid = 0;
    CalculationContext context;
    QList<int> sheets;
};

TEST_P(SampleTemplatesTest, FeeTemplatesEvaluate)
{
    for (int zlb : std::as_const(sheets)) {
        const QString word = engine().sheetWord(zlb);
        SCOPED_TRACE(word.toStdString());
        double total = 0;
        EXPECT_EQ(FeeTableCheck(feeLines(zlb), word).evaluate(&total), QStringList());
        EXPECT_GT(total, 0);
    }
}

// The fee table's labour, material and machine costs and the material summary's differences
// are what the price difference rests on; every line of the sheet gets an amount.
TEST_P(SampleTemplatesTest, PriceDifferenceTemplatesEvaluate)
{
    exec(u"update BZJC set FY=? where GCID=?"_s, {NotEvaluated, gcid});
    for (int zlb : std::as_const(sheets)) {
        SCOPED_TRACE(zlb);
        exec(u"update QFB set FY=case XM when '人工费' then 20000 when '材料费' then 30000 else 10000 end "
             "where GCID=? and ZLB=? and XM in ('人工费','材料费','机械费')"_s,
             {gcid, zlb});
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,MC,JHJ) values(?,?,39,'合计',1500),(?,?,59,'合计',-300)"_s,
             {gcid, zlb, gcid, zlb});
        QString error;
        ASSERT_TRUE(engine().calcPriceDifference(zlb, &error)) << error.toStdString();
        EXPECT_EQ(fixture.notifier().messages, QStringList());
        EXPECT_EQ(readLines(document.connection(), u"select XM from BZJC where GCID=? and ZLB=? and FY=?"_s,
                            {gcid, zlb, NotEvaluated}),
                  QStringList());
        const double total = amount(u"select FY from BZJC where GCID=? and ZLB=? and SJLB=8"_s, {gcid, zlb});
        EXPECT_NE(total, 0);
        EXPECT_EQ(amount(u"select FY from BZJC where GCID=? and ZLB=? and SJLB=1"_s, {gcid, zlb}), total);
    }
}

// The other costs rest on the named values of the sheets' fees, main materials, quota totals
// and price differences.
TEST_P(SampleTemplatesTest, OtherCostTemplatesEvaluate)
{
    for (int zlb : std::as_const(sheets)) {
        const QString word = engine().sheetWord(zlb);
        variable(word + u"工程费"_s, 1000000, VariableKind::SheetFees);
        if (zlb != 3) {
            variable(word + u"主材合计"_s, 50000, VariableKind::MainMaterials);
            variable(word + engine().equipmentWord() + u"合计"_s, 80000, VariableKind::MainMaterials);
        }
        for (const char *name : {"定额人工费", "定额材料费", "定额机械费", "一笔性费用"})
            variable(word + QString::fromUtf8(name), 20000, VariableKind::QuotaTotals);
        variable(word + u"编制年价差"_s, 3000, VariableKind::PriceDifference);
    }
    variable(u"主要材料费"_s, 50000, VariableKind::MainMaterials);
    variable(engine().equipmentWord() + u"购置费"_s, 80000, VariableKind::MainMaterials);
    variable(u"编制年价差"_s, 3000, VariableKind::PriceDifference);
    if (!context.maintenanceProject && (context.engineeringKind == 0 || context.engineeringKind == 3))
        variable(u"建安编制年价差"_s, 3000, VariableKind::PriceDifference);
    QString error;
    ASSERT_TRUE(engine().calcOtherFees(&error)) << error.toStdString();
    EXPECT_EQ(fixture.notifier().messages, QStringList());
    EXPECT_GT(amount(u"select FY from QTF where GCID=? and XM='合计'"_s, {gcid}), 0);
    EXPECT_GT(amount(u"select FY from QTF where GCID=? and XM='基本预备费'"_s, {gcid}), 0);
}

// The check itself finds what would make the fee step give 0 with a message: a name used before
// its line is evaluated, a range that holds no line, a table without its direct cost. Problems
// are compared by the line they name, before the reason.
TEST(FeeTableCheckTest, FindsWhatTheStepCouldNotEvaluate)
{
    const TemplateLine direct{u"01"_s, u"01"_s, u"一"_s, u"安装直接费"_s, u"1～1之和"_s};
    const TemplateLine labour{u"0101"_s, u"01"_s, u"1"_s, u"人工费"_s, u"安装定额人工费"_s};
    const struct {
        const char *name;
        QList<TemplateLine> lines;
        QStringList problems;
    } cases[] = {
        {"sound", {direct, labour, {u"02"_s, u"02"_s, u"二"_s, u"合计"_s, u"安装直接费+人工费×10%"_s}}, {}},
        {"name of a later line",
         {direct, labour, {u"02"_s, u"02"_s, u"二"_s, u"合计"_s, u"安装直接费+税金"_s},
          {u"03"_s, u"03"_s, u"三"_s, u"税金"_s, u"合计×3%"_s}},
         {u"合计（安装直接费+税金）"_s}},
        {"empty range",
         {direct, labour, {u"02"_s, u"02"_s, u"二"_s, u"合计"_s, u"1～3之和"_s}},
         {u"合计"_s}},
        {"no direct cost", {labour}, {u"没有“安装直接费”行"_s}},
    };
    for (const auto &c : cases) {
        double total = 0;
        QStringList lines;
        for (const QString &problem : FeeTableCheck(c.lines, u"安装"_s).evaluate(&total))
            lines.append(problem.section(u'：', 0, 0));
        EXPECT_EQ(lines, c.problems) << c.name;
    }
}

std::string kindsName(const ::testing::TestParamInfo<std::pair<int, int>> &info)
{
    return "kind" + std::to_string(info.param.first) + "_engineering" + std::to_string(info.param.second);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfProject, SampleTemplatesTest,
                         ::testing::Values(std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 2}, std::pair{0, 3},
                                           std::pair{1, 0}, std::pair{1, 1}, std::pair{1, 2}, std::pair{1, 3}),
                         kindsName);

} // namespace
