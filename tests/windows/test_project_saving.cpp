// The project window's basic-information page, saving and closing, end to end on the
// offscreen platform.
#include "core/data/SqliteConnection.h"
#include "core/data/WorkingCopySession.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "app/frame/WidgetPrompter.h"
#include "app/frame/uWait.h"
#include "core/frame/FrameTags.h"
#include "core/frame/ProjectOpening.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/project/ProjectInfo.h"
#include "workbench/project/uDGXM.h"

#include "ProjectFiles.h"
#include "SaveDialogDriver.h"
#include "SavedProjectWindow.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Per-test harness. fixture supplies dm, prompter and notifier, and the tests script the prompter
// before each save. outside is a temporary directory away from the work folder, used for
// attachments and for saves the register must not see. QTemporaryDir removes it when the Program
// goes out of scope.
struct Program {
    ProgramFolderFixture fixture;
    QTemporaryDir outside;

    // Sets the user and AutoSave, starts the fixture, then points DefWorkPath at ./工程文件 and
    // creates that folder under AppPath so that saves into workFile paths count as in the work
    // folder. It returns false if the fixture fails or the folder can't be made; mkpath also
    // succeeds when the folder already exists.
    bool start()
    {
        CurUserName = u"张工"_s;
        // With AutoSave on, closing a changed project saves it without asking. Tests that need the
        // close question set it to false after starting.
        AutoSave = true;
        if (!fixture.start())
            return false;
        DefWorkPath = u"./工程文件"_s;
        return QDir().mkpath(AppPath + u"工程文件"_s);
    }

    // An absolute path inside the work folder. After a save the window keeps the same file
    // relative in XMLJ: workFile("甲.kova") ends up as "./工程文件/甲.kova".
    QString workFile(const QString &name) const { return AppPath + u"工程文件/"_s + name; }

    // A project window on a working copy of file (the template for a new project), with its
    // open-projects row, as the main window opens it.
    std::unique_ptr<TfrmDGXM> open(int xmid, const QString &file, const QString &startItem = {})
    {
        // The working copy made from file. Its path is stored both in the window's JYLJ and in the
        // glOpenList row, and the tests look that row up by JYLJ.
        const QString copy = fixture.dm().DecDataFile(file);
        // A new project has no saved file yet, so its row's XMLJ column is empty and its XMID is
        // TabTag::NewProject; later saves are checked to rewrite this XMID.
        fixture.dm().ExecSQL(fixture.dm().acSys(), u"insert into glOpenList(XMID,XMLJ,JYLJ) values(?,?,?)"_s,
                             {xmid, xmid == TabTag::NewProject ? QString() : file, copy});
        // Ids, paths and start item are filled in and the window is shown before OpenProject is
        // called. The title 新建工程001 matches the name the tests later expect in the proposed save
        // path and in the close question. A failed opening returns null, which every caller checks
        // with QVERIFY.
        auto window = std::make_unique<TfrmDGXM>();
        window->XMID = xmid;
        window->XMLJ = xmid == TabTag::NewProject ? QString() : file;
        window->JYLJ = copy;
        window->StartItem = startItem;
        window->setWindowTitle(u"新建工程001"_s);
        window->show();
        return window->OpenProject() ? std::move(window) : nullptr;
    }

    // Opens an already saved file through the shared helper, with no id or start item supplied
    // here; callers get null on failure.
    std::unique_ptr<TfrmDGXM> openFile(const QString &file) { return openProjectFile(fixture, file); }

    // Starts the program and opens a window on a new project, a working copy of the template.
    std::unique_ptr<TfrmDGXM> startWithNewProject()
    {
        // The template file AppPath/BZ/XM.bxm is opened with the id TabTag::NewProject. The result
        // is null if either starting or opening fails. Until a save succeeds the window keeps that
        // id, as the overwrite-refused test checks.
        return start() ? open(TabTag::NewProject, AppPath + u"BZ/XM.bxm"_s) : nullptr;
    }

    // Starts the program with a new project named name, every sheet computed, saved as file
    // and closed; opened again, it has nothing to compute.
    bool startWithComputedProject(const QString &name, const QString &file)
    {
        // The window lives only inside this function. Everything later tests need is the saved
        // file, and the close at the end must succeed for the setup to count.
        const std::unique_ptr<TfrmDGXM> created = startWithNewProject();
        if (!created)
            return false;
        // The name is typed before the save, so the saved header row carries it and the reopened
        // file shows it.
        created->findChild<QLineEdit *>(u"edGCMC"_s)->setText(name);
        // Every sheet with a wage total: leaving a quantity page with no edits computes nothing.
        for (int zlb : {1, 2, 3}) {
            // The rows go into the window's own acPub database, the one the save packs. Sheets 1,
            // 2 and 3 each get a wage total of 100, and any failed insert ends the setup with
            // false.
            if (!fixture.dm().ExecSQL(created->acPub(), u"insert into pYSB(GCID,ZLB,SJLB,HJ_QZGZ) values(?,?,0,100)"_s,
                                      {created->GCID, zlb}))
                return false;
        }
        // The sub-project computed as the window computes it, so that opening finds it current.
        created->findChild<QTabWidget *>(u"pcDGXM"_s)->setCurrentIndex(TfrmDGXM::PageGCHZ);
        created->ApplyConfig(true);
        // A new project's SaveProject(0) asks for a file through the prompter, so the answer is
        // set first. close() is QWidget's and is true only when the window actually closed.
        chooseFile(file);
        return created->SaveProject(0) && created->close();
    }

    // A computed project named name, saved as file in the work folder and opened again from it,
    // on its basic-information page; null when any of that fails.
    std::unique_ptr<TfrmDGXM> openComputedProjectOnBasicInfo(const QString &name, const QString &file)
    {
        if (!startWithComputedProject(name, file))
            return nullptr;
        // null passes straight through. On success the window is left on its basic-information
        // page, so the caller's edits and later saves start from that page.
        auto window = openFile(file);
        if (window)
            window->findChild<QTabWidget *>(u"pcDGXM"_s)->setCurrentIndex(TfrmDGXM::PageJBXX);
        return window;
    }

    // The file every later file dialog chooses; empty cancels.
    void chooseFile(const QString &file) { fixture.prompter().standingPath = file; }

    // A single number read from acSys, which holds glXMGL and glOpenList. The same helper fetches
    // a count or one XMID; for example, "select XMID from glOpenList where JYLJ=?" is compared
    // with window->XMID.
    int count(const QString &sql, const QVariantList &values = {}) { return readCount(fixture.dm().acSys(), sql, values); }
};

// The files the attachment page hands to the desktop to open are recorded instead.
void recordOpenedFiles(TfrmDGXM &window, QStringList &opened)
{
    // The lambda keeps a reference to opened, so the list must stay alive as long as the page can
    // still open a file. Each test keeps both in the same function.
    window.basicInfoPage()->setOpener([&opened](const QString &file) { opened.append(file); });
}

template<typename T>
T *child(const QWidget &window, const QString &name)
{
    // Unlike a bare findChild, a missing widget stops the whole run through qFatal with its object
    // name, so a renamed widget shows up at once instead of as a null dereference.
    T *widget = window.findChild<T *>(name);
    if (widget == nullptr)
        qFatal("no widget %s", qUtf8Printable(name));
    return widget;
}

