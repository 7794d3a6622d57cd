/*
 * Tests the main frame TfrmMain: the tabs that follow its MDI children, closing projects and
 * exiting the program, the menu and tool bar commands with their disabled states, the status
 * panels, the recent-projects list, and a few smaller windows: about, input, progress and Qt's
 * translated dialogs. StartedProgram starts a program folder with a private data folder, shows the
 * frame and closes the project manager that the first showing opens. Each test then adds its own
 * TestChild windows through addProject, which also writes an open-projects row that the child
 * deletes when it saves. Commands run through triggerCommand, and their results are read from the
 * notifier, the prompter, the tabs and the system database.
 */
#include "core/frame/FrameChild.h"
#include "app/frame/FrameTabBar.h"
#include "core/frame/FrameTags.h"
#include "app/frame/Main.h"
#include "core/frame/RecentProjects.h"
#include "app/startup/QtTranslations.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "app/frame/uAbout.h"
#include "core/frame/uJDT.h"
#include "core/frame/uPubIn.h"
#include "libraries/equipment/uWHSBCL.h"
#include "libraries/resources/uWHRCJ.h"
#include "libraries/feetemplates/uWHQF.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTextBrowser>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What a project window does on closing, reduced to what the frame relies on: with AutoSave
// it saves without asking, otherwise it takes the prepared answer; saving removes its row
// from the open-projects list.
class TestChild : public QWidget, public FrameChild
{
public:
    // Only read while AutoSave is off. Save deletes the row and closes, Discard closes and keeps
    // the row, and Cancel refuses the close.
    enum class Answer { Save, Discard, Cancel };

    explicit TestChild(QString workingCopy, Answer answer = Answer::Save)
        : m_workingCopy(std::move(workingCopy))
        , m_answer(answer)
    {
    }

    // Closes the sub-window around this widget, which passes the close on to this widget's
    // closeEvent; the return value tells the frame whether the exit may go on.
    bool closeForExit() override { return parentWidget()->close(); }
    // helpShowsThePageOfTheActiveChild expects this page when a TestChild is active.
    QString helpTopic() const override { return u"工程编制/基本信息.html"_s; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // With AutoSave on, the answer is ignored and the child always saves and closes.
        if (!AutoSave && m_answer == Answer::Cancel) {
            event->ignore();
            return;
        }
        if (AutoSave || m_answer == Answer::Save) {
            // The row is found by the working-copy path that addProject wrote into JYLJ.
            statementError(DM->acSys(), u"delete from glOpenList where JYLJ=?"_s, {m_workingCopy});
        }
        event->accept();
    }

private:
    QString m_workingCopy;
    Answer m_answer;
};

// A started program with its main window shown and the user's data folder kept private.
struct StartedProgram {
    // perUserCopy is passed to the fixture's start; installedProgramAsksForFilesInAVisibleFolder
    // passes true.
    explicit StartedProgram(bool perUserCopy = false)
    {
        // Set before the start so that anything written under the user's data folder, including
        // the file-type registration at the first showing, goes into the temporary folder.
        qputenv("XDG_DATA_HOME", (dataHome.path() + u"/share"_s).toUtf8());
        started = fixture.start(perUserCopy);
        // The association templates have to be in place before the frame is first shown, because
        // that showing registers the file type.
        copyAssociationTemplates(fixture.appPath());
        frame = std::make_unique<TfrmMain>();
        frame->show();
        // The first showing opens the project manager; the cases below bring their own children.
        managerOpenedAtFirstShowing = frame->tcMain()->count() == 1 && frame->tabTag(0) == TabTag::Manager;
        // Each case therefore starts with no tabs, so the tab indices in the tests count only the
        // children the case adds.
        frame->closeActiveChild();
    }

    // Adds a child with an open-projects row of its own, written past the automatic pack.
    TestChild *addProject(const QString &caption, int tag, TestChild::Answer answer = TestChild::Answer::Save)
    {
        // Each caption gets its own working-copy path, so each child deletes only its own row.
        const QString workingCopy = fixture.userDataPath() + caption + u".lsdt"_s;
        statementError(DM->acSys(), u"insert into glOpenList(XMID,XMLJ,JYLJ) values(?,?,?)"_s,
                       {tag, caption, workingCopy});
        auto *child = new TestChild(workingCopy, answer);
        // The tag decides how the frame treats the child; TabTag::Manager makes it the project
        // manager, which the project commands do not count as a project.
        frame->AddChildWindow(child, caption, tag);
        return child;
    }

    QStringList tabCaptions() const
    {
        QStringList captions;
        for (int index = 0; index < frame->tcMain()->count(); ++index)
            captions.append(frame->tcMain()->tabText(index));
        return captions;
    }

    // The caption of the tab the frame has selected, which the tests compare with the active
    // sub-window.
    QString selectedCaption() const { return frame->tcMain()->tabText(frame->tcMain()->currentIndex()); }

    // Members are built in this order and destroyed in reverse, so the frame goes before the
    // fixture whose database it uses, and the data folder outlives both; prompter can refer into
    // fixture because it is declared after it.
    QTemporaryDir dataHome;
    ProgramFolderFixture fixture;
    bool started = false;
    bool managerOpenedAtFirstShowing = false;
    std::unique_ptr<TfrmMain> frame;
    RecordingPrompter &prompter = fixture.prompter();
};

