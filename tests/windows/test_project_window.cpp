// The project window: opening a project and the buttons of the sub-project tree.
#include "app/startup/ProgramFolder.h"
#include "core/data/uDM.h"
#include "core/frame/FrameTags.h"
#include "workbench/project/uDGXM.h"

#include "OpenProjectFixture.h"
#include "TestRows.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Sets the global CurUserName before starting the fixture, so every test that begins here runs as
// the same user; start()'s result is handed back for the caller's QVERIFY.
bool startProgram(ProgramFolderFixture &fixture)
{
    CurUserName = u"张工"_s;
    return fixture.start();
}

// XMID, JYLJ and StartItem are set before show() because OpenProject, which each test calls next,
// works from them; the new-project test expects the tree's root to carry the title given here, and
// the returned pointer owns the window until the test ends.
std::unique_ptr<TfrmDGXM> openWindow(int xmid, const QString &workingCopy, const QString &startItem = {})
{
    auto window = std::make_unique<TfrmDGXM>();
    window->XMID = xmid;
    window->JYLJ = workingCopy;
    window->StartItem = startItem;
    window->setWindowTitle(u"新建工程001"_s);
    window->show();
    return window;
}

// The project's working copy, closed, holding a project whose sub-projects are, in PX order,
// the keys given; empty when it cannot be made.
QString projectWithOrder(OpenProjectFixture &project, const QList<int> &order)
{
    // Set again here because callers of this helper go through OpenProjectFixture rather than
    // startProgram.
    CurUserName = u"张工"_s;
    // One sub-project per key in order, so {4, 2, 3} asks for three.
    if (!project.createProject(u"工程"_s, static_cast<int>(order.size())))
        return {};
    QStringList failures;
    // Key order[i] gets PX i+1, so {4, 2, 3} stores 4:1, 2:2, 3:3; every sub-project also gets
    // GCLX 通信工程, which is what later labels end with; each statement's error text is collected
    // rather than checked at once.
    for (qsizetype i = 0; i < order.size(); ++i)
        failures << statementError(project.document.connection(), u"update JBXX set PX=?,GCLX='通信工程' where ID=?"_s,
                                   {i + 1, order.at(i)});
    // Closed so that the window opens the file through its own connection.
    project.document.close();
    // An empty string means the statement succeeded; only real errors remain to decide the result.
    failures.removeAll(QString());
    return failures.isEmpty() ? project.workingCopy : QString();
}

QStringList nodeTexts(const TfrmDGXM &window)
{
    // Only the first top-level item's children are read; with no root the loop never runs and the
    // list is empty.
    const QTreeWidgetItem *root = window.findChild<QTreeWidget *>(u"tvGCGL"_s)->topLevelItem(0);
    QStringList texts;
    for (int i = 0; root != nullptr && i < root->childCount(); ++i)
        texts.append(root->child(i)->text(0));
    return texts;
}

// Sub-project keys with their PX, in PX order, as "id:px".
QStringList storedOrder(TfrmDGXM &window)
{
    // Read through the window's own connection, so rows the window has just written are seen.
    return readLines(window.acPub(), u"select ID||':'||PX from JBXX where XM=0 order by PX"_s);
}

void click(TfrmDGXM &window, int button)
{
    // Buttons are found by the number in their object name; the tests use 1 to add, 2 to delete, 3
    // to move up and 4 to move down.
    QTest::mouseClick(window.findChild<QToolButton *>(u"RxSpeedButton%1"_s.arg(button)), Qt::LeftButton);
}

// Whether 上移 (3) and 下移 (4) can be pressed, as "up down" with 1 or 0.
QString moveButtons(TfrmDGXM &window)
{
    const auto enabled = [&window](int button) {
        return window.findChild<QToolButton *>(u"RxSpeedButton%1"_s.arg(button))->isEnabled() ? u"1"_s : u"0"_s;
    };
    return enabled(3) + u' ' + enabled(4);
}

} // namespace

// Each slot makes its own fixture and window, so no state carries from one test to the next.
class TestProjectWindow : public QObject
{
    Q_OBJECT

private slots:
    void newProjectShowsItsFirstSubProject();
    void buttonsAddMoveAndDeleteSubProjects();
    void deleteAsksAndKeepsTheLastSubProject();
    void treeChangesRecomputeTheGrandSummary_data();
    void treeChangesRecomputeTheGrandSummary();
    void startItemSelectsItsSubProject_data();
    void startItemSelectsItsSubProject();
    void failedConnectionIsReported();
    void clickingTheRootSelectsTheFirstSubProject();
    void statementErrorsAreShownAndSwallowed();
    void treeAndLabelFollowTheEditedNameAndKinds();
    void theLibraryBoxListsALibraryMadeWhileTheProjectIsOpen();
};

