/*
 * Qt Test cases that drive the project manager window, TfrmXMGL, either alone or as a child tab of
 * TfrmMain, against a register kept in the glXMGL table of the system database. Each test first
 * starts a ProgramFolderFixture and only then writes rows through SQL and creates project files
 * with makeProjectFile. It then acts through the window's actions, methods, mouse clicks and key
 * presses. Results are read back from the register model, the database, the project files, and the
 * fixture's recording prompter and notifier. Where no frame is used, setOpener captures what would
 * have been opened.
 */
#include "app/frame/FrameTabBar.h"
#include "core/frame/FrameTags.h"
#include "core/gridkit/GridKit.h"
#include "app/frame/Main.h"
#include "core/data/uDM.h"
#include "app/register/uXMGL.h"

#include "workbench/project/BasicInfoPage.h"
#include "workbench/project/uDGXM.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// QCOMPARE returns only from this helper, so a failed statement is recorded but the calling test
// carries on with its next line.
void exec(const QString &sql, const QVariantList &values = {})
{
    QCOMPARE(statementError(DM->acSys(), sql, values), QString());
}

// Three projects of one sub-project each; the second has a number, its file exists.
void fillRegister()
{
    // Only 乙 gets a real project file; the XMLJ paths of 甲 and 丙 name files that do not exist,
    // which the missing-file and batch tests rely on.
    QDir(AppPath).mkpath(u"工程文件"_s);
    QVERIFY(makeProjectFile(*DM, AppPath + u"工程文件/乙.kova"_s,
                            {{1, true, u"乙"_s, {}, {}, {}, 0}, {2, false, u"乙一"_s, u"架空线路"_s, {}, {}, 1}}));
    // In these rows each sub-project key is its project key plus three digits (00001 + 002), and
    // FLID repeats the project key. PX orders projects 1 to 3 and is shared by a project and its
    // sub-project. FXPX is 0 on project rows and 1 on sub-project rows.
    const QString insert = u"insert into glXMGL(ID,ZLID,FLID,PX,FXPX,GCMC,GCBH,GCLX,XMLJ,WJBB2) values(?,?,?,?,?,?,?,?,?,?)"_s;
    const QString none;
    exec(insert, {1, u"00001"_s, u"00001"_s, 1, 0, u"甲"_s, none, none, u"./工程文件/甲.kova"_s, u"1.0.0.0"_s});
    exec(insert, {2, u"00001002"_s, u"00001"_s, 1, 1, u"甲一"_s, u"S1"_s, u"变电工程"_s, none, u"1.0.0.0"_s});
    exec(insert, {3, u"00003"_s, u"00003"_s, 2, 0, u"乙"_s, u"B-7"_s, none, u"./工程文件/乙.kova"_s, u"0.9.0.0"_s});
    exec(insert, {4, u"00003002"_s, u"00003"_s, 2, 1, u"乙一"_s, none, u"架空线路"_s, none, u"0.9.0.0"_s});
    exec(insert, {5, u"00005"_s, u"00005"_s, 3, 0, u"丙"_s, none, none, u"./工程文件/丙.kova"_s, u"1.0.0.0"_s});
    exec(insert, {6, u"00005002"_s, u"00005"_s, 3, 1, u"丙一"_s, none, u"架空线路"_s, none, u"1.0.0.0"_s});
}

// Only top-level rows are read, so the list shows projects in the model's current order and
// reflects filtering and moving, but never sub-projects.
QStringList projectNames(const TfrmXMGL &manager)
{
    QStringList names;
    const GridTreeModel *model = manager.registerModel();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->value(model->index(row, 0), u"GCMC"_s).toString());
    return names;
}

// The index of a register row, found by its ZLID key; tests pass it as the parent to reach that
// project's sub-project rows.
QModelIndex rowOf(const TfrmXMGL &manager, const QString &zlid)
{
    return manager.registerModel()->indexOfKey(zlid);
}

// The single click makes the cell current before the double click; both hit the centre of the cell
// in viewport coordinates, so callers scroll the cell into view first where it might be hidden.
void doubleClickCell(QAbstractItemView *view, const QModelIndex &index)
{
    const QPoint centre = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
}

