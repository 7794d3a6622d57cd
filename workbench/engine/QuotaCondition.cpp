/*
 * Turns a written quota condition into an SQL fragment and the values to bind to it. tokenize
 * splits the text into words (upper-cased, and bracketed names may hold spaces), literals (quoted
 * text in which a doubled quote stands for one quote, or signed numbers) and symbols.
 * ConditionReader reads those tokens by recursive descent: OR over AND, AND over NOT or
 * parentheses, and those over predicates on BH. As it reads, it writes the given column in place
 * of BH and a ? for each literal, appending each literal's text to values in the same order. Empty
 * text, or any text outside the grammar, gives nullopt.
 */
#include "workbench/engine/QuotaCondition.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum class TokenKind { Word, Literal, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    QString text; // a word in upper case, a literal's value, a symbol as written
};

// Deep enough for any written condition; a deeper one is refused rather than overflowing the stack.
constexpr int MaxNesting = 64;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Splits the text into tokens; false on a character outside the grammar or an open quote.
bool tokenize(const QString &text, QList<Token> *tokens)
{
    // Each two-character symbol comes before its one-character prefix, because the first one that
    // startsWith matches is taken; otherwise "<>" would be read as "<" followed by ">".
    static const QStringList symbols{u"<>"_s, u"!="_s, u"<="_s, u">="_s, u"=="_s, u"="_s, u"<"_s,
                                     u">"_s,  u"("_s,  u")"_s,  u","_s};
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            QString value;
            for (++i;; ++i) {
                if (i >= text.size())
                    return false;
                if (text.at(i) == c) {
                    // A doubled quote inside a literal is kept as a single quote. For example,
                    // 'it''s' gives the value it's.
                    if (i + 1 < text.size() && text.at(i + 1) == c) {
                        ++i;
                    } else {
                        break;
                    }
                }
                value += text.at(i);
            }
            // Steps past the closing quote, which the loop stopped on but did not add to the
            // value.
            ++i;
            tokens->append({TokenKind::Literal, value});
        } else if (c == u'[') {
            const qsizetype close = text.indexOf(u']', i);
            if (close < 0)
                return false;
            // The name between brackets is trimmed and upper-cased like a bare word, so [ bh ]
            // reads as BH.
            tokens->append({TokenKind::Word, text.mid(i + 1, close - i - 1).trimmed().toUpper()});
            i = close + 1;
        } else if (c.isDigit() || c == u'.' || ((c == u'-' || c == u'+') && i + 1 < text.size()
                                                && (text.at(i + 1).isDigit() || text.at(i + 1) == u'.'))) {
            const qsizetype start = i++;
            while (i < text.size() && (text.at(i).isDigit() || text.at(i) == u'.'))
                ++i;
            bool number = false;
            text.mid(start, i - start).toDouble(&number);
            if (!number || (i < text.size() && isWordCharacter(text.at(i))))
                return false;
            tokens->append({TokenKind::Literal, text.mid(start, i - start)});
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < text.size() && isWordCharacter(text.at(i)))
                ++i;
            tokens->append({TokenKind::Word, text.mid(start, i - start).toUpper()});
        } else {
            const auto symbol = std::find_if(symbols.cbegin(), symbols.cend(),
                                             [&](const QString &s) { return QStringView(text).mid(i).startsWith(s); });
            if (symbol == symbols.cend())
                return false;
            tokens->append({TokenKind::Symbol, *symbol});
            i += symbol->size();
        }
    }
    // The End token closes the list, so peek never reads past it. A list holding only this token
    // means the text was empty or blank.
    tokens->append(Token{});
    return true;
}

// A recursive-descent reader of the grammar, writing the SQL as it goes.
class ConditionReader
{
public:
    ConditionReader(const QList<Token> &tokens, const QString &column) : m_tokens(tokens), m_column(column) {}

    bool read(QuotaCondition *condition)
    {
        // The whole input must be used up. In "BH=1 )" the stray ")" is left over, so reading
        // fails.
        if (!readOr(0) || peek().kind != TokenKind::End)
            return false;
        // The condition is written only when the whole text was read.
        condition->sql = m_sql;
        condition->values = m_values;
        return true;
    }

private:
    const Token &peek() const { return m_tokens.at(m_next); }