void TestProjectWindow::newProjectShowsItsFirstSubProject()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    // A copy of the project template with the new-project tag: the tree's root gets the window
    // title.
    auto window = openWindow(TabTag::NewProject, fixture.projectTemplateCopy());
    QVERIFY(window->OpenProject());
    QVERIFY(!window->Busy);
    auto *tree = window->findChild<QTreeWidget *>(u"tvGCGL"_s);
    QCOMPARE(tree->topLevelItem(0)->text(0), u"新建工程001"_s);
    QCOMPARE(nodeTexts(*window), QStringList{u"技改工程-架空线路"_s});
    // Key 2 is the template's only sub-project, and it becomes current on opening.
    QCOMPARE(window->GCID, u"2"_s);
    QCOMPARE(window->GCIDList, QStringList{u"2"_s});
    QCOMPARE(window->PXList, QStringList{u"1"_s});
    QCOMPARE(window->findChild<QTabWidget *>(u"pcDGXM"_s)->currentIndex(), 0);
    QCOMPARE(window->findChild<QTabWidget *>(u"pcDGXM"_s)->count(), 9);
    QCOMPARE(window->findChild<QLabel *>(u"lbCurrent"_s)->text(), u"当前工程：技改工程-架空线路"_s);
    QCOMPARE(window->helpTopic(), u"工程编制/基本信息.html"_s);
}

void TestProjectWindow::buttonsAddMoveAndDeleteSubProjects()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    auto window = openWindow(TabTag::NewProject, fixture.projectTemplateCopy());
    QVERIFY(window->OpenProject());
    // With one sub-project neither move is possible, so both buttons start disabled.
    QCOMPARE(moveButtons(*window), u"0 0"_s);
    click(*window, 1); // add: 2 3
    click(*window, 1); // add: 2 3 4
    // The newest sub-project becomes current and it is last, so only up is enabled and down's
    // tooltip says why.
    QCOMPARE(moveButtons(*window), u"1 0"_s);
    QCOMPARE(window->findChild<QToolButton *>(u"RxSpeedButton4"_s)->toolTip(), u"已是最后一个分项工程。"_s);
    QCOMPARE(window->GCID, u"4"_s);
    QCOMPARE(nodeTexts(*window).size(), 3);
    // New keys continue from the template's 2, and PX follows tree order.
    QCOMPARE(storedOrder(*window), (QStringList{u"2:1"_s, u"3:2"_s, u"4:3"_s}));
    click(*window, 3); // up: 2 4 3
    click(*window, 3); // up: 4 2 3
    QCOMPARE(moveButtons(*window), u"0 1"_s);
    QCOMPARE(window->findChild<QToolButton *>(u"RxSpeedButton3"_s)->toolTip(), u"已是第一个分项工程。"_s);
    // A disabled button ignores the click, so GCID and the order stay as they were.
    click(*window, 3); // already first: nothing
    QCOMPARE(window->GCID, u"4"_s);
    QCOMPARE(window->GCIDList, (QStringList{u"4"_s, u"2"_s, u"3"_s}));
    QCOMPARE(storedOrder(*window), (QStringList{u"4:1"_s, u"2:2"_s, u"3:3"_s}));
    // Deleting the first of 4 2 3 makes 2, now in that place, current, and PX is renumbered from
    // 1.
    click(*window, 2); // delete 4: 2 3, the one in its place becomes current
    QCOMPARE(window->GCID, u"2"_s);
    QCOMPARE(storedOrder(*window), (QStringList{u"2:1"_s, u"3:2"_s}));
    click(*window, 4); // down: 3 2
    QCOMPARE(moveButtons(*window), u"1 0"_s);
    click(*window, 4); // already last: nothing
    // The new entry copies the current sub-project 2, which is why both node texts match at the
    // end.
    click(*window, 1); // add a copy of 2: 3 2 5
    QCOMPARE(window->GCIDList, (QStringList{u"3"_s, u"2"_s, u"5"_s}));
    QCOMPARE(window->PXList, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(storedOrder(*window), (QStringList{u"3:1"_s, u"2:2"_s, u"5:3"_s}));
    // With no next entry, the previous one, 2 at index 1, becomes current in both GCID and the
    // tree.
    click(*window, 2); // delete the last: the previous one becomes current
    QCOMPARE(window->GCID, u"2"_s);
    QCOMPARE(storedOrder(*window), (QStringList{u"3:1"_s, u"2:2"_s}));
    auto *tree = window->findChild<QTreeWidget *>(u"tvGCGL"_s);
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(1));
    QCOMPARE(nodeTexts(*window), (QStringList{u"技改工程-架空线路"_s, u"技改工程-架空线路"_s}));
}