// Fills every field of page 0 and attaches a file.
void fillBasicInformation(TfrmDGXM &window, RecordingPrompter &prompter, const QString &attachment)
{
    child<QLineEdit>(window, u"edGCPC"_s)->setText(u"2024第一批"_s);
    child<QLineEdit>(window, u"edGCMC"_s)->setText(u"某线路改造"_s);
    child<QLineEdit>(window, u"edGCBH"_s)->setText(u"XL-01"_s);
    // On a non-editable box setCurrentText selects only an item already in its list. cbJSDW and
    // cbBZZH below use setEditText, which changes the text of an editable box and lets them take
    // free text.
    child<QComboBox>(window, u"cbYSLX"_s)->setCurrentText(u"结算"_s);
    child<QComboBox>(window, u"cbFXMC"_s)->setCurrentText(u"检修工程"_s);
    child<QComboBox>(window, u"cbGCLX"_s)->setCurrentText(u"电缆线路"_s);
    child<QComboBox>(window, u"cbJSDW"_s)->setEditText(u"建设单位甲"_s);
    child<QComboBox>(window, u"cbBZZH"_s)->setEditText(u"证-9"_s);
    child<QDateEdit>(window, u"dtpBZRQ"_s)->setDate(QDate(2024, 3, 15));
    child<QDoubleSpinBox>(window, u"neJSGM"_s)->setValue(35.5);
    child<QComboBox>(window, u"cbDYDJ"_s)->setCurrentText(u"220kV"_s);
    child<QComboBox>(window, u"cbDQLB"_s)->setCurrentText(u"Ⅲ类"_s);
    child<QComboBox>(window, u"cbGCLB"_s)->setCurrentText(u"市区"_s);
    child<QComboBox>(window, u"cbTSDQ"_s)->setCurrentText(u"高海拔地区"_s);
    child<QDoubleSpinBox>(window, u"ysQC"_s)->setValue(12.25);
    child<QDoubleSpinBox>(window, u"blBD"_s)->setValue(70);
    child<QDoubleSpinBox>(window, u"blSD"_s)->setValue(30);
    child<QPlainTextEdit>(window, u"meGCMS"_s)->setPlainText(u"改造说明"_s);
    // paths queues the prompter's answers to file dialogs in order; here the single attachment
    // that importAttachment asks for. The round-trip test then expects one row in ehGCFJ.
    prompter.paths = {attachment};
    window.basicInfoPage()->importAttachment();
}

// The widgets that marks inspects; a widget counts as marked when its tag is 7. clearMarks sets
// each of these tags to 0, so a test sees only the marks made by its own step.
const QStringList MarkedBoxes = {u"cbGCLX"_s, u"cbDQLB"_s, u"blBD"_s, u"cbDYDJ"_s, u"cbGCLB"_s, u"cbTSDQ"_s};

// Names are returned in MarkedBoxes order, not in the order they were marked. That is why an
// expected list reads {cbGCLX, cbDQLB, blBD} even when blBD was marked first.
QStringList marks(const TfrmDGXM &window)
{
    QStringList marked;
    for (const QString &name : MarkedBoxes) {
        if (widgetTag(child<QWidget>(window, name)) == 7)
            marked.append(name);
    }
    return marked;
}

void clearMarks(TfrmDGXM &window)
{
    for (const QString &name : MarkedBoxes)
        setWidgetTag(child<QWidget>(window, name), 0);
}

} // namespace

// Each private slot below builds its own Program and window. Program::start sets AutoSave and
// DefWorkPath again for every test, so a test that turns off autosave or moves the work folder
// affects no later one.
class TestProjectSaving : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once, after the last test function has run.
    void cleanupTestCase() { removeFileDialogState(); }
    void newProjectRoundTripsThroughSaveCloseAndReopen();
    void savingOutsideTheWorkFolderKeepsItOutOfTheRegister();
    void dialogRepeatsAfterNoAndCancelWritesNothing();
    void failedPackKeepsWorkingCopyRegisterAndWindow();
    void projectWhoseRowLeftTheRegisterIsRegisteredAgain_data();
    void projectWhoseRowLeftTheRegisterIsRegisteredAgain();
    void closingWithoutAutoSaveAsks_data();
    void closingWithoutAutoSaveAsks();
    void savingOrClosingAnOpenedProjectWritesOnlyWhatChanged_data();
    void savingOrClosingAnOpenedProjectWritesOnlyWhatChanged();
    void editsBetweenOpeningAndSaveReachTheFileTheHeaderAndTheRegister_data();
    void editsBetweenOpeningAndSaveReachTheFileTheHeaderAndTheRegister();
    void closingRightAfterSavingWritesTheFileOnlyWhenChanged_data();
    void closingRightAfterSavingWritesTheFileOnlyWhenChanged();
    void cancelledSaveOfNewProjectKeepsTheWindow();
    void firstSetupAndLoadingMarks();
    void changeMarks_data();
    void changeMarks();
    void pagesFollowTheKinds_data();
    void pagesFollowTheKinds();
    void viewingWritesAPrivateCopyAndRunsNothing();
    void attachmentCommandsActOnTheRowShown();
    void saveAsWritesANewFileOutsideTheRegister();
    void chosenFileIsWrittenExactly_data();
    void chosenFileIsWrittenExactly();
    void saveDialogTakesTheProposedNameAsOneFile();
    void saveAsTakesTheTypedNameAsOneFile();
    void kindOutsideTheListShowsAndSavesTheFirst();
    void descriptionTemplatesLoadAndSave();
    void leavingTheSubProjectLoadsItsTemplates();
};

