// The project window: saving, save-as and closing.
#include "workbench/project/uDGXM.h"

#include "core/frame/FrameServices.h"
#include "core/data/FileNames.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/register/RegisterView.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/project/ProjectFileSave.h"
#include "workbench/project/ProjectInfo.h"
#include "workbench/project/ProjectSaving.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>

#include <utility>

namespace {

const QString ProjectFilter = QStringLiteral("Ostrel技改检修工程文件(*.kova)");
const QString WaitText = QStringLiteral("正在保存工程，请稍候...");

QString workFolder()
{
    return QDir::cleanPath(TDM::XDToZD(DefWorkPath));
}

} // namespace

bool TfrmDGXM::SaveProject(int which)
{
    if (which == 1)
        return saveSubProject();
    computePendingPageChanges();
    bringEditsIntoWorkingCopy();
    const bool saved = XMID == TabTag::NewProject ? saveNewProject() : saveProjectFile();
    if (saved)
        showProjectName();
    return saved;
}

ProjectPlace TfrmDGXM::place() const
{
    return {XMID, XMLJ, XMKey, RegPX};
}

// Takes the project's place after a save, and shows the manager the register it changed.
void TfrmDGXM::takePlace(const ProjectPlace &place, const ProjectFileSave &save)
{
    XMID = place.xmid;
    XMLJ = place.file;
    XMKey = place.xmKey;
    RegPX = place.regPX;
    if (save.registerChanged())
        refreshManager();
}

// What the file gets when it is saved: the basic information being typed, the marks of the
// edited page and the header row.
void TfrmDGXM::bringEditsIntoWorkingCopy()
{
    applyPendingBasicInfo();
    updateHeaderRow();
}

// The header row sums and copies the sub-projects; the report page reads it.
void TfrmDGXM::updateHeaderRow()
{
    const auto stamps = [this] { return workingCopyStamps(); };
    const HeaderFields header = m_basicInfo->header();
    QString error;
    if (!m_headerInStep.writeUnlessHeld(header, stamps, [&] {
            return ProjectSaving::updateHeaderRow(acPub(), header, true, &error);
        }))
        DM->ShowMessage(error);
}

bool TfrmDGXM::saveSubProject()
{
    if (GCID.isEmpty() || !m_document.isOpen())
        return false;
    const auto stamps = [this] { return workingCopyStamps(); };
    const SubProjectValues values = subProjectValues();
    QString error;
    const bool ok = m_subProjectInStep.writeUnlessHeld(values, stamps, [&] {
        return ProjectInfo::saveSubProject(acPub(), values, &error);
    });
    if (!ok)
        DM->ShowMessage(error);
    if (!XMKey.isEmpty()) {
        if (ProjectSaving::markRegisterRow(DM->acSys(), QStringLiteral("ZHDK"),
                                           ProjectSaving::subProjectCode(XMKey, GCID), &error))
            DM->SaveSystemDatabaseIfChanged();
        else
            DM->ShowMessage(error);
    }
    return ok;
}

SubProjectValues TfrmDGXM::subProjectValues() const
{
    return {GCID.toInt(), m_basicInfo->fields(), m_basicInfo->parameters()};
}

std::vector<CopyStamp> TfrmDGXM::workingCopyStamps() const
{
    return {m_document.workingCopy().stamp()};
}

// A save right after opening finds the project as opening left it; what of it is in step is
// asked once here, by the save's own statements rolled back, so that such a save asks nothing.
void TfrmDGXM::markWhatIsInStep()
{
    m_subProjectInStep.clear();
    m_headerInStep.clear();
    ProjectFileSave(*DM, m_document.workingCopy()).checkRegister(place(), m_registerInStep);
    if (GCID.isEmpty())
        return;
    const std::vector<CopyStamp> stamps = workingCopyStamps();
    const SubProjectValues values = subProjectValues();
    const HeaderFields header = m_basicInfo->header();
    QString error;
    const std::optional<bool> changes = wouldChangeRows(acPub(), [&] {
        return ProjectInfo::saveSubProject(acPub(), values, &error)
               && ProjectSaving::updateHeaderRow(acPub(), header, true, &error);
    }, &error);
    if (changes == false) {
        m_subProjectInStep.set(values, stamps);
        m_headerInStep.set(header, stamps);
    }
}

bool TfrmDGXM::saveProjectFile()
{
    const bool registered = XMID >= 1;
    if (registered)
        DM->ShowWaite(WaitText);
    ProjectPlace saved = place();
    ProjectFileSave save(*DM, m_document.workingCopy());
    const bool written = save.save(saved, DefWorkPath, m_registerInStep);
    if (written)
        takePlace(saved, save);
    if (registered)
        DM->CloseWaite();
    return written;
}

bool TfrmDGXM::saveNewProject()
{
    const bool named = std::exchange(NameFromFile, false);
    QString file;
    bool inside = false;
    if (!chooseProjectFile(QStringLiteral("保存工程"), proposedFile(), true, &file, &inside))
        return false;
    // The name goes into the header row before the file and the register are written, so that
    // both, and a working copy taken up after a crash, hold it.
    if (named) {
        m_basicInfo->findChild<QLineEdit *>(QStringLiteral("edGCMC"))
            ->setText(QFileInfo(file).completeBaseName().trimmed());
        updateHeaderRow();
    }
    DM->ShowWaite(WaitText);
    ProjectPlace saved = place();
    ProjectFileSave save(*DM, m_document.workingCopy());
    const bool written = save.saveNew(saved, file, inside);
    if (written) {
        takePlace(saved, save);
        if (XMID >= 1)
            showSavedFile();
    }
    DM->CloseWaite();
    return written;
}