void TestProjectWindow::deleteAsksAndKeepsTheLastSubProject()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    auto window = openWindow(TabTag::NewProject, fixture.projectTemplateCopy());
    QVERIFY(window->OpenProject());
    RecordingPrompter &prompter = fixture.prompter();
    // A No answer means any question asked would leave the rows in place.
    prompter.standingAnswer = UserPrompter::Answer::No;
    // With one sub-project the refusal notice comes before any question, so the prompter stays
    // empty.
    click(*window, 2);
    QCOMPARE(fixture.notifier().messages, QStringList{u"不能删除，至少保留一个工程。"_s});
    QCOMPARE(fixture.notifier().captions, QStringList{u"提示"_s});
    QVERIFY(prompter.questions.isEmpty());
    click(*window, 1);
    // Now there are two, so the question is asked; the answer No keeps both rows.
    click(*window, 2);
    QCOMPARE(prompter.questions, QStringList{u"确实要删除工程［技改工程-架空线路］吗？"_s});
    QCOMPARE(storedOrder(*window), (QStringList{u"2:1"_s, u"3:2"_s}));
}

void TestProjectWindow::treeChangesRecomputeTheGrandSummary_data()
{
    // Each row is given as GCID|XH|SJLB|HJ|BL from HZB, along with the GCZJ expected on the
    // project row.
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("projectCost");
    // Shares: 100/400 = 25 %, 300/400 = 75 %; after the delete 300/300 = 100 %.
    QTest::newRow("add: the new one has no total yet")
        << 1 << QStringList{u"2|01|91|100|25"_s, u"3|02|91|300|75"_s, u"1||98|400|0"_s, u"1||99|100|0"_s} << u"400"_s;
    // Moving 2 down renumbers XH by tree position: 3 becomes 01 and 2 becomes 02, while the shares
    // stay with their totals.
    QTest::newRow("move 2 down: numbered in the new order")
        << 4 << QStringList{u"3|01|91|300|75"_s, u"2|02|91|100|25"_s, u"1||98|400|0"_s, u"1||99|100|0"_s} << u"400"_s;
    // With 2 gone, 3's 300 is the whole total: 300/300 gives 100, and GCZJ drops to 300.
    QTest::newRow("delete 2: 3 alone") << 2 << QStringList{u"3|01|91|300|100"_s, u"1||98|300|0"_s, u"1||99|100|0"_s}
                                       << u"300"_s;
}

// Sub-projects 2 (total 100) and 3 (total 300) and an out-of-date grand summary that has only
// its total row: adding, moving and deleting a sub-project each rebuild it in the tree's order.
void TestProjectWindow::treeChangesRecomputeTheGrandSummary()
{
    // The seeded rows give each sub-project a total under SJLB 38 and leave the 98 total row
    // stale, with no 91 rows.
    QFETCH(int, button);
    QFETCH(QStringList, rows);
    QFETCH(QString, projectCost);
    OpenProjectFixture project;
    const QString copy = projectWithOrder(project, {2, 3});
    QVERIFY(!copy.isEmpty());
    auto window = openWindow(7, copy);
    QVERIFY(window->OpenProject());
    QCOMPARE(window->GCID, u"2"_s);
    for (const QString &sql : {u"insert into HZB(GCID,AZGCF,HJ,SJLB) values(2,100,100,38),(3,300,300,38)"_s,
                               u"insert into HZB(GCID,GCMC,AZGCF,HJ,SJLB) values(1,'合  计',400,400,98)"_s,
                               u"update JBXX set GCZJ=400 where XM<>0"_s})
        QCOMPARE(statementError(window->acPub(), sql), QString());
    // Yes lets the delete case go through its question without stopping.
    project.program.prompter().standingAnswer = UserPrompter::Answer::Yes;
    click(*window, button);
    // Only the rebuilt summary rows above SJLB 90 are compared, ordered by kind and then by
    // number.
    QCOMPARE(readLines(window->acPub(), u"select GCID,XH,SJLB,HJ,BL from HZB where SJLB>90 order by SJLB,XH"_s), rows);
    QCOMPARE(readLines(window->acPub(), u"select GCZJ from JBXX where XM<>0"_s), QStringList{projectCost});
}

