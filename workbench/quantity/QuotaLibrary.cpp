/*
 * Answers the quota-library panel's look-ups over the attached book tables. The static methods
 * only build statements with their bound values for the caller to run, while the instance methods
 * run one-value queries on the held connection through firstText. A sheet's default code prefix
 * comes from a fixed rule table searched in order, where the first rule matching sub-project kind,
 * engineering kind and sheet kind wins.
 */
#include "workbench/quantity/QuotaLibrary.h"

#include "core/data/SqliteConnection.h"

#include <QSqlQuery>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct PrefixRule {
    int FXMC;
    int GCLX;
    int ZLB; // 0: any sheet; -12: sheets 1 and 2
    const char16_t *letters;
    const char16_t *chapter;
};

// Searched top to bottom and the first match wins. For example, FXMC 0 and GCLX 3 on sheet 2 meet
// the -12 rule and give JT and JT1, while sheet 3 gives CT and CT1.
const std::array<PrefixRule, 13> PrefixRules = {{
    {0, 0, 1, u"JD", u"JD7"},
    {0, 0, 2, u"JD", u"JD1"},
    {0, 0, 3, u"CD", u"CD1"},
    {0, 1, 2, u"JX", u"JX4"},
    {0, 1, 3, u"CX", u"CX2"},
    {0, 2, 2, u"JX", u"JX7"},
    {0, 2, 3, u"CX", u"CX5"},
    {0, 3, -12, u"JT", u"JT1"},
    {0, 3, 3, u"CT", u"CT1"},
    {1, 0, 0, u"XD", u"XD1"},
    {1, 1, 0, u"XX", u"XX8"},
    {1, 2, 0, u"XX", u"XX7"},
    {1, 3, 0, u"XT", u"XT1"},
}};

bool sheetMatches(int rule, int ZLB)
{
    return rule == 0 || rule == ZLB || (rule == -12 && (ZLB == 1 || ZLB == 2));
}

} // namespace

QuotaLibrary::QuotaLibrary(QSqlDatabase database)
    : m_database(std::move(database))
{
}

BoundStatement QuotaLibrary::chapters()
{
    return {u"select * from deBM order by PX"_s, {}};
}

BoundStatement QuotaLibrary::quotasOfChapter(const QString &chapter)
{
    // This is a prefix match on the first chapter.size() characters of FLID, so it takes the
    // chapter's own quotas and those of every chapter whose code starts with it.
    return {u"select * from deB where substr(FLID,1,?)=? order by ID"_s, {chapter.size(), chapter}};
}

BoundStatement QuotaLibrary::quotasWithCodeContaining(const QString &text)
{
    // Both the stored code and the text are upper-cased, which is what makes the match ignore
    // case.
    return {u"select * from deB where instr(upper(BH),?)>0 order by PX"_s, {text.toUpper()}};
}

BoundStatement QuotaLibrary::chapterNotes()
{
    return {u"select * from deZJZS order by rowid"_s, {}};
}

QString QuotaLibrary::CodeLetters(const QString &prefix)
{
    if (prefix.isEmpty())
        return {};
    QString letters = prefix.left(1);
    // The first character is kept even when it is a digit. "JX4" gives "JX", and "7X" gives "7X".
    for (qsizetype i = 1; i < prefix.size() && !prefix.at(i).isDigit(); ++i)
        letters += prefix.at(i);
    return letters;
}

CodePrefix QuotaLibrary::defaultPrefix(int FXMC, int GCLX, int ZLB)
{
    for (const PrefixRule &rule : PrefixRules) {
        if (rule.FXMC == FXMC && rule.GCLX == GCLX && sheetMatches(rule.ZLB, ZLB))
            return {QString::fromUtf16(rule.letters), QString::fromUtf16(rule.chapter)};
    }
    return {};
}

QString QuotaLibrary::defaultChapter(const QString &prefix) const
{
    if (prefix.isEmpty())
        return {};
    // The bound text is the prefix plus "-", compared over prefix.size()+1 characters. "JD1-"
    // fails against the "JD10" that begins "JD10-1". The result is the quota's FLID with its last
    // two characters dropped.
    return firstText(u"select substr(FLID,1,length(FLID)-2) from deB where substr(BH,1,?)=? order by PX,ID limit 1"_s,
                     {prefix.size() + 1, QString(prefix + u"-"_s)});
}

QString QuotaLibrary::quotaNotes(const QString &code) const
{
    // Each text is the first note row whose QSH..ZZH range holds the code.
    const QString note = firstText(u"select ZS from deZS where ? between QSH and ZZH"_s, {code});
    const QString work = firstText(u"select ZS from deGZNR where ? between QSH and ZZH"_s, {code});
    QString text;
    if (!note.isEmpty())
        text = u"【定额注释】\r\n"_s + note;
    if (!work.isEmpty())
        text += (text.isEmpty() ? QString() : u"\r\n\r\n"_s) + u"【工作内容】\r\n"_s + work;
    return text;
}

QString QuotaLibrary::chapterOfQuota(const QString &code) const
{
    return firstText(u"select FLID from deB where BH=? limit 1"_s, {code});
}

std::optional<QSet<QString>> QuotaLibrary::codes() const
{
    QSqlQuery query(m_database);
    QString error;
    if (!runStatement(query, u"select upper(BH) from deB"_s, {}, &error))
        return std::nullopt;
    QSet<QString> codes;
    while (query.next())
        codes.insert(query.value(0).toString());
    return codes;
}

QString QuotaLibrary::firstText(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(m_database);
    QString error;
    // A failed statement and a statement with no row both give an empty text, so callers cannot
    // tell them apart.
    if (!runStatement(query, sql, values, &error) || !query.next())
        return {};
    return query.value(0).toString();
}