// The manager shown with every project expanded, so that sub-project rows can be clicked.
void showExpanded(TfrmXMGL &manager)
{
    // The window is exposed before expanding, so visualRect gives real on-screen rectangles for
    // the clicks that follow.
    manager.resize(900, 400);
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    manager.dtXMGL->expandAll();
}

void clickRow(const TfrmXMGL &manager, const QString &zlid)
{
    // The view scrolls to the row before its rectangle is taken, so the click lands inside the
    // viewport.
    const QModelIndex index = rowOf(manager, zlid).siblingAtColumn(1);
    manager.dtXMGL->scrollTo(index);
    QTest::mouseClick(manager.dtXMGL->viewport(), Qt::LeftButton, {}, manager.dtXMGL->visualRect(index).center());
}

// Opened holds what the opener callback received, so a test can compare path and entry after
// openFocusedProject returns.
struct Opened {
    QString path;
    RegisterEntry entry;
};

} // namespace

// QTest runs these private slots in the order declared; each slot builds its own fixture and
// register, so none depends on another's state.
class TestProjectManager : public QObject
{
    Q_OBJECT

private slots:
    void defaultFolderListsItsProjectsAndOpensOne();
    // A _data slot supplies named rows; QTest runs the paired test once per row and QFETCH or
    // QTEST read the columns.
    void openingHandsTheFocusedRowToTheFrame_data();
    void openingHandsTheFocusedRowToTheFrame();
    void aSubProjectOfAFourDigitIdOpensFocused();
    void missingFileIsNamed();
    void movingStopsAtBothEndsAndMovesWholeProjects();
    void folderAddAndDeleteRefusals();
    void filterBarKeepsMatchingSubProjects();
    void filterBarOffersTheValuesOfTheRegisterWhenShown();
    void dateRangeReadsFromTheFirstDateToTheSecond();
    void subProjectNumbersFollowTheirProject();
    void subProjectNumberIsShownWhole();
    void batchEditReachesTheProjectFile();
    void clicksMarkOnlyTheClickedProject_data();
    void clicksMarkOnlyTheClickedProject();
    void aRowLocatedWhileControlIsHeldIsSelectedAlone();
    void folderSwitchWaitsUntilNoProjectIsOpen();
};