// Fills every basic field and attaches a file, saves, closes, then reopens and compares each
// field, the tree caption and the stored attachment bytes against what was entered.
void TestProjectSaving::newProjectRoundTripsThroughSaveCloseAndReopen()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    // The length is passed explicitly because the literal contains zero bytes, where a
    // one-argument QByteArray constructor would stop. The final check expects these exact bytes
    // back from the reopened project.
    QByteArray bytes("PK\x03\x04\0\0binary", 14);
    const QString attachment = program.outside.filePath(u"附件.zip"_s);
    QVERIFY(writeFile(attachment, bytes));
    // Taken before saving and closing, because the close removes both the copy and its glOpenList
    // row, and the last checks look for exactly that absence.
    const QString workingCopy = window->JYLJ;
    fillBasicInformation(*window, program.fixture.prompter(), attachment);
    QCOMPARE(child<QTableView>(*window, u"ehGCFJ"_s)->model()->rowCount(), 1);
    // Chosen without an extension. The save adds .kova, so the file below is 某线路改造.kova.
    program.chooseFile(program.workFile(u"某线路改造"_s));
    // SaveProject(1) runs before SaveProject(0), the same order the edits test uses before each of
    // its saves.
    QVERIFY(window->SaveProject(1));
    QVERIFY(window->SaveProject(0));
    const QString file = program.workFile(u"某线路改造.kova"_s);
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(window->XMLJ, u"./工程文件/某线路改造.kova"_s);
    QVERIFY(window->XMID >= 1);
    // The key is the id padded with zeros to five digits, for example XMID 3 gives "00003".
    QCOMPARE(window->XMKey, u"%1"_s.arg(window->XMID, 5, 10, QLatin1Char('0')));
    // Two register rows share the key: the project's own row, where ZLID equals FLID, and the row
    // of its one sub-project.
    QCOMPARE(program.count(u"select count(*) from glXMGL where FLID=?"_s, {window->XMKey}), 2);
    // After the first save the open row carries the newly registered id instead of
    // TabTag::NewProject.
    QCOMPARE(program.count(u"select XMID from glOpenList where JYLJ=?"_s, {workingCopy}), window->XMID);
    // The reopened window is asked to start on the item made from the key, "002" and RegPX. It has
    // to be built now, while the first window still holds those values.
    const QString startItem = window->XMKey + u"002"_s + window->RegPX;
    QVERIFY(window->close());
    QVERIFY(!QFileInfo::exists(workingCopy));
    QCOMPARE(program.count(u"select count(*) from glOpenList where JYLJ=?"_s, {workingCopy}), 0);

    // Reopened with the registered id and the saved file, so every field below is read back from
    // what the save packed.
    auto reopened = program.open(window->XMID, file, startItem);
    QVERIFY(reopened);
    QCOMPARE(child<QLineEdit>(*reopened, u"edGCPC"_s)->text(), u"2024第一批"_s);
    QCOMPARE(child<QLineEdit>(*reopened, u"edGCMC"_s)->text(), u"某线路改造"_s);
    QCOMPARE(child<QLineEdit>(*reopened, u"edGCBH"_s)->text(), u"XL-01"_s);
    QCOMPARE(child<QComboBox>(*reopened, u"cbYSLX"_s)->currentText(), u"结算"_s);
    QCOMPARE(child<QComboBox>(*reopened, u"cbFXMC"_s)->currentText(), u"检修工程"_s);
    QCOMPARE(child<QComboBox>(*reopened, u"cbGCLX"_s)->currentText(), u"电缆线路"_s);
    QCOMPARE(child<QComboBox>(*reopened, u"cbJSDW"_s)->currentText(), u"建设单位甲"_s);
    QCOMPARE(child<QComboBox>(*reopened, u"cbBZZH"_s)->currentText(), u"证-9"_s);
    QCOMPARE(child<QDateEdit>(*reopened, u"dtpBZRQ"_s)->date(), QDate(2024, 3, 15));
    QCOMPARE(child<QDoubleSpinBox>(*reopened, u"neJSGM"_s)->value(), 35.5);
    QCOMPARE(child<QComboBox>(*reopened, u"cbDYDJ"_s)->currentText(), u"220kV"_s);
    QCOMPARE(child<QComboBox>(*reopened, u"cbDQLB"_s)->currentText(), u"Ⅲ类"_s);
    QCOMPARE(child<QComboBox>(*reopened, u"cbGCLB"_s)->currentText(), u"市区"_s);
    QCOMPARE(child<QComboBox>(*reopened, u"cbTSDQ"_s)->currentText(), u"高海拔地区"_s);
    QCOMPARE(child<QDoubleSpinBox>(*reopened, u"ysQC"_s)->value(), 12.25);
    QCOMPARE(child<QDoubleSpinBox>(*reopened, u"blBD"_s)->value(), 70.0);
    QCOMPARE(child<QDoubleSpinBox>(*reopened, u"blSD"_s)->value(), 30.0);
    QCOMPARE(child<QPlainTextEdit>(*reopened, u"meGCMS"_s)->toPlainText(), u"改造说明"_s);
    QCOMPARE(reopened->findChild<QTreeWidget *>(u"tvGCGL"_s)->topLevelItem(0)->text(0), u"某线路改造"_s);
    const QAbstractItemModel *attachments = child<QTableView>(*reopened, u"ehGCFJ"_s)->model();
    QCOMPARE(attachments->rowCount(), 1);
    QCOMPARE(attachments->index(0, 0).data().toString(), u"附件.zip"_s);
    // The ID of the attachment row of sub-project 2; it must be positive for attachmentBytes to
    // look up the row.
    const int stored = readCount(reopened->acPub(), u"select ID from GCFJ where GCID=2"_s);
    QVERIFY(stored > 0);
    QString error;
    QCOMPARE(ProjectInfo::attachmentBytes(reopened->acPub(), stored, &error), bytes);
}

// Saving outside the work folder asks one question, then saves with the id TabTag::Unregistered.
// The open row takes that id too, and glXMGL keeps its row count.
void TestProjectSaving::savingOutsideTheWorkFolderKeepsItOutOfTheRegister()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    const QString file = program.outside.filePath(u"外部工程.kova"_s);
    program.chooseFile(file);
    // Counted before the save, so that an unregistered save is shown to add no rows at all.
    const int rowsBefore = program.count(u"select count(*) from glXMGL"_s);
    QVERIFY(window->SaveProject(0));
    QCOMPARE(window->XMID, TabTag::Unregistered);
    QCOMPARE(window->XMLJ, file);
    QVERIFY(QFileInfo::exists(file));
    QCOMPARE(program.fixture.prompter().questions,
             QStringList{u"工程文件不在当前工作目录下［./工程文件］，是否继续？\n"
                         u"注：不在工作目录下的工程，“工程管理”窗口中看不到此工程。"_s});
    QCOMPARE(program.count(u"select count(*) from glXMGL"_s), rowsBefore);
    QCOMPARE(program.count(u"select XMID from glOpenList where JYLJ=?"_s, {window->JYLJ}), TabTag::Unregistered);
}

// Only one path is queued and no standing path is set. The first dialog takes 旧工程, the overwrite
// question is answered No, and the dialog opens a second time; when it comes back with no file,
// the save returns false and leaves the old file's bytes and the id as they were.
void TestProjectSaving::dialogRepeatsAfterNoAndCancelWritesNothing()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    const QString existing = program.workFile(u"旧工程.kova"_s);
    QVERIFY(writeFile(existing, "old"));
    RecordingPrompter &prompter = program.fixture.prompter();
    prompter.paths = {program.workFile(u"旧工程"_s)};
    prompter.standingAnswer = UserPrompter::Answer::No;
    QVERIFY(!window->SaveProject(0));
    QCOMPARE(prompter.dialogs.size(), 2);
    QCOMPARE(prompter.dialogs.at(0).title, u"保存工程"_s);
    // The first dialog proposes the window's name with .kova inside the work folder. The question
    // quotes the chosen name without its extension.
    QCOMPARE(prompter.dialogs.at(0).path, program.workFile(u"新建工程001.kova"_s));
    QCOMPARE(prompter.dialogs.at(0).filter, u"Ostrel技改检修工程文件(*.kova)"_s);
    QCOMPARE(prompter.questions, QStringList{u"已有工程文件［旧工程］，是否进行覆盖？"_s});
    QCOMPARE(readFile(existing), QByteArray("old"));
    QCOMPARE(window->XMID, TabTag::NewProject);
}

