// The project window's page protocol: entering a page puts its form on it, leaving a page
// closes the form and runs the calculation steps that its change marks require.
#include "workbench/project/uDGXM.h"

#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/engine/CollectedMessages.h"
#include "workbench/engine/ParameterPropagation.h"
#include "workbench/engine/StepRunner.h"
#include "workbench/project/ProjectInfo.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QTabWidget>

#include <algorithm>
#include <utility>

namespace {

// The terrain percentages of the basic-information page, in the order of the parameter.
const char *const TerrainBoxes[] = {"blBD", "blQL", "blSD", "blGS", "blJL", "blNZ", "blHW", "blSM"};

} // namespace

void TfrmDGXM::pageSwitched(int page)
{
    // A page change made by code while Busy runs neither handler; the page left keeps its form.
    const int left = std::exchange(m_shownPage, page);
    if (Busy)
        return;
    pcDGXMChanging(left);
    pcDGXMChange(page);
}

void TfrmDGXM::pcDGXMChange(int page)
{
    if (Busy)
        return;
    // A page hidden for the current sub-project gives way to the installation page.
    if (!m_pcDGXM->isTabVisible(page)) {
        Busy = true;
        m_pcDGXM->setCurrentIndex(PageAZGCL);
        Busy = false;
        page = PageAZGCL;
    }
    m_pcDGXM->setDocumentMode(page == PageCJHZ || page == PageGCHZ);
    if (page == PageJBXX) {
        showCurrentSubProject();
        m_basicInfo->focusShownPage(XMID == TabTag::NewProject);
    } else if (page == PageYLDY) {
        showReportWindow();
    } else {
        enterFormPage(page);
    }
}

// The report window opens over this window and keeps its commands out of reach until it is
// closed; the cost summary is shown then. A batch keeps it unshown until the page is left.
void TfrmDGXM::showReportWindow()
{
    updateHeaderRow();
    std::unique_ptr<ProjectPageForm> &form = m_pageForms.at(PageYLDY);
    if (!form && m_pageFormCreator)
        form = m_pageFormCreator(PageYLDY, this);
    if (!form)
        return;
    form->load(pageFormInput(PageYLDY));
    auto *window = qobject_cast<QDialog *>(form->widget());
    if (widgetTag(this) == CommandTag::Batch || window == nullptr)
        return;
    window->exec();
    closePageForm(PageYLDY);
    m_pcDGXM->setCurrentIndex(PageGCHZ);
}

void TfrmDGXM::enterFormPage(int page)
{
    std::unique_ptr<ProjectPageForm> &form = m_pageForms.at(static_cast<std::size_t>(page));
    QWidget *card = m_pcDGXM->widget(page);
    if (!form && m_pageFormCreator) {
        form = m_pageFormCreator(page, card);
        if (form)
            card->findChild<QScrollArea *>(QStringLiteral("pageScroll"))->setWidget(form->widget());
    }
    if (!form)
        return;
    setUpdatesEnabled(false);
    PageFormInput input = pageFormInput(page);
    input.runSteps = [this](const StepList &steps) { runSteps(steps); };
    input.runLeavingSteps = [this, page](const PageFormChanges &changes) {
        CollectedMessages messages(*DM);
        leaveQuantityPage(page, changes);
    };
    form->load(input);
    form->widget()->show();
    setUpdatesEnabled(true);
}

PageFormInput TfrmDGXM::pageFormInput(int page) const
{
    const SubProjectFields fields = m_basicInfo->fields();
    PageFormInput input;
    input.connection = acPub();
    input.page = page;
    input.projectKind = static_cast<int>(std::max<qsizetype>(FXMCItems.indexOf(fields.kind), 0));
    input.engineeringKind = static_cast<int>(std::max<qsizetype>(GCLXItems.indexOf(fields.engineering), 0));
    input.GCID = GCID;
    input.JYLJ = JYLJ;
    input.SBCLK = fields.SBCLK;
    input.LastZLB = LastZLB;
    input.buildingShown = m_pcDGXM->isTabVisible(PageJZGCL);
    input.demolitionShown = m_pcDGXM->isTabVisible(PageCCGCL);
    input.GCIDList = &GCIDList;
    return input;
}

PageFormChanges TfrmDGXM::closePageForm(int page)
{
    std::unique_ptr<ProjectPageForm> &form = m_pageForms.at(static_cast<std::size_t>(page));
    if (!form)
        return {};
    const PageFormChanges changes = form->close();
    // A quantity sheet stays for the page's next visit: building its widgets again costs more
    // than leaving after an edit computes.
    if (page != PageJZGCL && page != PageAZGCL && page != PageCCGCL)
        form.reset();
    return changes;
}

void TfrmDGXM::closeDocument()
{
    // The forms kept for later visits read through the project's connection.
    for (std::unique_ptr<ProjectPageForm> &form : m_pageForms)
        form.reset();
    m_document.close();
}

