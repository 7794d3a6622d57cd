/*
 * Exercises the project-register windows end to end. Each test writes project files into the work
 * folder of a program folder set up by ProgramFolderFixture, usually registers that folder, and
 * then opens TfrmXMGL or one of the store dialogs. Commands that raise a modal dialog are answered
 * by a polling timer that is armed before the command is triggered. Results are read back from
 * glXMGL through DM's system connection, from the files on disk, and from the messages and
 * questions recorded by the fixture's notifier and prompter. init sets up the fixture and
 * DefWorkPath before every test, and cleanup releases the fixture.
 */
#include "app/register/uXMGL.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "core/register/ProjectRegister.h"
#include "core/store/ProjectCheckTree.h"
#include "core/store/uCopyItem.h"
#include "core/store/uDRXM.h"
#include "core/store/uDelItem.h"
#include "core/store/uXFXM.h"
#include "core/store/uZHXM.h"
#include "core/frame/uJDT.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString workFolder()
{
    // The slash is appended so that callers can add a bare file name.
    return TDM::XDToZD(DefWorkPath) + u'/';
}

// A project file in the work folder with sub-projects named name + 1, 2, ...
void makeProject(const QString &file, const QString &name, int subProjects, const QString &version = u"1.0.0.0"_s)
{
    // The first row carries the true flag and the project name. Each loop row gets id i + 1, the
    // name with i appended, and i in its seventh field. For example, 甲 with 3 sub-projects yields
    // 甲1, 甲2 and 甲3 with ids 2 to 4.
    QList<TestItemRow> rows = {{1, true, name, {}, {}, {}, 0, version}};
    for (int i = 1; i <= subProjects; ++i)
        rows.append({i + 1, false, name + QString::number(i), u"架空线路"_s, {}, {}, i, version});
    // On failure QVERIFY returns only from this helper, so the calling test keeps running but is
    // already marked as failed.
    QVERIFY(makeProjectFile(*DM, workFolder() + file, rows));
}

void registerWorkFolder()
{
    // Takes the folder whose MR is nonzero and makes it the default. The tests that read glXMGL
    // afterwards depend on this to have rows to read.
    const int folderId = readValue(DM->acSys(), u"select ID from glGZML where MR<>0"_s).toInt();
    QVERIFY(ProjectRegister::switchDefaultFolder(*DM, folderId).done);
}

QStringList registerNames()
{
    // Ordering by PX and then FXPX places each project ahead of its sub-projects, which is the
    // order the expected lists below are written in.
    return readLines(DM->acSys(), u"select GCMC from glXMGL order by PX,FXPX"_s);
}

// Runs answer on the modal dialog of type T once it shows (commands run background jobs before
// it, which handle events meanwhile); a dialog the answer left open (a check failed) is
// cancelled, so the test goes on to report it.
template <typename T>
void whenShown(const std::function<void(T &)> &answer)
{
    // The timer polls every 10 ms. Because the dialog's own modal loop keeps processing events,
    // the timer fires while the command is still waiting on that dialog.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // The timer is stopped before answer runs, so a nested event loop inside answer cannot
        // fire it a second time.
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
        // Rejecting a dialog that is still open lets exec return, so the test reaches its own
        // checks instead of hanging.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start(10);
}

void untick(QTreeWidget *tree, int child)
{
    // Children of the first top-level item are the project's sub-projects, indexed from 0.
    tree->topLevelItem(0)->child(child)->setCheckState(0, Qt::Unchecked);
}

} // namespace

class TestStoreWindows : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fixture = std::make_unique<ProgramFolderFixture>();
        QVERIFY(m_fixture->start());
        // This is set after the fixture has started, so workFolder and the project files resolve
        // to this relative folder.
        DefWorkPath = u"./工程文件"_s;
    }
    void cleanup() { m_fixture.reset(); }

    void commandsNeedARegisterExceptImport();
    void deleteDialogRemovesTheTickedSubProjects();
    void copyDialogCopiesUnderTheNewName();
    void importDialogImportsTheTickedProjects();
    void conversionDialogConvertsTheYellowRange();
    void repairDialogRepairsTheChosenFile();
    void questionsCarryTheirOwnCaptions();

