// The fee and other-cost template windows on the sample templates: a template opens in the
// tree, edits reach its file when another is chosen and on closing, copies and deletions go
// through the list, and lines are inserted, appended and deleted.
#include "libraries/feetemplates/uWHQF.h"
#include "costing/fees/CostTreePage.h"
#include "core/data/uDM.h"
#include "core/frame/uPubIn.h"
#include "workbench/quantity/SheetGridModel.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Returns the first context action of the template tree whose visible text matches, or null when
// none does.
QAction *treeAction(const CostTemplateWindow &window, const QString &text)
{
    for (QAction *action : window.page()->tree()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Does the same search as treeAction, but over the actions of the template list.
QAction *listAction(const CostTemplateWindow &window, const QString &text)
{
    for (QAction *action : window.templateList()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Finds a model column by scanning for its field name. Returns -1 when no column carries that
// field.
int columnOf(const CostTreePage *page, const QString &field)
{
    for (int column = 0; column < page->model()->columnCount(); ++column) {
        if (page->model()->column(column).field == field)
            return column;
    }
    return -1;
}

// Answers the next input dialog with a text.
void answerInput(const QString &text)
{
    // The triggering call blocks in the dialog's own event loop, so the answer is queued with a
    // zero timeout. It then runs once that loop is spinning and the dialog is the active modal
    // widget. A failed QVERIFY here returns only from the lambda.
    QTimer::singleShot(0, [text] {
        auto *input = qobject_cast<TfrmPubIn *>(QApplication::activeModalWidget());
        QVERIFY(input != nullptr);
        input->edIn->setText(text);
        input->accept();
    });
}

} // namespace

// Each test starts a fresh program folder with the quota libraries added, and cleanup destroys it
// again.
class TestTemplateWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void feeTemplateEditsReachTheFile();
    void otherCostTemplatesAreCopiedAndDeleted();
    void aFailedSaveKeepsTheWindowAndTheEdits_data();
    void aFailedSaveKeepsTheWindowAndTheEdits();
    void aFailedSaveKeepsTheShownTemplateChosen_data();
    void aFailedSaveKeepsTheShownTemplateChosen();

private:
    // The lines of a packed template: "XH|XM|YJ" in order.
    QStringList packedLines(const QString &file, const QString &table);
    // Working copies beyond the system databases'.
    QStringList workingCopies() const
    {
        // The file list of UserDataPath minus each file present at start leaves only the files the
        // test left behind.
        QStringList copies = QDir(UserDataPath).entryList(QDir::Files);
        for (const QString &copy : m_startCopies)
            copies.removeOne(copy);
        return copies;
    }

    std::unique_ptr<ProgramFolderFixture> m_fixture;
    QStringList m_startCopies;
};

void TestTemplateWindows::init()
{
    m_fixture = std::make_unique<ProgramFolderFixture>();
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->addQuotaLibraries());
    // The files present before the windows open are recorded, so that workingCopies later reports
    // only copies the windows failed to remove.
    m_startCopies = QDir(UserDataPath).entryList(QDir::Files);
}

void TestTemplateWindows::cleanup()
{
    m_fixture.reset();
}

QStringList TestTemplateWindows::packedLines(const QString &file, const QString &table)
{
    // linesInFile reads the packed file through DM. Rows are ordered by PX and their fields joined
    // with "|", so a line reads like "1|人工费|直接费×5%".
    return linesInFile(*DM, file, u"select XH,XM,YJ from "_s + table + u" order by PX"_s);
}

void TestTemplateWindows::feeTemplateEditsReachTheFile()
{
    const QString folder = CostTemplateLibrary::folderOf(CostTemplateLibrary::Kind::Fees, StdFeeName);
    QString first;
    {
        // The window lives in its own block, so it is destroyed before the checks that no working
        // copy or message is left.
        TfrmWHQF window;
        window.show();
        QListWidget *list = window.templateList();
        QVERIFY(list->count() >= 2);
        first = list->item(0)->text();
        // The label names the first list item, which shows that the window opens the first
        // template.
        QCOMPARE(window.findChild<QLabel *>(u"lbDQMX"_s)->text(), u"当前模型：【"_s + first + u"】"_s);
        CostTreePage *page = window.page();
        QVERIFY(page->hasLines());
        QVERIFY(window.findChild<QToolButton *>(u"btExport"_s)->isEnabled());

        // A typed "*" is stored as "×"; a standard line now differs from its standard.
        const QModelIndex labour = page->model()->indexOfValue(u"XM"_s, u"人工费"_s);
        QVERIFY(page->model()->setData(labour.siblingAtColumn(columnOf(page, u"YJ"_s)), u"直接费*5%"_s));
        // The line is found again by its name, so the check reads what the model stored for that
        // line rather than what was passed in.
        const QModelIndex stored = page->model()->indexOfValue(u"XM"_s, u"人工费"_s);
        QCOMPARE(page->model()->value(stored, u"YJ"_s).toString(), u"直接费×5%"_s);

        // Down on the last line appends a line; 删除 removes it again after asking.
        const int lines = page->model()->rowCount();
        QTreeView *tree = page->tree();
        // Walks down to the last descendant of the last top line, so that Down is pressed on the
        // very last line shown.
        QModelIndex last = page->model()->index(lines - 1, 0);
        while (page->model()->rowCount(last) > 0)
            last = page->model()->index(page->model()->rowCount(last) - 1, 0, last);
        tree->setCurrentIndex(last);
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(page->model()->rowCount(), lines + 1);
        // The appended line is made current and is blank. Deleting it therefore asks about a fee
        // with an empty name between the brackets.
        QVERIFY(page->current(u"XM"_s).toString().isEmpty());
        treeAction(window, u"删除"_s)->trigger();
        QCOMPARE(page->model()->rowCount(), lines);
        QCOMPARE(m_fixture->prompter().questions.last(), u"确实要删除费用［］吗？"_s);

        // 导出 writes the open template, edits included, into the file chosen, with its extension.
        const QString exported = m_fixture->appPath() + u"导出"_s;
        // The prompter answers the next file dialog with this path, which has no extension. The
        // window adds .bqf, as the success message shows.
        m_fixture->prompter().paths = {exported};
        window.findChild<QToolButton *>(u"btExport"_s)->click();
        // The dialog is proposed in the fee template folder under the template's name followed by
        // "(备份)".
        QCOMPARE(m_fixture->prompter().dialogs.last().path, folder + first + u"(备份).bqf"_s);
        QCOMPARE(m_fixture->notifier().messages.takeLast(), u"导出成功［"_s + exported + u".bqf］。"_s);
        QVERIFY(packedLines(exported + u".bqf"_s, u"QFB"_s).contains(u"1|人工费|直接费×5%"_s));

        // Choosing the second template packs the first.
        list->setCurrentRow(1);
        QCOMPARE(window.library().currentName(), list->item(1)->text());
        QVERIFY(packedLines(folder + first + u".bqf"_s, u"QFB"_s).contains(u"1|人工费|直接费×5%"_s));

        // An inserted line is left unsaved before the window is rejected. The empty message list
        // after the block shows that the save on closing went through without a complaint.
        treeAction(window, u"插入"_s)->trigger();
        window.reject();
    }
    QVERIFY(workingCopies().isEmpty());
    QVERIFY(m_fixture->notifier().messages.isEmpty());
}

void TestTemplateWindows::otherCostTemplatesAreCopiedAndDeleted()
{
    const QString folder = CostTemplateLibrary::folderOf(CostTemplateLibrary::Kind::OtherCosts, StdFeeName);
    {
        TfrmWHQTF window;
        window.show();
        QListWidget *list = window.templateList();
        const QString first = list->item(0)->text();
        const int templates = list->count();
        CostTreePage *page = window.page();
        // The 自动 box is ticked off and on in the tree and written at once.
        const QModelIndex automatic = page->model()->index(0, columnOf(page, u"ZD"_s));
        QVERIFY(automatic.data(Qt::CheckStateRole).toInt() == Qt::Checked);
        QVERIFY(page->model()->setData(automatic, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(readLines(window.library().connection(), u"select ZD from QTF order by PX limit 1"_s),
                 QStringList{u"0"_s});

        // 插入子项 on the first top line adds its next numbered child.
        page->tree()->setCurrentIndex(page->model()->index(0, 0));
        const QString top = page->current(u"XH"_s).toString();
        treeAction(window, u"插入子项"_s)->trigger();
        // The new child is linked to its parent: its FLID equals the ZLID of the top line it was
        // inserted under.
        QCOMPARE(page->current(u"FLID"_s).toString(), page->model()->value(page->model()->index(0, 0), u"ZLID"_s).toString());
        QVERIFY(page->current(u"XH"_s).toString().startsWith(top + u"."_s));

        // The copy is named by the user, holds the new child and becomes the open template.
        answerInput(u"标准"_s);
        listAction(window, u"复制"_s)->trigger();
        QCOMPARE(list->count(), templates + 1);
        QCOMPARE(window.library().currentName(), u"标准"_s);
        // The first template's packed file matches the copy line for line. So the first template
        // was packed before it was copied, and both files hold the new child.
        QCOMPARE(packedLines(folder + u"标准.btf"_s, u"QTF"_s), packedLines(folder + first + u".btf"_s, u"QTF"_s));

        // "标准" is not deleted; another template is, after asking, and the first opens.
        listAction(window, u"删除"_s)->trigger();
        QCOMPARE(m_fixture->notifier().messages.last(), u"不能删除［标准］其他费。"_s);
        QVERIFY(QFileInfo::exists(folder + u"标准.btf"_s));
        list->setCurrentRow(1);
        const QString second = list->item(1)->text();
        listAction(window, u"删除"_s)->trigger();
        QCOMPARE(m_fixture->prompter().questions.last(), u"确实要删除其他费文件［"_s + second + u"］吗？"_s);
        QVERIFY(!QFileInfo::exists(folder + second + u".btf"_s));
        QCOMPARE(list->count(), templates);
        // Once the chosen template is deleted, the list shrinks back to its starting count and the
        // first remaining item opens.
        QCOMPARE(window.library().currentName(), list->item(0)->text());
        window.accept();
    }
    QVERIFY(workingCopies().isEmpty());
}

void TestTemplateWindows::aFailedSaveKeepsTheWindowAndTheEdits_data()
{
    // Each row pairs a template kind with the table its packed files keep their lines in.
    QTest::addColumn<CostTemplateLibrary::Kind>("kind");
    QTest::addColumn<QString>("table");
    QTest::newRow("fees") << CostTemplateLibrary::Kind::Fees << u"QFB"_s;
    QTest::newRow("other costs") << CostTemplateLibrary::Kind::OtherCosts << u"QTF"_s;
}

void TestTemplateWindows::aFailedSaveKeepsTheWindowAndTheEdits()
{
    QFETCH(CostTemplateLibrary::Kind, kind);
    QFETCH(QString, table);
    // The window is built directly from the kind, so one test body covers both the fee and the
    // other-cost windows.
    CostTemplateWindow window(kind, nullptr);
    window.show();
    const QString name = window.library().currentName();
    const QString file = window.library().fileOf(name);
    CostTreePage *page = window.page();
    const QModelIndex first = page->model()->index(0, columnOf(page, u"XM"_s));
    QVERIFY(page->model()->setData(first, u"改过的费用"_s));
    // A folder where the template file was: the packed template cannot take its place.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file + u"/blocked"_s));
    // Closing tries to save. When the save fails, the window stays open, exactly one message is
    // shown, and both the template and the edit stay as they were.
    window.reject();
    QVERIFY(window.isVisible());
    QCOMPARE(m_fixture->notifier().messages.size(), 1);
    QVERIFY(m_fixture->notifier().messages.takeFirst().startsWith(u"保存模型【"_s + name + u"】失败："_s));
    QCOMPARE(window.library().currentName(), name);
    QCOMPARE(page->model()->value(page->model()->index(0, 0), u"XM"_s).toString(), u"改过的费用"_s);

    // Once the blocking folder is gone, a second close saves without any message, hides the window
    // and leaves no working copy.
    QVERIFY(QDir(file).removeRecursively());
    window.reject();
    QVERIFY(!window.isVisible());
    QVERIFY(m_fixture->notifier().messages.isEmpty());
    // The first line in PX order carries the edited XM between its field separators.
    QVERIFY(packedLines(file, table).first().contains(u"|改过的费用|"_s));
    QVERIFY(workingCopies().isEmpty());
}

void TestTemplateWindows::aFailedSaveKeepsTheShownTemplateChosen_data()
{
    // The same kinds and tables are reused for this test.
    aFailedSaveKeepsTheWindowAndTheEdits_data();
}

// Clicking another template whose opening fails, the shown template's edits failing to save,
// leaves the shown template chosen in the list, not the one clicked.
void TestTemplateWindows::aFailedSaveKeepsTheShownTemplateChosen()
{
    QFETCH(CostTemplateLibrary::Kind, kind);
    CostTemplateWindow window(kind, nullptr);
    // The window is sized and shown until exposed, so the item's visual rectangle is real and the
    // click lands on the item.
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString name = window.library().currentName();
    const QString file = window.library().fileOf(name);
    CostTreePage *page = window.page();
    QVERIFY(page->model()->setData(page->model()->index(0, columnOf(page, u"XM"_s)), u"改过的费用"_s));
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file + u"/blocked"_s));
    QListWidget *list = window.templateList();
    QVERIFY(list->count() > 1);
    // Picks whichever of the first two items is not the current one.
    QListWidgetItem *other = list->item(list->currentRow() == 0 ? 1 : 0);

    // The click goes through the viewport, as a user's click would, so the list's own selection
    // handling runs instead of a direct setCurrentRow.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(other).center());
    // Events queued by the click are handled before the checks run.
    QCoreApplication::processEvents();

    QVERIFY(m_fixture->notifier().messages.takeFirst().startsWith(u"保存模型【"_s + name + u"】失败："_s));
    QCOMPARE(window.library().currentName(), name);
    QCOMPARE(window.findChild<QLabel *>(u"lbDQMX"_s)->text(), u"当前模型：【"_s + name + u"】"_s);
    // Both the current item and the whole selection must return to the shown template, not merely
    // the open one.
    QCOMPARE(list->currentItem()->text(), name);
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().front()->text(), name);
    // The blocking folder is removed here, since the shown template is never saved successfully in
    // this test.
    QVERIFY(QDir(file).removeRecursively());
}

QTEST_MAIN(TestTemplateWindows)
#include "test_template_windows.moc"
