/*
 * Evaluates ParseString with a shift-reduce automaton. nextToken reads one token ahead from the
 * 1-based m_position. step picks a shift or a reduction from the state on top of m_stack and that
 * token. reduce computes a value as soon as its rule is recognised, so the accepted stack holds
 * the result. Rules 1–3 make sums, 4–6 products, 7–8 powers, 9–10 unary minus, and the rest
 * operands. A syntax error sets m_errorCode and rewinds m_position to the offending token, while
 * an arithmetic failure sets only m_mathError; either one ends Parse's loop.
 */
#include "core/formula/Parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isIdentifierChar(QChar c)
{
    return isLetter(c) || isDigit(c) || c == u'_';
}

// 2.5 rounds to 3, which is exactly a half off and odd, so it steps back to 2. -2.5 goes from -3
// to -2, and 3.5 stays 4.
long double roundHalfEven(long double x)
{
    long double r = std::round(x);  // halves away from zero
    if (std::fabs(r - x) == 0.5L && std::fmod(r, 2.0L) != 0)
        r -= std::copysign(1.0L, x);
    return r;
}

// Arguments beyond these make the result meaningless or overflow the extended range.
constexpr long double maxExpArgument = 11356;
constexpr long double maxTrigArgument = 9e18L;
constexpr long double maxRoundArgument = 1e9L;

} // namespace

TMathParser::TMathParser()
{
    m_stack.reserve(StackCapacity);
}

void TMathParser::Parse()
{
    m_position = 1;
    m_stack.clear();
    m_errorCode = 0;
    m_mathError = false;
    push(0, 0);
    nextToken();
    bool accepted = false;
    while (!accepted && m_errorCode == 0 && !m_mathError)
        accepted = step();
    if (m_errorCode != 0 && OnParseError)
        OnParseError(*this, m_errorCode);
    m_failed = m_errorCode != 0 || m_mathError;
    // On accept the stack holds state 0 under state 1, and state 1's value is the whole
    // expression.
    m_parseValue = m_failed ? 0 : m_stack.back().value;
}

QChar TMathParser::charAt(int position) const
{
    // Past the end a null QChar comes back, which every scan test rejects, so each scan loop stops
    // at the end of the text.
    return position <= ParseString.size() ? ParseString.at(position - 1) : QChar();
}

void TMathParser::nextToken()
{
    while (charAt(m_position) == u' ')
        ++m_position;
    const int start = m_position;
    m_token = Token{};
    if (start > ParseString.size())
        return;  // the end token
    const QChar c = charAt(start);
    if (isDigit(c) || c == u'.')
        return scanNumber(start);
    if (isLetter(c))
        return scanIdentifier(start);
    static const std::pair<char16_t, TokenKind> singles[] = {
        {u'!', TokenKind::ErrorMark}, {u'(', TokenKind::Open},  {u')', TokenKind::Close},
        {u'*', TokenKind::Times},     {u'+', TokenKind::Plus},  {u'-', TokenKind::Minus},
        {u'/', TokenKind::Divide},    {u'^', TokenKind::Power},
    };
    // Any other character, a comma say, becomes a Bad token of length 1, which the automaton
    // rejects with an error at its position.
    m_token.kind = TokenKind::Bad;
    for (const auto &[text, kind] : singles) {
        if (c == text)
            m_token.kind = kind;
    }
    m_token.length = 1;
    m_position = start + 1;
}

void TMathParser::scanNumber(int start)
{
    const bool leadingPoint = charAt(start) == u'.';
    int end = start;
    // A second '.' ends the number only when the number began with a point. Otherwise every point
    // is taken in, so "1.2.3" converts only "1.2" and fails with Position at the second point.
    for (int points = 0; isDigit(charAt(end)) || charAt(end) == u'.'; ++end) {
        if (charAt(end) == u'.' && leadingPoint && ++points == 2)
            break;
    }
    m_token.length = 1;
    m_token.kind = TokenKind::Bad;
    m_position = start + 1;
    if (start == 1 && end == 2 && leadingPoint)
        return;  // a lone "." opening the text
    m_literal.clear();
    // A leading point is converted with a '0' before it, so ".5" becomes "0.5". That extra
    // character is subtracted again when Position is set after a failure.
    if (leadingPoint)
        m_literal += '0';
    for (int i = start; i < end; ++i)
        m_literal += static_cast<char>(charAt(i).unicode());
    // With no exponent digits, "1e" converts only "1" and fails with Position at the e. A fifth
    // exponent digit starts a new token.
    if (charAt(end) == u'e' || charAt(end) == u'E') {
        m_literal += 'E';
        ++end;
        if (charAt(end) == u'+' || charAt(end) == u'-')
            m_literal += static_cast<char>(charAt(end++).unicode());
        for (int digits = 0; digits < 4 && isDigit(charAt(end)); ++digits)
            m_literal += static_cast<char>(charAt(end++).unicode());
    }
    long double value = 0;
    const char *first = m_literal.data();
    const char *last = first + m_literal.size();
    const auto [stop, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || stop != last) {
        m_errorCode = BadNumber;
        m_mathError = true;
        const int valid = ec == std::errc() ? static_cast<int>(stop - first) - (leadingPoint ? 1 : 0) : 0;
        m_position = start + std::max(valid, 0);
        return;
    }
    m_token = Token{TokenKind::Number, value, end - start, Function::None};
    m_position = end;
}