// End to end: the frame opens the manager, a folder becomes the default, its projects are
// listed, and a double click opens one in a project window.
void TestProjectManager::defaultFolderListsItsProjectsAndOpensOne()
{
    // XDG_DATA_HOME is set before the fixture starts, so on platforms that read it, the standard
    // data location lies inside the temporary directory.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", (dataHome.path() + u"/share"_s).toUtf8());
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    QDir(AppPath).mkpath(u"项目库"_s);
    QVERIFY(makeProjectFile(fixture.dm(), AppPath + u"项目库/b.kova"_s,
                            {{1, true, u"北线"_s, {}, {}, {}, 0}, {2, false, u"北线一"_s, u"架空线路"_s, {}, {}, 1}}));
    // The expected list puts 南站 from a.kova before 北线 from b.kova, the reverse of the order in
    // which the files were made.
    QVERIFY(makeProjectFile(fixture.dm(), AppPath + u"项目库/a.kova"_s,
                            {{1, true, u"南站"_s, {}, {}, {}, 0}, {2, false, u"南站一"_s, u"变电工程"_s, {}, {}, 1}}));
    // The fixture already holds one folder, as folderAddAndDeleteRefusals shows with two rows
    // after one add; this folder therefore becomes the last row, which folderRow picks.
    exec(u"insert into glGZML(ML,BZ,YX,PX) values('./项目库','',1,2)"_s);
    auto frame = std::make_unique<TfrmMain>();
    frame->show();
    // The frame may create the manager itself; only when the global frmXMGL is still null is one
    // added as a tab, and after that it must be set.
    if (frmXMGL == nullptr)
        frame->AddChildWindow(new TfrmXMGL, u"工程管理"_s, TabTag::Manager);
    QVERIFY(frmXMGL != nullptr);
    TfrmXMGL &manager = *frmXMGL;

    // Checking actFolders shows the folder panel. A double click on column 2 of a folder row makes
    // it the default, which sets DefWorkPath and lists that folder's projects.
    manager.actFolders->setChecked(true);
    QVERIFY(manager.pDir->isVisible());
    const int folderRow = manager.folderModel()->rowCount() - 1;
    doubleClickCell(manager.dtGZML, manager.folderModel()->index(folderRow, 2));

    QCOMPARE(DefWorkPath, u"./项目库"_s);
    QCOMPARE(projectNames(manager), (QStringList{u"南站"_s, u"北线"_s}));
    // Row 1 is 北线, given the order checked just above.
    const QModelIndex north = manager.registerModel()->index(1, 0);
    manager.dtXMGL->scrollTo(north);
    doubleClickCell(manager.dtXMGL, north);

    // FindItemWindow gives a tab index, negative when no window holds that file.
    QVERIFY(frame->FindItemWindow(AppPath + u"项目库/b.kova"_s) >= 0);
    QStringList tabs;
    for (int index = 0; index < frame->tcMain()->count(); ++index)
        tabs.append(frame->tcMain()->tabText(index));
    QVERIFY2(tabs.contains(u"北线"_s), qPrintable(tabs.join(u',')));

    // A batch edited in the register reaches the open window, so that its next save keeps it.
    const QModelIndex batch = manager.registerModel()->index(north.row(), 9, north.parent());
    // Column 9 of the project row holds the batch. setData there must reach the already open
    // TfrmDGXM through its basic info page header.
    QVERIFY(manager.registerModel()->setData(batch, u"2027第一批"_s, Qt::EditRole));
    auto *window = qobject_cast<TfrmDGXM *>(frame->childOfTab(frame->FindItemWindow(AppPath + u"项目库/b.kova"_s))->widget());
    QVERIFY(window != nullptr);
    QCOMPARE(window->basicInfoPage()->header().batch, u"2027第一批"_s);
    // A standing No answers any question asked while the frame closes, so the close never waits on
    // the prompter.
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

void TestProjectManager::openingHandsTheFocusedRowToTheFrame_data()
{
    // Every row focuses a row that shares 乙's file and expects id, name and version of that
    // project. The expected startItem ends with the project's PX: 2 for 乙, 4 for 丁. For the
    // eight-character key 00003002 it is appended directly (000030022), and the project row 00003
    // yields the same value. The nine-character key and the bare key 00007 take a slash
    // (000031000/2, 00007/4).
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("startItem");
    QTest::addColumn<QString>("fileVersion");
    QTest::newRow("project row") << u"00003"_s << 3 << u"乙"_s << u"000030022"_s << u"0.9.0.0"_s;
    QTest::newRow("sub-project row") << u"00003002"_s << 3 << u"乙"_s << u"000030022"_s << u"0.9.0.0"_s;
    QTest::newRow("sub-project of a four-digit ID") << u"000031000"_s << 3 << u"乙"_s << u"000031000/2"_s
                                                    << u"0.9.0.0"_s;
    // 丁 has no sub-project rows and points at 乙's file, so the expected path is the same in every
    // row.
    QTest::newRow("project without sub-project rows") << u"00007"_s << 8 << u"丁"_s << u"00007/4"_s << u"1.0.0.0"_s;
}

void TestProjectManager::openingHandsTheFocusedRowToTheFrame()
{
    QFETCH(QString, focused);
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    const QString insert = u"insert into glXMGL(ID,ZLID,FLID,PX,FXPX,GCMC,XMLJ,WJBB2) values(?,?,?,?,?,?,?,?)"_s;
    // ID 7 carries a nine-character sub-project key under FLID 00003, so it groups with 乙 beside
    // the eight-character 00003002.
    exec(insert, {7, u"000031000"_s, u"00003"_s, 2, 2, u"乙二"_s, QString(), u"0.9.0.0"_s});
    exec(insert, {8, u"00007"_s, u"00007"_s, 4, 0, u"丁"_s, u"./工程文件/乙.kova"_s, u"1.0.0.0"_s});
    TfrmXMGL manager;
    std::optional<Opened> opened;
    // The opener stands in for the frame: it records its arguments, and returning true reports a
    // successful open.
    manager.setOpener([&](const QString &path, const RegisterEntry &entry) {
        opened = Opened{path, entry};
        return true;
    });
    manager.dtXMGL->expandAll();
    manager.LocateRegisterRow(focused);

    QVERIFY(manager.openFocusedProject());
    QVERIFY(opened.has_value());
    QCOMPARE(opened->path, u"./工程文件/乙.kova"_s);
    QTEST(opened->entry.id, "id");
    QTEST(opened->entry.name, "name");
    QTEST(opened->entry.startItem, "startItem");
    QTEST(opened->entry.fileVersion, "fileVersion");
}

// Sub-project IDs 100 and 1000 side by side: the window opened from the row of 1000 shows
// that one and keeps the project's key and register order whole.
void TestProjectManager::aSubProjectOfAFourDigitIdOpensFocused()
{
    // Sub-project IDs 2, 100 and 1000 give register keys 00007002, 00007100 and 000071000; only
    // the last is nine characters long.
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    QDir(AppPath).mkpath(u"工程文件"_s);
    QVERIFY(makeProjectFile(*DM, AppPath + u"工程文件/丁.kova"_s,
                            {{1, true, u"丁"_s, {}, {}, {}, 0},
                             {2, false, u"丁二"_s, u"架空线路"_s, {}, {}, 1},
                             {100, false, u"丁百"_s, u"架空线路"_s, {}, {}, 2},
                             {1000, false, u"丁千"_s, u"架空线路"_s, {}, {}, 3}}));
    const QString insert = u"insert into glXMGL(ID,ZLID,FLID,PX,FXPX,GCMC,XMLJ) values(?,?,?,?,?,?,?)"_s;
    exec(insert, {7, u"00007"_s, u"00007"_s, 12, 0, u"丁"_s, u"./工程文件/丁.kova"_s});
    exec(insert, {8, u"00007002"_s, u"00007"_s, 12, 1, u"丁二"_s, QString()});
    exec(insert, {9, u"00007100"_s, u"00007"_s, 12, 2, u"丁百"_s, QString()});
    exec(insert, {10, u"000071000"_s, u"00007"_s, 12, 3, u"丁千"_s, QString()});
    auto frame = std::make_unique<TfrmMain>();
    frame->show();
    if (frmXMGL == nullptr)
        frame->AddChildWindow(new TfrmXMGL, u"工程管理"_s, TabTag::Manager);
    QVERIFY(frmXMGL != nullptr);
    frmXMGL->dtXMGL->expandAll();
    doubleClickCell(frmXMGL->dtXMGL, rowOf(*frmXMGL, u"000071000"_s).siblingAtColumn(1));

    const int tab = frame->FindItemWindow(AppPath + u"工程文件/丁.kova"_s);
    QVERIFY(tab >= 0);
    auto *window = qobject_cast<TfrmDGXM *>(frame->childOfTab(tab)->widget());
    QVERIFY(window != nullptr);
    // GCID must come out as 1000, the full sub-project ID. The current tree item, child 2 of the
    // first top-level item, is the third sub-project, 丁千.
    QCOMPARE(window->GCID, u"1000"_s);
    auto *tree = window->findChild<QTreeWidget *>(u"tvGCGL"_s);
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(2));
    // XMKey is the five-character project key and RegPX the PX of 12 written above, not parts cut
    // from the longer key.
    QCOMPARE(window->XMKey, u"00007"_s);
    QCOMPARE(window->RegPX, u"12"_s);
    // ZHDK is set on the opened row alone.
    QCOMPARE(readLines(DM->acSys(), u"select ZLID from glXMGL where ZHDK<>0"_s), QStringList{u"000071000"_s});
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

void TestProjectManager::missingFileIsNamed()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    TfrmXMGL manager;
    bool called = false;
    // The lambda assigns and returns true, so called shows whether opening was tried at all.
    manager.setOpener([&](const QString &, const RegisterEntry &) { return called = true; });
    manager.LocateRegisterRow(u"00001002"_s);

    // 00001002 belongs to 甲, whose file is absent. Opening fails before the opener is called, and
    // the message names the path from the project row's XMLJ.
    QVERIFY(!manager.openFocusedProject());
    QVERIFY(!called);
    QCOMPARE(fixture.notifier().messages.value(0), u"找不到工程［./工程文件/甲.kova］，请检查。"_s);
}