// After a successful first save, the file path is moved under a plain file so that packing must
// fail. The register must still hold the first name, and the window must refuse to close, keeping
// its copy and open row.
void TestProjectSaving::failedPackKeepsWorkingCopyRegisterAndWindow()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    program.chooseFile(program.workFile(u"工程甲.kova"_s));
    QVERIFY(window->SaveProject(0));
    // A folder that is a file: packing cannot succeed.
    QVERIFY(writeFile(program.outside.filePath(u"blocker"_s), "x"));
    window->XMLJ = program.outside.filePath(u"blocker/工程甲.kova"_s);
    child<QLineEdit>(*window, u"edGCMC"_s)->setText(u"改过的名称"_s);
    // Cleared so the failure message and the refusal to close are known to come from this save and
    // this close.
    program.fixture.notifier().messages.clear();
    QVERIFY(!window->SaveProject(0));
    QVERIFY(program.fixture.notifier().messages.contains(u"保存工程失败，请检查。"_s));
    // The register keeps the name from the first save; the failed save must not write the new name
    // there.
    QCOMPARE(program.count(u"select count(*) from glXMGL where GCMC=?"_s, {u"新建工程001"_s}), 1);
    QCOMPARE(program.count(u"select count(*) from glXMGL where GCMC=?"_s, {u"改过的名称"_s}), 0);
    // A project whose save failed stays open. The last message names the new, unsaved name.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(QFileInfo::exists(window->JYLJ));
    QCOMPARE(program.count(u"select count(*) from glOpenList where JYLJ=?"_s, {window->JYLJ}), 1);
    QCOMPARE(program.fixture.notifier().messages.last(), u"工程［改过的名称］没有保存，窗口不关闭。"_s);
}

void TestProjectSaving::projectWhoseRowLeftTheRegisterIsRegisteredAgain_data()
{
    QTest::addColumn<bool>("inWorkFolder");
    QTest::newRow("file in the work folder") << true;
    QTest::newRow("work folder elsewhere") << false;
}

// The register lost the project's rows while its window was open: the save writes the file and
// registers the project anew as a whole, or, outside the work folder, leaves it outside the
// register; no sub-project row is left without its project row.
void TestProjectSaving::projectWhoseRowLeftTheRegisterIsRegisteredAgain()
{
    // Both rows first save into the work folder and then delete every register row. The "work
    // folder elsewhere" row also moves DefWorkPath, so the same file is no longer inside the work
    // folder at the second save.
    QFETCH(bool, inWorkFolder);
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    const QString file = program.workFile(u"甲工程.kova"_s);
    program.chooseFile(file);
    QVERIFY(window->SaveProject(0));
    const int firstId = window->XMID;
    QVERIFY(firstId >= 1);
    // glXMGL loses every row while the window stays open, so its XMID and XMKey refer to nothing.
    QVERIFY(program.fixture.dm().ExecSQL(program.fixture.dm().acSys(), u"delete from glXMGL"_s));
    if (!inWorkFolder)
        DefWorkPath = u"./别处"_s;
    child<QLineEdit>(*window, u"edGCMC"_s)->setText(u"甲工程改"_s);

    QVERIFY(window->SaveProject(0));
    // Both rows still write the new name into the file's header row, where XM is not 0.
    QCOMPARE(linesInFile(program.fixture.dm(), file, u"select GCMC from JBXX where XM<>0"_s),
             QStringList{u"甲工程改"_s});
    // Counts sub-project rows, where ZLID differs from FLID, that have no project row whose ZLID
    // equals their FLID. There must be none.
    QCOMPARE(program.count(u"select count(*) from glXMGL a where ZLID<>FLID and not exists"
                           "(select 1 from glXMGL b where b.ZLID=b.FLID and b.ZLID=a.FLID)"_s),
             0);
    QCOMPARE(program.count(u"select XMID from glOpenList where JYLJ=?"_s, {window->JYLJ}), window->XMID);
    if (inWorkFolder) {
        // Re-registering gives a new id larger than the first. The single project row then holds
        // the new id, the new name and the relative path.
        QVERIFY(window->XMID > firstId);
        QCOMPARE(readLines(program.fixture.dm().acSys(), u"select ID,GCMC,XMLJ from glXMGL where ZLID=FLID"_s),
                 QStringList{u"%1|甲工程改|./工程文件/甲工程.kova"_s.arg(window->XMID)});
        QCOMPARE(program.count(u"select count(*) from glXMGL where FLID=?"_s, {window->XMKey}), 2);
    } else {
        QCOMPARE(window->XMID, TabTag::Unregistered);
        QCOMPARE(program.count(u"select count(*) from glXMGL"_s), 0);
    }
}

// saved means the project was saved and then edited before closing. With No at the close, a saved
// project keeps its working copy and open row; a never-saved one keeps neither.
void TestProjectSaving::closingWithoutAutoSaveAsks_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("copyKept");
    QTest::addColumn<int>("openRows");
    QTest::newRow("project changed since its save keeps its copy for the next opening") << true << true << 1;
    QTest::newRow("project never saved leaves nothing behind") << false << false << 0;
}

// Two closes. The first is answered Cancel and the window stays visible. The second is answered No
// and the window closes. What remains afterwards depends on whether the project had ever been
// saved.
void TestProjectSaving::closingWithoutAutoSaveAsks()
{
    QFETCH(bool, saved);
    QFETCH(bool, copyKept);
    QFETCH(int, openRows);
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    if (saved) {
        program.chooseFile(program.workFile(u"工程乙.kova"_s));
        QVERIFY(window->SaveProject(0));
        // An edit after the save, so the project counts as changed when it is closed.
        child<QLineEdit>(*window, u"edGCBH"_s)->setText(u"XL-02"_s);
    }
    // Turned off only after setup, so these closes ask instead of saving.
    AutoSave = false;
    RecordingPrompter &prompter = program.fixture.prompter();
    prompter.answers = {UserPrompter::Answer::Cancel, UserPrompter::Answer::No};
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    // Checked after the first close only. The Cancel answer must leave exactly one question
    // recorded.
    QCOMPARE(prompter.questions, QStringList{u"项目［新建工程001］已修改，是否保存？"_s});
    QVERIFY(window->close());
    QCOMPARE(QFileInfo::exists(window->JYLJ), copyKept);
    QCOMPARE(program.count(u"select count(*) from glOpenList where JYLJ=?"_s, {window->JYLJ}), openRows);
}

// The first row closes with nothing changed since the save; the second renames the project after
// the save.
void TestProjectSaving::closingRightAfterSavingWritesTheFileOnlyWhenChanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("nothing changed since the save: the file stays as saved") << u"工程丙"_s;
    QTest::newRow("the name changed after the save: the file gets it") << u"工程丙改"_s;
}

// Closing saves the project, but a file that already holds what the window holds is not packed
// again: the file keeps its inode (a pack renames a new file over it).
void TestProjectSaving::closingRightAfterSavingWritesTheFileOnlyWhenChanged()
{
    QFETCH(QString, name);
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    child<QLineEdit>(*window, u"edGCMC"_s)->setText(u"工程丙"_s);
    const QString file = program.workFile(u"工程丙.kova"_s);
    program.chooseFile(file);
    QVERIFY(window->SaveProject(0));
    // The file's inode right after the save. An unchanged close leaves it as it is; a repack
    // replaces the file, so it gets a new inode.
    const quint64 saved = inodeOf(file);
    child<QLineEdit>(*window, u"edGCMC"_s)->setText(name);
    QVERIFY(window->close());
    // For 工程丙 the inodes must match; for 工程丙改 they must differ. In both cases the file holds the
    // name now shown.
    QCOMPARE(inodeOf(file) == saved, name == u"工程丙"_s);
    QCOMPARE(linesInFile(program.fixture.dm(), file, u"select GCMC from JBXX where XM<>0"_s), QStringList{name});
    QVERIFY(!QFileInfo::exists(window->JYLJ));
}

