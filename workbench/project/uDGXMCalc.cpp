// The calculation steps of the project window: each runs the engine on the current
// sub-project with what the window shows, and shows a failure.
#include "workbench/project/uDGXM.h"

#include "core/data/uDM.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/project/ProjectInfo.h"

#include <QTabWidget>

#include <algorithm>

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
    const SubProjectFields fields = m_basicInfo->fields();
    CalculationContext context;
    context.connection = acPub();
    context.gcid = GCID.toInt();
    context.maintenanceProject = fields.kind != FXMCItems.front();
    context.engineeringKind = static_cast<int>(std::max<qsizetype>(GCLXItems.indexOf(fields.engineering), 0));
    for (int page : {PageJZGCL, PageAZGCL, PageCCGCL})
        context.sheetShown.at(static_cast<std::size_t>(page)) = m_pcDGXM->isTabVisible(page);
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