void TestProjectWindow::startItemSelectsItsSubProject_data()
{
    QTest::addColumn<QString>("startItem");
    QTest::addColumn<QString>("gcid");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("xmKey");
    QTest::addColumn<QString>("regPX");
    // The start item names sub-project 3, which sits at position 2 in the stored order 4 2 3.
    QTest::newRow("named sub-project") << u"0000700312"_s << u"3"_s << 2 << u"00007"_s << u"12"_s;
    // With no start item, the lowest PX, key 4 at position 0, becomes current, and XMKey and RegPX
    // stay empty.
    QTest::newRow("no start item: first by PX") << QString() << u"4"_s << 0 << QString() << QString();
    // An unknown sub-project falls back to the first by PX, yet XMKey and RegPX are still filled
    // as in the named case.
    QTest::newRow("sub-project no longer there: first by PX") << u"0000700912"_s << u"4"_s << 0 << u"00007"_s
                                                              << u"12"_s;
}

void TestProjectWindow::startItemSelectsItsSubProject()
{
    QFETCH(QString, startItem);
    QFETCH(QString, gcid);
    QFETCH(int, position);
    QFETCH(QString, xmKey);
    QFETCH(QString, regPX);
    OpenProjectFixture project;
    const QString copy = projectWithOrder(project, {4, 2, 3});
    QVERIFY(!copy.isEmpty());
    auto window = openWindow(7, copy, startItem);
    QVERIFY(window->OpenProject());
    QCOMPARE(window->GCID, gcid);
    QCOMPARE(window->GCIDList, (QStringList{u"4"_s, u"2"_s, u"3"_s}));
    auto *tree = window->findChild<QTreeWidget *>(u"tvGCGL"_s);
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(position));
    // Every case opened with tag 7 lands on page 2, whichever sub-project is selected.
    QCOMPARE(window->findChild<QTabWidget *>(u"pcDGXM"_s)->currentIndex(), 2);
    QCOMPARE(window->XMKey, xmKey);
    QCOMPARE(window->RegPX, regPX);
    QCOMPARE(readCount(window->acPub(), u"select count(*) from JBXX"_s), 4); // opening an existing project writes no rows
}

void TestProjectWindow::failedConnectionIsReported()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    auto window = openWindow(7, fixture.userDataPath() + u"missing.lsdt"_s);
    // The file does not exist, so opening fails with one notice.
    QVERIFY(!window->OpenProject());
    QCOMPARE(fixture.notifier().messages, QStringList{u"连接该工程数据库失败，请检查。"_s});
    // openWindow showed the window; a failed open hides it again and leaves its connection closed.
    QVERIFY(!window->isVisible());
    QVERIFY(!window->acPub().isOpen());
}

void TestProjectWindow::clickingTheRootSelectsTheFirstSubProject()
{
    OpenProjectFixture project;
    const QString copy = projectWithOrder(project, {3, 2});
    QVERIFY(!copy.isEmpty());
    // The order is 3 then 2, and the start item makes 2 current, so selecting the root must move
    // the selection away from it.
    auto window = openWindow(7, copy, u"000070021"_s);
    QVERIFY(window->OpenProject());
    QCOMPARE(window->GCID, u"2"_s);
    auto *tree = window->findChild<QTreeWidget *>(u"tvGCGL"_s);
    // Selecting the root item is redirected to its first child, here key 3, and the label follows.
    tree->setCurrentItem(tree->topLevelItem(0));
    QCOMPARE(window->GCID, u"3"_s);
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
    QCOMPARE(window->findChild<QLabel *>(u"lbCurrent"_s)->text(), u"当前工程：技改工程-通信工程"_s);
}

void TestProjectWindow::statementErrorsAreShownAndSwallowed()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    auto window = openWindow(TabTag::NewProject, fixture.projectTemplateCopy());
    QVERIFY(window->OpenProject());
    // A failing statement returns false and shows the error text, which names the table, as one
    // notice instead of throwing.
    QVERIFY(!window->ExecSQL(u"update NoSuchTable set PX=1"_s));
    QCOMPARE(fixture.notifier().messages.size(), 1);
    QVERIFY(fixture.notifier().messages.at(0).contains(u"NoSuchTable"_s));
    QCOMPARE(fixture.notifier().captions, QStringList{u"提示"_s});
    // The value is bound as a parameter, so the quote in it is stored exactly as given.
    QVERIFY(window->ExecSQL(u"update JBXX set GCBH=? where ID=2"_s, {u"O'Neil"_s}));
    QCOMPARE(readLines(window->acPub(), u"select GCBH from JBXX where ID=2"_s), QStringList{u"O'Neil"_s});
}

