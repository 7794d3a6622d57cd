#pragma once

#include "core/frame/FrameChild.h"
#include "core/frame/FrameTags.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/QuantityPageLeave.h"
#include "workbench/project/ProjectDocument.h"
#include "workbench/project/ProjectFileSave.h"
#include "workbench/project/ProjectInfo.h"
#include "workbench/project/ProjectPageForm.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class BasicInfoPage;
struct PropagationInput;
struct PropagationMarks;
class QLabel;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window of one open project: the tree of its sub-projects on the left, the pages on the
// right. The main window creates it, sets XMID, TabID, XMLJ, JYLJ, StartItem and the caption,
// adds it as a child and calls OpenProject.
class TfrmDGXM : public QWidget, public FrameChild
{
    Q_OBJECT

public:
    // Pages of pcDGXM.
    enum Page { PageJBXX, PageJZGCL, PageAZGCL, PageCCGCL, PageCJHZ, PageQFB, PageQTF, PageGCHZ, PageYLDY };
    // The Tag of the basic-information page while a new project or an added sub-project is set up
    // for the first time.
    static constexpr int FirstSetupTag = 9;

    // Creates the form of a page (1 to 7) on the given page widget, or the report window (page 8)
    // owned by the given window; null for a page without one.
    using PageFormCreator = std::function<std::unique_ptr<ProjectPageForm>(int page, QWidget *parent)>;

    explicit TfrmDGXM(QWidget *parent = nullptr);
    ~TfrmDGXM() override;

    // Register key of the project, or TabTag::NewProject or TabTag::Unregistered.
    int XMID = TabTag::NewProject;
    QString XMLJ;      // project file; empty for a new project
    QString JYLJ;      // working copy
    QString StartItem; // register code of the sub-project to show first, then the register order
    QString XMKey;     // five-digit register key
    QString RegPX;     // register order of the project
    QString GCID;      // key of the current sub-project, as decimal text
    QStringList GCIDList; // sub-project keys in tree order
    QStringList PXList;   // their orders, by the same positions
    int LastZLB = 0;      // last quantity page left
    bool Busy = true;     // set while code changes pages, nodes or connections
    // The working copy was left unsaved by an earlier run and taken up again: opening it
    // computes the whole project.
    bool Recovered = false;
    // What the project file and the working copy held when the copy was extracted from it, so
    // that saving or closing the project unchanged writes nothing and asks nothing.
    PackedContent Extracted;
    // The next save of a new project names the project after the file chosen for it.
    bool NameFromFile = false;

    // The project connection.
    QSqlDatabase acPub() const { return m_document.connection(); }
    ProjectDocument &document() { return m_document; }

    // Connects to the working copy and fills the window; false after telling the user and
    // closing the window when the project database does not open.
    bool OpenProject();
    // Fills the tree from the project and selects the sub-project of StartItem, else the first.
    void LoadTree();
    // Runs one statement on the project connection; a failure is shown and swallowed.
    bool ExecSQL(const QString &sql, const QVariantList &values = {});
    // Called after the settings dialog was confirmed. A changed split-mixes option of the
    // current sub-project changes every sheet's materials: the page shown is left as a page
    // change leaves it, every sheet is calculated again and the page shows the new figures.
    void ApplyConfig(bool splitMixesChanged);
    // The page shown (a Page value); the settings dialog opens on the matching page.
    int currentPage() const;

    // 1: writes the current sub-project's fields and parameters. 0: brings the header row in
    // step and writes the project to its file (asking for a name for a new project), then the
    // register and the open-projects row; false when nothing reached the file.
    bool SaveProject(int which);
    // Writes the project to a new file outside the register; false when cancelled or failed.
    bool SaveProjectAs();
    // 1: the current sub-project's fields, parameters and attachments onto page 0; 0: the header.
    void LoadProjectInfo(int which);
    // The lists of page 0: register suggestions, libraries and price-adjustment documents.
    void LoadLists();
    BasicInfoPage *basicInfoPage() const { return m_basicInfo; }
    // Loads into the current sub-project the templates and rates that the change marks of the
    // basic-information page ask for, shows what failed, clears the marks and returns them, so
    // that the caller can recalculate what they changed (uDGXMPropagation.cpp). Runs whenever
    // page 0 is left: for another page, for another sub-project and on closing.
    PropagationMarks PropagateParameters();

    // Page protocol (uDGXMPages.cpp); both do nothing while Busy. Entering a page shows the
    // current sub-project on it; leaving a page frees its form and runs the calculation steps
    // that its change marks require. The sub-project switch and closing leave the current page.
    void pcDGXMChange(int page);
    void pcDGXMChanging(int page);

