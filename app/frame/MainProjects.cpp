/*
 * Opens, creates, saves and finds project windows in the main frame; each is a TfrmDGXM inside a
 * sub-window whose tab the frame keeps. Opening goes through a fresh ProjectOpening, and the
 * OpenedProject it returns fills a new window through addProjectWindow and AddChildWindow; the
 * window's OpenProject then decides whether the open succeeded. Windows are matched to files by
 * canonical path, so a project that is already open is only brought forward. Paths handed in
 * before the frame is first shown wait in m_handedProjects until openHandedProjects runs.
 */
#include "app/frame/FrameTabBar.h"
#include "core/frame/FrameTags.h"
#include "app/frame/Main.h"
#include "core/frame/ProjectOpening.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "app/register/uXMGL.h"
#include "workbench/project/uDGXM.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>

#include <utility>

namespace {

const QString OpeningWait = QStringLiteral("正在打开工程，请稍候...");
const QString CreatingWait = QStringLiteral("正在创建项目，请稍候...");

TfrmDGXM *projectWindowOf(const QMdiSubWindow *subWindow)
{
    // Null for a missing sub-window, or for one whose widget is not a TfrmDGXM.
    return subWindow != nullptr ? qobject_cast<TfrmDGXM *>(subWindow->widget()) : nullptr;
}

ProjectOpening projectOpening()
{
    // A new ProjectOpening for each use, so the messages taken from one opening never mix with
    // another's.
    return ProjectOpening(*DM, OpeningContext{AppPath, AppVersion}, DM->prompter());
}

void showMessages(const QStringList &messages)
{
    for (const QString &message : messages)
        DM->ShowMessage(message);
}

} // namespace

// Windows are told apart by their project file, whatever form of its path each side holds.
int TfrmMain::FindItemWindow(const QString &path) const
{
    // Both sides go through canonicalProjectPath, so a relative path or another spelling of the
    // same file still finds its tab; the result is a tab index, or -1 when nothing matches.
    const QString wanted = ProjectOpening::canonicalProjectPath(path);
    for (int index = 0; index < m_tcMain->count(); ++index) {
        const TfrmDGXM *window = projectWindowOf(childOfTab(index));
        // A window whose XMLJ is empty never matches, whatever path is asked for.
        if (window != nullptr && !window->XMLJ.isEmpty()
            && ProjectOpening::canonicalProjectPath(window->XMLJ) == wanted)
            return index;
    }
    return -1;
}

bool TfrmMain::isOpenInAnotherTab(const QString &projectFile, int tabId) const
{
    const int index = FindItemWindow(projectFile);
    // True only when the project is open and its tab is not the one tabId names; a tabId with no
    // tab gives -1 there, so any open tab counts as another.
    return index >= 0 && index != FindTabIndex(tabId);
}

void TfrmMain::setTabCaption(int tabId, const QString &caption)
{
    const int index = FindTabIndex(tabId);
    if (index < 0)
        return;
    m_tcMain->setTabText(index, caption);
    // The status panel names only the selected tab, so renaming a background tab leaves it alone.
    if (index == m_tcMain->currentIndex())
        statusPanel(6)->setText(QLatin1Char(' ') + caption);
}

TfrmDGXM *TfrmMain::activeProjectWindow() const
{
    const int index = m_tcMain->currentIndex();
    return index >= 0 ? projectWindowOf(childOfTab(index)) : nullptr;
}

TfrmDGXM *TfrmMain::addProjectWindow(const OpenedProject &project, const QString &caption)
{
    // Every field is copied from the OpenedProject before the window joins the frame; the caller
    // then runs OpenProject.
    auto *window = new TfrmDGXM;
    window->XMID = project.number;
    window->XMLJ = project.storedPath;
    window->JYLJ = project.workingCopy;
    window->StartItem = project.startItem;
    window->Recovered = project.recovered;
    window->Extracted = project.extracted;
    window->setWindowTitle(caption);
    AddChildWindow(window, project.name, project.number);
    return window;
}

bool TfrmMain::NewItem()
{
    ProjectOpening opening = projectOpening();
    OpenedProject project;
    // The NewProject tag serves as the number, which AddChildWindow also stores as the tab's tag.
    project.number = TabTag::NewProject;
    project.workingCopy = opening.newProjectCopy();
    // Messages from making the working copy are shown even when it failed, ahead of the failure
    // notice.
    showMessages(opening.takeMessages());
    if (project.workingCopy.isEmpty()) {
        DM->ShowMessage(QStringLiteral("新项目失败，请检查。"));
        return false;
    }
    DM->ShowWaite(CreatingWait);
    // Updates stay locked while the tab and window are built, and they are unlocked before the
    // wait notice closes, whether or not OpenProject succeeds.
    LockUpdate(this);
    project.name = opening.newProjectCaption();
    showMessages(opening.takeMessages());
    TfrmDGXM *created = addProjectWindow(project, project.name);
    const bool opened = created->OpenProject();
    unLockUpdate(this);
    DM->CloseWaite();
    if (!opened)
        return false;
    // The file chosen in the save names the project.
    created->NameFromFile = true;
    saveProjectWindow(*created);
    return true;
}