// What page 0 shows is what the tree and the label show, before and after the tree is rebuilt
// by 添加 and after a save.
void TestProjectWindow::treeAndLabelFollowTheEditedNameAndKinds()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    auto window = openWindow(TabTag::NewProject, fixture.projectTemplateCopy());
    QVERIFY(window->OpenProject());
    auto *root = window->findChild<QTreeWidget *>(u"tvGCGL"_s)->topLevelItem(0);
    auto *label = window->findChild<QLabel *>(u"lbCurrent"_s);
    // Edits to page 0 update the tree node and the label at once, before any save, as FXMC-GCLX.
    window->findChild<QLineEdit *>(u"edGCMC"_s)->setText(u"甲线改造"_s);
    window->findChild<QComboBox *>(u"cbFXMC"_s)->setCurrentText(u"检修工程"_s);
    window->findChild<QComboBox *>(u"cbGCLX"_s)->setCurrentText(u"电缆线路"_s);
    QCOMPARE(nodeTexts(*window), QStringList{u"检修工程-电缆线路"_s});
    QCOMPARE(label->text(), u"当前工程：检修工程-电缆线路"_s);

    // Adding rebuilds the tree: the root takes the edited name, and the new second entry becomes
    // current.
    click(*window, 1);
    root = window->findChild<QTreeWidget *>(u"tvGCGL"_s)->topLevelItem(0);
    QCOMPARE(root->text(0), u"甲线改造"_s);
    const QStringList afterAdding = nodeTexts(*window);
    QCOMPARE(afterAdding.size(), 2);
    QCOMPARE(afterAdding.at(0), u"检修工程-电缆线路"_s);
    QCOMPARE(label->text(), u"当前工程："_s + afterAdding.at(1));

    window->findChild<QComboBox *>(u"cbGCLX"_s)->setCurrentText(u"变电工程"_s);
    QCOMPARE(label->text(), u"当前工程："_s + nodeTexts(*window).at(1));
    QVERIFY(nodeTexts(*window).at(1).endsWith(u"-变电工程"_s));
    // The save puts the edited GCLX in the stored rows, because moving up rebuilds the tree from
    // them.
    QVERIFY(window->SaveProject(1));
    click(*window, 3); // up: the tree is rebuilt from the saved rows
    // The moved entry keeps its own FXMC part and the saved 变电工程, and it now comes before the
    // first one.
    QCOMPARE(nodeTexts(*window), (QStringList{afterAdding.at(1).section(u'-', 0, 0) + u"-变电工程"_s,
                                             u"检修工程-电缆线路"_s}));
    QCOMPARE(window->findChild<QTreeWidget *>(u"tvGCGL"_s)->topLevelItem(0)->text(0), u"甲线改造"_s);
}

// A library made in the library editor while the project is open shows when the box opens; the
// chosen library stays chosen.
void TestProjectWindow::theLibraryBoxListsALibraryMadeWhileTheProjectIsOpen()
{
    ProgramFolderFixture fixture;
    QVERIFY(startProgram(fixture));
    // The libraries are copied into the test's program folder so the box has at least one entry to
    // choose.
    QVERIFY(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库"), fixture.appPath() + u"设备材料库"_s));
    auto window = openWindow(TabTag::NewProject, fixture.projectTemplateCopy());
    QVERIFY(window->OpenProject());
    auto *box = window->findChild<QComboBox *>(u"cbSBCLK"_s);
    QVERIFY(box != nullptr && box->count() > 0);
    const QString chosen = box->currentText();
    const QString folder = fixture.appPath() + u"设备材料库/"_s;
    // The new file appears only on disk; the box's list is not refreshed by the copy.
    QVERIFY(QFile::copy(folder + chosen + u".jgsc"_s, folder + u"新材料库.jgsc"_s));
    QVERIFY(box->findText(u"新材料库"_s) < 0);
    // Opening the popup rereads the folder, so the new library is listed afterwards while the
    // chosen text is kept.
    box->showPopup();
    box->hidePopup();
    QVERIFY(box->findText(u"新材料库"_s) >= 0);
    QCOMPARE(box->currentText(), chosen);
}

// QTEST_MAIN makes the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestProjectWindow)
#include "test_project_window.moc"