// autoSave picks whether closing asks; savedFirst adds an explicit save before the close. Each of
// the three cases runs with the name unchanged and with it renamed.
void TestProjectSaving::savingOrClosingAnOpenedProjectWritesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<bool>("savedFirst");
    QTest::newRow("unchanged, 保存 then closed") << u"工程丁"_s << true << true;
    QTest::newRow("unchanged, closed with 自动保存工程") << u"工程丁"_s << true << false;
    QTest::newRow("unchanged, closed without 自动保存工程") << u"工程丁"_s << false << false;
    QTest::newRow("renamed, 保存 then closed") << u"工程丁改"_s << true << true;
    QTest::newRow("renamed, closed with 自动保存工程") << u"工程丁改"_s << true << false;
    QTest::newRow("renamed, closed without 自动保存工程, saved") << u"工程丁改"_s << false << false;
}

// A project opened from its file, as the main window opens it, and saved or closed: with
// nothing changed since the opening the file and the register keep their inodes (a pack renames
// a new file over it) and nobody is asked; a change is saved, or asked about when closing without 自动保存工程.
void TestProjectSaving::savingOrClosingAnOpenedProjectWritesOnlyWhatChanged()
{
    QFETCH(QString, name);
    QFETCH(bool, autoSave);
    QFETCH(bool, savedFirst);
    Program program;
    const QString file = program.workFile(u"工程丁.kova"_s);
    auto window = program.openComputedProjectOnBasicInfo(u"工程丁"_s, file);
    QVERIFY(window);
    // Taken after the project was computed, saved, closed and reopened, so any later change of
    // inode comes only from this test's save or close.
    const quint64 packed = inodeOf(file);
    const bool changed = name != u"工程丁"_s;
    child<QLineEdit>(*window, u"edGCMC"_s)->setText(name);
    AutoSave = autoSave;
    RecordingPrompter &prompter = program.fixture.prompter();
    // Yes answers the one case that asks, a renamed project closed without autosave, so that case
    // also ends with the new name in the file.
    prompter.answers = {UserPrompter::Answer::Yes};
    if (savedFirst) {
        // Unchanged, the save writes neither the working copy (its change counter stays, so the
        // copy need not be read) nor the register (its container is not packed again).
        const QString registerFile = AppPath + u"Data/GL.xgl"_s;
        const quint64 registerPacked = inodeOf(registerFile);
        // The working copy's change counter before the save. An unchanged save must leave it as it
        // is.
        const quint32 copyCounter = copyStamp(window->JYLJ).changeCounter;
        QVERIFY(window->SaveProject(0));
        QCOMPARE(inodeOf(file) != packed, changed);
        QCOMPARE(inodeOf(registerFile) != registerPacked, changed);
        QCOMPARE(copyStamp(window->JYLJ).changeCounter != copyCounter, changed);
    }
    QVERIFY(window->close());
    QCOMPARE(inodeOf(file) != packed, changed);
    // A question is expected only when the name changed and autosave is off, for example 工程丁改 with
    // autoSave false; in every other row no one is asked.
    const QStringList asked =
        changed && !autoSave ? QStringList{u"项目［工程丁改］已修改，是否保存？"_s} : QStringList();
    QCOMPARE(prompter.questions, asked);
    QCOMPARE(linesInFile(program.fixture.dm(), file, u"select GCMC from JBXX where XM<>0"_s), QStringList{name});
    QVERIFY(!QFileInfo::exists(window->JYLJ));
    QCOMPARE(program.count(u"select count(*) from glOpenList where JYLJ=?"_s, {window->JYLJ}), 0);
}

// edit names the change made between two saves. column and value give the header column that must
// then hold value. subProjects is the number of sub-project rows expected afterwards.
void TestProjectSaving::editsBetweenOpeningAndSaveReachTheFileTheHeaderAndTheRegister_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("subProjects");
    QTest::newRow("none") << u"none"_s << u"GCMC"_s << u"工程戊"_s << 1;
    QTest::newRow("project name typed") << u"name"_s << u"GCMC"_s << u"工程戊改"_s << 1;
    QTest::newRow("construction unit typed") << u"unit"_s << u"JSDW"_s << u"建设单位乙"_s << 1;
    QTest::newRow("sub-project added") << u"add"_s << u"GCMC"_s << u"工程戊"_s << 2;
    QTest::newRow("sub-project total by another connection") << u"total"_s << u"GCZJ"_s << u"4321"_s << 1;
    QTest::newRow("project renamed in the register") << u"register name"_s << u"GCMC"_s << u"工程戊"_s << 1;
    QTest::newRow("register row deleted by another connection") << u"register row"_s << u"GCMC"_s << u"工程戊"_s << 1;
}

// A project saved right after opening, then written between that save and the next by the
// window's commands, by another connection on its working copy or on the system database, or by
// the manager in the register: the next save leaves the file, the header row and the register
// holding the new state, as a save that asks every row does.
void TestProjectSaving::editsBetweenOpeningAndSaveReachTheFileTheHeaderAndTheRegister()
{
    QFETCH(QString, edit);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(int, subProjects);
    Program program;
    const QString file = program.workFile(u"工程戊.kova"_s);
    auto window = program.openComputedProjectOnBasicInfo(u"工程戊"_s, file);
    QVERIFY(window);
    // Saved once right after opening, in the same order the round-trip test uses, so the next save
    // has to notice changes made after a save and not only after opening.
    QVERIFY(window->SaveProject(1) && window->SaveProject(0));
    const QSqlDatabase system = program.fixture.dm().acSys();
    // Runs one statement on a separate named connection to database and returns its error text,
    // which is empty on success. The inner block ends the QSqlDatabase handle before the
    // connection is closed, so no handle to it is still alive when it closes.
    const auto otherConnection = [](const QString &database, const QString &sql, const QVariantList &values) {
        QString error;
        {
            QSqlDatabase other = openSqliteConnection(u"other"_s, database, &error);
            error = statementError(other, sql, values);
        }
        closeSqliteConnection(u"other"_s);
        return error;
    };
    if (edit == u"name")
        child<QLineEdit>(*window, u"edGCMC"_s)->setText(value);
    else if (edit == u"unit")
        child<QComboBox>(*window, u"cbJSDW"_s)->setEditText(value);
    else if (edit == u"add")
        child<QToolButton>(*window, u"RxSpeedButton1"_s)->click();
    else if (edit == u"total")
        QCOMPARE(otherConnection(window->JYLJ, u"update JBXX set GCZJ=? where XM=0"_s, {value}), QString());
    else if (edit == u"register name")
        QVERIFY(program.fixture.dm().ExecSQL(system, u"update glXMGL set GCMC=? where ID=?"_s,
                                             {u"别的名称"_s, window->XMID}));
    else if (edit == u"register row")
        QCOMPARE(otherConnection(SysDBFile, u"delete from glXMGL where ZLID<>FLID and FLID=?"_s, {window->XMKey}),
                 QString());
    QVERIFY(window->SaveProject(1) && window->SaveProject(0));

    TDM &dm = program.fixture.dm();
    const QString header = u"select GCMC,JSDW,GCZJ from JBXX where XM<>0"_s;
    // The header row as the working copy holds it. The file and the register row with the
    // project's id must both equal it.
    const QStringList headerRow = readLines(window->acPub(), header);
    QCOMPARE(readLines(window->acPub(), u"select %1 from JBXX where XM<>0"_s.arg(column)), QStringList{value});
    QCOMPARE(linesInFile(dm, file, header), headerRow);
    QCOMPARE(readLines(system, u"select GCMC,JSDW,GCZJ from glXMGL where ID=?"_s, {window->XMID}), headerRow);
    // Sub-project rows from the packed file, ordered by ID. The register query below has to
    // produce the same lines.
    const QStringList subRows = linesInFile(dm, file, u"select ID,GCMC,GCLX,JSDW,GCZJ from JBXX where XM=0 order by ID"_s);
    QCOMPARE(subRows.size(), subProjects);
    // The register's ZLID is the key followed by the sub-project's ID. substr from position 6
    // skips the five-digit key, so a ZLID of 00001002 gives 2, which matches JBXX ID 2.
    QCOMPARE(readLines(system, u"select cast(substr(ZLID,6) as integer),GCMC,GCLX,JSDW,GCZJ from glXMGL "
                               "where ZLID<>FLID and FLID=? order by ZLID"_s,
                       {window->XMKey}),
             subRows);
}