// Rows of a statement on the system database packed in "Data/GL.xgl".
QStringList packedRows(TDM &dm, const QString &sql)
{
    // Reads the packed file and not the open database, so exit tests see what the exit actually
    // wrote.
    return linesInFile(dm, AppPath + u"Data/GL.xgl"_s, sql);
}

// Runs a menu command as a click on its menu entry does.
void triggerCommand(TfrmMain &frame, const QString &caption)
{
    // findChildren searches the whole menu tree; the first action whose text equals the caption is
    // triggered.
    for (QAction *action : frame.menuBar()->findChildren<QAction *>()) {
        if (action->text() == caption) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(u"no command "_s + caption));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Clears the file dialog state the tests left behind, once after all cases.
    void cleanupTestCase() { removeFileDialogState(); }
    void closingTheLastProjectSelectsTheManager();
    void removingATabMovesTheSelectionBack_data();
    void removingATabMovesTheSelectionBack();
    void closeBoxAndDoubleClickCloseTheActiveChild();
    void activatingAChildSelectsItsTab_data();
    void activatingAChildSelectsItsTab();
    void firstShowingDropsMissingRecentProjectsAndRegistersTheFileType();
    void exitSavesOpenProjectsAndPacksTheSystemDatabase();
    void cancelInAProjectWindowStopsTheExit();
    void answeringNoKeepsEverythingOpen();
    void failedPackIsReportedAndKeepsTheWorkingCopy();
    void calculatorAndHelpTellWhatIsMissing();
    void aRecentProjectWhoseFileWentLeavesTheList();
    void releaseNotesShowWithoutATextEditor();
    void installedProgramAsksForFilesInAVisibleFolder();
    void teachingDemoWithoutAVideoPlayerSaysSo();
    void everyMenuOpensWithAltAndItsLetter();
    void onlineUpgradeIsPlainlyAbsent();
    void projectCommandsFollowTheActiveTab();
    void dialogsStartOnTheDesktopOrHome_data();
    void dialogsStartOnTheDesktopOrHome();
    void helpShowsThePageOfTheActiveChild();
    void aboutBoxShowsVersionAndDate();
    void templateCommandsOpenTheirWindows_data();
    void templateCommandsOpenTheirWindows();
    void equipmentLibraryCommandShowsTheEditorModally();
    void resourceLibraryCommandShowsTheEditorModally();
    void inputDialogFileNameCheck_data();
    void inputDialogFileNameCheck();
    void enterInTheInputBoxIsOk();
    void enterRefusesABadNameOnce();
    void progressWindowStaysOnTopAndFreesItself();
    void standardDialogsSpeakChinese();
};

void TestMainWindow::closingTheLastProjectSelectsTheManager()
{
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.managerOpenedAtFirstShowing);
    program.addProject(u"工程管理"_s, TabTag::Manager);
    program.addProject(u"变电站改造"_s, 7);
    QCOMPARE(program.frame->tabTag(1), 7);
    // Panel 6 holds a space followed by the active child's caption.
    QCOMPARE(program.frame->statusPanel(6)->text(), u" 变电站改造"_s);

    // Closing the project leaves the manager as the only tab, and it becomes the active
    // sub-window.
    QVERIFY(program.frame->closeActiveChild());
    QCOMPARE(program.tabCaptions(), QStringList{u"工程管理"_s});
    QCOMPARE(program.frame->tabTag(0), TabTag::Manager);
    QCOMPARE(program.frame->mdiArea()->activeSubWindow(), program.frame->childOfTab(0));
    // The closed project's name does not stay in the status bar.
    QCOMPARE(program.frame->statusPanel(6)->text(), QString());

    QVERIFY(program.frame->closeActiveChild());
    QCOMPARE(program.frame->tcMain()->count(), 0);
    // With the last tab gone, the widget holding the tab bar is hidden.
    QVERIFY(!program.frame->tcMain()->parentWidget()->isVisible());
}

// Four tabs A to D. When the selected tab closes, the selection moves one tab back: selecting C
// (2) and closing it selects B. Closing the first tab selects the new first tab, B. Closing
// another tab keeps the selection, so D or B stays selected.
void TestMainWindow::removingATabMovesTheSelectionBack_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("selected closes") << 2 << 2 << u"B"_s;
    QTest::newRow("first selected closes") << 0 << 0 << u"B"_s;
    QTest::newRow("earlier tab closes") << 3 << 1 << u"D"_s;
    QTest::newRow("later tab closes") << 1 << 3 << u"B"_s;
}

