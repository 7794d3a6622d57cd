// Evaluates 100,000 fee formulas, each with 30 named values in front of it, the way the fee
// step does (normalise the formula, write the definitions, evaluate), and prints the rate.
// Goal: at least 50,000 formulas a second on one core.
#include "core/formula/ScriptEvaluator.h"

#include "Alternating.h"

#include <QStringList>

#include <cstdio>

namespace {

// Times the fee step's path for a set of formulas. Each pass gives all thirty named values new
// numbers, rewrites the formula through asciiFormula, turns the values into script definitions and
// evaluates them. The results are summed into a checksum and failures are counted. Only the loop
// is timed; the exit code tells whether any evaluation failed.
const QStringList names = {
    QStringLiteral("主材合计"), QStringLiteral("设备合计"), QStringLiteral("定额合计"),
    QStringLiteral("定额人工费"), QStringLiteral("定额材料费"), QStringLiteral("定额机械费"),
    QStringLiteral("一笔性费用"), QStringLiteral("直接费"), QStringLiteral("直接工程费"),
    QStringLiteral("冬雨季施工增加费"), QStringLiteral("夜间施工增加费"), QStringLiteral("施工工具用具使用费"),
    QStringLiteral("特殊地区施工增加费"), QStringLiteral("临时设施费"), QStringLiteral("施工机构迁移费"),
    QStringLiteral("安全文明施工费"), QStringLiteral("措施费"), QStringLiteral("社会保险费"),
    QStringLiteral("住房公积金"), QStringLiteral("危险作业意外伤害保险费"), QStringLiteral("规费"),
    QStringLiteral("企业管理费"), QStringLiteral("间接费"), QStringLiteral("利润"),
    QStringLiteral("编制基准期价差"), QStringLiteral("人工费调整"), QStringLiteral("材料价差合计"),
    QStringLiteral("机械价差合计"), QStringLiteral("税前造价"), QStringLiteral("税金"),
};

// Each pass takes formulas[i % formulas.size()], so the eight formulas are used in turn; with
// 100,000 passes each one is evaluated 12,500 times.
const QStringList formulas = {
    QStringLiteral("定额人工费×12.5％"),
    QStringLiteral("（直接费＋间接费）×7％"),
    QStringLiteral("定额人工费×（1＋15％）＋定额机械费×3.2％"),
    QStringLiteral("（主材合计＋设备合计）×0.3％"),
    QStringLiteral("直接费＋间接费＋利润＋税金"),
    QStringLiteral("社会保险费＋住房公积金＋危险作业意外伤害保险费"),
    QStringLiteral("税前造价×9％"),
    QStringLiteral("定额合计>100000?定额合计×1.2％:定额合计×1.5％"),
};

} // namespace

int main()
{
    const int count = sizeOfRun(100000, 1000);
    ScriptEvaluator evaluator;
    QList<NamedValue> values;
    for (const QString &name : names)
        values.append({name, 0.0});

    double checksum = 0;
    int failures = 0;
    const double seconds = elapsedMs([&] {
        for (int i = 0; i < count; ++i) {
            for (qsizetype k = 0; k < values.size(); ++k)
                values[k].value = 1000.25 * static_cast<double>(k + 1) + i % 977;
            // The definitions are built inside the timed loop, so their cost counts toward the
            // rate, as it does in the fee step.
            const FormulaResult result =
                evaluator.evaluate(asciiFormula(formulas[i % formulas.size()]), scriptDefinitions(values));
            // The printed checksum uses every result and lets two runs be compared.
            checksum += result.value;
            failures += result.ok() ? 0 : 1;
        }
    }) / 1000;
    std::printf("%d formulas with %lld named values each in %.3f s: %.0f formulas/s "
                "(%d failed, checksum %.2f)\n",
                count, static_cast<long long>(values.size()), seconds,
                count / seconds, failures, checksum);
    // Any failed evaluation makes the exit code 1.
    return failures == 0 ? 0 : 1;
}
