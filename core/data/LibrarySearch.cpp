/*
 * Builds the SQL text and bound values for the resource and quota pickers. splitWords turns a
 * search text into words, containsPattern makes each a literal LIKE pattern, and wordConditions
 * joins one name-or-initials test per word with "and", which resourcesMatching and quotasMatching
 * append to their base select. A text with no words falls back to the unfiltered list. Only
 * bookQuotaCode touches a database.
 */
#include "core/data/LibrarySearch.h"

#include "core/data/FirstValue.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

bool isSeparator(QChar c)
{
    // The full-width comma splits words just as the ASCII comma does.
    return c.isSpace() || c == u',' || c == u'，';
}

const QString resourceName = u"(ifnull(MC,'') || ' ' || ifnull(GG,''))"_s;

}  // namespace

QString LibrarySearch::containsPattern(const QString &word)
{
    QString escaped = word;
    // The backslash is doubled first, so the backslashes added before "%" and "_" are not doubled
    // again: "5%_a" becomes "5\%\_a", returned as "%5\%\_a%".
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s % escaped % u"%"_s;
}

QStringList LibrarySearch::splitWords(const QString &text)
{
    QStringList words;
    QString word;
    bool quoted = false;
    // Quote marks only toggle quoting and are dropped; blanks and commas inside quotes stay in the
    // word, so `a "b c",d` gives "a", "b c" and "d", and an unclosed quote runs to the end.
    for (const QChar c : text.trimmed()) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && isSeparator(c)) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

BoundStatement LibrarySearch::wordConditions(const QStringList &words, const QString &nameExpression)
{
    BoundStatement result;
    QStringList conditions;
    for (const QString &word : words) {
        conditions.append(u"("_s % nameExpression % u" like ? escape '\\' or upper(ZJF) like ? escape '\\')"_s);
        // Two values per word, in placeholder order: the name pattern, then the upper-cased one
        // for ZJF; two words give four values.
        result.values << containsPattern(word) << containsPattern(word.toUpper());
    }
    result.sql = conditions.join(u" and "_s);
    return result;
}

BoundStatement LibrarySearch::resourcesOfBook(const QString &keyword)
{
    return {u"select * from deRCJ where instr(LY, ?)>0 order by CJLB, PX"_s, {keyword}};
}

BoundStatement LibrarySearch::resourcesOfKind(const QString &keyword, int kind)
{
    if (kind == 0)
        return resourcesOfBook(keyword);
    return {u"select * from deRCJ where instr(LY, ?)>0 and CJLB=? order by CJLB, PX"_s, {keyword, kind}};
}

BoundStatement LibrarySearch::resourcesMatching(const QString &keyword, const QString &text)
{
    const QStringList words = splitWords(text);
    if (words.isEmpty())
        return resourcesOfBook(keyword);
    const BoundStatement conditions = wordConditions(words, resourceName);
    // The keyword's value goes first because its placeholder comes before the word conditions.
    return {u"select * from deRCJ where instr(LY, ?)>0 and "_s % conditions.sql % u" order by CJLB, PX"_s,
            QVariantList{keyword} + conditions.values};
}

BoundStatement LibrarySearch::quotas()
{
    return {u"select * from deB order by PX"_s, {}};
}

BoundStatement LibrarySearch::quotasMatching(const QString &text)
{
    const QStringList words = splitWords(text);
    if (words.isEmpty())
        return quotas();
    const BoundStatement conditions = wordConditions(words, u"ifnull(XM,'')"_s);
    return {u"select * from deB where "_s % conditions.sql % u" order by PX"_s, conditions.values};
}

QString LibrarySearch::bookQuotaCode(const QSqlDatabase &database, const QString &code)
{
    const QVariant found = firstValueOrThrow(database, u"select BH from deB where BH=? collate nocase order by PX"_s, {code});
    // No matching row gives an invalid value, so the code is returned as typed.
    return found.isValid() ? found.toString() : code;
}