void TestMainWindow::removingATabMovesTheSelectionBack()
{
    QFETCH(int, selected);
    QFETCH(int, closed);
    QFETCH(QString, expected);
    StartedProgram program;
    for (const QString &caption : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        program.addProject(caption, TabTag::Unregistered);
    program.frame->tcMain()->setCurrentIndex(selected);
    // Closed through its sub-window rather than a frame command, so the tabs must follow the
    // sub-window itself.
    QVERIFY(program.frame->childOfTab(closed)->close());
    QCOMPARE(program.tabCaptions().size(), 3);
    QCOMPARE(program.selectedCaption(), expected);
    QCOMPARE(program.frame->statusPanel(6)->text(), u' ' + expected);
    QCOMPARE(program.frame->mdiArea()->activeSubWindow(),
             program.frame->childOfTab(program.frame->tcMain()->currentIndex()));
}

void TestMainWindow::closeBoxAndDoubleClickCloseTheActiveChild()
{
    StartedProgram program;
    for (const QString &caption : {u"A"_s, u"B"_s, u"C"_s})
        program.addProject(caption, TabTag::Unregistered);
    FrameTabBar *tabs = program.frame->tcMain();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(program.selectedCaption(), u"B"_s);

    // The close box closes tab 1 even though it is selected, and the selection moves back to A; a
    // double-click on a tab then closes that tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->closeBoxRect(1).center());
    QCOMPARE(program.tabCaptions(), (QStringList{u"A"_s, u"C"_s}));
    QCOMPARE(program.selectedCaption(), u"A"_s);

    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(program.tabCaptions(), QStringList{u"C"_s});
}

void TestMainWindow::activatingAChildSelectsItsTab_data()
{
    // arrangement is the caption of a window-arrangement command, empty to skip it; activated is
    // the caption expected in front, and leftOpen the tabs left after 关闭工程.
    QTest::addColumn<QString>("arrangement");
    QTest::addColumn<QString>("activation");
    QTest::addColumn<QString>("activated");
    QTest::addColumn<QStringList>("leftOpen");
    QTest::newRow("click after tiling") << u"垂直平铺"_s << u"click"_s << u"A"_s << QStringList{u"B"_s, u"C"_s};
    QTest::newRow("click after cascading") << u"层叠窗口"_s << u"click"_s << u"A"_s << QStringList{u"B"_s, u"C"_s};
    // Ctrl+Tab goes back to the child that was active before.
    QTest::newRow("keyboard") << QString() << u"keyboard"_s << u"B"_s << QStringList{u"A"_s, u"C"_s};
}

// The frame's commands act on the child the user is in, however it became active.
void TestMainWindow::activatingAChildSelectsItsTab()
{
    QFETCH(QString, arrangement);
    QFETCH(QString, activation);
    QFETCH(QString, activated);
    QFETCH(QStringList, leftOpen);
    StartedProgram program;
    // Waits for the frame to be active so that clicks and Ctrl+Tab reach the sub-windows.
    QVERIFY(QTest::qWaitForWindowActive(program.frame.get()));
    for (const QString &caption : {u"A"_s, u"B"_s, u"C"_s})
        program.addProject(caption, TabTag::Unregistered);
    QCOMPARE(program.selectedCaption(), u"C"_s);
    if (!arrangement.isEmpty())
        triggerCommand(*program.frame, arrangement);
    if (activation == u"click"_s) {
        QMdiSubWindow *first = program.frame->childOfTab(0);
        // Raised first so that after cascading the click lands on A and not on a window over it;
        // the click point is 8 pixels below its top, halfway across.
        first->raise();
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, 8));
    } else {
        QTest::keyClick(program.frame->mdiArea()->activeSubWindow(), Qt::Key_Tab, Qt::ControlModifier);
        // Control is released as well, because the area's Ctrl+Tab switching only settles on the
        // window when Control is let go.
        QTest::keyRelease(program.frame->mdiArea()->activeSubWindow(), Qt::Key_Control);
    }
    QCOMPARE(program.frame->mdiArea()->activeSubWindow()->windowTitle(), activated);
    QCOMPARE(program.selectedCaption(), activated);
    QCOMPARE(program.frame->statusPanel(6)->text(), u' ' + activated);

    // Closing through the command checks that the command acts on the child the activation brought
    // to the front.
    triggerCommand(*program.frame, u"关闭工程"_s);
    QCOMPARE(program.tabCaptions(), leftOpen);
}

// Built by hand instead of through StartedProgram, because the recent list and config.ini must be
// written before the frame is first shown. Of the two recent entries only the one whose file
// exists is kept, resolved against AppPath; panel 1 shows the region from config.ini and panel 3
// the version, and the desktop entry runs this program with %f.
void TestMainWindow::firstShowingDropsMissingRecentProjectsAndRegistersTheFileType()
{
    QTemporaryDir dataHome;
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    qputenv("XDG_DATA_HOME", (dataHome.path() + u"/share"_s).toUtf8());
    copyAssociationTemplates(fixture.appPath());
    QVERIFY(writeFile(AppPath + u"工程文件/在.kova"_s, "x"));
    QVERIFY(writeFile(RecentProjects::fileName(AppPath), "./工程文件/没了.kova\n./工程文件/在.kova\n"));
    QVERIFY(writeFile(AppPath + u"config.ini"_s, u"[综合设置]\nSYSF=湖北省\nSYCS=武汉市\n"_s.toUtf8()));

    TfrmMain frame;
    frame.show();
    QCOMPARE(frame.recentProjects().entries(), QStringList{AppPath + u"工程文件/在.kova"_s});
    QCOMPARE(frame.statusPanel(1)->text(), u"使用地区：湖北省-武汉市"_s);
    QVERIFY(frame.statusPanel(3)->text().startsWith(u"  Ver"_s + AppVersion + u"  "_s));
    QVERIFY(readFile(dataHome.path() + u"/share/applications/" KOVA_APP_ID ".desktop"_s)
                .contains((u"Exec=\""_s + QCoreApplication::applicationFilePath() + u"\" %f"_s).toUtf8()));
    QVERIFY(QFileInfo::exists(dataHome.path() + u"/share/mime/packages/kova-mime.xml"_s));
}