void TestProjectManager::movingStopsAtBothEndsAndMovesWholeProjects()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    TfrmXMGL manager;
    // At the first project, actMoveUp is disabled and a move up changes nothing.
    manager.LocateRegisterRow(u"00001"_s);
    QVERIFY(!manager.actMoveUp->isEnabled());
    QVERIFY(manager.actMoveDown->isEnabled());
    manager.moveProject(true);
    QCOMPARE(projectNames(manager), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));

    manager.dtXMGL->expandAll();
    // Moving from a sub-project row moves its whole project. The current row stays on that
    // sub-project, and 乙 is now first, so actMoveUp is disabled again.
    manager.LocateRegisterRow(u"00003002"_s);
    manager.moveProject(true);
    QCOMPARE(projectNames(manager), (QStringList{u"乙"_s, u"甲"_s, u"丙"_s}));
    QCOMPARE(manager.registerModel()->value(manager.dtXMGL->currentIndex(), u"ZLID"_s).toString(), u"00003002"_s);
    QVERIFY(!manager.actMoveUp->isEnabled());

    manager.LocateRegisterRow(u"00005"_s);
    QVERIFY(manager.actMoveUp->isEnabled());
    QVERIFY(!manager.actMoveDown->isEnabled());
    // At the last project, a move down is a no-op. The PX values read back show each project and
    // its sub-project sharing the new order: 乙 1, 甲 2, 丙 3.
    manager.moveProject(false);
    QCOMPARE(projectNames(manager), (QStringList{u"乙"_s, u"甲"_s, u"丙"_s}));
    QCOMPARE(readLines(DM->acSys(), u"select ZLID,PX from glXMGL order by ID"_s),
             (QStringList{u"00001|2"_s, u"00001002|2"_s, u"00003|1"_s, u"00003002|1"_s, u"00005|3"_s, u"00005002|3"_s}));
}

