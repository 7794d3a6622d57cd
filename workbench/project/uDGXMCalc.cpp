// The calculation steps of the project window: each runs the engine on the current
// sub-project with what the window shows, and shows a failure.
#include "workbench/project/uDGXM.h"

#include "core/data/uDM.h"
#include "workbench/engine/CollectedMessages.h"
#include "workbench/engine/StepRunner.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/project/ProjectInfo.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A step's result, its reason shown when it failed.
bool shownOnFailure(bool ok, const QString &error)
{
    if (!ok)
        DM->ShowMessage(error);
    return ok;
}

} // namespace

CalculationContext TfrmDGXM::calculationContext() const
{
    return calculationContext(GCID.toInt(), m_basicInfo->fields());
}

// The pages a sub-project's kinds show are the sheets it has.
CalculationContext TfrmDGXM::calculationContext(int gcid, const SubProjectFields &fields) const
{
    const PageLayout layout = pageLayout(fields.kind, fields.engineering);
    CalculationContext context;
    context.connection = acPub();
    context.gcid = gcid;
    context.maintenanceProject = fields.kind != FXMCItems.front();
    context.engineeringKind = static_cast<int>(std::max<qsizetype>(GCLXItems.indexOf(fields.engineering), 0));
    context.sheetShown = {false, layout.buildingPage, true, layout.demolitionPage};
    context.amountDecimals = AmountDecimals;
    context.priceDecimals = PriceDecimals;
    context.resourceLibrary = RCJLibFile;
    return context;
}

bool TfrmDGXM::CalcGrandSummary()
{
    QString error;
    return shownOnFailure(CalculationEngine(*DM, calculationContext()).calcGrandSummary(&error), error);
}

// A working copy left by a program that stopped may hold edits whose page was never left, so
// nothing of what they reach is known to be computed: every sub-project is computed in full.
void TfrmDGXM::recalculateRecovered()
{
    const WaitScope wait(*DM, QStringLiteral("正在重新计算工程，请稍候..."));
    CollectedMessages messages(*DM);
    for (const QString &id : std::as_const(GCIDList)) {
        QString error;
        if (!m_quantityLeave.forget(acPub(), id.toInt(), &error)) {
            DM->ShowMessage(error);
            return;
        }
    }
    for (const QString &id : std::as_const(GCIDList)) {
        QString error;
        const std::optional<SubProjectFields> fields = ProjectInfo::loadFields(acPub(), id.toInt(), &error);
        if (!fields) {
            DM->ShowMessage(error);
            return;
        }
        const CalculationContext context = calculationContext(id.toInt(), *fields);
        if (!runCalculationSteps(*DM, context, PageDispatch::fullOrder(), &error)) {
            showCalculationFailure(error);
            return;
        }
        if (!m_quantityLeave.allComputed(context, &error))
            DM->ShowMessage(error);
    }
}
