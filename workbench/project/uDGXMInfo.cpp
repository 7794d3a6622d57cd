// The project window's basic-information page: loading it and what its kinds and name change.
#include "workbench/project/uDGXM.h"

#include "core/frame/FrameServices.h"
#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "workbench/engine/KindChange.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/project/ProjectInfo.h"

#include <QTabWidget>
#include <QTreeWidget>

// Each of the ten register columns gets its own suggestion list. The same error text is passed to
// every call and is shown once at the end if any call left it non-empty.
void TfrmDGXM::LoadLists()
{
    const QStringList columns = {QStringLiteral("JSDW"), QStringLiteral("SGDW"), QStringLiteral("BZDW"),
                                 QStringLiteral("SJDW"), QStringLiteral("SJFZ"), QStringLiteral("SJZH"),
                                 QStringLiteral("SHR"),  QStringLiteral("SHZH"), QStringLiteral("BZR"),
                                 QStringLiteral("BZZH")};
    QString error;
    for (const QString &column : columns)
        m_basicInfo->setSuggestions(column, m_document.registerValues(column, &error));
    // A callable is handed over rather than a list, so the equipment libraries are read when the
    // page asks for them, not here.
    m_basicInfo->setLibrarySource([] { return ProjectDocument::equipmentLibraries(*DM, AppPath); });
    m_basicInfo->setPriceAdjustments(m_document.priceAdjustmentDocuments(UseProvince, &error));
    if (!error.isEmpty())
        DM->ShowMessage(error);
}

// Any value other than 0 takes the sub-project branch.
void TfrmDGXM::LoadProjectInfo(int which)
{
    QString error;
    if (which == 0) {
        const std::optional<HeaderFields> header = ProjectInfo::loadHeader(acPub(), &error);
        if (header)
            m_basicInfo->setHeader(*header);
    } else {
        const int gcid = GCID.toInt();
        const std::optional<SubProjectFields> fields = ProjectInfo::loadFields(acPub(), gcid, &error);
        // A parameter that cannot be read keeps its default.
        QString parameterError;
        // The parameters' error goes to its own string and is never shown, so only the field error
        // reaches the user.
        const SubProjectParameters parameters = ProjectInfo::loadParameters(acPub(), gcid, &parameterError);
        // When the fields fail to load, the page keeps what it showed before, but the attachments
        // are still shown for this key.
        if (fields)
            m_basicInfo->setSubProject(*fields, parameters);
        m_basicInfo->showAttachments(&m_document, gcid);
    }
    if (!error.isEmpty())
        DM->ShowMessage(error);
}

void TfrmDGXM::applyPageLayout()
{
    const SubProjectFields fields = m_basicInfo->fields();
    const PageLayout layout = pageLayout(fields.kind, fields.engineering);
    m_pcDGXM->setTabVisible(PageJZGCL, layout.buildingPage);
    m_pcDGXM->setTabVisible(PageCCGCL, layout.demolitionPage);
    // Every showing of the basic information lays the pages out: the same caption set again would
    // lay the tab bar out anew.
    if (m_pcDGXM->tabText(PageAZGCL) != layout.installationCaption)
        m_pcDGXM->setTabText(PageAZGCL, layout.installationCaption);
    // A hidden current tab gives way to the installation page. Busy is set so that pageSwitched
    // runs neither handler, and then restored rather than cleared, since the caller may already be
    // Busy.
    if (!m_pcDGXM->isTabVisible(m_pcDGXM->currentIndex())) {
        const bool wasBusy = Busy;
        Busy = true;
        m_pcDGXM->setCurrentIndex(PageAZGCL);
        Busy = wasBusy;
    }
    // Before the page is loaded, its caption is not the sub-project's yet, so the node and label
    // keep their text.
    if (m_basicInfo->Loaded) {
        QTreeWidgetItem *node = subProjectNode(GCIDList.indexOf(GCID));
        if (node != nullptr)
            node->setText(0, m_basicInfo->caption());
        showCurrentCaption();
    }
}

// Compared with the kinds the sub-project's tree was loaded for, as stored.
bool TfrmDGXM::confirmKindChange(const SubProjectFields &changed)
{
    // With no sub-project or no open connection there is nothing stored to compare with, so the
    // change is accepted.
    if (GCID.isEmpty() || !m_document.isOpen())
        return true;
    QString error;
    const std::optional<SubProjectFields> stored = ProjectInfo::loadFields(acPub(), GCID.toInt(), &error);
    // If the stored fields cannot be read, no question is built: the error is shown and the change
    // goes ahead unasked.
    const QString question = stored ? KindChange::warning(acPub(), GCID.toInt(), *stored, changed, &error) : QString();
    if (!error.isEmpty())
        DM->ShowMessage(error);
    return question.isEmpty() || DM->prompter().askYesNo(question);
}

void TfrmDGXM::projectNameEdited(const QString &name)
{
    // Top-level item 0 is the project node. The tab caption follows only when frameServices is
    // set.
    if (QTreeWidgetItem *root = m_tvGCGL->topLevelItem(0))
        root->setText(0, name);
    if (frameServices != nullptr)
        frameServices->setTabCaption(TabID, name);
}
