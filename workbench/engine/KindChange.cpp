/*
 * Builds the confirmation text shown before a sub-project's project kind or engineering kind
 * changes. It counts the sub-project's quota rows and main-material rows per sheet, and finds the
 * last leaf of the new division template. It then adds one line for each quantity page that the
 * new layout drops while it still holds rows. divisionSet maps the two kinds to the template set
 * used in that lookup.
 */
#include "workbench/engine/KindChange.h"

#include "core/data/FirstValue.h"
#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "core/formula/DisplayFormats.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct SheetCounts {
    qint64 quotas = 0;
    qint64 materials = 0;
};

// Priced quota rows and main-material rows of the sub-project by sheet kind; nothing on failure.
std::optional<std::map<int, SheetCounts>> countsBySheet(const QSqlDatabase &project, int gcid, QString *error)
{
    // Inside the union each row adds 1 to exactly one of two counters, so a single grouped pass
    // counts both tables per ZLB. Rows whose ZLID starts with LS are left out.
    QSqlQuery query(project);
    if (!runStatement(query,
                      u"select ZLB,sum(Q),sum(M) from (select ZLB,1 as Q,0 as M from GCL where GCID=? and SJLB=33 "
                      "and substr(ZLID,1,2)<>'LS' union all select ZLB,0,1 from ZCSB where GCID=? and SJLB in (33,43) "
                      "and substr(ZLID,1,2)<>'LS') group by ZLB"_s,
                      {gcid, gcid}, error))
        return std::nullopt;
    std::map<int, SheetCounts> counts;
    // Sheets with no rows get no entry, so a dropped page without rows adds no line.
    while (query.next())
        counts[query.value(0).toInt()] = {query.value(1).toLongLong(), query.value(2).toLongLong()};
    return counts;
}

} // namespace

namespace KindChange {

int divisionSet(int projectKind, int engineering)
{
    static const std::array<int, 4> renovationSets = {1, 2, 3, 1};
    static const std::array<int, 4> maintenanceSets = {5, 6, 7, 5};
    // The engineering index is clamped to 0..3. Project kind 0 uses the first table and any other
    // kind the second. For example, kind 1 with engineering 2 gives 7, and engineering 3 shares
    // its set with engineering 0.
    const auto g = static_cast<size_t>(std::clamp(engineering, 0, 3));
    return projectKind == 0 ? renovationSets.at(g) : maintenanceSets.at(g);
}

QString warning(const QSqlDatabase &project, int gcid, const SubProjectFields &from, const SubProjectFields &to,
                QString *error)
{
    if (from.kind == to.kind && from.engineering == to.engineering)
        return {};
    const std::optional<std::map<int, SheetCounts>> counts = countsBySheet(project, gcid, error);
    // A failed count and a sub-project without quantities both give an empty question.
    if (!counts || counts->empty())
        return {};
    SheetCounts total;
    for (const auto &[kind, count] : *counts) {
        total.quotas += count.quotas;
        total.materials += count.materials;
    }
    const int set = divisionSet(boundedIndex(FXMCItems, to.kind), boundedIndex(GCLXItems, to.engineering));
    // Template rows of set 0 or the chosen set with nonzero DC are considered, and the one with
    // the highest PX is taken.
    const std::optional<QVariant> lastLeaf = firstValue(
        project, u"select MC from sys.glXMHF where ZLB in (0,?) and DC<>0 order by PX desc limit 1"_s, {set}, error);
    // An absent result ends with no question; a present but invalid one only leaves out the line
    // about refiling.
    if (!lastLeaf)
        return {};
    QStringList lines{u"该分项工程已有工程量：定额%1条，主材设备%2条。"_s.arg(total.quotas).arg(total.materials),
                      u"更改后将按新的类型重新载入取费表、其他费用、分部分项和定额调整。"_s};
    if (lastLeaf->isValid())
        lines.append(u"原分部分项中的定额和主材设备，凡新分部分项中没有同名分部分项的，归入［%1］，请核对后重新归类。"_s.arg(
            lastLeaf->toString()));
    const PageLayout before = pageLayout(from.kind, from.engineering);
    const PageLayout after = pageLayout(to.kind, to.engineering);
    // Only sheets 1 and 3 have pages a layout can drop. A page counts as dropped when it was shown
    // before and is hidden after.
    const struct {
        int sheet;
        bool dropped;
        const char16_t *page;
    } pages[] = {{1, before.buildingPage && !after.buildingPage, u"建筑工程量"},
                 {3, before.demolitionPage && !after.demolitionPage, u"拆除工程量"}};
    for (const auto &page : pages) {
        const auto count = counts->find(page.sheet);
        if (page.dropped && count != counts->end())
            lines.append(u"%1页将不再显示，其中定额%2条、主材设备%3条不再计入造价（改回原类型后恢复）。"_s.arg(
                QString::fromUtf16(page.page)).arg(count->second.quotas).arg(count->second.materials));
    }
    lines.append(u"是否更改？"_s);
    return lines.join(u'\n');
}

} // namespace KindChange