// A recent project whose file went since it was opened is said to be gone and leaves the list;
// an empty list's menu says why it is disabled.
void TestMainWindow::aRecentProjectWhoseFileWentLeavesTheList()
{
    StartedProgram program;
    QAction *recent = nullptr;
    // The loop does not stop at the first match, so the last action with this caption is used.
    for (QAction *action : program.frame->menuBar()->findChildren<QAction *>()) {
        if (action->text() == u"最近打开的工程"_s)
            recent = action;
    }
    QVERIFY(recent != nullptr && recent->menu() != nullptr);
    QVERIFY(!recent->isEnabled());
    QCOMPARE(recent->toolTip(), u"还没有最近打开的工程。"_s);

    const QString gone = AppPath + u"工程文件/已删除.kova"_s;
    program.frame->AddRecentItem(gone);
    QVERIFY(recent->isEnabled());
    QCOMPARE(recent->menu()->actions().size(), 1);
    // Triggering the only entry, whose file was never written, reports it with native separators,
    // drops it from the list and disables the menu again.
    recent->menu()->actions().first()->trigger();
    QCOMPARE(program.fixture.notifier().messages,
             QStringList{u"工程文件［"_s + QDir::toNativeSeparators(gone) + u"］已不存在（已被删除或移走），已从最近打开的工程中去掉。"_s});
    QCOMPARE(program.frame->recentProjects().entries(), QStringList());
    QVERIFY(!recent->isEnabled());
}

void TestMainWindow::exitSavesOpenProjectsAndPacksTheSystemDatabase()
{
    // Two projects and the manager are open; AutoSave is on, so each child deletes its row while
    // the exit closes it.
    StartedProgram program;
    program.addProject(u"工程管理"_s, TabTag::Manager);
    program.addProject(u"线路大修"_s, 3);
    program.addProject(u"主变更换"_s, 4);
    QVERIFY(AutoSave);
    program.frame->AddRecentItem(AppPath + u"工程文件/线路大修.kova"_s);
    DefEquipLib = u"2013华北装材"_s;
    // Kept before the exit, so that after the exit the test can check the working copy was
    // removed.
    const QString systemCopy = SysDBFile;
    QCOMPARE(statementError(DM->acSys(), u"insert into glGZML(ML,BZ,MR,YX,PX) values('./退出前目录','',0,1,2)"_s),
             QString());

    QVERIFY(program.frame->close());
    QCOMPARE(program.frame->mdiArea()->subWindowList().size(), 0);
    // The only question is the exit confirmation; the projects save without asking because
    // AutoSave is on.
    QCOMPARE(program.prompter.questions.size(), 1);
    QVERIFY(!DM->acSys().isOpen());
    QVERIFY(!QFileInfo::exists(systemCopy));
    // The packed system database has no open-projects rows, because each child deleted its own
    // before the pack.
    QCOMPARE(packedRows(program.fixture.dm(), u"select XMLJ from glOpenList"_s), QStringList());
    QCOMPARE(packedRows(program.fixture.dm(), u"select ML from glGZML order by PX"_s),
             (QStringList{u"./工程文件"_s, u"./退出前目录"_s}));
    // The recent list is written back relative to the program folder, and the default equipment
    // library goes into config.ini.
    QCOMPARE(readFile(RecentProjects::fileName(AppPath)), QByteArray("./工程文件/线路大修.kova\n"));
    QVERIFY(QString::fromUtf8(readFile(AppPath + u"config.ini"_s)).contains(u"DefSBCLK=2013华北装材"_s));
}

void TestMainWindow::cancelInAProjectWindowStopsTheExit()
{
    StartedProgram program;
    program.addProject(u"线路大修"_s, 3, TestChild::Answer::Save);
    program.addProject(u"主变更换"_s, 4, TestChild::Answer::Cancel);
    program.frame->tcMain()->setCurrentIndex(0);
    // AutoSave is a global read by TestChild and the frame; turning it off makes each child use
    // its prepared answer, and it is set back to true at the end for the tests that follow.
    AutoSave = false;

    QVERIFY(!program.frame->close());
    QVERIFY(program.frame->isVisible());
    // The first child saved and closed before the second refused, so only the refusing child's row
    // and tab remain and the database stays open.
    QCOMPARE(readLines(DM->acSys(), u"select XMLJ from glOpenList"_s), QStringList{u"主变更换"_s});
    QCOMPARE(program.tabCaptions(), QStringList{u"主变更换"_s});
    QVERIFY(DM->acSys().isOpen());
    QVERIFY(QFileInfo::exists(SysDBFile));
    AutoSave = true;
}

