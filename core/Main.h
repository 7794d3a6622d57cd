#pragma once

#include "core/RecentProjects.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class FrameChild;
class FrameTabBar;
class QAction;
class QKeySequence;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTextBrowser;
class QToolBar;
class QWidget;

// The main window: an MDI frame with a tab strip of its children above them, menus, a toolbar,
// a status bar, the recent-project list and the exit that writes the system database back.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    // Tab tags: the project manager, a project file outside the register and a new project;
    // any other tag is the register ID of the project.
    static constexpr int ManagerTag = -1;
    static constexpr int UnregisteredTag = -2;
    static constexpr int NewProjectTag = -3;

    // Yes/No question; true for Yes. Replaced by tests.
    using Asker = std::function<bool(const QString &question)>;

    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    FrameTabBar *tcMain() const { return m_tcMain; }
    QLabel *statusPanel(int number) const;
    void setAsker(Asker asker) { m_asker = std::move(asker); }

    // Children and their tabs. window must derive from FrameChild; it gets its tab's ID, and
    // its tab is added and selected.
    QMdiSubWindow *AddChildWindow(QWidget *window, const QString &caption, int tag);
    int FindTabIndex(int tabId) const;
    int tabTag(int index) const;
    QMdiSubWindow *childOfTab(int index) const;
    // Closes the child of the selected tab (关闭当前工程); false when it stayed open.
    bool closeActiveChild();

    // Recent projects.
    void AddRecentItem(const QString &path);
    const RecentProjects &recentProjects() const { return m_recent; }

    // Arrangements of the 窗口 menu.
    void tileHorizontally();
    void tileVertically();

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
    void childClosed(int tabId);
    void showTabList();

    // Recent list.
    void refreshRecentMenu();

    // Commands.
    void createHelpMenu();
    void exitProgram();
    void closeActiveProject();
    void closeAllProjects();
    void runCalculator();
    void openDocumentCollection();
    void showHelp();
    void showHelpPage(const QString &file);
    void showTeachingDemo();
    void showReleaseNotes();
    void showSettings();
    void showUsers();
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
    QToolBar *m_toolBar = nullptr;
    QTextBrowser *m_helpBrowser = nullptr;
    RecentProjects m_recent;
    Asker m_asker;
    int m_nextTabId = 1;
    bool m_shown = false;
    bool m_closed = false;
};
