#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TMathParser;

// Asked for the value of an identifier that is not a function name.
using TGetVarEvent =
    std::function<void(TMathParser &sender, const QString &varName, long double &value, bool &found)>;
// Told the error code once per run that ends with one.
using TParseErrorEvent = std::function<void(TMathParser &sender, int parseError)>;

// Evaluates an arithmetic expression: numbers, + - * / ^ (right-associative), parentheses,
// unary minus, the functions ABS ATAN COS EXP LN ROUND SIN SQRT SQR TRUNC and, through
// OnGetVar, named variables. A table-driven LR parser that computes while it reduces, in
// extended precision. Number literals are read the same whatever the locale.
class TMathParser
{
public:
    enum ErrorCodes {
        StackFull = 1,
        OperandExpected = 3,
        OperatorExpected = 4,
        OpenParenExpected = 5,
        OperatorOrCloseExpected = 6,
        BadNumber = 7,
    };

    // Deep enough for any formula a person writes: one nesting level takes at most nine
    // entries ("1+2*3^-ABS("), so more than a hundred levels fit.
    static constexpr std::size_t StackCapacity = 1024;

    QString ParseString;  // setting it does not evaluate
    TGetVarEvent OnGetVar;
    TParseErrorEvent OnParseError;

    TMathParser();

    // Evaluates ParseString; afterwards Failed, ParseValue, ErrorCode and Position tell how.
    void Parse();

    bool Failed() const { return m_failed; }
    long double ParseValue() const { return m_parseValue; }
    // 0, or one of ErrorCodes; arithmetic errors fail with code 0.
    int ErrorCode() const { return m_errorCode; }
    // 1-based index of the next character; after errors 3 to 6 the offending token's start,
    // after error 7 the character where the number stops being valid.
    int Position() const { return m_position; }

private:
    enum class TokenKind : std::uint8_t {
        Plus, Minus, Times, Divide, Power, Open, Close, Number, Function, End, ErrorMark, Bad
    };
    enum class Function : std::uint8_t { None, Abs, Atan, Cos, Exp, Ln, Round, Sin, Sqrt, Sqr, Trunc };

    struct Token {
        TokenKind kind = TokenKind::End;
        long double value = 0;
        int length = 0;
        Function function = Function::None;
    };
    struct Entry {
        long double value;
        Function function;
        std::uint8_t state;
    };

    QChar charAt(int position) const;
    void nextToken();
    void scanNumber(int start);
    void scanIdentifier(int start);
    bool step();
    bool operandExpected();
    bool afterExpression(std::uint8_t closeState);
    void shift(std::uint8_t state);
    void fail(int errorCode);
    void push(std::uint8_t state, long double value, Function function = Function::None);
    long double pop();
    void reduce(int rule);
    long double combine(int rule, long double left, long double right);
    long double apply(Function function, long double x);
    static std::uint8_t gotoState(int rule, std::uint8_t top);

    std::vector<Entry> m_stack;
    std::string m_literal;  // reused buffer for number conversion
    Token m_token;
    int m_position = 1;
    int m_errorCode = 0;
    bool m_mathError = false;
    bool m_failed = false;
    long double m_parseValue = 0;
};