void TestMainWindow::answeringNoKeepsEverythingOpen()
{
    StartedProgram program;
    program.addProject(u"线路大修"_s, 3);
    // Every question gets No; the first is the exit confirmation, so nothing is closed and the
    // database stays open.
    program.prompter.standingAnswer = UserPrompter::Answer::No;
    QVERIFY(!program.frame->close());
    QCOMPARE(program.prompter.questions,
             QStringList{u"确实要退出系统吗？\r\n注：退出前将关闭“工程管理”及所有工程。"_s});
    QCOMPARE(program.tabCaptions(), QStringList{u"线路大修"_s});
    QVERIFY(DM->acSys().isOpen());
}

void TestMainWindow::failedPackIsReportedAndKeepsTheWorkingCopy()
{
    StartedProgram program;
    QVERIFY(QDir(AppPath + u"Data"_s).removeRecursively());
    // A file named Data leaves the packed system database nowhere to go. The exit still completes,
    // with one message that names the working copy, and the copy is kept.
    QVERIFY(writeFile(AppPath + u"Data"_s, "not a folder"));
    const QString systemCopy = SysDBFile;

    QVERIFY(program.frame->close());
    QCOMPARE(program.fixture.notifier().messages.size(), 1);
    QVERIFY(program.fixture.notifier().messages.first().startsWith(u"保存系统数据库失败"_s));
    QVERIFY(program.fixture.notifier().messages.first().contains(systemCopy));
    QVERIFY(QFileInfo::exists(systemCopy));
}

void TestMainWindow::calculatorAndHelpTellWhatIsMissing()
{
    StartedProgram program;
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    // With an empty PATH no helper program can be found, for the calculator, mail and website
    // commands; PATH is restored before the three file commands, whose files are simply absent
    // here.
    qputenv("PATH", emptyPath.path().toUtf8());
    triggerCommand(*program.frame, u"系统计算器"_s);
    // Without a mail program or a browser set up, the address is given to copy.
    triggerCommand(*program.frame, u"技术支持邮件"_s);
    triggerCommand(*program.frame, u"公司网站"_s);
    // Restored before the three commands below, which fail because their files are missing and not
    // because no program can be found.
    qputenv("PATH", savedPath);
    triggerCommand(*program.frame, u"使用帮助"_s);
    triggerCommand(*program.frame, u"文件汇编"_s);
    triggerCommand(*program.frame, u"升级说明"_s);
    QCOMPARE(program.fixture.notifier().messages,
             (QStringList{u"系统计算器不存在！"_s, u"本机没有设置邮件程序。请将邮件发送到：support@example.com"_s,
                          u"本机没有设置浏览器。请在浏览器中打开：https://www.example.com/"_s, u"帮助文件不存在！"_s,
                          u"未安装文件汇编：找不到文件［"_s + AppPath + u"技改检修文件汇编.html］。"_s,
                          u"找不到升级说明［"_s + AppPath + u"升级说明.TXT］。"_s}));
}

// The release notes the build ships open in the help viewer where the desktop has no
// application for text files.
void TestMainWindow::releaseNotesShowWithoutATextEditor()
{
    StartedProgram program;
    // Reads the release notes shipped in the source folder, checks that they name the current
    // version, and puts them where the program looks for them.
    const QByteArray notes = readFile(QStringLiteral(KOVA_PROGRAM_DIR "/升级说明.TXT"));
    QVERIFY(QString::fromUtf8(notes).contains(u"版本 "_s + AppVersion));
    QVERIFY(writeFile(AppPath + u"升级说明.TXT"_s, notes));
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    triggerCommand(*program.frame, u"升级说明"_s);
    qputenv("PATH", savedPath);
    // With no program for text files on PATH, the notes open in the frame's help browser without
    // any message.
    auto *browser = program.frame->findChild<QTextBrowser *>(u"helpBrowser"_s);
    QVERIFY(browser != nullptr && browser->isVisible());
    QVERIFY(browser->toPlainText().contains(u"电网技改检修工程预算 升级说明"_s));
    QVERIFY(program.fixture.notifier().messages.isEmpty());
}

// An installed program works in a hidden per-user copy: where it asks the user to put a file, it
// names the file and a folder among the user's documents, which is its default work folder's too.
void TestMainWindow::installedProgramAsksForFilesInAVisibleFolder()
{
    StartedProgram program(true);
    QVERIFY(program.started);
    // A per-user start puts the default work folder under a company folder among the user's
    // documents; both messages name that folder.
    const QString company = program.fixture.documentsPath() + u"/XQSoft"_s;
    QCOMPARE(DefWorkPath, company + u"/工程文件"_s);
    triggerCommand(*program.frame, u"教学演示"_s);
    triggerCommand(*program.frame, u"文件汇编"_s);
    QCOMPARE(program.fixture.notifier().messages,
             (QStringList{u"请将教学软件“技改检修教学.mp4”复制到文件夹［"_s + company + u"］下！"_s,
                          u"未安装文件汇编：找不到文件［"_s + company + u"/技改检修文件汇编.html］。"_s}));
}

