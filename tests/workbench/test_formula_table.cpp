// The formula table's evaluation of one formula with the names defined so far.
#include "core/data/uDM.h"
#include "workbench/engine/FormulaTable.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FormulaTableTest : public EngineTest
{
};

// 利润 is defined twice (1, then 5) and 利润率 0.1; a formula reads the later 利润, a name that
// begins another name, and a name spelt with escapes.
TEST_F(FormulaTableTest, FormulaReadsTheNamesItWrites)
{
    FormulaTable table(fixture.dm(), 2, {}, {});
    table.addName(u"利润"_s, 1);
    table.addName(u"税金"_s, 7);
    table.addName(u"利润"_s, 5);
    table.addName(u"利润率"_s, 0.1);
    const struct {
        QString formula;
        double value;
    } cases[] = {
        {u"利润×2"_s, 10},
        {u"利润*利润率"_s, 0.5},
        {u"\\u5229\\u6da6+税金"_s, 12},
        {u"1+2"_s, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        EXPECT_DOUBLE_EQ(table.evaluate(c.formula, 2, FormulaLine{}), c.value);
    }
    EXPECT_TRUE(fixture.notifier().messages.isEmpty());
}

} // namespace