void TestProjectManager::folderAddAndDeleteRefusals()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    QDir(AppPath).mkpath(u"工程文件"_s);
    QDir(AppPath).mkpath(u"新库"_s);
    TfrmXMGL manager;
    RecordingPrompter &prompter = fixture.prompter();
    // The prompter hands out these paths to folder dialogs in order. Its answers serve the next
    // three questions in turn: No to the default switch, No to the first delete, Yes to the
    // second.
    prompter.paths = {AppPath + u"工程文件"_s, AppPath + u"新库"_s};
    prompter.answers = {UserPrompter::Answer::No, UserPrompter::Answer::No, UserPrompter::Answer::Yes};
    manager.actFolders->setChecked(true);
    const RecordingNotifier &notifier = fixture.notifier();

    // The first path, 工程文件, is already registered, shown as ./工程文件, so adding it is refused with a
    // message. The second add then succeeds and its row becomes current.
    manager.addFolder();
    QCOMPARE(prompter.dialogs.value(0).title, u"选择文件目录"_s);
    QCOMPARE(prompter.dialogs.value(0).path, TDM::XDToZD(DefWorkPath));
    QCOMPARE(notifier.messages.value(0), u"目录［./工程文件］已经存在。"_s);
    manager.addFolder();
    QCOMPARE(manager.folderModel()->rowCount(), 2);
    QCOMPARE(manager.dtGZML->currentIndex().row(), 1);

    // The questions name the folder as the list shows it, in full.
    const QString shown = manager.folderModel()->index(1, 0).data().toString();
    // The folder list shows the full form from TDM::XDToZD, and the questions must quote that same
    // text.
    QCOMPARE(shown, TDM::XDToZD(u"./新库"_s));
    manager.switchDefaultFolder();
    // startsWith is used because the question may carry more text after the quoted folder.
    QVERIFY(prompter.questions.value(0).startsWith(u"确实要把［"_s + shown + u"］设为默认目录吗？"_s));
    // The first delete is answered No and leaves two rows; the second is answered Yes and removes
    // the row.
    manager.deleteFolder();
    QCOMPARE(prompter.questions.value(1), u"确实要删除目录［"_s + shown + u"］吗？"_s);
    QCOMPARE(manager.folderModel()->rowCount(), 2);
    manager.deleteFolder();
    QCOMPARE(manager.folderModel()->rowCount(), 1);

    manager.dtGZML->setCurrentIndex(manager.folderModel()->index(0, 0));
    // Row 0 is the default folder: deleting it or making it default again is refused by a message,
    // not a question.
    manager.deleteFolder();
    QCOMPARE(notifier.messages.value(1), u"不能删除默认目录。"_s);
    manager.switchDefaultFolder();
    QCOMPARE(notifier.messages.value(2), u"此项已为默认目录。"_s);
    QCOMPARE(prompter.questions.size(), 3); // the refusals asked nothing
    // Column 1 of the default folder row does not accept edits.
    QVERIFY(!(manager.folderModel()->flags(manager.folderModel()->index(0, 1)) & Qt::ItemIsEditable));
}