private:
    std::unique_ptr<ProgramFolderFixture> m_fixture;
};

void TestStoreWindows::commandsNeedARegisterExceptImport()
{
    // This manager is built before anything is registered, so every command except import is
    // expected to be disabled.
    TfrmXMGL empty;
    for (QAction *action : {empty.actCopy, empty.actDelete, empty.actExport})
        QVERIFY(!action->isEnabled());
    QVERIFY(empty.actImport->isEnabled());
    makeProject(u"a.kova"_s, u"甲"_s, 1);
    registerWorkFolder();
    // A new manager is built after registration instead of reusing the first one.
    TfrmXMGL filled;
    for (QAction *action : {filled.actCopy, filled.actDelete, filled.actExport, filled.actImport})
        QVERIFY(action->isEnabled());
}

void TestStoreWindows::deleteDialogRemovesTheTickedSubProjects()
{
    makeProject(u"a.kova"_s, u"甲"_s, 3);
    registerWorkFolder();
    TfrmXMGL manager;
    // Puts the manager on the row whose ZLID equals its FLID, so the command that follows acts on
    // that row.
    manager.LocateRegisterRow(readValue(DM->acSys(), u"select ZLID from glXMGL where ZLID=FLID"_s).toString());
    whenShown<TfrmDelItem>([this](TfrmDelItem &dialog) {
        QCOMPARE(dialog.windowTitle(), u"删除工程［］"_s);
        QCOMPARE(dialog.focusWidget(), dialog.btnCancel);
        for (int child = 0; child < 3; ++child)
            untick(dialog.ctItem, child);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        // With no sub-project ticked, OK only reports this message and leaves the dialog open.
        QCOMPARE(m_fixture->notifier().messages.value(0), u"请选择要删除的工程或分项。"_s);
        QVERIFY(dialog.isVisible());
        // Keep the first and the third: the second goes.
        dialog.ctItem->topLevelItem(0)->child(1)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    manager.actDelete->trigger();

    // Sub-project 2 was the only one left unticked before the second OK, so it is the one removed
    // from the register.
    QCOMPARE(registerNames(), (QStringList{u"甲"_s, u"甲1"_s, u"甲3"_s}));
    // The delete leaves exactly one file in the recycle bin.
    QCOMPARE(QDir(ProjectStore::recycleBinFolder()).entryList(QDir::Files).size(), 1);
}

void TestStoreWindows::copyDialogCopiesUnderTheNewName()
{
    makeProject(u"a.kova"_s, u"甲"_s, 2);
    registerWorkFolder();
    TfrmXMGL manager;
    manager.LocateRegisterRow(readValue(DM->acSys(), u"select ZLID from glXMGL where ZLID=FLID"_s).toString());
    whenShown<TfrmCopyItem>([](TfrmCopyItem &dialog) {
        QCOMPARE(dialog.edName->text(), u"甲 复制"_s);
        QCOMPARE(dialog.focusWidget(), dialog.btnOK);
        untick(dialog.ctItem, 0);
        // The surrounding spaces are absent from the expected register name, so the typed name is
        // trimmed.
        dialog.edName->setText(u" 乙 "_s);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    manager.actCopy->trigger();

    // Sub-project 0 was unticked, so the copy 乙 brings only 甲2 along with it.
    QCOMPARE(registerNames(), (QStringList{u"甲"_s, u"甲1"_s, u"甲2"_s, u"乙"_s, u"甲2"_s}));
    // Only the copy ends up with a nonzero SZ.
    QCOMPARE(readLines(DM->acSys(), u"select GCMC from glXMGL where SZ<>0"_s), QStringList{u"乙"_s});
    // After the copy, the manager's current row is the new project.
    QCOMPARE(manager.registerModel()->value(manager.dtXMGL->currentIndex(), u"GCMC"_s).toString(), u"乙"_s);
    QVERIFY(QFileInfo::exists(workFolder() + u"乙.kova"_s));
}

namespace {

// The titles of the progress windows shown while it lives, in the order they were shown.
class ProgressTitles : public QObject
{
public:
    // Installed on the application object so that it sees Show events for every widget. QObject
    // removes an event filter automatically when the filter object is destroyed.
    ProgressTitles() { QApplication::instance()->installEventFilter(this); }

    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TfrmJDT *>(watched) != nullptr)
            titles.append(static_cast<QWidget *>(watched)->windowTitle());
        // Returning false lets every event continue to its target.
        return false;
    }
};

} // namespace

void TestStoreWindows::importDialogImportsTheTickedProjects()
{
    makeProject(u"a.kova"_s, u"甲"_s, 1);
    makeProject(u"b.kova"_s, u"乙"_s, 2);
    registerWorkFolder();
    QTemporaryDir outside;
    const QString package = outside.filePath(u"两个-ZIROVU.rar"_s);
    TfrmXMGL manager;
    manager.selectAllProjects();
    m_fixture->prompter().paths = {outside.filePath(u"两个.rar"_s)};
    manager.actExport->trigger();
    QVERIFY2(QFileInfo::exists(package), qPrintable(m_fixture->notifier().messages.join(u'\n')));
    // The package's name differs from the one chosen: the closing message names it.
    QCOMPARE(m_fixture->notifier().messages.value(0), u"导出成功［"_s + package + u"］。"_s);

    m_fixture->prompter().fileLists = {{package}};
    whenShown<TfrmDRXM>([](TfrmDRXM &dialog) {
        // Both projects are listed and ticked. Clicking cbAll clears them all, and then only row 1
        // is ticked again.
        QCOMPARE(dialog.model()->rowCount(), 2);
        QVERIFY(dialog.cbAll->isChecked());
        QTest::mouseClick(dialog.cbAll, Qt::LeftButton);
        QVERIFY(dialog.model()->setData(dialog.model()->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    // Its progress windows are titled with the command's caption.
    ProgressWindowRunner progressWindows;
    // Swaps in a job runner that shows progress windows and resets it straight after the command,
    // so only the import's windows are counted.
    setJobRunner(&progressWindows);
    ProgressTitles shown;
    manager.actImport->trigger();
    setJobRunner(nullptr);
    QVERIFY(!shown.titles.isEmpty());
    QCOMPARE(shown.titles, QStringList(shown.titles.size(), manager.actImport->text()));

    // 乙 and its two sub-projects now appear twice, and 甲 is not imported.
    QCOMPARE(registerNames(), (QStringList{u"甲"_s, u"甲1"_s, u"乙"_s, u"乙1"_s, u"乙2"_s, u"乙"_s, u"乙1"_s, u"乙2"_s}));
    // Only the imported copy is marked, and it is stored as b-01.kova rather than over b.kova.
    QCOMPARE(readLines(DM->acSys(), u"select XMLJ from glXMGL where SZ<>0"_s), QStringList{u"./工程文件/b-01.kova"_s});
}

void TestStoreWindows::conversionDialogConvertsTheYellowRange()
{
    QVERIFY(statementError(DM->acSoftInfo(), u"delete from Ver"_s).isEmpty());
    // Three releases replace the Ver table, and only the middle one has GXNR set to "1".
    const QList<QVariantList> releases = {{1, u"0.9.0.0"_s, QString()}, {2, u"0.9.5.0"_s, u"1"_s}, {3, AppVersion, QString()}};
    for (const QVariantList &release : releases)
        QVERIFY(statementError(DM->acSoftInfo(), u"insert into Ver(ID,BBH,GXNR) values(?,?,?)"_s, release).isEmpty());
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
        makeProject(name + u".kova"_s, name, 1, u"0.9.0.0"_s);
    registerWorkFolder();

    TfrmZHXM dialog;
    QCOMPARE(dialog.ehZHXM->rowCount(), 5);
    // With start index 1 and end index 2, exactly the rows of b and c are painted in this yellow.
    dialog.cbQSXH->setCurrentIndex(1);
    dialog.cbZZXH->setCurrentIndex(2);
    QStringList yellow;
    for (int row = 0; row < 5; ++row) {
        if (dialog.ehZHXM->item(row, 1)->background().color() == QColor(0xFF, 0xFF, 0x93))
            yellow.append(dialog.ehZHXM->item(row, 2)->text());
    }
    QCOMPARE(yellow, (QStringList{u"b"_s, u"c"_s}));
    QTest::mouseClick(dialog.btnConvert, Qt::LeftButton);

    // Only b and c are brought up to AppVersion in WJBB2.
    QCOMPARE(readLines(DM->acSys(), u"select GCMC from glXMGL where ZLID=FLID and WJBB2=? order by PX"_s, {AppVersion}),
             (QStringList{u"b"_s, u"c"_s}));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestStoreWindows::repairDialogRepairsTheChosenFile()
{
    makeProject(u"a.kova"_s, u"甲"_s, 1);
    TfrmXFXM dialog;
    m_fixture->prompter().paths = {workFolder() + u"a.kova"_s};
    // The choose button takes its path from the prompter and writes it into beXMWJ.
    QTest::mouseClick(dialog.btnChoose, Qt::LeftButton);
    QCOMPARE(dialog.beXMWJ->text(), workFolder() + u"a.kova"_s);
    QCOMPARE(m_fixture->prompter().dialogs.value(0).title, u"选择要修复的项目"_s);
    QTest::mouseClick(dialog.btnRepair, Qt::LeftButton);
    dialog.beXMWJ->setText(workFolder() + u"无.kova"_s);
    // The same dialog is reused on a file that does not exist, which adds the second message.
    QTest::mouseClick(dialog.btnRepair, Qt::LeftButton);
    QCOMPARE(m_fixture->notifier().messages, (QStringList{u"修复成功。"_s, u"项目文件不存在。"_s}));
    // After the repair, the project file still reads back its project name.
    QCOMPARE(linesInFile(*DM, workFolder() + u"a.kova"_s, u"select GCMC from JBXX where XM<>0"_s), QStringList{u"甲"_s});
}

// Deleting the marked projects asks under a warning caption, converting the system database
// under "提示信息" with the exclamation sign; No leaves everything as it was.
void TestStoreWindows::questionsCarryTheirOwnCaptions()
{
    makeProject(u"a.kova"_s, u"甲"_s, 1);
    registerWorkFolder();
    RecordingPrompter &prompter = m_fixture->prompter();
    // Every question is answered No, so neither command may change anything.
    prompter.standingAnswer = UserPrompter::Answer::No;

    TfrmXMGL manager;
    // Marking the project's own row gives actDeleteMarked something to ask about.
    QVERIFY(statementError(DM->acSys(), u"update glXMGL set SZ=1 where ZLID=FLID"_s).isEmpty());
    manager.actDeleteMarked->trigger();
    TfrmZHXM dialog;
    QTest::mouseClick(dialog.btnSystem, Qt::LeftButton);

    QCOMPARE(prompter.questions,
             (QStringList{u"确实要删除选择的工程吗？"_s, u"确实要转换工程管理库吗？\n注：正常情况不需要转换。"_s}));
    QCOMPARE(prompter.askings.size(), 2);
    QCOMPARE(prompter.askings.at(0).caption, u"警告信息"_s);
    QVERIFY(!prompter.askings.at(0).exclamation);
    QCOMPARE(prompter.askings.at(1).caption, u"提示信息"_s);
    QVERIFY(prompter.askings.at(1).exclamation);
    // The register still holds the project and its sub-project.
    QCOMPARE(registerNames(), (QStringList{u"甲"_s, u"甲1"_s}));
}

QTEST_MAIN(TestStoreWindows)
#include "test_store_windows.moc"
