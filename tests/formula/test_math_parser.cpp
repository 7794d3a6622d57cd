// The arithmetic parser: values, failures with their error code and position, nesting depth,
// the variable and error events, and number literals under a comma-decimal locale.
#include "CommaDecimalLocale.h"
#include "core/formula/ScriptEvaluator.h"
#include "core/formula/Parser.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <cmath>

namespace {

// One expression and the value it must give.
struct ParseCase {
    const char *expression;
    double value;  // when it does not fail
};

// From these cases: ^ groups to the right (2^3^2 = 2^9 = 512), and function names ignore case.
// round takes halves to even (2.5 gives 2, 3.5 gives 4, -2.5 gives -2), and trunc goes toward
// zero. Sqr squares its argument.
const ParseCase valueCases[] = {
    {"2+3*4", 14},
    {"2^3^2", 512},
    {"(1+2)*3", 9},
    {"  7  ", 7},
    {"2^-1", 0.5},
    {"2--3", 5},
    {"2*(3+4)^2", 98},
    {"-(2+3)", -5},
    {"-sqrt(4)", -2},
    {"1-2-3", -4},
    {"12/4/3", 1},
    {"1.5e3", 1500},
    {"1E+2+1e-2", 100.01},
    {".5", 0.5},
    {"3.", 3},
    {"sqrt(16)", 4},
    {"SQRT(16)", 4},
    {"Sqr(3)", 9},
    {"abs(-2)", 2},
    {"round(2.5)", 2},
    {"round(3.5)", 4},
    {"round(-2.5)", -2},
    {"round(2.51)", 3},
    {"trunc(-2.7)", -2},
    {"cos(0)+sin(0)+exp(0)+ln(1)+atan(0)", 2},
};

TEST(MathParser, EvaluatesExpressions)
{
    TMathParser parser;
    for (const ParseCase &c : valueCases) {
        parser.ParseString = QString::fromUtf8(c.expression);
        parser.Parse();
        EXPECT_FALSE(parser.Failed()) << c.expression;
        EXPECT_EQ(parser.ErrorCode(), 0) << c.expression;
        EXPECT_DOUBLE_EQ(static_cast<double>(parser.ParseValue()), c.value) << c.expression;
    }
}

// ParseValue is a long double. 1e18+1 needs about 60 bits of mantissa, so getting 1 back shows the
// parser computes in extended precision.
TEST(MathParser, ComputesInExtendedPrecision)
{
    TMathParser parser;
    parser.ParseString = QStringLiteral("exp(1)");
    parser.Parse();
    EXPECT_NEAR(static_cast<double>(parser.ParseValue()), 2.718281828459045, 1e-15);
    parser.ParseString = QStringLiteral("(1e18+1)-1e18");  // 1 is lost in a double
    parser.Parse();
    EXPECT_EQ(parser.ParseValue(), 1.0L);
}

// One expression that must fail, with the error code and position expected.
struct FailureCase {
    const char *expression;
    int errorCode;  // 0: an arithmetic error
    int position;   // 0: not checked
};

// 0^2 fails as -2^2 does, so ^ needs a positive base and not only a nonzero one. Positions count
// from 1 and may be one past the end: in "1+", position 3 is where the missing operand belongs.
const FailureCase failureCases[] = {
    {"-2^2", 0, 0},      // the base -2 is not positive
    {"0^2", 0, 0},
    {"3/0", 0, 0},
    {"ln(0)", 0, 0},
    {"sqrt(-1)", 0, 0},
    {"exp(11357)", 0, 0},
    {"round(1e10)", 0, 0},
    {"!", 0, 0},         // the error mark where an operand belongs
    {"1+!", 0, 0},
    {"--2", 3, 2},
    {"x+1", 3, 1},       // an identifier nobody resolves
    {".", 3, 1},         // a lone point opening the text
    {"1+", 3, 3},        // the end where an operand belongs
    {"-", 3, 2},
    {"2 3", 4, 3},
    {"1+2)", 4, 4},
    {"1e12345", 4, 7},   // four exponent digits taken, the fifth is a second number
    {"1 ! 2", 4, 3},
    {"abs 2", 5, 5},
    {"sqrt", 5, 5},
    {"(1+2", 6, 5},
    {"(1+2 3)", 6, 6},
    {"1.2.3", 7, 4},     // the second point is where the number stops being valid
    {"1e", 7, 2},
    {"2*1e99999", 7, 0},
};

TEST(MathParser, ReportsFailuresWithCodeAndPosition)
{
    TMathParser parser;
    for (const FailureCase &c : failureCases) {
        parser.ParseString = QString::fromUtf8(c.expression);
        parser.Parse();
        EXPECT_TRUE(parser.Failed()) << c.expression;
        // After any failure, ParseValue is 0, not a partial result.
        EXPECT_EQ(parser.ParseValue(), 0.0L) << c.expression;
        EXPECT_EQ(parser.ErrorCode(), c.errorCode) << c.expression;
        if (c.position != 0) {
            EXPECT_EQ(parser.Position(), c.position) << c.expression;
        }
    }
}

QString repeated(const char *text, int times)
{
    return QString::fromUtf8(text).repeated(times);
}

// 64 levels of nesting must still evaluate. The second expression adds 64 outer ones to the inner
// 1, giving 65. In the third, every level multiplies by 0, giving 1.
TEST(MathParser, NestsSixtyFourLevelsDeep)
{
    const QString expressions[] = {
        repeated("(", 64) + u'1' + repeated(")", 64),
        repeated("1+(", 64) + u'1' + repeated(")", 64),
        // nine stack entries a level: E + T * G ^ - function (
        repeated("1+0*3^-abs(", 64) + u'1' + repeated(")", 64),
    };
    const double values[] = {1, 65, 1};
    TMathParser parser;
    for (int i = 0; i < 3; ++i) {
        parser.ParseString = expressions[i];
        parser.Parse();
        EXPECT_FALSE(parser.Failed()) << i;
        EXPECT_EQ(static_cast<double>(parser.ParseValue()), values[i]) << i;
    }
}

// At 1000 levels the stack is full. The error event fires once with StackFull, and
// evaluateArithmetic of the same text gives 0 and not ok.
TEST(MathParser, StackOverflowIsAnError)
{
    TMathParser parser;
    QList<int> reported;
    parser.OnParseError = [&reported](TMathParser &, int code) { reported.append(code); };
    parser.ParseString = repeated("1+(", 1000) + u'1' + repeated(")", 1000);
    parser.Parse();
    EXPECT_TRUE(parser.Failed());
    EXPECT_EQ(parser.ErrorCode(), TMathParser::StackFull);
    EXPECT_EQ(reported, QList<int>{TMathParser::StackFull});

    const FormulaResult result = evaluateArithmetic(parser, parser.ParseString);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.value, 0.0);
}

