/*
 * Decides which calculation steps run, and in what order, after each kind of edit, and whether a
 * sub-project needs a full calculation. A step pairs an action with an argument, either a sheet
 * kind 1..3, a variable kind, or 0. The builders append tails of one chain: main materials,
 * quotas, fees, fee summary, price difference, variables, other fees, summary. Every entry point
 * therefore reuses the same downstream order. fullOrder is the whole chain, preceded by division
 * and materials-machines.
 */
#include "workbench/engine/PageDispatch.h"

#include "core/frame/FrameTags.h"
#include "workbench/engine/ParameterPropagation.h"

#include "core/data/KeptStatements.h"
#include "core/data/SqlStatement.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <numeric>

namespace PageDispatch {

namespace {

using Step = CalculationStep;

void addForSheets(StepList &steps, Step step)
{
    // Appends the step once per sheet kind, 1, 2 then 3, keeping one step's sheets together before
    // the next step.
    for (int zlb : {1, 2, 3})
        steps.push_back({step, zlb});
}

// The named values of main materials and quotas, the other costs and the cost summary.
void addFromVariables(StepList &steps)
{
    // Every chain built from these helpers ends with the other fees and then the summary.
    steps.push_back({Step::MaterialAndQuotaVariables, VariableKind::MainMaterials});
    steps.push_back({Step::MaterialAndQuotaVariables, VariableKind::QuotaTotals});
    steps.push_back({Step::OtherFees, 0});
    steps.push_back({Step::Summary, 0});
}

void addFromPriceDifference(StepList &steps)
{
    addForSheets(steps, Step::PriceDifference);
    addFromVariables(steps);
}

void addFromFees(StepList &steps)
{
    addForSheets(steps, Step::Fees);
    addForSheets(steps, Step::FeeSummary);
    addFromPriceDifference(steps);
}

void addFromMainMaterials(StepList &steps)
{
    addForSheets(steps, Step::MainMaterials);
    addForSheets(steps, Step::Quotas);
    addFromFees(steps);
}

bool anyMarked(const PropagationMarks &marks)
{
    // An engineering tag of 7 counts as a mark on its own, alongside the flags.
    return marks.engineeringTag == 7 || marks.region || marks.voltage || marks.category || marks.specialArea
           || marks.terrain;
}

} // namespace

StepList fullOrder()
{
    StepList steps;
    addForSheets(steps, Step::Division);
    addForSheets(steps, Step::MaterialsMachines);
    addFromMainMaterials(steps);
    return steps;
}

bool parametersRecalculate(int xmid, bool firstSetup)
{
    // Positive ids and the unregistered tab recalculate; zero, other negative ids and any first
    // setup do not.
    return (xmid > 0 || xmid == TabTag::Unregistered) && !firstSetup;
}

StepList afterBasicInfo(const PropagationMarks &marks, bool recalculate)
{
    StepList steps;
    // Tags 21, 22 and 23 start the chain at fees, at the variables or at main materials; any other
    // tag adds nothing here.
    switch (marks.engineeringTag) {
    case 21:
        addFromFees(steps);
        break;
    case 22:
        addFromVariables(steps);
        break;
    case 23:
        addFromMainMaterials(steps);
        break;
    default:
        break;
    }
    // Both parts can apply, so one list may hold a partial chain followed by the chain from
    // division, repeating steps.
    if (recalculate && anyMarked(marks)) {
        addForSheets(steps, Step::Division);
        // Another engineering kind hides or shows sheets: a hidden sheet's materials must stop
        // counting and a shown one's be summed again, as a full calculation leaves them.
        if (marks.engineeringTag == 7)
            addForSheets(steps, Step::MaterialsMachines);
        addFromMainMaterials(steps);
    }
    return steps;
}

StepList afterQuantityPage(int zlb, bool quantitiesChanged, bool materialsChanged)
{
    StepList steps;
    // For example, zlb 2 with only quantities changed gives: Division, main-material variables,
    // MaterialsMachines, Quotas, Fees, FeeSummary and PriceDifference for sheet 2, then quota
    // totals, other fees and summary.
    if (materialsChanged || quantitiesChanged)
        steps.push_back({Step::Division, zlb});
    // The main-material variables appear once either way: after the sheet's MainMaterials step
    // when materials changed, otherwise right after Division.
    if (materialsChanged) {
        steps.push_back({Step::MainMaterials, zlb});
        steps.push_back({Step::MaterialAndQuotaVariables, VariableKind::MainMaterials});
    }
    if (quantitiesChanged && !materialsChanged)
        steps.push_back({Step::MaterialAndQuotaVariables, VariableKind::MainMaterials});
    if (quantitiesChanged)
        steps.push_back({Step::MaterialsMachines, zlb});
    // The division rows were rebuilt empty and main materials enter the bands, fees and summary,
    // so a change of main materials alone runs the rest of the chain as well.
    if (materialsChanged || quantitiesChanged) {
        for (Step step : {Step::Quotas, Step::Fees, Step::FeeSummary, Step::PriceDifference})
            steps.push_back({step, zlb});
        steps.push_back({Step::MaterialAndQuotaVariables, VariableKind::QuotaTotals});
        steps.push_back({Step::OtherFees, 0});
        steps.push_back({Step::Summary, 0});
    }
    return steps;
}

StepList afterMaterialSummary(int tag, const QString &changedZLB, bool demolitionChanged)
{
    StepList steps;
    std::vector<int> sheets;
    // Tags 7, 8 and 9 select sheet 1, sheet 2 or both; any other tag selects none. A demolition
    // change adds sheet 3.
    if (tag == 7)
        sheets = {1};
    else if (tag == 8)
        sheets = {2};
    else if (tag == 9)
        sheets = {1, 2};
    if (demolitionChanged)
        sheets.push_back(3);
    // Steps are grouped by step across all chosen sheets; after that, fees and fee summary are
    // paired sheet by sheet.
    for (Step step : {Step::Division, Step::MainMaterials, Step::Quotas}) {
        for (int zlb : sheets)
            steps.push_back({step, zlb});
    }
    for (int zlb : sheets) {
        steps.push_back({Step::Fees, zlb});
        steps.push_back({Step::FeeSummary, zlb});
    }
    for (int zlb : sheetKindsIn(changedZLB))
        steps.push_back({Step::PriceDifference, zlb});
    // Only the main-material variables are refreshed here, followed by other fees and the summary.
    if (!sheets.empty() || !changedZLB.isEmpty()) {
        steps.push_back({Step::MaterialAndQuotaVariables, VariableKind::MainMaterials});
        steps.push_back({Step::OtherFees, 0});
        steps.push_back({Step::Summary, 0});
    }
    return steps;
}

StepList afterFeeTable(const QString &changedZLB)
{
    StepList steps;
    for (int zlb : sheetKindsIn(changedZLB))
        steps.push_back({Step::FeeSummary, zlb});
    if (!changedZLB.isEmpty()) {
        steps.push_back({Step::OtherFees, 0});
        steps.push_back({Step::Summary, 0});
    }
    return steps;
}

StepList afterOtherCosts(int tag)
{
    if (tag == 7)
        return {{Step::Summary, 0}};
    return {};
}

std::vector<int> sheetKindsIn(const QString &changedZLB)
{
    std::vector<int> kinds;
    for (int zlb : {1, 2, 3}) {
        // A sheet counts when its digit appears anywhere in the text, so "13" gives {1,3}.
        if (changedZLB.contains(QString::number(zlb)))
            kinds.push_back(zlb);
    }
    return kinds;
}

std::array<double, 8> normalizedTerrain(const std::array<double, 8> &terrain)
{
    // Shares summing exactly to 100 or to 0 are kept; any other total is rescaled to whole
    // percentages. For example, {1,1,2,0,…} sums to 4 and becomes {25,25,50,0,…}. Three equal
    // shares become 33 each, totalling 99.
    const double sum = std::accumulate(terrain.begin(), terrain.end(), 0.0);
    if (sum == 100.0 || sum == 0.0)
        return terrain;
    std::array<double, 8> scaled{};
    for (std::size_t i = 0; i < terrain.size(); ++i)
        scaled.at(i) = std::nearbyint(std::nearbyint(terrain.at(i) / sum * 10000.0) / 100.0);
    return scaled;
}

bool sheetNeedsFullRecalculation(const QSqlDatabase &project, int gcid, int zlb)
{
    std::optional<KeptQuery> query = KeptQuery::tryRun(
        project, QStringLiteral("select count(1) as ct,sum(HJ_QZGZ) as sJE from pYSB where GCID=? and ZLB=? and SJLB=0"),
        {gcid, zlb}, nullptr);
    // A failed or empty query needs a full recalculation, as do no kind-0 rows and a null or zero
    // HJ_QZGZ sum.
    if (!query || !query->next())
        return true;
    return query->value(0).toInt() == 0 || query->isNull(1) || query->value(1).toDouble() == 0.0;
}

bool computedOnce(const QSqlDatabase &project, int gcid)
{
    QSqlQuery query(project);
    QString error;
    // A failed statement also returns true. Otherwise the result is true when pYSB, pCLJX or pZCSB
    // holds any row of the sub-project.
    return !runStatement(query,
                         QStringLiteral("select exists(select 1 from pYSB where GCID=?) or exists(select 1 from pCLJX "
                                        "where GCID=?) or exists(select 1 from pZCSB where GCID=?)"),
                         {gcid, gcid, gcid}, &error)
           || !query.next() || query.value(0).toBool();
}

} // namespace PageDispatch
