// The calculation steps of the project window: each runs the engine on the current
// sub-project with what the window shows, and shows a failure.
#include "workbench/project/uDGXM.h"

#include "core/data/uDM.h"
#include "workbench/engine/CollectedMessages.h"
#include "workbench/engine/PageDispatch.h"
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
// nothing of what they reach is known to be computed: every sub-project is computed in full. So
// is a sub-project that holds figures while a sheet of it is not current: computed with what has
// changed since (such as the decimals, which change only while no project is open), changed
// since by a command or a batch, or its marks dropped, so that no sheet keeps the old figures. A
// sub-project never computed stays as it is until the user first computes it.
void TfrmDGXM::recalculateOnOpening()
{
    CollectedMessages messages(*DM);
    std::optional<WaitScope> wait;
    QString error;
    if (Recovered) {
        wait.emplace(*DM, QStringLiteral("正在重新计算工程，请稍候..."));
        for (const QString &id : std::as_const(GCIDList)) {
            if (!m_quantityLeave.forget(acPub(), id.toInt(), &error)) {
                DM->ShowMessage(error);
                return;
            }
        }
    }
    for (const QString &id : std::as_const(GCIDList)) {
        const std::optional<SubProjectFields> fields = ProjectInfo::loadFields(acPub(), id.toInt(), &error);
        if (!fields) {
            DM->ShowMessage(error);
            return;
        }
        const CalculationContext context = calculationContext(id.toInt(), *fields);
        if (!Recovered
            && (m_quantityLeave.allCurrent(context) || !PageDispatch::computedOnce(acPub(), context.gcid)))
            continue;
        if (!wait)
            wait.emplace(*DM, QStringLiteral("正在重新计算工程，请稍候..."));
        if (!m_quantityLeave.recalculateSubProject(*DM, context, &error)) {
            showCalculationFailure(error);
            return;
        }
    }
}

// Whatever changed the current sub-project where no page leave followed it.
void TfrmDGXM::bringSubProjectCurrent()
{
    const CalculationContext context = calculationContext();
    if (m_quantityLeave.allCurrent(context))
        return;
    // The messages are shown once the wait window is gone.
    CollectedMessages messages(*DM);
    const WaitScope wait(*DM, QStringLiteral("正在重新计算工程，请稍候..."));
    QString error;
    if (!m_quantityLeave.recalculateSubProject(*DM, context, &error))
        showCalculationFailure(error);
}

void TfrmDGXM::ApplyConfig(bool splitMixesChanged)
{
    if (!splitMixesChanged || Busy || GCID.isEmpty() || !m_document.isOpen())
        return;
    const int page = currentPage();
    pcDGXMChanging(page);
    {
        const WaitScope wait(*DM, QStringLiteral("正在重新计算工程，请稍候..."));
        CollectedMessages messages(*DM);
        QString error;
        if (!m_quantityLeave.recalculateSubProject(*DM, calculationContext(), &error))
            showCalculationFailure(error);
    }
    pcDGXMChange(page);
}
