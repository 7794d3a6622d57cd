// Conditions of quota adjustment lines: the accepted grammar becomes SQL with bound literals;
// anything else is refused, whatever it would have done spliced into a statement.
#include "workbench/engine/QuotaCondition.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One accepted case: the condition as written, the SQL expected with "?" in place of each literal,
// and the literals in bind order, compared as text.
struct Accepted {
    const char16_t *text;
    // Every spelling of the code column (BH, bh, [BH], Bh) becomes the column name passed to
    // translateQuotaCondition, here BZYJ.
    const char16_t *sql;
    QStringList values;
};

class AcceptedConditionTest : public ::testing::TestWithParam<Accepted>
{
};

TEST_P(AcceptedConditionTest, BecomesSqlWithBoundLiterals)
{
    const Accepted &c = GetParam();
    const std::optional<QuotaCondition> condition = translateQuotaCondition(QString::fromUtf16(c.text), u"BZYJ"_s);
    // Streaming the input text into the assertion names the failing case among the instantiated
    // values.
    ASSERT_TRUE(condition.has_value()) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(condition->sql, QString::fromUtf16(c.sql));
    QStringList values;
    // Each bound QVariant is compared through toString, so numeric literals such as 20.5 and -5
    // are checked by their text.
    for (const QVariant &value : condition->values)
        values.append(value.toString());
    EXPECT_EQ(values, c.values);
}

// The cases show the normalising rules: keywords in any case come out lowercase ("NOT LIKE"
// becomes "not like"), == becomes =, != becomes <>, surrounding blanks go, and brackets and "not"
// keep their nesting.
INSTANTIATE_TEST_SUITE_P(
    Grammar, AcceptedConditionTest,
    ::testing::Values(
        Accepted{u"BH='YX1-1'", u"BZYJ=?", {u"YX1-1"_s}},
        Accepted{u"  bh == \"YX1-1\" ", u"BZYJ=?", {u"YX1-1"_s}},
        Accepted{u"[BH]<>'a' and Bh!='b'", u"BZYJ<>? and BZYJ<>?", {u"a"_s, u"b"_s}},
        Accepted{u"BH<='b' or BH>='c' or BH<'d' or BH>'e'", u"BZYJ<=? or BZYJ>=? or BZYJ<? or BZYJ>?",
                 {u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        Accepted{u"BH like 'YX3-%'", u"BZYJ like ?", {u"YX3-%"_s}},
        Accepted{u"BH NOT LIKE 'YX_-1'", u"BZYJ not like ?", {u"YX_-1"_s}},
        Accepted{u"BH between 'YX1-1' and 'YX1-9'", u"BZYJ between ? and ?", {u"YX1-1"_s, u"YX1-9"_s}},
        Accepted{u"BH not between 10 and 20.5", u"BZYJ not between ? and ?", {u"10"_s, u"20.5"_s}},
        Accepted{u"BH in ('a', \"b\",3)", u"BZYJ in (?,?,?)", {u"a"_s, u"b"_s, u"3"_s}},
        Accepted{u"BH not in ('a')", u"BZYJ not in (?)", {u"a"_s}},
        Accepted{u"not (BH='a' or (BH like 'b%')) and not not BH='c'",
                 u"not (BZYJ=? or (BZYJ like ?)) and not not BZYJ=?", {u"a"_s, u"b%"_s, u"c"_s}},
        // A doubled quote stands for itself; a quote of the other kind is plain text.
        Accepted{u"BH='O''Neil\"x'", u"BZYJ=?", {u"O'Neil\"x"_s}},
        Accepted{u"BH=-5", u"BZYJ=?", {u"-5"_s}},
        Accepted{u"BH like '定额%'", u"BZYJ like ?", {u"定额%"_s}}));

class RefusedConditionTest : public ::testing::TestWithParam<const char16_t *>
{
};

TEST_P(RefusedConditionTest, IsRefused)
{
    EXPECT_FALSE(translateQuotaCondition(QString::fromUtf16(GetParam()), u"BZYJ"_s).has_value())
        << QString::fromUtf16(GetParam()).toStdString();
}

// The refused inputs cover empty text, incomplete comparisons, unbalanced brackets or quotes,
// columns other than BH, comparisons not against a literal, SQL comments, statement separators,
// subqueries, escape clauses, functions, concatenation, placeholders and malformed numbers such as
// 1.2.3 or 3e5.
INSTANTIATE_TEST_SUITE_P(
    Hostile, RefusedConditionTest,
    ::testing::Values(u"", u"   ", u"BH", u"BH=", u"='a'", u"'a'=BH", u"BH='a' and", u"(BH='a'", u"BH='a')",
                      u"BH='a", u"BH=\"a", u"[BH='a'", u"BH='a' or 1=1", u"1=1", u"XM='a'", u"BZYJ='a'",
                      u"BH=XM", u"BH like XM", u"BH like 'a' escape '!'", u"BH='a'; drop table pYSB",
                      u"BH='a' -- comment", u"BH='a' /* x */", u"BH in ()", u"BH in ('a',)",
                      u"BH in (select BH from GCL)", u"BH between 'a'", u"BH is null", u"BH not = 'a'",
                      u"left(BH,2)='YX'", u"BH='a' || 'b'", u"BH=1.2.3", u"BH=3e5", u"BH=12abc",
                      u"BH='a' union select 1", u"BH=?", u"BH=:x", u"BH=$x", u"BH=@x"));

TEST(RefusedConditionTest, NestingBeyondAnyWrittenConditionIsRefused)
{
    // 100000 brackets around one comparison must yield no condition, while 20 must still
    // translate, so the nesting limit lies between the two.
    const QString deep = QString(u'(').repeated(100000) + u"BH='a'"_s + QString(u')').repeated(100000);
    EXPECT_FALSE(translateQuotaCondition(deep, u"BZYJ"_s).has_value());
    const QString fair = QString(u'(').repeated(20) + u"BH='a'"_s + QString(u')').repeated(20);
    EXPECT_TRUE(translateQuotaCondition(fair, u"BZYJ"_s).has_value());
}

} // namespace