TEST(MathParser, AsksForVariablesAsWritten)
{
    TMathParser parser;
    QStringList asked;
    // Called once for each identifier, in order and with its case as written. It is not called for
    // the function name SQRT.
    parser.OnGetVar = [&asked](TMathParser &, const QString &name, long double &value, bool &found) {
        asked.append(name);
        found = name == u"Width" || name == u"rate_2";
        value = name == u"Width" ? 3.0L : 0.5L;
    };
    parser.ParseString = QStringLiteral("Width*rate_2+SQRT(Width*3)");
    parser.Parse();
    EXPECT_FALSE(parser.Failed());
    // Width*rate_2 + SQRT(Width*3) = 3*0.5 + sqrt(9) = 1.5 + 3 = 4.5.
    EXPECT_EQ(static_cast<double>(parser.ParseValue()), 4.5);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Width"), QStringLiteral("rate_2"), QStringLiteral("Width")}));

    // A variable the handler does not find fails like an operand that is missing, at position 3
    // where height starts.
    parser.ParseString = QStringLiteral("2*height");
    parser.Parse();
    EXPECT_TRUE(parser.Failed());
    EXPECT_EQ(parser.ErrorCode(), TMathParser::OperandExpected);
    EXPECT_EQ(parser.Position(), 3);
}

TEST(MathParser, TellsTheErrorEventOnlyOfParseErrors)
{
    TMathParser parser;
    QList<int> reported;
    parser.OnParseError = [&reported](TMathParser &, int code) { reported.append(code); };
    for (const char *expression : {"1+", "3/0", "abs 2", "2+2", "1.2.3"}) {
        parser.ParseString = QString::fromUtf8(expression);
        parser.Parse();
    }
    // Only the syntax errors 3, 5 and 7 are reported. The arithmetic error of 3/0 and the success
    // of 2+2 do not call the event.
    EXPECT_EQ(reported, (QList<int>{3, 5, 7}));
}

struct ArithmeticCase {
    const char *expression;
    double value;
    bool ok;
};

// Empty or blank text is 0 and ok. "1,5" fails because a comma is no decimal separator. 1e400 fits
// a long double but not a double, so it is refused.
const ArithmeticCase arithmeticCases[] = {
    {"", 0, true},
    {"   ", 0, true},
    {" 2+3*4 ", 14, true},
    {"round(2.5)*10", 20, true},
    {"3/0", 0, false},
    {"(1", 0, false},
    {"1,5", 0, false},
    {"1e400", 0, false},  // an extended value beyond the range of a double
};

// Each failure gives 0 together with an error text, never a partial value.
TEST(EvaluateArithmetic, GivesTheValueOrZeroWithTheReason)
{
    TMathParser parser;
    for (const ArithmeticCase &c : arithmeticCases) {
        const FormulaResult result = evaluateArithmetic(parser, QString::fromUtf8(c.expression));
        EXPECT_EQ(result.value, c.value) << c.expression;
        EXPECT_EQ(result.ok(), c.ok) << c.expression << ": " << result.error.toStdString();
    }
}

using MathParserUnderCommaLocale = CommaDecimalLocale;

TEST_F(MathParserUnderCommaLocale, ReadsLiteralsWithAPoint)
{
    TMathParser parser;
    for (const ParseCase &c : valueCases) {
        parser.ParseString = QString::fromUtf8(c.expression);
        parser.Parse();
        EXPECT_FALSE(parser.Failed()) << c.expression;
        EXPECT_DOUBLE_EQ(static_cast<double>(parser.ParseValue()), c.value) << c.expression;
    }
    // The same table passes under the German locale, and "1,5" still fails, so number literals do
    // not follow the locale.
    EXPECT_FALSE(evaluateArithmetic(parser, QStringLiteral("1,5")).ok());
}

} // namespace