void TMathParser::scanIdentifier(int start)
{
    int end = start;
    while (isIdentifierChar(charAt(end)))
        ++end;
    const QString name = ParseString.mid(start - 1, end - start);
    m_token.length = end - start;
    // Position and length are set before the lookup, so fail rewinds an unknown name to its first
    // character.
    m_position = end;
    static const std::pair<QStringView, Function> functions[] = {
        {u"ABS", Function::Abs},     {u"ATAN", Function::Atan}, {u"COS", Function::Cos},
        {u"EXP", Function::Exp},     {u"LN", Function::Ln},     {u"ROUND", Function::Round},
        {u"SIN", Function::Sin},     {u"SQRT", Function::Sqrt}, {u"SQR", Function::Sqr},
        {u"TRUNC", Function::Trunc},
    };
    for (const auto &[text, function] : functions) {
        // Names are compared whole, so SQR never matches SQRT and the order of the list does not
        // matter.
        if (name.compare(text, Qt::CaseInsensitive) == 0) {
            m_token.kind = TokenKind::Function;
            m_token.function = function;
            return;
        }
    }
    bool found = false;
    // With no handler, or when the handler reports the name not found, the name becomes a Bad
    // token.
    if (OnGetVar)
        OnGetVar(*this, name, m_token.value, found);
    m_token.kind = found ? TokenKind::Number : TokenKind::Bad;
}

namespace {

// The rule a state reduces by whatever the token, or 0 for a state that looks at the token.
int reductionOf(std::uint8_t state)
{
    static constexpr std::pair<std::uint8_t, int> reductions[] = {
        {3, 6}, {6, 10}, {8, 12}, {10, 15}, {17, 9}, {23, 4}, {24, 5}, {25, 7}, {27, 14}, {29, 16},
    };
    for (const auto &[from, rule] : reductions) {
        if (from == state)
            return rule;
    }
    return 0;
}

} // namespace

// One action of the automaton by the state on top and the current token; true on accept.
bool TMathParser::step()
{
    const std::uint8_t state = m_stack.back().state;
    const TokenKind kind = m_token.kind;
    switch (state) {
    // These are the operand states: the start, after "(", after each of + - * / ^, and after a
    // function's "(".
    case 0: case 9: case 12: case 13: case 14: case 15: case 16: case 20:
        return operandExpected();
    case 1:
        if (kind == TokenKind::End)
            return true;
        if (kind == TokenKind::Plus || kind == TokenKind::Minus)
            shift(kind == TokenKind::Plus ? 12 : 13);
        else
            fail(OperatorExpected);
        return false;
    case 2: case 21: case 22:
        if (kind == TokenKind::Times || kind == TokenKind::Divide)
            shift(kind == TokenKind::Times ? 14 : 15);
        else
            reduce(state == 2 ? 3 : state == 21 ? 1 : 2);
        return false;
    // The exponent after ^ is parsed as an F, which may itself be G^F, so 2^3^2 groups as 2^(3^2).
    case 4:
        if (kind == TokenKind::Power)
            shift(16);
        else
            reduce(8);
        return false;
    case 5:  // after a unary minus: no second minus, no error mark
        if (kind == TokenKind::Number || kind == TokenKind::Function || kind == TokenKind::Open)
            return operandExpected();
        fail(OperandExpected);
        return false;
    case 11:
        if (kind == TokenKind::Open)
            shift(20);
        else
            fail(OpenParenExpected);
        return false;
    case 19: case 28:
        return afterExpression(state == 19 ? 27 : 29);
    default:
        if (const int rule = reductionOf(state); rule != 0) {
            reduce(rule);
            return false;
        }
        throw std::logic_error("Bad token state");
    }
}

bool TMathParser::operandExpected()
{
    switch (m_token.kind) {
    case TokenKind::Minus: shift(5); break;
    case TokenKind::Open: shift(9); break;
    case TokenKind::Number: shift(10); break;
    case TokenKind::Function: shift(11); break;
    // A '!' where an operand belongs fails the run as an arithmetic error with error code 0.
    case TokenKind::ErrorMark: m_mathError = true; break;
    default: fail(OperandExpected); break;
    }
    return false;
}

