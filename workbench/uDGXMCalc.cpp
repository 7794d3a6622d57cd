// The calculation steps of the project window: each runs the engine on the current
// sub-project with what the window shows, and shows a failure.
#include "workbench/uDGXM.h"

#include "core/uDM.h"
#include "workbench/BasicInfoPage.h"
#include "workbench/ProjectInfo.h"

#include <QTabWidget>

#include <algorithm>

// Builds a calculation context from the basic-info page fields, three tabs' visibility and the
// window's decimal and library settings. Each calculation step and BuildVariables builds a new
// engine from the data module and a fresh context, so every run uses what the window shows at call
// time. When the engine returns false, its error text is shown through the data module; success
// shows nothing.
CalculationContext TfrmDGXM::calculationContext() const
{
    const SubProjectFields fields = m_basicInfo->fields();
    CalculationContext context;
    context.connection = acPub();
    context.gcid = GCID.toInt();
    // Any kind other than the first FXMCItems entry counts as maintenance.
    context.maintenanceProject = fields.kind != FXMCItems.front();
    // indexOf gives -1 for an engineering name missing from GCLXItems; the max turns that into 0,
    // the first kind.
    context.engineeringKind = static_cast<int>(std::max<qsizetype>(GCLXItems.indexOf(fields.engineering), 0));
    // at() throws if a page index exceeds the sheetShown array.
    for (int page : {PageJZGCL, PageAZGCL, PageCCGCL})
        context.sheetShown.at(static_cast<std::size_t>(page)) = m_pcDGXM->isTabVisible(page);
    context.amountDecimals = AmountDecimals;
    context.priceDecimals = PriceDecimals;
    context.resourceLibrary = RCJLibFile;
    return context;
}

void TfrmDGXM::CalcDivision(const QString &ZLB)
{
    QString error;
    // ZLB goes through toInt, so non-numeric text becomes 0.
    if (!CalculationEngine(*DM, calculationContext()).calcDivision(ZLB.toInt(), &error))
        DM->ShowMessage(error);
}

void TfrmDGXM::CalcMainMaterials(const QString &ZLB)
{
    QString error;
    if (!CalculationEngine(*DM, calculationContext()).calcMainMaterials(ZLB.toInt(), &error))
        DM->ShowMessage(error);
}

void TfrmDGXM::CalcMaterialsMachines(const QString &ZLB)
{
    QString error;
    if (!CalculationEngine(*DM, calculationContext()).calcMaterialsMachines(ZLB.toInt(), &error))
        DM->ShowMessage(error);
}

void TfrmDGXM::CalcPriceDifference(const QString &ZLB)
{
    QString error;
    if (!CalculationEngine(*DM, calculationContext()).calcPriceDifference(ZLB.toInt(), &error))
        DM->ShowMessage(error);
}

void TfrmDGXM::CalcOtherFees()
{
    QString error;
    // Unlike the other calculation steps, this one takes no ZLB value.
    if (!CalculationEngine(*DM, calculationContext()).calcOtherFees(&error))
        DM->ShowMessage(error);
}

void TfrmDGXM::BuildVariables(int blType)
{
    QString error;
    if (!CalculationEngine(*DM, calculationContext()).buildVariables(blType, &error))
        DM->ShowMessage(error);
}