void TestProjectSaving::cancelledSaveOfNewProjectKeepsTheWindow()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    // An empty standing path cancels the file dialog. Closing an unsaved new project then keeps
    // the window, its working copy and its open row.
    program.chooseFile(QString());
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(QFileInfo::exists(window->JYLJ));
    QCOMPARE(program.count(u"select count(*) from glOpenList where JYLJ=?"_s, {window->JYLJ}), 1);
}

void TestProjectSaving::firstSetupAndLoadingMarks()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    // A new project starts with only cbGCLX and cbDYDJ marked, and its tsJBXX page carries
    // FirstSetupTag.
    QCOMPARE(marks(*window), (QStringList{u"cbGCLX"_s, u"cbDYDJ"_s}));
    QCOMPARE(widgetTag(child<QWidget>(*window, u"tsJBXX"_s)), TfrmDGXM::FirstSetupTag);
    clearMarks(*window);
    child<QDoubleSpinBox>(*window, u"blBD"_s)->setValue(50);
    child<QComboBox>(*window, u"cbTSDQ"_s)->setCurrentText(u"酷热地区"_s);
    QVERIFY(window->SaveProject(1));
    clearMarks(*window);
    // Fields changed and saved, then marks cleared and the project reloaded. Loading must set no
    // mark again.
    window->LoadProjectInfo(1);
    QCOMPARE(marks(*window), QStringList());
}

// box and value give the combo to change and its new text. flat is blBD's value before the change.
// expected lists the marks in MarkedBoxes order.
void TestProjectSaving::changeMarks_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("flat");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("kind, flat 100") << u"cbGCLX"_s << u"变电工程"_s << 100.0
                                    << QStringList{u"cbGCLX"_s, u"cbDQLB"_s};
    QTest::newRow("kind, flat 80") << u"cbGCLX"_s << u"变电工程"_s << 80.0
                                   << QStringList{u"cbGCLX"_s, u"cbDQLB"_s, u"blBD"_s};
    QTest::newRow("project kind") << u"cbFXMC"_s << u"检修工程"_s << 100.0 << QStringList{u"cbGCLX"_s, u"cbDQLB"_s};
    QTest::newRow("voltage") << u"cbDYDJ"_s << u"500kV"_s << 100.0 << QStringList{u"cbDYDJ"_s};
    QTest::newRow("price adjustment") << u"cbJGTZ"_s << QString() << 100.0 << QStringList{u"cbDYDJ"_s};
    QTest::newRow("region") << u"cbDQLB"_s << u"Ⅰ类"_s << 100.0 << QStringList{u"cbDQLB"_s};
    QTest::newRow("category") << u"cbGCLB"_s << u"乡村"_s << 100.0 << QStringList{u"cbGCLB"_s};
    QTest::newRow("special area") << u"cbTSDQ"_s << u"酷热地区"_s << 100.0 << QStringList{u"cbTSDQ"_s};
}

void TestProjectSaving::changeMarks()
{
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(double, flat);
    QFETCH(QStringList, expected);
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    // blBD is set before the marks are cleared, so its own change leaves no mark. Only the combo
    // change below can mark it, as in the flat 80 row where blBD joins cbGCLX and cbDQLB.
    child<QDoubleSpinBox>(*window, u"blBD"_s)->setValue(flat);
    clearMarks(*window);
    child<QComboBox>(*window, box)->setCurrentText(value);
    QCOMPARE(marks(*window), expected);
    clearMarks(*window);
    // A second step on the same window: setting blHW to 5 must mark blBD and nothing else.
    child<QDoubleSpinBox>(*window, u"blHW"_s)->setValue(5);
    QCOMPARE(marks(*window), QStringList{u"blBD"_s});
}

// building and demolition give whether the PageJZGCL and PageCCGCL tabs are visible; caption is
// the title of the PageAZGCL tab.
void TestProjectSaving::pagesFollowTheKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("engineering");
    QTest::addColumn<bool>("building");
    QTest::addColumn<bool>("demolition");
    QTest::addColumn<QString>("caption");
    QTest::newRow("renovation substation") << u"技改工程"_s << u"变电工程"_s << true << true << u"安装工程量"_s;
    QTest::newRow("renovation overhead") << u"技改工程"_s << u"架空线路"_s << false << true << u"架空工程量"_s;
    QTest::newRow("renovation cable") << u"技改工程"_s << u"电缆线路"_s << false << true << u"电缆工程量"_s;
    QTest::newRow("maintenance substation") << u"检修工程"_s << u"变电工程"_s << false << false << u"检修工程量"_s;
}

void TestProjectSaving::pagesFollowTheKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, engineering);
    QFETCH(bool, building);
    QFETCH(bool, demolition);
    QFETCH(QString, caption);
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    child<QComboBox>(*window, u"cbFXMC"_s)->setCurrentText(kind);
    child<QComboBox>(*window, u"cbGCLX"_s)->setCurrentText(engineering);
    auto *pages = child<QTabWidget>(*window, u"pcDGXM"_s);
    QCOMPARE(pages->isTabVisible(TfrmDGXM::PageJZGCL), building);
    QCOMPARE(pages->isTabVisible(TfrmDGXM::PageCCGCL), demolition);
    QCOMPARE(pages->tabText(TfrmDGXM::PageAZGCL), caption);
    // The first sub-project's tree caption joins the two kinds with a hyphen, for example
    // 检修工程-变电工程.
    QCOMPARE(window->findChild<QTreeWidget *>(u"tvGCGL"_s)->topLevelItem(0)->child(0)->text(0),
             kind + u'-' + engineering);
}

