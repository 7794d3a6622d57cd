#pragma once

#include "core/frame/FrameServices.h"
#include "core/frame/HelpViewer.h"
#include "core/frame/RecentProjects.h"
#include "core/register/RegisterEntry.h"

#include <QHash>
#include <QMainWindow>

#include <optional>

class FrameChild;
class FrameTabBar;
class QAction;
class QKeySequence;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QWidget;
class TfrmDGXM;
struct OpenedProject;

// The main window: an MDI frame with a tab strip of its children above them, menus, a toolbar,
// a status bar, the recent-project list and the exit that writes the system database back.
class TfrmMain : public QMainWindow, public FrameServices, public HelpTopicOwner
{
    Q_OBJECT

public:

    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    FrameTabBar *tcMain() const { return m_tcMain; }
    QLabel *statusPanel(int number) const;

    // Projects. NewItem creates a project from the template and runs the save command for it.
    // OpenItem opens a project file (absolute or "./"-relative) or selects its window when it
    // is open; fromManager carries the register row the project manager opens it from.
    bool NewItem();
    bool OpenItem(const QString &path, const std::optional<RegisterEntry> &fromManager = std::nullopt);
    // A project file handed to the program (its command line, a later start): opened at the
    // first showing, or at once with the frame brought forward when it is shown.
    void openHandedProject(const QString &path);
    // Tab index of the project window holding the file path (any form of it), -1 when none.
    int FindItemWindow(const QString &path) const;
    void setTabCaption(int tabId, const QString &caption) override;
    bool isOpenInAnotherTab(const QString &projectFile, int tabId) const override;

    // Children and their tabs. window must derive from FrameChild; it gets its tab's ID, and
    // its tab is added and selected.
    QMdiSubWindow *AddChildWindow(QWidget *window, const QString &caption, int tag);
    int FindTabIndex(int tabId) const;
    // The tag of a tab: a TabTag or a project's register ID.
    int tabTag(int index) const;
    QMdiSubWindow *childOfTab(int index) const;
    // Closes the child of the selected tab (关闭当前工程); false when it stayed open.
    bool closeActiveChild();
    // True while any tab other than the project manager's is open.
    bool hasProjectWindows() const;

    // Recent projects.
    void AddRecentItem(const QString &path) override;
    const RecentProjects &recentProjects() const { return m_recent; }

    // Arrangements of the 窗口 menu.
    enum class ChildArrangement { Cascade, OneAboveTheOther, SideBySide };
    void arrangeChildren(ChildArrangement arrangement);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Creation and first showing.
    void readVersionAndWorkFolder();
    void createStatusBar();
    void createMenus();
    QAction *addCommand(QMenu *menu, const QString &caption, void (TfrmMain::*slot)() = nullptr,
                        const QKeySequence &shortcut = {});
    void createToolBar();
    QWidget *createTabStrip();
    void FormShow();
    void readQuotaFolder();
    void registerFileType();
    void refreshRegionPanel();

    // Tab strip.
    void tabChanged(int index);
    void updateProjectCommands();
    void childActivated(QMdiSubWindow *subWindow);
    void childClosed(int tabId);
    void showTabList();
    // A tab chosen by the user brings its child back maximised, also after a cascade or tiling.
    void bringBackMaximised(int index);

    // Recent list.
    void refreshRecentMenu();
    void openRecentItem(const QString &path);

    // Project commands.
    void newProject();
    void openProject();
    void saveActiveProject();
    void saveProjectWindow(TfrmDGXM &window);
    void saveActiveProjectAs();
    void openHandedProjects();
    static bool isHandedFileThere(const QString &path);
    void openMaximized(const QString &path);
    void showProjectManager();
    TfrmDGXM *activeProjectWindow() const;
    TfrmDGXM *addProjectWindow(const OpenedProject &project, const QString &caption);

    // Commands.
    void createHelpMenu();
    void exitProgram();
    void closeActiveProject();
    void closeAllProjects();
    void runCalculator();
    void openDocumentCollection();
    void showHelp();
    // The page of the active child; the introduction when none is open.
    QString helpTopic() const override;
    void showTeachingDemo();
    void showReleaseNotes();
    void showSettings();
    void showUsers();
    void showRepairDialog();
    void showConversionDialog();
    bool checkProjectsClosed() const;
    void showFeeTemplateEditor();
    void showOtherCostTemplateEditor();
    void showQuotaBookEditor();
    void showEquipmentLibraryEditor();
    void showResourceLibraryEditor();
    void showAbout();

    // Exit.
    bool closeChildrenForExit();
    void writeBackAtExit();

    QMdiArea *m_mdiArea = nullptr;
    FrameTabBar *m_tcMain = nullptr;
    QWidget *m_tabStrip = nullptr;
    QList<QLabel *> m_panels;
    QHash<QString, QAction *> m_commands;   // menu commands by caption
    QMenu *m_recentMenu = nullptr;
    QAction *m_recentEntry = nullptr; // the file menu's entry of the recent list
    QToolBar *m_toolBar = nullptr;
    RecentProjects m_recent;
    QStringList m_handedProjects;   // handed over before the first showing
    int m_nextTabId = 1;
    bool m_shown = false;
    bool m_closed = false;
};

// The main window of the running program; set while it exists.
inline TfrmMain *frmMain = nullptr;