    // The summary over all sub-projects and their costs (uDGXMCalc.cpp); a failure is shown
    // and gives false.
    bool CalcGrandSummary();

    void setPageFormCreator(PageFormCreator creator) { m_pageFormCreator = std::move(creator); }

    bool closeForExit() override;
    QString helpTopic() const override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Page protocol (uDGXMPages.cpp).
    void pageSwitched(int page);
    void enterFormPage(int page);
    void showReportWindow();
    PageFormInput pageFormInput(int page) const;
    PageFormChanges closePageForm(int page);
    // Frees every page form, then closes the project's working copy.
    void closeDocument();
    void leaveBasicInfo();
    // Does what leaving the basic-information page does, when it is shown with marks pending.
    void applyPendingBasicInfo();
    void normalizeTerrain();
    void leaveQuantityPage(int zlb, const PageFormChanges &changes);
    // Runs the steps in order until one fails; a step the program does not provide yet is named.
    void runSteps(const StepList &steps);
    void showCalculationFailure(const QString &error);
    // No quantity sheet of the current sub-project is known to be current any longer.
    void forgetComputedSheets();
    // Before a save: what the page shown holds and leaving it would compute is computed first.
    void computePendingPageChanges();
    // Shows the sub-project that just became current on the current page (page 2 when the
    // current page is hidden for it) and runs the page entry.
    void enterSubProject();
    PropagationInput propagationInput() const;
    PropagationMarks basicInfoMarks() const;
    // True while the basic-information page holds change marks that leaving it would act on.
    bool basicInfoChangesPending() const;
    void createTreePane(QWidget *pane);
    void createPages();
    QTreeWidgetItem *subProjectNode(qsizetype position) const;
    void fillTree(const QList<SubProjectRow> &rows);
    void reloadTree(const QString &currentId);
    void showCurrentSubProject();
    // The label above page 0 names the current sub-project as its node does.
    void showCurrentCaption();
    void updateMoveButtons();
    bool FormClose();
    bool saveAndRemoveWorkingCopy();
    void removeWorkingCopy();

    // Saving (uDGXMSave.cpp).
    void bringEditsIntoWorkingCopy();
    void updateHeaderRow();
    bool saveSubProject();
    SubProjectValues subProjectValues() const;
    std::vector<CopyStamp> workingCopyStamps() const;
    // Marks what a save would find in step, as opening leaves the project.
    void markWhatIsInStep();
    ProjectPlace place() const;
    void takePlace(const ProjectPlace &place, const ProjectFileSave &save);
    bool saveProjectFile();
    bool saveNewProject();
    void showSavedFile();
    QString proposedFile() const;
    bool chooseProjectFile(const QString &title, QString proposed, bool checkWorkFolder, QString *file,
                           bool *inside);
    void refreshManager();
    void showProjectName();

    void applyPageLayout();
    // Asks before a change of the kinds replaces the division tree of a sub-project with
    // quantities; false when the user says no.
    bool confirmKindChange(const SubProjectFields &changed);
    void projectNameEdited(const QString &name);

    void RxSpeedButton1Click(int tag);
    void addSubProject();
    void deleteSubProject();
    void moveSubProject(int offset);
    void tvGCGLChange(QTreeWidgetItem *node);
    // What the calculation steps read from the window (uDGXMCalc.cpp): for the current
    // sub-project, or for another one with its fields.
    CalculationContext calculationContext() const;
    CalculationContext calculationContext(int gcid, const SubProjectFields &fields) const;
    void recalculateOnOpening();
    // Computes the current sub-project in full when a sheet of it is not current.
    void bringSubProjectCurrent();

    ProjectDocument m_document;
    PageFormCreator m_pageFormCreator;
    // A page form stays on its page when the page is left while Busy, and is reused; a quantity
    // sheet's form stays when its page is left too.
    std::array<std::unique_ptr<ProjectPageForm>, PageYLDY + 1> m_pageForms;
    int m_shownPage = PageJBXX; // the page shown before the last page change
    // Leaving a quantity page after a few quantity edits computes only what they reach on a
    // sheet known to be current.
    QuantityPageLeave m_quantityLeave;
    BasicInfoPage *m_basicInfo = nullptr;
    // What a save would find in step, so that it writes, and asks, nothing of it: the current
    // sub-project's fields and parameters and the header row in the working copy, the
    // project's rows in the register.
    WriteMark<SubProjectValues> m_subProjectInStep;
    WriteMark<HeaderFields> m_headerInStep;
    RegisterMark m_registerInStep;
    bool m_closed = false;
    QTreeWidget *m_tvGCGL = nullptr;
    QTabWidget *m_pcDGXM = nullptr;
    QLabel *m_lbCurrent = nullptr;
};