void TestProjectSaving::viewingWritesAPrivateCopyAndRunsNothing()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    BasicInfoPage *page = window->basicInfoPage();
    QStringList opened;
    recordOpenedFiles(*window, opened);
    // Both files hold the same text. The .txt attachment is opened from a private copy; the
    // .desktop one is refused with a message and is not opened at all.
    for (const QString &name : {u"说明.txt"_s, u"启动.desktop"_s}) {
        QVERIFY(writeFile(program.outside.filePath(name), "[Desktop Entry]"));
        program.chooseFile(program.outside.filePath(name));
        page->importAttachment();
        page->viewAttachment();
    }
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QFileInfo(opened.at(0)).fileName(), u"说明.txt"_s);
    // The file handed to the opener is a copy outside the program folder with the attachment's
    // name, and its bytes must equal the imported ones.
    QVERIFY(!opened.at(0).startsWith(AppPath));
    QCOMPARE(readFile(opened.at(0)), QByteArray("[Desktop Entry]"));
    QCOMPARE(program.fixture.notifier().messages.last(),
             u"附件［启动.desktop］是可执行文件，不能直接打开，请导出后查看。"_s);
}

// 查看, 导出 and 删除 are disabled while the list is empty; after a deletion the list stands on
// the first remaining row, and 查看 opens that one.
void TestProjectSaving::attachmentCommandsActOnTheRowShown()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    QStringList opened;
    recordOpenedFiles(*window, opened);
    // Each attachment command is the push button whose object name is btGCFJ followed by its
    // caption.
    const auto button = [&](const QString &caption) { return child<QPushButton>(*window, u"btGCFJ"_s + caption); };
    for (const QString &caption : {u"查看"_s, u"导出"_s, u"删除"_s}) {
        QVERIFY(!button(caption)->isEnabled());
        QCOMPARE(button(caption)->toolTip(), u"没有工程附件。"_s);
    }
    for (const QString &name : {u"甲.txt"_s, u"乙.txt"_s}) {
        QVERIFY(writeFile(program.outside.filePath(name), name.toUtf8()));
        program.chooseFile(program.outside.filePath(name));
        // Each click imports the file set just before it. 乙.txt is imported last, and it is the
        // row the first deletion then names.
        QTest::mouseClick(button(u"导入"_s), Qt::LeftButton);
    }
    QVERIFY(button(u"查看"_s)->isEnabled());

    // A standing Yes answers every delete question, including the second deletion below.
    program.fixture.prompter().standingAnswer = RecordingPrompter::Answer::Yes;
    QTest::mouseClick(button(u"删除"_s), Qt::LeftButton);
    QCOMPARE(program.fixture.prompter().questions.last(), u"确实要删除工程附件［乙.txt］吗？"_s);
    QVERIFY(button(u"删除"_s)->isEnabled());
    QTest::mouseClick(button(u"查看"_s), Qt::LeftButton);
    // After 乙.txt is gone the list stands on 甲.txt, and 查看 opens that file, whose content is its
    // own name.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(readFile(opened.at(0)), QByteArray("甲.txt"));

    QTest::mouseClick(button(u"删除"_s), Qt::LeftButton);
    // Once the last row is deleted, the model is empty and all three commands are disabled again.
    QCOMPARE(child<QTableView>(*window, u"ehGCFJ"_s)->model()->rowCount(), 0);
    for (const QString &caption : {u"查看"_s, u"导出"_s, u"删除"_s})
        QVERIFY(!button(caption)->isEnabled());
}

void TestProjectSaving::saveAsWritesANewFileOutsideTheRegister()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    // A first save into the work folder. The original file's bytes and the register's row count
    // are then recorded, so the save-as is shown to change neither.
    program.chooseFile(program.workFile(u"原工程.kova"_s));
    QVERIFY(window->SaveProject(0));
    const int registered = program.count(u"select count(*) from glXMGL"_s);
    const QByteArray original = readFile(program.workFile(u"原工程.kova"_s));
    program.chooseFile(program.outside.filePath(u"副本"_s));
    // The name chosen has no extension, and 副本.kova is written outside the work folder. The window
    // then counts as unregistered, in itself and in its open row.
    QVERIFY(window->SaveProjectAs());
    QVERIFY(QFileInfo::exists(program.outside.filePath(u"副本.kova"_s)));
    QCOMPARE(readFile(program.workFile(u"原工程.kova"_s)), original);
    QCOMPARE(window->XMID, TabTag::Unregistered);
    QCOMPARE(program.count(u"select count(*) from glXMGL"_s), registered);
    QCOMPARE(program.count(u"select XMID from glOpenList where JYLJ=?"_s, {window->JYLJ}), TabTag::Unregistered);
}

// Each name contains characters the save-name rule replaces when they are typed into a dialog.
// Here they come straight from the prompter as the chosen file.
void TestProjectSaving::chosenFileIsWrittenExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("backslash") << u"10kV\\35kV线路"_s;
    QTest::newRow("quotes") << u"城区\"一期\"改造"_s;
    QTest::newRow("colon and star") << u"a:b*c"_s;
}

// The file the user chose is the file written, at the first save and at every later one.
void TestProjectSaving::chosenFileIsWrittenExactly()
{
    QFETCH(QString, name);
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    program.chooseFile(program.workFile(name));
    QVERIFY(window->SaveProject(0));
    const QString file = program.workFile(name + u".kova"_s);
    const QString stored = u"./工程文件/"_s + name + u".kova"_s;
    QCOMPARE(window->XMLJ, stored);
    // The work folder must hold exactly one file, named name.kova, both after the first save and
    // after the second.
    QCOMPARE(QDir(AppPath + u"工程文件"_s).entryList(QDir::Files), QStringList{name + u".kova"_s});
    QCOMPARE(program.count(u"select count(*) from glXMGL where ID=? and XMLJ=?"_s, {window->XMID, stored}), 1);

    child<QLineEdit>(*window, u"edGCMC"_s)->setText(u"改名"_s);
    QVERIFY(window->SaveProject(0));
    QVERIFY(window->close());
    QCOMPARE(QDir(AppPath + u"工程文件"_s).entryList(QDir::Files), QStringList{name + u".kova"_s});
    // Reopening by the registered id and the same file shows the name from the second save.
    auto reopened = program.open(window->XMID, file);
    QVERIFY(reopened);
    QCOMPARE(child<QLineEdit>(*reopened, u"edGCMC"_s)->text(), u"改名"_s);
}