bool TMathParser::afterExpression(std::uint8_t closeState)
{
    switch (m_token.kind) {
    case TokenKind::Plus: shift(12); break;
    case TokenKind::Minus: shift(13); break;
    case TokenKind::Close: shift(closeState); break;
    default: fail(OperatorOrCloseExpected); break;
    }
    return false;
}

void TMathParser::shift(std::uint8_t state)
{
    // The entry keeps the token's value and function: rule 15 reads back a number's value, and
    // rule 16 reads back the function.
    push(state, m_token.value, m_token.function);
    if (m_errorCode == 0)
        nextToken();
}

void TMathParser::fail(int errorCode)
{
    m_errorCode = errorCode;
    // m_position stands just past the token, so this points at its start. An End token has length
    // 0 and leaves it past the text.
    m_position -= m_token.length;
}

void TMathParser::push(std::uint8_t state, long double value, Function function)
{
    if (m_stack.size() >= StackCapacity)
        m_errorCode = StackFull;
    else
        m_stack.push_back(Entry{value, function, state});
}

long double TMathParser::pop()
{
    const long double value = m_stack.back().value;
    m_stack.pop_back();
    return value;
}

void TMathParser::reduce(int rule)
{
    // Each rule pops exactly its right-hand side and pushes one entry, in the state gotoState
    // gives for the state uncovered below.
    long double value = 0;
    switch (rule) {
    case 1: case 2: case 4: case 5: case 7: {
        const long double right = pop();
        m_stack.pop_back();  // the operator
        value = combine(rule, pop(), right);
        break;
    }
    case 9:
        value = -pop();
        m_stack.pop_back();  // the minus
        break;
    case 14:
        m_stack.pop_back();  // ")"
        value = pop();
        m_stack.pop_back();  // "("
        break;
    case 16: {
        m_stack.pop_back();  // ")"
        const long double argument = pop();
        m_stack.pop_back();  // "("
        const Function function = m_stack.back().function;
        m_stack.pop_back();
        value = apply(function, argument);
        break;
    }
    default:  // a single symbol passes its value on
        value = pop();
        break;
    }
    // Example "2-3": the 3, reduced to T over state 13, sits in state 22. Rule 2 pops 3, "-" and
    // 2, and combine gives -1. The result is pushed as E in state 1, since state 0 lies below.
    push(gotoState(rule, m_stack.back().state), value);
}

long double TMathParser::combine(int rule, long double left, long double right)
{
    switch (rule) {
    case 1: return left + right;
    case 2: return left - right;
    case 4: return left * right;
    case 5:
        if (right != 0)
            return left / right;
        break;
    default:  // 7, the power, defined here for a positive base only
        if (left > 0) {
            // a^b is computed as exp(b·ln a), and a product whose magnitude is beyond
            // maxExpArgument fails. -2^2 parses as (-2)^2, so it fails for its negative base.
            const long double exponent = std::log(left) * right;
            if (std::fabs(exponent) <= maxExpArgument)
                return std::exp(exponent);
        }
        break;
    }
    m_mathError = true;
    return 0;
}

long double TMathParser::apply(Function function, long double x)
{
    switch (function) {
    case Function::Abs: return std::fabs(x);
    case Function::Atan: return std::atan(x);
    case Function::Cos:
        if (std::fabs(x) <= maxTrigArgument)
            return std::cos(x);
        break;
    case Function::Sin:
        if (std::fabs(x) <= maxTrigArgument)
            return std::sin(x);
        break;
    case Function::Exp:
        if (std::fabs(x) <= maxExpArgument)
            return std::exp(x);
        break;
    case Function::Ln:
        if (x > 0)
            return std::log(x);
        break;
    case Function::Round:
        if (std::fabs(x) <= maxRoundArgument)
            return roundHalfEven(x);
        break;
    case Function::Trunc:
        if (std::fabs(x) <= maxRoundArgument)
            return std::trunc(x);
        break;
    case Function::Sqrt:
        if (x >= 0)
            return std::sqrt(x);
        break;
    case Function::Sqr:
        // An overflowing square fails rather than giving infinity.
        if (std::isfinite(x * x))
            return x * x;
        break;
    case Function::None:
        break;
    }
    m_mathError = true;
    return 0;
}

// The state after reducing by a rule, from the state then on top.
std::uint8_t TMathParser::gotoState(int rule, std::uint8_t top)
{
    // An E reduced over state 0 is the whole formula (state 1). Over "(" in state 9 it is a
    // bracketed expression (19); otherwise it is a function's argument (28).
    if (rule <= 3)  // E
        return top == 0 ? 1 : top == 9 ? 19 : 28;
    if (rule <= 6)  // T
        return top == 12 ? 21 : top == 13 ? 22 : 2;
    if (rule <= 8)  // F
        return top == 14 ? 23 : top == 15 ? 24 : top == 16 ? 25 : 3;
    if (rule <= 10)  // G
        return 4;
    if (rule <= 12)  // X
        return top == 5 ? 17 : 6;
    return 8;  // Y
}