void TfrmDGXM::showSavedFile()
{
    setWindowTitle(TDM::XDToZD(XMLJ));
    if (frameServices != nullptr)
        frameServices->AddRecentItem(XMLJ);
}

// The project's name in the work folder, as a name the save dialog takes as one file.
QString TfrmDGXM::proposedFile() const
{
    return workFolder() + QLatin1Char('/') + FileNames::safeFileName(m_basicInfo->header().name.trimmed())
           + QStringLiteral(".kova");
}

// Shows the save dialog until a name is accepted; false for Cancel. inside (when checking
// the work folder) tells whether the file lies in the work folder.
bool TfrmDGXM::chooseProjectFile(const QString &title, QString proposed, bool checkWorkFolder, QString *file,
                                 bool *inside)
{
    for (;;) {
        *file = DM->prompter().chooseFileToSave(title, proposed, ProjectFilter, UserPrompter::Overwrite::CallerAsks);
        if (file->isEmpty())
            return false;
        proposed = *file;
        // The other window would write its own project over this one when it is saved or closed.
        if (frameServices != nullptr && frameServices->isOpenInAnotherTab(*file, TabID)) {
            DM->ShowMessage(QStringLiteral("工程文件［") + QFileInfo(*file).completeBaseName()
                            + QStringLiteral("］已在另一个工程窗口中打开，不能覆盖。请另选文件名，或先关闭该工程。"));
            continue;
        }
        if (QFileInfo::exists(*file)
            && !DM->prompter().askYesNo(QStringLiteral("已有工程文件［") + QFileInfo(*file).completeBaseName()
                                        + QStringLiteral("］，是否进行覆盖？")))
            continue;
        if (!checkWorkFolder)
            return true;
        *inside = ProjectSaving::insideWorkFolder(*file, DefWorkPath);
        if (*inside
            || DM->prompter().askYesNo(QStringLiteral("工程文件不在当前工作目录下［") + DefWorkPath
                                       + QStringLiteral("］，是否继续？\n")
                                       + QStringLiteral("注：不在工作目录下的工程，“工程管理”窗口中看不到此工程。")))
            return true;
    }
}

void TfrmDGXM::refreshManager()
{
    if (registerView == nullptr)
        return;
    if (widgetTag(this) == CommandTag::Batch) {
        registerView->RefreshRegister();
        return;
    }
    const QString code = ProjectSaving::subProjectCode(XMKey, GCID);
    QString error;
    if (ProjectSaving::markRegisterRow(DM->acSys(), QStringLiteral("SZ"), code, &error))
        DM->SaveSystemDatabaseIfChanged();
    else
        DM->ShowMessage(error);
    registerView->RefreshRegister();
    registerView->LocateRegisterRow(code);
}

void TfrmDGXM::showProjectName()
{
    if (frameServices != nullptr)
        frameServices->setTabCaption(TabID, m_basicInfo->header().name.trimmed());
}

bool TfrmDGXM::SaveProjectAs()
{
    SaveProject(1);
    applyPendingBasicInfo();
    computePendingPageChanges();
    QString file;
    if (!chooseProjectFile(QStringLiteral("另存为工程"), proposedFile(), false, &file, nullptr))
        return false;
    QString error;
    if (!ProjectSaving::updateHeaderRow(acPub(), m_basicInfo->header(), false, &error))
        DM->ShowMessage(error);
    ProjectPlace saved = place();
    ProjectFileSave save(*DM, m_document.workingCopy());
    if (!save.saveAs(saved, file))
        return false;
    takePlace(saved, save);
    showSavedFile();
    showProjectName();
    return true;
}

// The window's own closing; true when it may close. The working copy is removed only after
// the project reached its file; otherwise it stays with its open-projects row.
bool TfrmDGXM::FormClose()
{
    if (m_closed || !m_document.isOpen()) {
        closeDocument();
        return true;
    }
    // Kept or saved, the working copy gets what leaving the current page computes; when it then
    // holds what the file holds, there is nothing to save and nothing to ask.
    SaveProject(1);
    pcDGXMChanging(m_pcDGXM->currentIndex());
    bringEditsIntoWorkingCopy();
    const bool unchanged = XMID != TabTag::NewProject && m_document.workingCopy().holdsWhatWasPacked(XMLJ);
    using Answer = UserPrompter::Answer;
    Answer answer = Answer::Yes;
    if (!unchanged && !AutoSave && widgetTag(this) != CommandTag::Batch)
        answer = DM->prompter().askYesNoCancel(QStringLiteral("项目［") + m_basicInfo->header().name.trimmed()
                                               + QStringLiteral("］已修改，是否保存？"));
    // When the window stays, the page left above gets its form back.
    const auto stay = [this] {
        pcDGXMChange(m_pcDGXM->currentIndex());
        return false;
    };
    if (answer == Answer::Cancel)
        return stay();
    if (answer == Answer::Yes && !saveAndRemoveWorkingCopy()) {
        DM->ShowMessage(QStringLiteral("工程［") + m_basicInfo->header().name.trimmed()
                        + QStringLiteral("］没有保存，窗口不关闭。"));
        return stay();
    }
    closeDocument();
    // A project that never reached a file has nothing to offer its working copy for later.
    if (XMID == TabTag::NewProject)
        removeWorkingCopy();
    m_closed = true;
    return true;
}

bool TfrmDGXM::saveAndRemoveWorkingCopy()
{
    if (!SaveProject(0))
        return false;
    closeDocument();
    removeWorkingCopy();
    return true;
}

void TfrmDGXM::removeWorkingCopy()
{
    removeDatabaseFile(JYLJ);
    QString error;
    if (ProjectSaving::removeOpenListEntry(DM->acSys(), JYLJ, &error))
        DM->SaveSystemDatabaseIfChanged();
    else
        DM->ShowMessage(error);
}