// The demo in its place but nothing on this desktop that plays it: the command says so rather
// than doing nothing.
void TestMainWindow::teachingDemoWithoutAVideoPlayerSaysSo()
{
    StartedProgram program;
    QVERIFY(program.started);
    // TDM::UserFile gives where the demo is looked for; a file is put there so that only the
    // missing player can stop the command, and it is removed at the end.
    const QString demo = TDM::UserFile(u"技改检修教学.mp4"_s);
    QVERIFY(writeFile(demo, QByteArray("not a video")));
    QTemporaryDir emptyPath;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    triggerCommand(*program.frame, u"教学演示"_s);
    qputenv("PATH", savedPath);
    QCOMPARE(program.fixture.notifier().messages,
             QStringList{u"没有可以播放教学演示［"_s + demo + u"］的视频播放器，请先安装一个视频播放器。"_s});
    QVERIFY(QFile::remove(demo));
}

void TestMainWindow::everyMenuOpensWithAltAndItsLetter()
{
    StartedProgram program;
    QVERIFY(QTest::qWaitForWindowActive(program.frame.get()));
    QStringList letters;
    // Every top-level menu title needs a mnemonic, none used twice. Alt with the first key of that
    // mnemonic must open the menu, which is polled for and then closed before the next one.
    for (QAction *entry : program.frame->menuBar()->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(entry->text());
        QVERIFY2(!mnemonic.isEmpty(), qPrintable(entry->text()));
        QVERIFY2(!letters.contains(mnemonic.toString()), qPrintable(entry->text()));
        letters.append(mnemonic.toString());
        QTest::keyClick(program.frame.get(), mnemonic[0].key(), Qt::AltModifier);
        QTRY_VERIFY2(entry->menu()->isVisible(), qPrintable(entry->text()));
        entry->menu()->close();
    }
}

// A command that is not part of this release is disabled and says so, in the menu, the status
// bar and the toolbar alike.
void TestMainWindow::onlineUpgradeIsPlainlyAbsent()
{
    // The disabled 在线升级 command carries NotProvidedHint. The menu holding it shows tooltips, so
    // the hint can be seen there. Status panel 4 ends with the command's text, disabled with the
    // same hint. The tool bar's 教学演示 button is disabled with that hint too.
    StartedProgram program;
    QAction *upgrade = nullptr;
    for (QAction *action : program.frame->menuBar()->findChildren<QAction *>()) {
        if (action->text() == u"在线升级"_s)
            upgrade = action;
    }
    QVERIFY(upgrade != nullptr);
    QVERIFY(!upgrade->isEnabled());
    QCOMPARE(upgrade->toolTip(), NotProvidedHint);
    const QObjectList holders = upgrade->associatedObjects();
    const auto menu = std::find_if(holders.begin(), holders.end(), [](QObject *holder) {
        return qobject_cast<QMenu *>(holder) != nullptr;
    });
    QVERIFY(menu != holders.end() && qobject_cast<QMenu *>(*menu)->toolTipsVisible());

    QLabel *panel = program.frame->statusPanel(4);
    QVERIFY(panel->text().endsWith(u"在线升级"_s));
    QVERIFY(!panel->isEnabled());
    QCOMPARE(panel->toolTip(), NotProvidedHint);

    const QList<QAction *> tools = program.frame->findChild<QToolBar *>(u"tbMain"_s)->actions();
    const auto demo = std::find_if(tools.begin(), tools.end(), [](const QAction *action) {
        return action->text() == u"教学演示"_s;
    });
    QVERIFY(demo != tools.end() && !(*demo)->isEnabled());
    QCOMPARE((*demo)->toolTip(), NotProvidedHint);
}

// 保存, 另存为 and 关闭工程 act on the project window in front: with the manager or nothing in
// front they are shown disabled with the reason, in the menu and on the tool bar alike.
void TestMainWindow::projectCommandsFollowTheActiveTab()
{
    StartedProgram program;
    const QList<QAction *> tools = program.frame->findChild<QToolBar *>(u"tbMain"_s)->actions();
    // Gives one entry per menu action with that caption, then one per tool bar action: on when
    // enabled, else its tooltip. 保存 and 关闭工程 are in both places, 另存为... and 关闭所有工程 only in the
    // menu.
    const auto commandState = [&](const QString &caption) {
        QStringList states;
        for (QAction *action : program.frame->menuBar()->findChildren<QAction *>()) {
            if (action->text() == caption)
                states.append(action->isEnabled() ? u"on"_s : action->toolTip());
        }
        for (QAction *action : tools) {
            if (action->text() == caption)
                states.append(action->isEnabled() ? u"on"_s : action->toolTip());
        }
        return states;
    };
    const QString hint = u"当前没有选中的工程窗口。"_s;
    QCOMPARE(commandState(u"保存"_s), (QStringList{hint, hint}));
    QCOMPARE(commandState(u"另存为..."_s), QStringList{hint});
    QCOMPARE(commandState(u"关闭工程"_s), (QStringList{hint, hint}));
    const QString noneOpen = u"没有打开的工程窗口。"_s;
    QCOMPARE(commandState(u"关闭所有工程"_s), QStringList{noneOpen});

    // The manager in front counts as no project window, so 保存 stays disabled.
    program.addProject(u"工程管理"_s, TabTag::Manager);
    QCOMPARE(commandState(u"保存"_s), (QStringList{hint, hint}));
    program.addProject(u"变电站改造"_s, 7);
    QCOMPARE(commandState(u"保存"_s), (QStringList{u"on"_s, u"on"_s}));
    QCOMPARE(commandState(u"另存为..."_s), QStringList{u"on"_s});
    QCOMPARE(commandState(u"关闭所有工程"_s), QStringList{u"on"_s});

    // With the manager selected, 关闭工程 is disabled, while 关闭所有工程 stays enabled because a project is
    // still open.
    program.frame->tcMain()->setCurrentIndex(0);
    QCOMPARE(commandState(u"关闭工程"_s), (QStringList{hint, hint}));
    QCOMPARE(commandState(u"关闭所有工程"_s), QStringList{u"on"_s});
    program.frame->tcMain()->setCurrentIndex(1);
    // After the only project closes, the manager is left, and 关闭所有工程 again says no project window
    // is open.
    QVERIFY(program.frame->closeActiveChild());
    QCOMPARE(commandState(u"另存为..."_s), QStringList{hint});
    QCOMPARE(commandState(u"关闭所有工程"_s), QStringList{noneOpen});
}