    bool acceptWord(const QString &word)
    {
        if (peek().kind != TokenKind::Word || peek().text != word)
            return false;
        ++m_next;
        return true;
    }

    bool acceptSymbol(const QString &symbol)
    {
        if (peek().kind != TokenKind::Symbol || peek().text != symbol)
            return false;
        ++m_next;
        return true;
    }

    bool readLiteral()
    {
        if (peek().kind != TokenKind::Literal)
            return false;
        m_values.append(m_tokens.at(m_next++).text);
        m_sql += u'?';
        return true;
    }

    bool readOr(int depth) { return readJoined(u"OR"_s, &ConditionReader::readAnd, depth); }

    bool readAnd(int depth) { return readJoined(u"AND"_s, &ConditionReader::readNot, depth); }

    // Operands read by next, joined by the keyword.
    bool readJoined(const QString &keyword, bool (ConditionReader::*next)(int), int depth)
    {
        if (!(this->*next)(depth))
            return false;
        while (acceptWord(keyword)) {
            m_sql += u' ' + keyword.toLower() + u' ';
            if (!(this->*next)(depth))
                return false;
        }
        return true;
    }

    bool readNot(int depth)
    {
        // Only NOT and opening parentheses raise the depth; OR and AND pass it on unchanged.
        if (depth > MaxNesting)
            return false;
        if (acceptWord(u"NOT"_s)) {
            m_sql += u"not "_s;
            return readNot(depth + 1);
        }
        if (acceptSymbol(u"("_s)) {
            m_sql += u'(';
            if (!readOr(depth + 1) || !acceptSymbol(u")"_s))
                return false;
            m_sql += u')';
            return true;
        }
        return readPredicate();
    }

    bool readPredicate()
    {
        if (!acceptWord(u"BH"_s))
            return false;
        m_sql += m_column;
        // The token already holds the whole symbol, so each compare here is exact. == and != are
        // written as the SQL = and <>.
        for (const QString &op : {u"="_s, u"=="_s, u"<>"_s, u"!="_s, u"<="_s, u">="_s, u"<"_s, u">"_s}) {
            if (acceptSymbol(op)) {
                m_sql += op == u"==" ? u"="_s : op == u"!=" ? u"<>"_s : op;
                return readLiteral();
            }
        }
        // This NOT applies only to LIKE, BETWEEN or IN; "BH NOT IN ('a')" gives "col not in (?)".
        // A NOT followed by anything else fails the predicate.
        if (acceptWord(u"NOT"_s))
            m_sql += u" not"_s;
        if (acceptWord(u"LIKE"_s)) {
            m_sql += u" like "_s;
            return readLiteral();
        }
        if (acceptWord(u"BETWEEN"_s)) {
            m_sql += u" between "_s;
            // The AND of BETWEEN is taken here, so it is not read as a join. In "BH between 1 and
            // 2 and BH<5", only the second and joins two predicates.
            if (!readLiteral() || !acceptWord(u"AND"_s))
                return false;
            m_sql += u" and "_s;
            return readLiteral();
        }
        if (acceptWord(u"IN"_s) && acceptSymbol(u"("_s)) {
            m_sql += u" in ("_s;
            if (!readLiteral())
                return false;
            while (acceptSymbol(u","_s)) {
                m_sql += u',';
                if (!readLiteral())
                    return false;
            }
            m_sql += u')';
            return acceptSymbol(u")"_s);
        }
        return false;
    }

    // The reader holds a reference to the token list, so it must not outlive the list it was built
    // with.
    const QList<Token> &m_tokens;
    QString m_column;
    qsizetype m_next = 0;
    QString m_sql;
    QVariantList m_values;
};

} // namespace

// For example, "bh in ('a','b') or not bh like 'x%'" with column Q gives "Q in (?,?) or not Q like
// ?" and the values a, b, x%.
std::optional<QuotaCondition> translateQuotaCondition(const QString &text, const QString &column)
{
    QList<Token> tokens;
    // A single token is only End, meaning the condition text held nothing.
    if (!tokenize(text, &tokens) || tokens.size() == 1)
        return std::nullopt;
    QuotaCondition condition;
    if (!ConditionReader(tokens, column).read(&condition))
        return std::nullopt;
    return condition;
}
