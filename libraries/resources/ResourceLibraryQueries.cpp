/*
 * Provides the resource library editor's look-ups: the registered quota books from glDEBB in the
 * system database, a statement for resources whose budget and market prices differ, and the first
 * code containing a text. Both deRCJ queries keep the rows whose LY contains the keyword and order
 * them by CJLB, PX.
 */
#include "libraries/resources/ResourceLibraryQueries.h"

#include "core/data/FirstValue.h"
#include "core/data/LibrarySearch.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ResourceLibraryQueries {

std::optional<std::vector<QuotaVersion>> quotaVersions(const QSqlDatabase &system, QString *error)
{
    QSqlQuery query(system);
    if (!runStatement(query, u"select BB, GJZ from glDEBB order by rowid"_s, {}, error))
        return std::nullopt;
    std::vector<QuotaVersion> versions;
    while (query.next())
        versions.push_back({query.value(0).toString(), query.value(1).toString()});
    return versions;
}

BoundStatement differingPrices(const QString &keyword)
{
    // ifnull makes a missing price count as 0, so JG 0 against an empty SCJG is not listed.
    return {u"select * from deRCJ where instr(LY, ?)>0 and ifnull(JG,0)<>ifnull(SCJG,0) order by CJLB, PX"_s,
            {keyword}};
}

std::optional<QString> codeContaining(const QSqlDatabase &library, const QString &keyword, const QString &text,
                                      QString *error)
{
    const std::optional<QVariant> code =
        firstValue(library, u"select DH from deRCJ where instr(LY, ?)>0 and DH like ? escape '\\' order by CJLB, PX limit 1"_s,
                   {keyword, LibrarySearch::containsPattern(text)}, error);
    if (!code)
        return std::nullopt;
    // nullopt comes only from a failed query; an invalid value, which means no row matched, gives
    // back text itself.
    return code->isValid() ? code->toString() : text;
}

} // namespace ResourceLibraryQueries
