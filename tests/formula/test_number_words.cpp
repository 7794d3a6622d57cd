// Money in capital numerals and numbers in ordinary Chinese numerals.
#include "CommaDecimalLocale.h"
#include "core/formula/NumberWords.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// An amount given as text, and the words it must give.
struct WordsCase {
    const char *amount;
    const char *words;
};

// From these cases: zero yuan writes no digit. A missing jiao before fen takes 零 (10.05), but a
// missing fen after jiao writes nothing (20000000.5). Rounding to fen takes 0.004 to nothing, and
// -0.00001 also loses its sign.
TEST(CapitalMoneyWords, WritesAmountsInCapitalNumerals)
{
    const WordsCase cases[] = {
        {"0", "元整"},
        {"0.45", "元肆角伍分整"},
        {"105", "壹佰零伍元整"},
        {"10010", "壹万零壹拾元整"},
        {"100001", "壹拾万零壹元整"},
        {"100000000", "壹亿元整"},
        {"100010000", "壹亿零壹万元整"},
        {"3.05", "叁元零伍分整"},
        {"10.05", "壹拾元零伍分整"},
        {"20000000.5", "贰仟万元伍角整"},
        {"1234567.89", "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分整"},
        {" 7 ", "柒元整"},
        {"2.005", "贰元零壹分整"},    // kept as 2.0050, shown to fen rounding the half up
        {"0.004", "元整"},
        {"12345678901234", "壹万贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万零壹仟贰佰叁拾肆元整"},  // a 14th place takes 万
        {"-0.45", "负元肆角伍分整"},
        {"-100000000", "负壹亿元整"},
        {"-1234.5", "负壹仟贰佰叁拾肆元伍角整"},
        {"-0.00001", "元整"},         // nothing left to be negative
    };
    for (const WordsCase &c : cases) {
        const std::optional<QString> words = capitalMoneyWords(QString::fromUtf8(c.amount));
        ASSERT_TRUE(words.has_value()) << c.amount;
        EXPECT_EQ(*words, QString::fromUtf8(c.words)) << c.amount;
    }
}

// Empty text, letters, trailing letters, a comma decimal, inf, nan and 1e20 all give no value
// rather than words.
TEST(CapitalMoneyWords, RefusesWhatIsNoAmount)
{
    for (const char *amount : {"", "abc", "12abc", "1,5", "inf", "nan", "1e20"})
        EXPECT_FALSE(capitalMoneyWords(QString::fromUtf8(amount)).has_value()) << amount;
}

struct NumeralsCase {
    double value;
    const char *numerals;
};

// From these cases: 10 to 19 drop the leading 一 (十五), but 110 keeps 一十. -0.0 gives 零 without 负,
// and NaN gives an empty string.
TEST(ChineseNumerals, WritesNumbersInOrdinaryNumerals)
{
    const NumeralsCase cases[] = {
        {0, "零"},
        {10, "十"},
        {15, "十五"},
        {21, "二十一"},
        {101, "一百零一"},
        {110, "一百一十"},
        {1010, "一千零一十"},
        {10010, "一万零一十"},
        {100000, "十万"},
        {100001, "十万零一"},
        {1000000, "一百万"},
        {100000000, "一亿"},
        {100000001, "一亿零一"},
        {100010000, "一亿零一万"},
        {12345, "一万二千三百四十五"},
        {0.5, "零点五"},
        {0.45, "零点四五"},
        {10.05, "十点零五"},
        {0.1 + 0.2, "零点三"},  // 15 significant digits
        {1e-7, "零点零零零零零零一"},
        {-3, "负三"},
        {-10.05, "负十点零五"},
        {-0.0, "零"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    // The value is a double, so 0.1+0.2, which is 0.30000000000000004, must still come out as 零点三.
    for (const NumeralsCase &c : cases)
        EXPECT_EQ(chineseNumerals(c.value), QString::fromUtf8(c.numerals)) << c.value;
}

using NumberWordsUnderCommaLocale = CommaDecimalLocale;

// Under the German locale, amounts still read and write with a point, and "1,5" is still refused.
TEST_F(NumberWordsUnderCommaLocale, ReadsAndWritesAmountsWithAPoint)
{
    EXPECT_EQ(capitalMoneyWords(QStringLiteral("1234567.89")), QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分整"));
    EXPECT_FALSE(capitalMoneyWords(QStringLiteral("1,5")).has_value());
    EXPECT_EQ(chineseNumerals(10.05), QStringLiteral("十点零五"));
}

} // namespace
