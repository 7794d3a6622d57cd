#include "core/data/uDM.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DataModuleFormulas, ScriptErrorsAreShownAndGiveZero)
{
    TDM dm(testPasswords());
    RecordingNotifier notifier;
    dm.setNotifier(&notifier);
    EXPECT_EQ(dm.MSEval(QStringLiteral("定额人工费*1.1"), QStringLiteral("定额人工费=100")), 110.00000000000001);
    EXPECT_TRUE(notifier.messages.isEmpty());
    EXPECT_EQ(dm.MSEval(QStringLiteral("1/0")), 0.0);
    EXPECT_EQ(dm.MSEval(QStringLiteral("(1+")), 0.0);
    EXPECT_EQ(notifier.messages.size(), 2);
    EXPECT_EQ(notifier.captions.value(0), QStringLiteral("提示"));
}

TEST(DataModuleFormulas, CalculatorArithmeticAndWords)
{
    TDM dm(testPasswords());
    EXPECT_EQ(dm.JSGS(QStringLiteral("2*(3+4)")), 14.0);
    EXPECT_EQ(dm.JSGS(QStringLiteral("2*(")), 0.0);
    EXPECT_EQ(TDM::ConLegaExp(QStringLiteral("（1＋2）×50%")), QStringLiteral("(1+2)*50*0.01"));
    EXPECT_EQ(TDM::ToBigRMB(QStringLiteral("10.05")), QStringLiteral("壹拾元零伍分整"));
    EXPECT_EQ(TDM::ToBigRMB(QStringLiteral("abc")), QString());
    EXPECT_EQ(TDM::GetHzPy(QStringLiteral("钢芯铝绞线")), QStringLiteral("gxljx"));
}

} // namespace