// The save dialog proposes the project's name as one file: quotes in the name no longer make
// it a list of names that writes another project's file.
void TestProjectSaving::saveDialogTakesTheProposedNameAsOneFile()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    const QString other = program.workFile(u"一期.kova"_s);
    QVERIFY(writeFile(other, "another project"));
    child<QLineEdit>(*window, u"edGCMC"_s)->setText(u"城区10kV配网\"一期\"改造"_s);
    // A real file dialog is shown in place of the recording prompter, and questions are still
    // recorded. The fixture's prompter is put back right after the save.
    WidgetNotifier notifier;
    DialogsAndRecordedQuestions dialogs(notifier);
    program.fixture.dm().setPrompter(&dialogs);
    // The user takes what the dialog proposes.
    QTimer accepter;
    // The dialog is modal, so SaveProject blocks in its event loop. The timer fires inside that
    // loop every 10 ms and accepts whichever file dialog is active, taking the proposed name
    // unchanged.
    QObject::connect(&accepter, &QTimer::timeout, &accepter, [] {
        if (QDialog *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    accepter.start(10);
    QVERIFY(window->SaveProject(0));
    accepter.stop();
    program.fixture.dm().setPrompter(&program.fixture.prompter());
    QVERIFY(dialogs.questions.isEmpty());
    QCOMPARE(readFile(other), QByteArray("another project"));
    // The proposed name already has the quotes replaced, so 城区10kV配网"一期"改造 becomes
    // 城区10kV配网_一期_改造.kova. No question is asked, and 一期.kova keeps its bytes.
    QCOMPARE(window->XMLJ, u"./工程文件/城区10kV配网_一期_改造.kova"_s);
    QVERIFY(QFileInfo::exists(program.workFile(u"城区10kV配网_一期_改造.kova"_s)));

    // With the fixture's prompter back and no standing path, save-as is cancelled. Its one dialog
    // proposes the file just written.
    QVERIFY(!window->SaveProjectAs());
    QCOMPARE(program.fixture.prompter().dialogs.size(), 1);
    QCOMPARE(program.fixture.prompter().dialogs.at(0).path, program.workFile(u"城区10kV配网_一期_改造.kova"_s));
}

// A name typed into the save-as dialog with double quotes is one file, named by the save-name
// rule after the user saw it; before, Qt read it as a list and the project moved to "改造.kova".
void TestProjectSaving::saveAsTakesTheTypedNameAsOneFile()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    program.chooseFile(program.workFile(u"原工程.kova"_s));
    QVERIFY(window->SaveProject(0));
    WidgetNotifier notifier;
    DialogsAndRecordedQuestions dialogs(notifier);
    program.fixture.dm().setPrompter(&dialogs);
    // The typed name contains double quotes and an apostrophe. The quotes become "_", the
    // apostrophe stays, and one question asks whether to go on.
    typeIntoNextSaveDialog(u"城北\"改造\"工程's副本"_s);
    const bool saved = window->SaveProjectAs();
    program.fixture.dm().setPrompter(&program.fixture.prompter());
    QVERIFY(saved);
    const QString name = u"城北_改造_工程's副本.kova"_s;
    QCOMPARE(dialogs.questions, QStringList{u"文件名中的 \" / \\ : * ? < > | 和控制字符已换成“_”。\n将保存为［"_s + name
                                            + u"］，是否继续？"_s});
    QCOMPARE(window->XMLJ, u"./工程文件/"_s + name);
    QVERIFY(QFileInfo::exists(program.workFile(name)));
    // The first file 原工程.kova remains beside the new one, so the folder holds two files.
    QCOMPARE(QDir(AppPath + u"工程文件"_s).entryList(QDir::Files).size(), 2);
}

void TestProjectSaving::kindOutsideTheListShowsAndSavesTheFirst()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    // Sub-project row 2 gets kinds that are in neither list.
    QVERIFY(window->ExecSQL(u"update JBXX set GCMC='其他',GCLX='未知' where ID=2"_s));
    window->LoadProjectInfo(1);
    // Each box falls back to its first item, and the save that follows writes those items back
    // into row 2.
    QCOMPARE(child<QComboBox>(*window, u"cbFXMC"_s)->currentText(), u"技改工程"_s);
    QCOMPARE(child<QComboBox>(*window, u"cbGCLX"_s)->currentText(), u"变电工程"_s);
    QVERIFY(window->SaveProject(1));
    QCOMPARE(readLines(window->acPub(), u"select GCMC,GCLX from JBXX where ID=2"_s), QStringList{u"技改工程|变电工程"_s});
}

void TestProjectSaving::descriptionTemplatesLoadAndSave()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    BasicInfoPage *page = window->basicInfoPage();
    const QString source = program.outside.filePath(u"模板.txt"_s);
    QVERIFY(writeFile(source, u"一、工程概况\n线路改造"_s.toUtf8()));
    RecordingPrompter &prompter = program.fixture.prompter();
    // Two answers queued in order: the template to load, then the name to save it under. The
    // second has no extension and is written as 存出.txt.
    prompter.paths = {source, program.outside.filePath(u"存出"_s)};
    page->loadTemplate();
    QCOMPARE(prompter.dialogs.size(), 1);
    QCOMPARE(prompter.dialogs.at(0).title, u"调入工程描述模板"_s);
    // The load dialog opens in AppPath/相关文件 and accepts .txt files only.
    QCOMPARE(prompter.dialogs.at(0).path, AppPath + u"相关文件"_s);
    QCOMPARE(prompter.dialogs.at(0).filter, u"文本文档(*.txt)"_s);
    QCOMPARE(child<QPlainTextEdit>(*window, u"meGCMS"_s)->toPlainText(), u"一、工程概况\n线路改造"_s);
    child<QLineEdit>(*window, u"edGCMC"_s)->setText(u" 甲线 "_s);
    page->saveTemplate();
    QCOMPARE(prompter.dialogs.size(), 2);
    QCOMPARE(prompter.dialogs.at(1).title, u"保存工程描述模板"_s);
    // The proposed save name adds the trimmed project name to the template prefix: " 甲线 " gives
    // 工程描述模板_甲线.txt.
    QCOMPARE(prompter.dialogs.at(1).path, AppPath + u"相关文件/工程描述模板_甲线.txt"_s);
    QCOMPARE(readFile(program.outside.filePath(u"存出.txt"_s)), u"一、工程概况\n线路改造"_s.toUtf8());
}

// Leaving the basic-information page of a sub-project whose kinds were set takes the fee and
// other-cost templates of those kinds into it.
void TestProjectSaving::leavingTheSubProjectLoadsItsTemplates()
{
    Program program;
    auto window = program.startWithNewProject();
    QVERIFY(window);
    // Quota libraries are added first; the check below expects QFB and QTF rows for the
    // sub-project.
    QVERIFY(program.fixture.addQuotaLibraries());
    const QString first = window->GCID;
    child<QComboBox>(*window, u"cbFXMC"_s)->setCurrentText(u"检修工程"_s);
    child<QComboBox>(*window, u"cbGCLX"_s)->setCurrentText(u"架空线路"_s);
    // Setting both kinds marks cbGCLX, which this test requires before it leaves the sub-project.
    QVERIFY(widgetTag(child<QComboBox>(*window, u"cbGCLX"_s)) == 7);

    // Adding a sub-project moves the window to a new GCID. That counts as leaving the first
    // sub-project, whose id was kept in first.
    QTest::mouseClick(child<QToolButton>(*window, u"RxSpeedButton1"_s), Qt::LeftButton);
    QVERIFY(window->GCID != first);

    QVERIFY(readCount(window->acPub(), u"select count(*) from QFB where GCID=?"_s, {first}) > 0);
    QVERIFY(readCount(window->acPub(), u"select count(*) from QTF where GCID=?"_s, {first}) > 0);
}

// QTEST_MAIN builds the QApplication the widgets need and runs each private slot in declaration
// order. The moc include supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(TestProjectSaving)
#include "test_project_saving.moc"
