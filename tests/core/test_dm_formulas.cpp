/*
 * Exercises the formula side of TDM: MSEval evaluates an expression after an optional list of
 * assignments, shows script errors through the attached notifier and returns zero for them, and a
 * CalculationScope limits runaway scripts within one calculation. JSGS, ConLegaExp, ToBigRMB and
 * GetHzPy are checked on simple inputs.
 */
#include "core/data/uDM.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DataModuleFormulas, ScriptErrorsAreShownAndGiveZero)
{
    TDM dm(testPasswords());
    RecordingNotifier notifier;
    dm.setNotifier(&notifier);
    // The expected value is the binary floating-point product of 100 and 1.1, not exactly 110.
    EXPECT_EQ(dm.MSEval(QStringLiteral("定额人工费*1.1"), QStringLiteral("定额人工费=100")), 110.00000000000001);
    EXPECT_TRUE(notifier.messages.isEmpty());
    EXPECT_EQ(dm.MSEval(QStringLiteral("1/0")), 0.0);
    EXPECT_EQ(dm.MSEval(QStringLiteral("(1+")), 0.0);
    EXPECT_EQ(notifier.messages.size(), 2);
    EXPECT_EQ(notifier.captions.value(0), QStringLiteral("提示"));
}

// Twenty looping lines of one calculation: the first is stopped after its time limit and
// shown once; the others are refused at once and show nothing more.
TEST(DataModuleFormulas, ARunawayFormulaShowsOneMessagePerCalculation)
{
    TDM dm(testPasswords());
    RecordingNotifier notifier;
    dm.setNotifier(&notifier);
    {
        // Inside one scope, once a script has timed out, every later evaluation returns zero
        // without another message, even a valid one.
        const ScriptEvaluator::CalculationScope calculation(dm.scriptEvaluator());
        for (int line = 0; line < 20; ++line)
            EXPECT_EQ(dm.MSEval(QStringLiteral("while(true){}")), 0.0) << line;
        EXPECT_EQ(dm.MSEval(QStringLiteral("a*2"), QStringLiteral("a=3")), 0.0);
    }
    ASSERT_EQ(notifier.messages.size(), 1);
    EXPECT_TRUE(notifier.messages.front().contains(u"公式计算超时")) << notifier.messages.front().toStdString();
    // Once the scope has ended, evaluation works again: a=3 gives 6.
    EXPECT_EQ(dm.MSEval(QStringLiteral("a*2"), QStringLiteral("a=3")), 6.0);
}

TEST(DataModuleFormulas, CalculatorArithmeticAndWords)
{
    TDM dm(testPasswords());
    EXPECT_EQ(dm.JSGS(QStringLiteral("2*(3+4)")), 14.0);
    EXPECT_EQ(dm.JSGS(QStringLiteral("2*(")), 0.0);
    // Full-width brackets and plus become ASCII, × becomes *, and a percent becomes *0.01.
    EXPECT_EQ(TDM::ConLegaExp(QStringLiteral("（1＋2）×50%")), QStringLiteral("(1+2)*50*0.01"));
    EXPECT_EQ(TDM::ToBigRMB(QStringLiteral("10.05")), QStringLiteral("壹拾元零伍分整"));
    EXPECT_EQ(TDM::ToBigRMB(QStringLiteral("abc")), QString());
    EXPECT_EQ(TDM::GetHzPy(QStringLiteral("钢芯铝绞线")), QStringLiteral("gxljx"));
}

} // namespace