void TestProjectManager::filterBarKeepsMatchingSubProjects()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    TfrmXMGL manager;
    // Showing the filter bar starts with the kind 工程类型 and a first value 全部.
    manager.actFilter->setChecked(true);
    QCOMPARE(manager.cbSXLX->currentText(), u"工程类型"_s);
    QCOMPARE(manager.cbSXZ1->itemText(0), u"全部"_s);

    // 甲 stays because its sub-project 甲一 has the type 变电工程, although the project row has none. Its
    // one matching sub-project stays under it.
    manager.cbSXZ1->setCurrentText(u"变电工程"_s);
    QCOMPARE(projectNames(manager), QStringList{u"甲"_s});
    QCOMPARE(manager.registerModel()->rowCount(manager.registerModel()->index(0, 0)), 1);

    // The name kind shows the edit box in place of the combo, and Return applies the typed text.
    manager.cbSXLX->setCurrentIndex(static_cast<int>(RegisterFilterKind::Name));
    QVERIFY(manager.edSXZ2->isVisibleTo(&manager));
    manager.edSXZ2->setText(u"丙"_s);
    QTest::keyClick(manager.edSXZ2, Qt::Key_Return);
    QCOMPARE(projectNames(manager), QStringList{u"丙"_s});

    // Hiding the filter bar brings back all three projects.
    manager.actFilter->setChecked(false);
    QCOMPARE(projectNames(manager), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
}

// The window was created on an empty register; projects saved since then are offered when the
// filter bar is shown, without choosing the kind again.
void TestProjectManager::filterBarOffersTheValuesOfTheRegisterWhenShown()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    TfrmXMGL manager;
    // The register is filled after the window exists, so RefreshRegister must reload it. The
    // offered values then come from GCLX of the reloaded rows, sorted here because their order is
    // not checked.
    fillRegister();
    manager.RefreshRegister();
    manager.actFilter->setChecked(true);
    QStringList offered;
    for (int index = 0; index < manager.cbSXZ1->count(); ++index)
        offered.append(manager.cbSXZ1->itemText(index));
    offered.sort();
    QCOMPARE(offered, (QStringList{u"全部"_s, u"变电工程"_s, u"架空线路"_s}));

    manager.cbSXZ1->setCurrentText(u"架空线路"_s);
    QCOMPARE(projectNames(manager), (QStringList{u"乙"_s, u"丙"_s}));
}

void TestProjectManager::dateRangeReadsFromTheFirstDateToTheSecond()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    TfrmXMGL manager;
    // The window is shown at a set width so the filter bar is laid out and the geometries can be
    // compared.
    manager.resize(1024, 600);
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    manager.actFilter->setChecked(true);
    manager.cbSXLX->setCurrentIndex(static_cast<int>(RegisterFilterKind::CompilingDate));
    auto *from = manager.pFind->findChild<QLabel *>(u"lbRangeFrom"_s);
    auto *to = manager.pFind->findChild<QLabel *>(u"lbRangeTo"_s);
    QVERIFY(from != nullptr && to != nullptr);
    QCOMPARE(from->text(), u"从"_s);
    QCOMPARE(to->text(), u"到"_s);
    // Each widget must be visible and start right of the previous one's right edge, reading from,
    // start date, to, end date.
    const QList<QWidget *> inOrder = {from, manager.dpKS, to, manager.dpJS};
    for (qsizetype index = 0; index < inOrder.size(); ++index) {
        QVERIFY(inOrder.at(index)->isVisible());
        if (index > 0)
            QVERIFY(inOrder.at(index - 1)->geometry().right() < inOrder.at(index)->x());
    }
}

