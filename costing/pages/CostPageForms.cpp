/*
 * Links each cost page number of the project window to a factory that builds that page's form
 * under a given parent widget. It also hands the quantity sheets the function that opens their
 * Excel import. registerForm wraps a form type in a lambda that returns it as a ProjectPageForm.
 */
#include "costing/pages/CostPageForms.h"

#include "costing/excelimport/uReadXLS.h"
#include "costing/fees/uQF.h"
#include "costing/fees/uQTF.h"
#include "costing/materials/uCJHZ.h"
#include "costing/print/uPrint.h"
#include "costing/summary/uGCHZ.h"
#include "workbench/project/uDGXM.h"
#include "workbench/quantity/uGCL.h"

namespace {

template <typename Form>
void registerForm(int page)
{
    registerPageForm(page, [](QWidget *parent) -> std::unique_ptr<ProjectPageForm> {
        return std::make_unique<Form>(parent);
    });
}

} // namespace

void registerCostPageForms()
{
    registerForm<TfrmCJHZ>(TfrmDGXM::PageCJHZ);
    registerForm<TfrmQF>(TfrmDGXM::PageQFB);
    registerForm<TfrmQTF>(TfrmDGXM::PageQTF);
    registerForm<TfrmGCHZ>(TfrmDGXM::PageGCHZ);
    registerForm<TfrmPrint>(TfrmDGXM::PageYLDY);
    registerQuantityExcelImport(openQuantityExcelImport);
}