void TfrmDGXM::pcDGXMChanging(int page)
{
    if (Busy)
        return;
    const PageFormChanges changes = closePageForm(page);
    LastZLB = 0;
    if (GCID.isEmpty() || !m_document.isOpen())
        return;
    // Everything leaving the page reports is shown once, in one box, when it is done.
    CollectedMessages messages(*DM);
    switch (page) {
    case PageJBXX:
        leaveBasicInfo();
        break;
    case PageJZGCL:
    case PageAZGCL:
    case PageCCGCL:
        leaveQuantityPage(page, changes);
        LastZLB = page;
        break;
    case PageCJHZ:
        runSteps(PageDispatch::afterMaterialSummary(changes.tag, changes.changedZLB, changes.demolitionChanged));
        bringSubProjectCurrent();
        LastZLB = changes.LastZLB;
        break;
    case PageQFB:
        runSteps(PageDispatch::afterFeeTable(changes.changedZLB));
        bringSubProjectCurrent();
        LastZLB = changes.LastZLB;
        break;
    case PageQTF:
        runSteps(PageDispatch::afterOtherCosts(changes.tag));
        bringSubProjectCurrent();
        break;
    default:
        break;
    }
    setWidgetTag(m_pcDGXM->widget(page), 0);
}

void TfrmDGXM::leaveBasicInfo()
{
    // The kinds and parameters give the rates and templates that the sheets are priced with.
    if (basicInfoChangesPending())
        forgetComputedSheets();
    normalizeTerrain();
    SaveProject(1);
    const PropagationMarks marks = PropagateParameters();
    const bool firstSetup = widgetTag(m_pcDGXM->widget(PageJBXX)) == FirstSetupTag;
    runSteps(PageDispatch::afterBasicInfo(marks, PageDispatch::parametersRecalculate(XMID, firstSetup)));
}

// The marks live only in the window: a file written while they wait would lack what they
// load (all the templates of a new sub-project), and a program stopped after that save could
// never load it, since an opened project starts without marks.
void TfrmDGXM::applyPendingBasicInfo()
{
    if (currentPage() != PageJBXX || !basicInfoChangesPending())
        return;
    CollectedMessages messages(*DM);
    leaveBasicInfo();
}

void TfrmDGXM::normalizeTerrain()
{
    const std::array<double, 8> terrain = PageDispatch::normalizedTerrain(m_basicInfo->parameters().terrain);
    for (std::size_t i = 0; i < terrain.size(); ++i) {
        if (auto *box = m_basicInfo->findChild<QDoubleSpinBox *>(QLatin1String(TerrainBoxes[i])))
            box->setValue(terrain.at(i));
    }
}

void TfrmDGXM::leaveQuantityPage(int zlb, const PageFormChanges &changes)
{
    bool quantitiesChanged = changes.tag == 7;
    bool materialsChanged = changes.materialsChanged;
    if (materialsChanged) {
        ParameterPropagation propagation(*DM, acPub(), propagationInput());
        propagation.setMaterialDivisionFlags();
        for (const QString &message : propagation.messages())
            DM->ShowMessage(message);
    }
    // A sheet without its root division rows, or with a wage total of 0, was never computed.
    if (PageDispatch::sheetNeedsFullRecalculation(acPub(), GCID.toInt(), zlb))
        quantitiesChanged = materialsChanged = true;
    QString error;
    if (m_quantityLeave.leave(*DM, calculationContext(), zlb, quantitiesChanged, materialsChanged, changes.edits,
                              &error)
        == QuantityPageLeave::Outcome::Failed)
        showCalculationFailure(error);
}

void TfrmDGXM::runSteps(const StepList &steps)
{
    QString error;
    if (!runCalculationSteps(*DM, calculationContext(), steps, &error)) {
        forgetComputedSheets();
        showCalculationFailure(error);
    }
}

void TfrmDGXM::forgetComputedSheets()
{
    QString error;
    if (!m_quantityLeave.forget(acPub(), GCID.toInt(), &error))
        DM->ShowMessage(error);
}

// A quantity or cost page holding changes that leaving it computes: a save computes them first,
// as leaving does, so that the file, the register and the page shown agree. The page is entered
// again.
void TfrmDGXM::computePendingPageChanges()
{
    const int page = currentPage();
    const bool computingPage = page == PageJZGCL || page == PageAZGCL || page == PageCCGCL || page == PageCJHZ
                               || page == PageQFB || page == PageQTF;
    if (!computingPage || GCID.isEmpty() || !m_document.isOpen())
        return;
    const std::unique_ptr<ProjectPageForm> &form = m_pageForms.at(static_cast<std::size_t>(page));
    if (!form || !form->holdsChanges())
        return;
    pcDGXMChanging(page);
    pcDGXMChange(page);
}

void TfrmDGXM::showCalculationFailure(const QString &error)
{
    DM->ShowMessage(error);
    // Later steps read what the failed one should have written.
    DM->ShowMessage(QStringLiteral("计算已中止，其后的步骤未进行。"));
}

void TfrmDGXM::enterSubProject()
{
    const bool wasBusy = std::exchange(Busy, true);
    const int page = m_pcDGXM->currentIndex();
    if (page != PageJBXX)
        showCurrentSubProject();
    if (!m_pcDGXM->isTabVisible(page))
        m_pcDGXM->setCurrentIndex(PageAZGCL);
    Busy = wasBusy;
    pcDGXMChange(m_pcDGXM->currentIndex());
}