void TestProjectManager::subProjectNumbersFollowTheirProject()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    TfrmXMGL manager;
    const GridTreeModel *model = manager.registerModel();
    // 乙's sub-project has no number of its own, so it shows the project number B-7 with -01
    // appended.
    QCOMPARE(model->index(0, 0, rowOf(manager, u"00003"_s)).data().toString(), u"B-7-01"_s);
    // A project without a number leaves its sub-project's own number.
    QCOMPARE(model->index(0, 0, rowOf(manager, u"00001"_s)).data().toString(), u"S1"_s);
    // A check state appears on project row 0, 甲, but not on 甲's sub-project row in column 8.
    QVERIFY(!model->index(0, 8, rowOf(manager, u"00001"_s)).data(Qt::CheckStateRole).isValid());
    QVERIFY(model->index(0, 8).data(Qt::CheckStateRole).isValid());
}

// At 1024 pixels a sub-project's number is shown whole beside the tree's indent.
void TestProjectManager::subProjectNumberIsShownWhole()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    // 乙's number becomes X-01, so its sub-project shows X-01-01.
    exec(u"update glXMGL set GCBH='X-01' where ID=3"_s);
    TfrmXMGL manager;
    manager.resize(1024, 600);
    manager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    manager.dtXMGL->expandAll();
    const QModelIndex number = manager.registerModel()->index(0, 0, rowOf(manager, u"00003"_s));
    QCOMPARE(number.data().toString(), u"X-01-01"_s);
    // PM_FocusFrameHMargin plus one pixel is added on each side, leaving room for the style's text
    // padding within the cell.
    const int margin = manager.dtXMGL->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, manager.dtXMGL) + 1;
    QVERIFY(manager.dtXMGL->fontMetrics().horizontalAdvance(number.data().toString()) + 2 * margin
            <= manager.dtXMGL->visualRect(number).width());
}

void TestProjectManager::batchEditReachesTheProjectFile()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    TfrmXMGL manager;
    GridTreeModel *model = manager.registerModel();
    const QModelIndex batch = model->index(0, 9, rowOf(manager, u"00003"_s));

    // The batch goes to row ID 2 in JBXX of 乙's file, leaving ID 1 empty, and to GCPC of the
    // sub-project's register row.
    QVERIFY(model->setData(batch, u"三批"_s, Qt::EditRole));
    QCOMPARE(linesInFile(*DM, AppPath + u"工程文件/乙.kova"_s, u"select ID,GCPC from JBXX order by ID"_s),
             (QStringList{u"1|"_s, u"2|三批"_s}));
    QCOMPARE(readLines(DM->acSys(), u"select GCPC from glXMGL where ZLID='00003002'"_s), QStringList{u"三批"_s});

    // The file of 甲 does not exist: the register keeps its old batch.
    QVERIFY(!model->setData(model->index(0, 9, rowOf(manager, u"00001"_s)), u"四批"_s, Qt::EditRole));
    // coalesce makes NULL and empty read alike, so either old value passes.
    QCOMPARE(readLines(DM->acSys(), u"select coalesce(GCPC,'') from glXMGL where ZLID='00001002'"_s),
             QStringList{QString()});
}

void TestProjectManager::clicksMarkOnlyTheClickedProject_data()
{
    QTest::addColumn<QStringList>("clicked");
    QTest::addColumn<QStringList>("marked");
    // The rows follow the rule above: a second project click moves the mark; any sub-project
    // click, whether under the marked project or another one, leaves no SZ flag set.
    QTest::newRow("one project, then another") << QStringList{u"00001"_s, u"00005"_s} << QStringList{u"00005"_s};
    QTest::newRow("sub-project of the marked project")
        << QStringList{u"00003"_s, u"00001"_s, u"00001002"_s} << QStringList{};
    QTest::newRow("sub-project of another project") << QStringList{u"00001"_s, u"00003002"_s} << QStringList{};
}

// One clicked row marks its project alone; a clicked sub-project row leaves no project marked.
void TestProjectManager::clicksMarkOnlyTheClickedProject()
{
    QFETCH(QStringList, clicked);
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    TfrmXMGL manager;
    // The window is shown and expanded so that sub-project rows have on-screen rectangles for
    // clickRow.
    showExpanded(manager);

    for (const QString &zlid : clicked)
        clickRow(manager, zlid);
    QTEST(readLines(DM->acSys(), u"select ZLID from glXMGL where SZ<>0 order by ZLID"_s), "marked");
}