void TestMainWindow::dialogsStartOnTheDesktopOrHome_data()
{
    QTest::addColumn<bool>("desktopExists");
    QTest::newRow("desktop folder") << true;
    QTest::newRow("no desktop folder") << false;
}

// The import and statistics dialogs start on the desktop; without one they start at home.
void TestMainWindow::dialogsStartOnTheDesktopOrHome()
{
    QFETCH(bool, desktopExists);
    QTemporaryDir config;
    const QString desktop = config.filePath(u"桌面"_s);
    if (desktopExists)
        QVERIFY(QDir().mkpath(desktop));
    QFile dirs(config.filePath(u"user-dirs.dirs"_s));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // user-dirs.dirs names the desktop folder whether or not it exists; the second row leaves it
    // uncreated.
    dirs.write("XDG_DESKTOP_DIR=\"" + desktop.toUtf8() + "\"\n");
    dirs.close();
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    StartedProgram program;
    // DesktopPath is worked out during the start, so XDG_CONFIG_HOME can be restored, or unset
    // when it was not set, right after the start.
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(DesktopPath, desktopExists ? desktop : QDir::homePath());
}

void TestMainWindow::helpShowsThePageOfTheActiveChild()
{
    StartedProgram program;
    QVERIFY(writeFile(AppPath + u"help/软件介绍.html"_s, "<p>intro</p>"));
    QVERIFY(writeFile(AppPath + u"help/工程编制/基本信息.html"_s, "<p>page</p>"));
    triggerCommand(*program.frame, u"使用帮助"_s);
    auto *browser = program.frame->findChild<QTextBrowser *>(u"helpBrowser"_s);
    QVERIFY(browser != nullptr && browser->isVisible());
    // With no child open, help opens the introduction page; with a project in front, the same
    // browser switches to that child's helpTopic page.
    QCOMPARE(browser->source().toLocalFile(), AppPath + u"help/软件介绍.html"_s);

    program.addProject(u"线路大修"_s, 3);
    triggerCommand(*program.frame, u"使用帮助"_s);
    QCOMPARE(browser->source().toLocalFile(), AppPath + u"help/工程编制/基本信息.html"_s);
    QVERIFY(program.fixture.notifier().messages.isEmpty());
}

void TestMainWindow::templateCommandsOpenTheirWindows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    QTest::newRow("fees") << u"维护取费表"_s << u"frmWHQF"_s;
    QTest::newRow("other costs") << u"维护其他费"_s << u"frmWHQTF"_s;
}

void TestMainWindow::templateCommandsOpenTheirWindows()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    StartedProgram program;
    QVERIFY(program.started);
    // The quota libraries are added so the template window has templates to list.
    QVERIFY(program.fixture.addQuotaLibraries());
    QString shown;
    int templates = 0;
    // The zero timer fires inside the command's modal loop, where the template window is the
    // active modal widget. reject() ends the loop so that triggerCommand returns; if no window is
    // found, shown stays empty and the compare fails.
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<CostTemplateWindow *>(QApplication::activeModalWidget());
        if (editor == nullptr)
            return;
        shown = editor->objectName();
        templates = editor->templateList()->count();
        editor->reject();
    });
    triggerCommand(*program.frame, command);
    QCOMPARE(shown, window);
    QVERIFY(templates > 0);
    QVERIFY(program.fixture.notifier().messages.isEmpty());
}

void TestMainWindow::aboutBoxShowsVersionAndDate()
{
    // Day and month are written with two digits: 8 May 2013 shows as 2013年05月08日.
    VersionDate = QDateTime(QDate(2013, 5, 8), QTime());
    TfrmAbout about;
    QCOMPARE(about.Label1->text(), u"软件版本：Ver"_s + AppVersion);
    QCOMPARE(about.Label2->text(), u"版本日期：2013年05月08日"_s);
}

void TestMainWindow::equipmentLibraryCommandShowsTheEditorModally()
{
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(QDir().mkpath(AppPath + u"设备材料库"_s));
    // The shipped empty library is copied in as 空库.jgsc; the editor lists it by name without the
    // suffix.
    QVERIFY(QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/BZ/SCK.bsc"), AppPath + u"设备材料库/空库.jgsc"_s));
    QString shownLibrary;
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<TfrmWHSBCL *>(QApplication::activeModalWidget());
        if (!editor)
            return;
        shownLibrary = editor->cbZCBB->currentText();
        editor->btnClose->click();
    });
    triggerCommand(*program.frame, u"维护设备材料库"_s);
    QCOMPARE(shownLibrary, u"空库"_s);
    // After btnClose no editor is left among the frame's children.
    QVERIFY(program.frame->findChildren<TfrmWHSBCL *>().isEmpty());
}