bool TfrmMain::OpenItem(const QString &path, const std::optional<RegisterEntry> &fromManager)
{
    // An open project is only selected and reported as a success, without reading the file again.
    const int open = FindItemWindow(path);
    if (open >= 0) {
        m_tcMain->setCurrentIndex(open);
        return true;
    }
    // A frame tagged for a batch command shows no wait notice.
    const bool batch = widgetTag(this) == CommandTag::Batch;
    if (!batch)
        DM->ShowWaite(OpeningWait);
    LockUpdate(this);
    ProjectOpening opening = projectOpening();
    QString error;
    const std::optional<OpenedProject> project = opening.open(path, fromManager, &error);
    bool opened = false;
    if (project) {
        // The recent list and the window's caption both get the canonical path, so later lookups
        // compare like with like.
        const QString absolute = ProjectOpening::canonicalProjectPath(path);
        AddRecentItem(absolute);
        opened = addProjectWindow(*project, absolute)->OpenProject();
    }
    unLockUpdate(this);
    if (!batch)
        DM->CloseWaite();
    // Messages and any error are held back until the wait notice is closed and updates are
    // unlocked.
    showMessages(opening.takeMessages());
    if (!error.isEmpty())
        DM->ShowMessage(error);
    update();
    m_tcMain->update();
    // False when ProjectOpening found nothing to open or when the window's OpenProject failed.
    return opened;
}

void TfrmMain::newProject()
{
    NewItem();
}

void TfrmMain::openProject()
{
    const QString file = DM->prompter().chooseFileToOpen(
        QStringLiteral("打开工程"), TDM::XDToZD(DefWorkPath), QStringLiteral("Ostrel技改检修工程文件(*.kova)"));
    if (!file.isEmpty())
        OpenItem(file);
}

void TfrmMain::saveActiveProject()
{
    if (TfrmDGXM *window = activeProjectWindow())
        saveProjectWindow(*window);
}

// The project window keeps its connection open while the frame's save command runs.
void TfrmMain::saveProjectWindow(TfrmDGXM &window)
{
    // The Save tag marks the window for the length of both SaveProject calls and is reset to 0
    // afterwards.
    setWidgetTag(&window, CommandTag::Save);
    window.SaveProject(1);
    window.SaveProject(0);
    setWidgetTag(&window, 0);
}

void TfrmMain::saveActiveProjectAs()
{
    if (TfrmDGXM *window = activeProjectWindow())
        window->SaveProjectAs();
}

// 工程管理: at most one manager; an open one is brought forward.
void TfrmMain::showProjectManager()
{
    LockUpdate(this);
    // A non-null frmXMGL stands for an open manager, which is found by its tab's Manager tag
    // rather than by pointer.
    if (frmXMGL == nullptr) {
        AddChildWindow(new TfrmXMGL, QStringLiteral("工程管理"), TabTag::Manager);
    } else {
        for (int index = 0; index < m_tcMain->count(); ++index) {
            if (m_tcMain->tag(index) == TabTag::Manager) {
                m_tcMain->setCurrentIndex(index);
                break;
            }
        }
    }
    unLockUpdate(this);
}

void TfrmMain::openHandedProject(const QString &path)
{
    // Before the first showing the path is only queued; the check that the file exists waits until
    // openHandedProjects.
    if (!m_shown) {
        m_handedProjects.append(path);
        return;
    }
    if (!isHandedFileThere(path))
        return;
    // A minimized frame is restored and brought to the front, so the user sees the project it was
    // handed.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    openMaximized(path);
}

// The projects handed over before the first showing open then, in a maximized frame.
void TfrmMain::openHandedProjects()
{
    // The queue is emptied first, so each queued path is tried at most once.
    QStringList paths = std::exchange(m_handedProjects, {});
    paths.removeIf([](const QString &path) { return !isHandedFileThere(path); });
    if (paths.isEmpty())
        return;
    showMinimized();
    for (const QString &path : std::as_const(paths))
        openMaximized(path);
    showMaximized();
}

// A handed file may have been moved or deleted since: the user asked for it, so is told.
bool TfrmMain::isHandedFileThere(const QString &path)
{
    if (QFileInfo(path).isFile())
        return true;
    DM->ShowMessage(QStringLiteral("工程文件［%1］不存在，请检查。").arg(QDir::toNativeSeparators(path)));
    return false;
}

void TfrmMain::openMaximized(const QString &path)
{
    // OpenItem leaves the tab of the opened, or already open, project selected, so the current tab
    // is the one to maximize.
    if (OpenItem(path) && m_tcMain->currentIndex() >= 0) {
        if (QMdiSubWindow *subWindow = childOfTab(m_tcMain->currentIndex()))
            subWindow->showMaximized();
    }
}