// A project window's Ctrl+S refreshes the register and locates the saved project while Ctrl is
// still held: the located row is selected alone, and only its project is marked.
void TestProjectManager::aRowLocatedWhileControlIsHeldIsSelectedAlone()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    TfrmXMGL manager;
    showExpanded(manager);
    clickRow(manager, u"00001"_s);

    QWindow *window = manager.window()->windowHandle();
    // The key press goes to the window handle with ControlModifier, so
    // QGuiApplication::keyboardModifiers reports Ctrl while the register refreshes and the row is
    // located.
    QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::keyboardModifiers(), Qt::ControlModifier);
    manager.RefreshRegister();
    manager.LocateRegisterRow(u"00005"_s);
    QTest::keyRelease(window, Qt::Key_Control);

    QStringList selected;
    for (const QModelIndex &row : manager.dtXMGL->selectionModel()->selectedRows())
        selected.append(manager.registerModel()->value(row, u"ZLID"_s).toString());
    // Only 00005 may be selected: the earlier click on 00001 must not stay selected alongside it
    // while Ctrl is held.
    QCOMPARE(selected, QStringList{u"00005"_s});
    QCOMPARE(readLines(DM->acSys(), u"select ZLID from glXMGL where SZ<>0 order by ZLID"_s), QStringList{u"00005"_s});
}

// The reload of the register waits until no project window is open, so that no open project
// loses its register rows.
void TestProjectManager::folderSwitchWaitsUntilNoProjectIsOpen()
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", (dataHome.path() + u"/share"_s).toUtf8());
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fillRegister();
    const QString open = AppPath + u"工程文件/丁.kova"_s;
    QVERIFY(makeProjectFile(fixture.dm(), open, {{1, true, u"丁"_s, {}, {}, {}, 0}, {2, false, u"丁一"_s, {}, {}, {}, 1}}));
    QDir(AppPath).mkpath(u"项目库"_s);
    exec(u"insert into glGZML(ML,BZ,YX,PX) values('./项目库','',1,2)"_s);
    // The register is read before any switch, so the refused switch can be shown to leave it
    // unchanged.
    const QStringList registerBefore = readLines(DM->acSys(), u"select ZLID,GCMC from glXMGL order by ID"_s);
    auto frame = std::make_unique<TfrmMain>();
    frame->show();
    if (frmXMGL == nullptr)
        frame->AddChildWindow(new TfrmXMGL, u"工程管理"_s, TabTag::Manager);
    TfrmXMGL &manager = *frmXMGL;
    const QString workFolder = DefWorkPath;
    // OpenItem makes the project tab current, so the switch helper first brings the manager's tab
    // forward before using its folder panel.
    QVERIFY(frame->OpenItem(open));
    const auto switchToNewFolder = [&] {
        frame->tcMain()->setCurrentIndex(frame->FindTabIndex(manager.TabID));
        manager.actFolders->setChecked(true);
        doubleClickCell(manager.dtGZML, manager.folderModel()->index(manager.folderModel()->rowCount() - 1, 2));
    };

    fixture.notifier().messages.clear();
    switchToNewFolder();
    // With a project open, the switch is refused by one message, without a question. The default
    // folder and the register rows stay as they were.
    QCOMPARE(fixture.notifier().messages, QStringList{u"请先关闭所有工程。"_s});
    QVERIFY(fixture.prompter().questions.isEmpty());
    QCOMPARE(DefWorkPath, workFolder);
    QCOMPARE(readLines(DM->acSys(), u"select ZLID,GCMC from glXMGL order by ID"_s), registerBefore);

    frame->tcMain()->setCurrentIndex(frame->FindItemWindow(open));
    // Once the project window is closed, the same double click asks exactly one question and the
    // default becomes ./项目库.
    QVERIFY(frame->closeActiveChild());
    fixture.prompter().questions.clear();
    switchToNewFolder();
    QCOMPARE(fixture.prompter().questions.size(), 1);
    QCOMPARE(DefWorkPath, u"./项目库"_s);
    fixture.prompter().standingAnswer = UserPrompter::Answer::No;
    frame->close();
}

// QTEST_MAIN supplies main, creating the application and running every slot. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestProjectManager)
#include "test_project_manager.moc"