void TestMainWindow::resourceLibraryCommandShowsTheEditorModally()
{
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.fixture.addQuotaLibraries());
    // Set before the command so the editor opens this library, whose version the combo is expected
    // to show.
    RCJLibFile = QuotaLibPath + u"RCJ.bde"_s;
    QString shownVersion;
    QTimer::singleShot(0, [&] {
        auto *editor = qobject_cast<TfrmWHRCJ *>(QApplication::activeModalWidget());
        if (!editor)
            return;
        shownVersion = editor->cbDEBB->currentText();
        editor->btnClose->click();
    });
    triggerCommand(*program.frame, u"维护材机库"_s);
    QCOMPARE(shownVersion, u"2010技改定额"_s);
    QVERIFY(program.frame->findChildren<TfrmWHRCJ *>().isEmpty());
    QVERIFY(program.fixture.notifier().messages.isEmpty());
}

void TestMainWindow::inputDialogFileNameCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("stillShown");
    QTest::addColumn<int>("messages");
    // Surrounding spaces are trimmed, so blank, . and .. are refused, as are names with / or \;
    // each refusal gives one message and keeps the dialog open. Dots inside a name, even two in a
    // row, are allowed.
    QTest::newRow("plain name") << u"2013华北装材"_s << true << false << 0;
    QTest::newRow("dots inside a name") << u"v1.2 模板"_s << true << false << 0;
    QTest::newRow("empty") << u"  "_s << false << true << 1;
    QTest::newRow("slash") << u"a/b"_s << false << true << 1;
    QTest::newRow("backslash") << u"a\\b"_s << false << true << 1;
    QTest::newRow("parent folder") << u".."_s << false << true << 1;
    QTest::newRow("current folder") << u" . "_s << false << true << 1;
    QTest::newRow("two dots inside a name") << u"a..b"_s << true << false << 0;
}

void TestMainWindow::inputDialogFileNameCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(bool, stillShown);
    QFETCH(int, messages);
    // The fixture is not started; it is here so that its notifier receives the dialog's messages.
    ProgramFolderFixture fixture;
    TfrmPubIn dialog;
    dialog.setFileNameCheck(true);
    dialog.show();
    dialog.edIn->setText(text);
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"btnOK"_s), Qt::LeftButton);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.isVisible(), stillShown);
    QCOMPARE(fixture.notifier().messages.size(), messages);
}

void TestMainWindow::enterInTheInputBoxIsOk()
{
    TfrmPubIn dialog;
    dialog.show();
    // Without the file-name check, Return accepts even an empty box.
    QTest::keyClick(dialog.edIn, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void TestMainWindow::enterRefusesABadNameOnce()
{
    ProgramFolderFixture fixture;
    TfrmPubIn dialog;
    dialog.setFileNameCheck(true);
    dialog.show();
    dialog.edIn->setText(u"a/b"_s);
    // Return on a bad name gives exactly one message and keeps the dialog open; a good name then
    // accepts it without another message.
    QTest::keyClick(dialog.edIn, Qt::Key_Return);
    QCOMPARE(fixture.notifier().messages.size(), 1);
    QVERIFY(dialog.isVisible());
    dialog.edIn->setText(u"a"_s);
    QTest::keyClick(dialog.edIn, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(fixture.notifier().messages.size(), 1);
}

void TestMainWindow::progressWindowStaysOnTopAndFreesItself()
{
    // The QPointer turns null when the window is deleted, which is how the test sees that closing
    // frees it.
    QPointer<TfrmJDT> progress = new TfrmJDT;
    QVERIFY(progress->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(progress->windowTitle(), u"进度条"_s);
    progress->Label1->setText(u"正在导入工程..."_s);
    // The parts become the bar's range: 4 parts with 3 done gives maximum 4 and value 3.
    progress->setTotalParts(4);
    progress->show();
    progress->setPartsComplete(3);
    QCOMPARE(progress->RzPB_TS->value(), 3);
    QCOMPARE(progress->RzPB_TS->maximum(), 4);
    progress->close();
    // Polled, as the deletion may only happen once events are processed.
    QTRY_VERIFY(progress.isNull());
}

void TestMainWindow::standardDialogsSpeakChinese()
{
    QVERIFY(installQtTranslations(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, u"提示"_s, u"继续？"_s,
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), u"确定"_s);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"取消"_s);
    // The Yes and No texts carry a mnemonic marker, which is removed before comparing.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), u"是(Y)"_s);
    QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), u"否(N)"_s);

    QFileDialog dialog;
    // Qt's own dialog is needed here, since only it has these labels as child widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QCOMPARE(dialog.findChild<QLabel *>(u"lookInLabel"_s)->text(), u"查找范围："_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"fileTypeLabel"_s)->text(), u"文件类型："_s);
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
