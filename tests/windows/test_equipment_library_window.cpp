// The equipment-material library editor over copies of the sample library: the library box,
// the row commands from the popup menu, search and filters, saving when the window closes, and
// the commands on library files and Excel.
#include "core/data/uDM.h"
#include "core/frame/uPubIn.h"
#include "costing/excelimport/uReadXLS.h"
#include "libraries/equipment/EquipmentLibrarySession.h"
#include "libraries/equipment/uWHSBCL.h"
#include "core/store/PackageArchive.h"
#include "core/store/ProjectStore.h"

#include "ExcelFixture.h"
#include "TestRows.h"
#include "TestSupport.h"
#include "WorkbookReadBack.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Codes of the sample library's rows in the order the grid first shows them; the tests derive the
// expected rows from it, for example mid(1) after the first row is deleted and size() + 1 after
// one net insertion.
const QStringList SampleCodes{u"C0101"_s, u"C0102"_s, u"C0201"_s, u"C0301"_s, u"C0401"_s,
                              u"C0501"_s, u"C0601"_s, u"S0101"_s, u"S0201"_s};

} // namespace

// Each private slot runs between init and cleanup, so every test gets a fresh program-folder
// fixture and, once it calls addLibraries or builds one itself, a fresh window.
class TestEquipmentLibraryWindow : public QObject
{
    Q_OBJECT

private slots:
    // Creates the fixture and the equipment-library folder under its program path; a failed
    // QVERIFY here fails the test that would follow.
    void init();
    // Destroys the window before the fixture, so the window never outlives the program folder,
    // prompter and notifier it was built over.
    void cleanup();
    void opensTheDefaultLibrary();
    void opensWithoutAnyLibrary();
    void aLibraryThatDoesNotOpenIsReported();
    void rowCommandsAndAPendingEditReachTheLibraryFile();
    void switchingLibrariesSavesTheFirst();
    void aCategoryFiltersTheSearchResult();
    void setsTheSelectedRowsToTheCurrentValue();
    void droppedRowsMoveBehindTheTargetWhenMovingDown();
    void tidiesInitials();
    void exportsTheLibraryAndClearsItsPrices();
    void exportsTheShownRowsInTheirOrder();
    void anExportedLibraryImportsBackAsItWas();
    void deletesToTheRecycleBinAndExportsAnArchive();
    void titlesSortLocallyButTheModelColumn();
    void enterMovesByColumn();
    void aLibraryThatCannotBeSavedKeepsTheWindowOpen();
    void importsALibraryArchive();
    void anArchiveImportedOverTheOpenLibraryReplacesIt();
    void copiesTheLibraryUnderATypedName();
    void importsWorkbookRowsIntoTheCurrentLibrary();
    void importsWorkbookRowsIntoANewLibrary();
    // Supplies importsMarketPrices with the submenu entry to choose, the price sheet to write and
    // the prices expected for C0101, C0102 and S0101.
    void importsMarketPrices_data();
    void importsMarketPrices();

private:
    // Ends with a slash so library file names can be appended directly, as in folder() + name +
    // ".jgsc".
    QString folder() const { return fixture->appPath() + u"设备材料库/"_s; }
    // Copies the two libraries and only then builds the window, so the window finds both at
    // construction; a test that needs another file in the folder writes it before calling this.
    void addLibraries();
    // First-column values of every row the grid shows, in the grid's current order, so sorting and
    // filtering show up in the result.
    QStringList codes() const;
    // Runs the popup-menu command whose caption matches exactly, failing if it is missing or
    // disabled; a failure only returns from this helper, so the calling test keeps running after
    // it. Submenu entries are not searched.
    void trigger(const QString &caption);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here to behave like the user picking the entry.
    void choose(QComboBox *combo, const QString &text);
    // The rows of a library file in PX order, "code|name|remark" each.
    QStringList savedRows(const QString &name);
    // Answers the next name input with typed (cancels it when typed is null) and records its
    // title, prompt and proposed name in shownInput.
    void answerNameInput(const QString &typed);
    // Clicks "确 定" of the Excel import window that the command opened on the workbook.
    void confirmExcelImport(const QString &title);
    // Edit-role value of a field for the first shown row with the given code; when no row has that
    // code it returns "no row " plus the code, so a comparison fails and shows what was missing.
    QString column(const QString &field, const QString &code) const;
    // Opens the editor; the next "导入Excel" gets the answer intoCurrent and a workbook of two new
    // rows.
    void openWithNewRowsWorkbook(UserPrompter::Answer intoCurrent);

    // Supplies the program folder, the data module, the documents path, and the recording prompter
    // and notifier; queued paths and answers must be set before the command that consumes them.
    std::unique_ptr<ProgramFolderFixture> fixture;
    // Title, prompt and proposed text of the last name input answered by answerNameInput; it stays
    // empty when no such input was modal.
    QStringList shownInput;
    // Built by addLibraries or directly by a test; tests reset it after closing so the library
    // files can be read back on their own.
    std::unique_ptr<TfrmWHSBCL> window;
};

void TestEquipmentLibraryWindow::init()
{
    fixture = std::make_unique<ProgramFolderFixture>();
    QVERIFY(QDir().mkpath(folder()));
}

void TestEquipmentLibraryWindow::cleanup()
{
    window.reset();
    fixture.reset();
}

void TestEquipmentLibraryWindow::addLibraries()
{
    // KOVA_PROGRAM_DIR joins with the literal path at compile time; the sample library is stored
    // under the default library's name, so the window opens it first.
    QVERIFY(QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc"),
                        folder() + DefEquipLib + u".jgsc"_s));
    // A library with no rows, under a second name; the switching and copy tests use it as the
    // empty target.
    QVERIFY(QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/BZ/SCK.bsc"), folder() + u"A空库.jgsc"_s));
    window = std::make_unique<TfrmWHSBCL>();
}

QStringList TestEquipmentLibraryWindow::codes() const
{
    // Reads the view's own model rather than window->model(), so row order follows any sort or
    // filter the grid applies.
    const QAbstractItemModel *shown = window->ehSBCL->model();
    QStringList result;
    for (int row = 0; row < shown->rowCount(); ++row)
        result << shown->index(row, 0).data().toString();
    return result;
}

void TestEquipmentLibraryWindow::trigger(const QString &caption)
{
    // Only the menu's direct actions are searched; importsMarketPrices walks the "导入市场价" submenu
    // itself.
    for (QAction *action : window->pmSBCL->actions()) {
        if (action->text() == caption) {
            QVERIFY(action->isEnabled());
            action->trigger();
            return;
        }
    }
    // Reached only when no action has the caption.
    QFAIL(qPrintable(u"no command "_s + caption));
}

void TestEquipmentLibraryWindow::choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QStringList TestEquipmentLibraryWindow::savedRows(const QString &name)
{
    // Opens a separate session on the folder, so the rows come from the file on disk, not from the
    // window's open connection.
    EquipmentLibrarySession session(fixture->dm(), folder());
    QString error;
    // An open failure is returned as a one-element list holding the error, so a comparison fails
    // and shows why.
    if (!session.open(name, &error))
        return {error};
    // Each row is its three fields joined by "|", so an empty remark leaves a trailing "|" and a
    // blank row reads "||".
    return readLines(session.connection(), u"select DH, MC, BeiZhu from SCB order by PX"_s);
}

void TestEquipmentLibraryWindow::answerNameInput(const QString &typed)
{
    // Cleared first, so a command that never shows the input leaves it empty.
    shownInput.clear();
    // The zero-delay timer fires once the event loop runs, which is inside the input dialog's own
    // modal loop; it must therefore be queued before the command that opens the dialog.
    QTimer::singleShot(0, this, [this, typed] {
        auto *input = qobject_cast<TfrmPubIn *>(QApplication::activeModalWidget());
        // No modal name input when the timer fires: nothing is answered or recorded.
        if (input == nullptr)
            return;
        shownInput = {input->windowTitle(), input->lbInfo->text(), input->edIn->text()};
        // Only a null string cancels: answerNameInput({}) rejects the input, while an empty u""_s
        // would be typed and accepted.
        if (typed.isNull()) {
            input->reject();
            return;
        }
        input->edIn->setText(typed);
        input->accept();
    });
}

void TestEquipmentLibraryWindow::confirmExcelImport(const QString &title)
{
    // The Excel import window is looked up as a child of the editor and must be modal; after OK
    // the test polls until it has been destroyed.
    auto *import = window->findChild<TfrmReadXLS *>();
    QVERIFY(import != nullptr);
    QVERIFY(import->isModal());
    // Only the title text before the first four-space separator is compared.
    QCOMPARE(import->windowTitle().section(u"    "_s, 0, 0), title);
    QTest::mouseClick(import->RzBB_OK, Qt::LeftButton);
    QTRY_VERIFY(window->findChild<TfrmReadXLS *>() == nullptr);
    // The import says what it wrote, and nothing else.
    const QStringList messages = fixture->notifier().messages;
    // Exactly one message, the completion report; the list is then cleared so later checks on
    // messages start from empty.
    QVERIFY2(messages.size() == 1 && messages.first().startsWith(u"读入完成："_s), qPrintable(messages.join(u'\n')));
    fixture->notifier().messages.clear();
}

QString TestEquipmentLibraryWindow::column(const QString &field, const QString &code) const
{
    // Rows are searched in view order, and the column comes from the window model's field lookup.
    const QAbstractItemModel *shown = window->ehSBCL->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        if (shown->index(row, 0).data().toString() == code)
            return shown->index(row, window->model()->columnOf(field)).data(Qt::EditRole).toString();
    }
    return u"no row "_s + code;
}

void TestEquipmentLibraryWindow::opensTheDefaultLibrary()
{
    addLibraries();
    // Both copied libraries are listed, and the default one is open with all nine sample rows.
    QCOMPARE(window->cbZCBB->count(), 2);
    QCOMPARE(window->cbZCBB->currentText(), DefEquipLib);
    QCOMPARE(codes(), SampleCodes);
    // The category box starts with "全部", followed by the library's categories.
    QCOMPARE(window->cbZL->itemText(0), u"全部"_s);
    QCOMPARE(window->cbZL->itemText(1), u"导线"_s);
    QCOMPARE(window->cbFL->currentText(), u"全部"_s);
    // With a library open, every direct popup command is enabled.
    for (QAction *action : window->pmSBCL->actions())
        QVERIFY2(action->isEnabled(), qPrintable(action->text()));
}

void TestEquipmentLibraryWindow::opensWithoutAnyLibrary()
{
    // Built over the empty library folder, so no library is listed or opened.
    window = std::make_unique<TfrmWHSBCL>();
    QCOMPARE(window->cbZCBB->count(), 0);
    QCOMPARE(window->ehSBCL->model()->rowCount(), 0);
    // An empty folder gives no message.
    QVERIFY(fixture->notifier().messages.isEmpty());
    // With nothing open, insert is enabled but adds no row.
    trigger(u"插入"_s);
    QCOMPARE(window->ehSBCL->model()->rowCount(), 0);
    // Closing with no library still hides the window.
    window->btnClose->click();
    QVERIFY(window->isHidden());
}

void TestEquipmentLibraryWindow::aLibraryThatDoesNotOpenIsReported()
{
    // Written before addLibraries, so the window lists this non-library file as a third entry.
    QVERIFY(writeFile(folder() + u"坏.jgsc"_s, "not a library"));
    addLibraries();
    choose(window->cbZCBB, u"坏"_s);
    // Exactly one failure message names the library that did not connect.
    QCOMPARE(fixture->notifier().messages, QStringList{u"连接主材版本【坏】失败，请检查。"_s});
    QCOMPARE(window->ehSBCL->model()->rowCount(), 0);
    // With no library connected, insert adds nothing.
    trigger(u"插入"_s);
    QCOMPARE(window->ehSBCL->model()->rowCount(), 0);
    // The library left before is saved and opens again.
    choose(window->cbZCBB, DefEquipLib);
    QCOMPARE(codes(), SampleCodes);
}

void TestEquipmentLibraryWindow::rowCommandsAndAPendingEditReachTheLibraryFile()
{
    addLibraries();
    EquipmentLibraryView *grid = window->ehSBCL;
    // Current row 1 (C0102); insert puts a blank row before it and keeps row 1, the new row,
    // current.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    trigger(u"插入"_s);
    QCOMPARE(codes().mid(0, 3), (QStringList{u"C0101"_s, u""_s, u"C0102"_s}));
    QCOMPARE(grid->currentIndex().row(), 1);
    // A copy of C0201 takes its place and becomes current.
    QVERIFY(grid->model()->setData(grid->model()->index(3, 12), u"旧备注"_s));
    grid->setCurrentIndex(grid->model()->index(3, 0));
    trigger(u"插入相同项"_s);
    QCOMPARE(codes().mid(2, 3), (QStringList{u"C0102"_s, u"C0201"_s, u"C0201"_s}));
    QCOMPARE(grid->currentIndex().row(), 3);
    // Deleting C0102 leaves the same row number current.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    trigger(u"删除"_s);
    QCOMPARE(codes().mid(0, 4), (QStringList{u"C0101"_s, u""_s, u"C0201"_s, u"C0201"_s}));
    QCOMPARE(grid->currentIndex().row(), 2);
    // A name typed into the blank row and not yet posted when the window closes.
    const QModelIndex name = grid->model()->index(1, 1);
    grid->setCurrentIndex(name);
    grid->edit(name);
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(name));
    QVERIFY(editor);
    editor->setText(u"新材料"_s);
    window->btnClose->click();
    QVERIFY(window->isHidden());
    // The window is destroyed before the file is read, so the check covers what the close wrote.
    window.reset();
    const QStringList rows = savedRows(DefEquipLib);
    QCOMPARE(rows.mid(0, 4), (QStringList{u"C0101|钢芯铝绞线|"_s, u"|新材料|"_s, u"C0201|镀锌钢绞线|"_s,
                                          u"C0201|镀锌钢绞线|旧备注"_s}));
    // Nine sample rows plus the blank row, plus the copy, minus C0102 give ten rows.
    QCOMPARE(rows.size(), SampleCodes.size() + 1);
    // No .lsdt file is left in the user data folder after the close.
    QVERIFY(QDir(UserDataPath).entryList({u"*.lsdt"_s}, QDir::Files).isEmpty());
}

void TestEquipmentLibraryWindow::switchingLibrariesSavesTheFirst()
{
    addLibraries();
    // Deletes C0101; switching to "A空库" must save this deletion to the default file.
    window->ehSBCL->setCurrentIndex(window->ehSBCL->model()->index(0, 0));
    trigger(u"删除"_s);
    choose(window->cbZCBB, u"A空库"_s);
    QCOMPARE(codes(), QStringList());
    // The empty library has no categories, so only "全部" is listed.
    QCOMPARE(window->cbZL->count(), 1);
    trigger(u"插入"_s);
    QCOMPARE(codes(), QStringList{u""_s});
    // The default file already holds the eight rows left, though it is no longer open.
    QCOMPARE(savedRows(DefEquipLib).size(), SampleCodes.size() - 1);
    choose(window->cbZCBB, DefEquipLib);
    QCOMPARE(codes(), SampleCodes.mid(1));
    // The blank row inserted into "A空库" was saved when the test switched away from it, and reads
    // back as three empty fields.
    QCOMPARE(savedRows(u"A空库"_s), QStringList{u"||"_s});
}

void TestEquipmentLibraryWindow::aCategoryFiltersTheSearchResult()
{
    addLibraries();
    // Return in the search box runs the search; three sample rows match.
    window->beSXCL->setText(u"绞线"_s);
    QTest::keyClick(window->beSXCL, Qt::Key_Return);
    QCOMPARE(codes(), (QStringList{u"C0101"_s, u"C0102"_s, u"C0201"_s}));
    // A category narrows the search result, and choosing it clears the search text.
    choose(window->cbZL, u"导线"_s);
    QCOMPARE(codes(), (QStringList{u"C0101"_s, u"C0102"_s}));
    QVERIFY(window->beSXCL->text().isEmpty());
    // Choosing a class resets the category box to "全部", and no row is left.
    choose(window->cbFL, u"金具"_s);
    QCOMPARE(window->cbZL->currentText(), u"全部"_s);
    QCOMPARE(codes(), QStringList());
    // Searching for nothing shows the whole library again.
    window->beSXCL->setText(u"  "_s);
    QTest::keyClick(window->beSXCL, Qt::Key_Return);
    QCOMPARE(codes(), SampleCodes);
    QCOMPARE(window->cbFL->currentText(), u"全部"_s);
}

void TestEquipmentLibraryWindow::setsTheSelectedRowsToTheCurrentValue()
{
    addLibraries();
    EquipmentLibraryView *grid = window->ehSBCL;
    // The current cell is row 2's category (C0201, 地线); rows 2 to 4 are selected in that column.
    const int category = window->model()->columnOf(u"ZL"_s);
    grid->setCurrentIndex(grid->model()->index(2, category));
    grid->selectionModel()->select(QItemSelection(grid->model()->index(2, category), grid->model()->index(4, category)),
                                   QItemSelectionModel::ClearAndSelect);
    // One queued Yes answers the confirmation that names the column title and the current value.
    fixture->prompter().answers = {UserPrompter::Answer::Yes};
    trigger(u"多选统一设置成当前值"_s);
    QCOMPARE(fixture->prompter().questions, QStringList{u"是否把选中材料的「总类」设置成〖地线〗吗？"_s});
    QStringList categories;
    // Rows 0 to 5 are read, so the check also covers the unselected rows on both sides staying as
    // they were.
    for (int row = 0; row < 6; ++row)
        categories << grid->model()->index(row, category).data().toString();
    QCOMPARE(categories, (QStringList{u"导线"_s, u"导线"_s, u"地线"_s, u"地线"_s, u"地线"_s, u"铁塔"_s}));
}

void TestEquipmentLibraryWindow::droppedRowsMoveBehindTheTargetWhenMovingDown()
{
    addLibraries();
    EquipmentLibraryView *grid = window->ehSBCL;
    // Rows 0 and 1 (C0101, C0102) are selected with C0101 current.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    grid->selectionModel()->select(QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moving down onto row 4 (C0401) puts the two rows behind it, and current row 4 is where
    // C0102, the last moved row, now stands.
    window->moveSelectedRows(4);
    QCOMPARE(codes(), (QStringList{u"C0201"_s, u"C0301"_s, u"C0401"_s, u"C0101"_s, u"C0102"_s, u"C0501"_s,
                                   u"C0601"_s, u"S0101"_s, u"S0201"_s}));
    QCOMPARE(grid->currentIndex().row(), 4);
    // Onto the last row: behind it.
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // setCurrentIndex can change the selection, so the single row is selected again after it,
    // before the move.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Row 8 is the last row; dropping onto it moves C0201 to the end.
    window->moveSelectedRows(8);
    QCOMPARE(codes().last(), u"C0201"_s);
}

void TestEquipmentLibraryWindow::tidiesInitials()
{
    addLibraries();
    // The tidied initials must survive the close, so the value is read from a new session after
    // the window is gone.
    trigger(u"整理拼音助记符"_s);
    window->btnClose->click();
    window.reset();
    EquipmentLibrarySession session(fixture->dm(), folder());
    QString error;
    QVERIFY(session.open(DefEquipLib, &error));
    // C0301's ZJF field holds the initials the command derived.
    QCOMPARE(readValue(session.connection(), u"select ZJF from SCB where DH='C0301'"_s).toString(), u"xsjyz XP-70"_s);
}

// "导出Excel" writes the grid's titles and rows to the chosen workbook; "市场价格清零" asks
// first and sets every price to 0.
void TestEquipmentLibraryWindow::exportsTheLibraryAndClearsItsPrices()
{
    addLibraries();
    RecordingPrompter &prompter = fixture->prompter();
    const QString target = fixture->documentsPath() + u"/库.xlsx"_s;
    // The queued path answers the save dialog, whose title is recorded in prompter.dialogs.
    prompter.paths = {target};
    trigger(u"导出Excel"_s);
    QCOMPARE(prompter.dialogs.first().title, u"导出材料库"_s);
    Workbook book;
    QString error;
    QVERIFY2(readWorkbook(target, book, &error), qPrintable(error));
    QFile::remove(target);
    // One sheet named after the library: a title row, then the nine sample rows in rows 2 to 10,
    // and nothing in row 11.
    QCOMPARE(book.sheets.size(), 1);
    QCOMPARE(book.sheets.first().name, DefEquipLib);
    QCOMPARE(book.sheets.first().cells.value(u"B1"_s).value, u"名称"_s);
    QCOMPARE(book.sheets.first().cells.value(u"A2"_s).value, SampleCodes.first());
    QVERIFY(book.sheets.first().cells.contains(u"A%1"_s.arg(SampleCodes.size() + 1)));
    QVERIFY(!book.sheets.first().cells.contains(u"A%1"_s.arg(SampleCodes.size() + 2)));

    // No for the first clearing, which leaves the prices alone, and Yes for the second, which sets
    // them all to 0.
    prompter.answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes};
    const auto prices = [this] {
        // Counts the nonzero prices through the window's own connection, so the change is seen
        // before any save.
        return readValue(window->session().connection(), u"select count(*) from SCB where SCJG<>0"_s).toInt();
    };
    const int priced = prices();
    QVERIFY(priced > 0);
    trigger(u"市场价格清零"_s);
    QCOMPARE(prices(), priced);
    trigger(u"市场价格清零"_s);
    QCOMPARE(prompter.questions.last(), u"确实要把当前库，所有材料市场价格清零吗？"_s);
    QCOMPARE(prices(), 0);
}

// After a search and a category only the rows shown are written, in the order a title sets.
void TestEquipmentLibraryWindow::exportsTheShownRowsInTheirOrder()
{
    addLibraries();
    window->beSXCL->setText(u"绞线"_s);
    QTest::keyClick(window->beSXCL, Qt::Key_Return);
    // The search and the category leave C0101 and C0102; the price title sorts them ascending, and
    // C0102 (16500) comes before C0101 (16800).
    choose(window->cbZL, u"导线"_s);
    QHeaderView *header = window->ehSBCL->horizontalHeader();
    emit header->sectionClicked(window->model()->columnOf(u"SCJG"_s));
    QCOMPARE(codes(), (QStringList{u"C0102"_s, u"C0101"_s}));
    const QString target = fixture->documentsPath() + u"/库.xlsx"_s;
    fixture->prompter().paths = {target};
    // The sheet must hold only the two shown rows, in sorted order, with no message.
    trigger(u"导出Excel"_s);
    Workbook book;
    QString error;
    QVERIFY2(readWorkbook(target, book, &error), qPrintable(error));
    QFile::remove(target);
    QCOMPARE(book.sheets.size(), 1);
    const WorkbookSheet &sheet = book.sheets.first();
    QCOMPARE(sheet.cells.value(u"A2"_s).value, u"C0102"_s);
    QCOMPARE(sheet.cells.value(u"A3"_s).value, u"C0101"_s);
    QVERIFY(!sheet.cells.contains(u"A4"_s));
    QVERIFY(fixture->notifier().messages.isEmpty());
}

// Equipment stays equipment and numbers stay numbers when a library is written to a workbook
// and read into a new library.
void TestEquipmentLibraryWindow::anExportedLibraryImportsBackAsItWas()
{
    addLibraries();
    const QString target = fixture->documentsPath() + u"/库.xlsx"_s;
    RecordingPrompter &prompter = fixture->prompter();
    prompter.paths = {target};
    trigger(u"导出Excel"_s);
    Workbook book;
    QString error;
    QVERIFY2(readWorkbook(target, book, &error), qPrintable(error));
    const WorkbookSheet &sheet = book.sheets.first();
    const int flag = window->model()->columnOf(u"SB"_s);
    const int price = window->model()->columnOf(u"SCJG"_s);
    // Turns a column index into a single letter from 'A', which only works for the first 26
    // columns.
    const auto cell = [&sheet](int column, int row) {
        return sheet.cells.value(u"%1%2"_s.arg(QChar(u'A' + column)).arg(row));
    };
    // The equipment column is titled 设备 and holds 是 only for equipment rows: S0101 is the eighth
    // sample, so it sits in sheet row 9.
    QCOMPARE(cell(flag, 1).value, u"设备"_s);
    QCOMPARE(cell(flag, 2).value, QString()); // C0101
    QCOMPARE(cell(flag, 9).value, u"是"_s);    // S0101
    // Prices are written as numeric cells, not text.
    QVERIFY(cell(price, 2).isNumber);
    QCOMPARE(cell(price, 2).value.toDouble(), 16800.0);

    // SB<>0 compares the equipment flag only as set or not set, so a different stored nonzero
    // value still counts as the same.
    const QString rows = u"select DH, MC, GG, DW, SB<>0, SCJG, DZ, BZXS, YSFL, XHXS, LY, ZL from SCB order by PX"_s;
    const QStringList before = readLines(window->session().connection(), rows);
    prompter.paths = {target};
    // No sends the rows into a new library, named through the input answered next.
    prompter.answers = {UserPrompter::Answer::No};
    answerNameInput(u"回读库"_s);
    trigger(u"导入Excel"_s);
    confirmExcelImport(u"读入Excel数据 - 设备材料库"_s);
    QFile::remove(target);
    // The new library is open under the typed name, and its rows match the exported library field
    // for field.
    QCOMPARE(window->session().name(), u"回读库"_s);
    QCOMPARE(readLines(window->session().connection(), rows), before);
}

// An edit reaches the exported archive; deleting asks, keeps the library on No, and on Yes puts
// it, edit included, into the recycle bin and opens the other library.
void TestEquipmentLibraryWindow::deletesToTheRecycleBinAndExportsAnArchive()
{
    addLibraries();
    // An empty error text means the update succeeded; it goes straight to the window's connection.
    QVERIFY(statementError(window->session().connection(), u"update SCB set BeiZhu='改过' where DH='C0101'"_s).isEmpty());
    RecordingPrompter &prompter = fixture->prompter();
    const QString archive = fixture->documentsPath() + u"/库.rar"_s;
    prompter.paths = {archive};
    // Exporting keeps the same library current, and the archive holds exactly that library's file.
    trigger(u"导出材料库"_s);
    QCOMPARE(window->cbZCBB->currentText(), DefEquipLib);
    const QString out = fixture->documentsPath() + u"/out/"_s;
    QVERIFY(QDir().mkpath(out));
    QCOMPARE(PackageArchive::extract(archive, out).files, QStringList{DefEquipLib + u".jgsc"_s});
    QFile::remove(archive);
    QDir(out).removeRecursively();

    // No keeps the library; Yes for the second request deletes it.
    prompter.answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes};
    trigger(u"删除本期材料库"_s);
    QCOMPARE(prompter.questions.last(), u"确实要删除本期「"_s + DefEquipLib + u"」材料库？"_s);
    QVERIFY(QFile::exists(folder() + DefEquipLib + u".jgsc"_s));
    trigger(u"删除本期材料库"_s);
    QVERIFY(!QFile::exists(folder() + DefEquipLib + u".jgsc"_s));
    // After the delete only "A空库" is listed, and it is open.
    QCOMPARE(window->cbZCBB->count(), 1);
    QCOMPARE(window->session().name(), u"A空库"_s);
    // The deleted library is archived in the recycle bin under its own name.
    const QString bin = ProjectStore::recycleBinFolder() + DefEquipLib + u".rar"_s;
    QVERIFY(QDir().mkpath(out));
    QCOMPARE(PackageArchive::extract(bin, out).files, QStringList{DefEquipLib + u".jgsc"_s});
    // The recycle-bin copy, opened from the extraction folder, still holds the remark edit.
    EquipmentLibrarySession session(fixture->dm(), out);
    QString error;
    QVERIFY2(session.open(DefEquipLib, &error), qPrintable(error));
    QCOMPARE(readValue(session.connection(), u"select BeiZhu from SCB where DH='C0101'"_s).toString(), u"改过"_s);
}

void TestEquipmentLibraryWindow::titlesSortLocallyButTheModelColumn()
{
    addLibraries();
    QHeaderView *header = window->ehSBCL->horizontalHeader();
    // The first click sorts ascending by price (C0301, C0401 and C0601 first); the second reverses
    // the order, with S0201 first.
    emit header->sectionClicked(window->model()->columnOf(u"SCJG"_s));
    QCOMPARE(codes().mid(0, 3), (QStringList{u"C0301"_s, u"C0401"_s, u"C0601"_s}));
    emit header->sectionClicked(window->model()->columnOf(u"SCJG"_s));
    QCOMPARE(codes().first(), u"S0201"_s);
    // A click on the GG title leaves the order unchanged.
    emit header->sectionClicked(window->model()->columnOf(u"GG"_s));
    QCOMPARE(codes().first(), u"S0201"_s);
    // Inserting before the cheapest row (C0301, the last shown) reads the rows again in
    // library order.
    window->ehSBCL->setCurrentIndex(window->ehSBCL->model()->index(8, 0));
    trigger(u"插入"_s);
    // After the insert the grid shows library order again, and the blank row sits before C0301 at
    // row 3 and is current.
    QCOMPARE(codes().mid(2, 3), (QStringList{u"C0201"_s, u""_s, u"C0301"_s}));
    QCOMPARE(window->ehSBCL->currentIndex().row(), 3);
}

void TestEquipmentLibraryWindow::enterMovesByColumn()
{
    addLibraries();
    // Shown so that editors open and take key presses.
    window->show();
    EquipmentLibraryView *grid = window->ehSBCL;
    const struct {
        const char *field;
        int row;
        int column;
    } cases[] = {{"SCJG", 1, 5}, {"ZL", 1, 0}, {"DW", 0, 5}}; // the equipment check is clicked, not typed
    for (const auto &c : cases) {
        const QModelIndex start = grid->model()->index(0, window->model()->columnOf(QString::fromLatin1(c.field)));
        grid->setCurrentIndex(start);
        grid->edit(start);
        QWidget *editor = grid->indexWidget(start);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // Polled, because the move after Enter may happen later through the event loop.
        QTRY_COMPARE(grid->currentIndex().row(), c.row);
        QTRY_COMPARE(grid->currentIndex().column(), c.column);
        // Closes any editor opened at the new cell, so the next case starts from a view with no
        // editor.
        if (QWidget *next = grid->indexWidget(grid->currentIndex()))
            QTest::keyClick(next, Qt::Key_Escape);
    }
}

void TestEquipmentLibraryWindow::aLibraryThatCannotBeSavedKeepsTheWindowOpen()
{
    addLibraries();
    window->show();
    window->ehSBCL->setCurrentIndex(window->ehSBCL->model()->index(0, 0));
    // Deletes a row, so the close has something to save.
    trigger(u"删除"_s);
    const QString file = folder() + DefEquipLib + u".jgsc"_s;
    QVERIFY(QFile::remove(file));
    // A folder now stands where the library file was, so saving the library fails.
    QVERIFY(QDir().mkpath(file));
    window->btnClose->click();
    // The failed save keeps the window open and reports one message.
    QVERIFY(window->isVisible());
    QCOMPARE(fixture->notifier().messages.size(), 1);
    QVERIFY(fixture->notifier().messages.first().startsWith(u"保存材料库【"_s + DefEquipLib + u"】失败"_s));
    // Switching is refused as well; the library stays with its edit.
    choose(window->cbZCBB, u"A空库"_s);
    QCOMPARE(window->cbZCBB->currentText(), DefEquipLib);
    QCOMPARE(codes(), SampleCodes.mid(1));
    // Removing the folder lets the next close save the edit and hide the window.
    QVERIFY(QDir().rmdir(file));
    window->btnClose->click();
    QVERIFY(window->isHidden());
    window.reset();
    // Eight rows reach the file once saving can succeed.
    QCOMPARE(savedRows(DefEquipLib).size(), SampleCodes.size() - 1);
}

// The new library is named after the archive unless the user types another name (trimmed); of
// two libraries in the archive the last is taken, and it becomes current with its rows.
void TestEquipmentLibraryWindow::importsALibraryArchive()
{
    addLibraries();
    const QString archive = fixture->documentsPath() + u"/交换库.zip"_s;
    QString error;
    // The archive holds the empty library first and the full one last.
    QVERIFY2(PackageArchive::write(archive,
                                   {{u"空.jgsc"_s, folder() + u"A空库.jgsc"_s},
                                    {u"全.jgsc"_s, folder() + DefEquipLib + u".jgsc"_s}},
                                   &error),
             qPrintable(error));
    RecordingPrompter &prompter = fixture->prompter();
    // One path for each of the two imports.
    prompter.paths = {archive, archive};
    answerNameInput({});
    trigger(u"导入材料库"_s);
    // Cancelling the name input imports nothing; the proposed name is the archive's base name.
    QCOMPARE(shownInput, (QStringList{u"导入材料库"_s, u"设定主材版本"_s, u"交换库"_s}));
    QCOMPARE(window->cbZCBB->count(), 2);

    // Leading and trailing spaces are trimmed from the typed name.
    answerNameInput(u"  导入的库 "_s);
    trigger(u"导入材料库"_s);
    QCOMPARE(prompter.dialogs.last().title, u"导入材料库"_s);
    QVERIFY(fixture->notifier().messages.isEmpty());
    QCOMPARE(window->cbZCBB->count(), 3);
    QCOMPARE(window->cbZCBB->currentText(), u"导入的库"_s);
    QCOMPARE(window->session().name(), u"导入的库"_s);
    QCOMPARE(codes(), SampleCodes);
    // A new name asks no question before importing.
    QVERIFY(prompter.questions.isEmpty());

    // An archive without a library is reported, and the library open before opens again.
    const QString none = fixture->documentsPath() + u"/无库.zip"_s;
    QVERIFY(writeFile(fixture->documentsPath() + u"/说明.txt"_s, "no library"));
    // An archive whose only file is a text file.
    QVERIFY(PackageArchive::write(none, {{u"说明.txt"_s, fixture->documentsPath() + u"/说明.txt"_s}}, &error));
    prompter.paths = {none};
    answerNameInput(u"无库"_s);
    trigger(u"导入材料库"_s);
    QCOMPARE(fixture->notifier().messages, QStringList{u"［无库.zip］中没有材料库文件（*.jgsc）。"_s});
    // A failed import creates no library file, and the library open before stays open.
    QVERIFY(!QFile::exists(folder() + u"无库.jgsc"_s));
    QCOMPARE(window->session().name(), u"导入的库"_s);
    QCOMPARE(codes(), SampleCodes);
}

// Importing under the name of the open library asks first; a file that is no library replaces
// nothing; on Yes the library opens from the imported file, its old working copy, edit and all,
// never overwrites that file, and the library replaced, edit included, is in the recycle bin.
void TestEquipmentLibraryWindow::anArchiveImportedOverTheOpenLibraryReplacesIt()
{
    addLibraries();
    const QString archive = fixture->documentsPath() + u"/空库.rar"_s;
    const QString notALibrary = fixture->documentsPath() + u"/文本.rar"_s;
    QString error;
    QVERIFY(PackageArchive::write(archive, {{u"空库.jgsc"_s, folder() + u"A空库.jgsc"_s}}, &error));
    QVERIFY(writeFile(fixture->documentsPath() + u"/说明.txt"_s, "no library"));
    QVERIFY(PackageArchive::write(notALibrary, {{u"库.jgsc"_s, fixture->documentsPath() + u"/说明.txt"_s}}, &error));
    // Deletes C0101 without saving, so the working copy now differs from the file.
    window->ehSBCL->setCurrentIndex(window->ehSBCL->model()->index(0, 0));
    trigger(u"删除"_s);
    RecordingPrompter &prompter = fixture->prompter();
    // Paths for three imports; the answers are No for the first one, then Yes for each later one.
    prompter.paths = {archive, notALibrary, archive};
    prompter.answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes, UserPrompter::Answer::Yes};
    answerNameInput(DefEquipLib);
    trigger(u"导入材料库"_s);
    QCOMPARE(prompter.questions, QStringList{u"材料库「"_s + DefEquipLib + u"」已存在，是否覆盖？"_s});
    // On No the open library and its edit stay as they were.
    QCOMPARE(codes(), SampleCodes.mid(1));

    answerNameInput(DefEquipLib);
    trigger(u"导入材料库"_s);
    // A .jgsc entry that is not a library is reported, and the open library is kept, with nothing
    // put in the recycle bin.
    QCOMPARE(fixture->notifier().messages, QStringList{u"［文本.rar］中的［库.jgsc］不是设备材料库，没有导入。"_s});
    QCOMPARE(window->session().name(), DefEquipLib);
    QCOMPARE(codes(), SampleCodes.mid(1));
    const QString bin = ProjectStore::recycleBinFolder() + DefEquipLib + u".rar"_s;
    QVERIFY(!QFile::exists(bin));

    answerNameInput(DefEquipLib);
    trigger(u"导入材料库"_s);
    QCOMPARE(window->cbZCBB->currentText(), DefEquipLib);
    // The empty imported library replaces the open one under the same name.
    QCOMPARE(codes(), QStringList());
    window->btnClose->click();
    QVERIFY(window->isHidden());
    window.reset();
    // Closing must not write the old working copy over the imported file, which stays empty.
    QCOMPARE(savedRows(DefEquipLib), QStringList());
    const QString out = fixture->documentsPath() + u"/out/"_s;
    QVERIFY(QDir().mkpath(out));
    QCOMPARE(PackageArchive::extract(bin, out).files, QStringList{DefEquipLib + u".jgsc"_s});
    EquipmentLibrarySession session(fixture->dm(), out);
    QVERIFY2(session.open(DefEquipLib, &error), qPrintable(error));
    // The replaced library in the recycle bin holds the eight rows left after the deletion.
    QCOMPARE(readLines(session.connection(), u"select DH from SCB order by PX"_s), SampleCodes.mid(1));
}

// The copy takes the typed name (trimmed) with the edits made so far; a name that exists is
// replaced only after the user agreed.
void TestEquipmentLibraryWindow::copiesTheLibraryUnderATypedName()
{
    addLibraries();
    // The deletion must carry over into the copy and also be saved to the original.
    window->ehSBCL->setCurrentIndex(window->ehSBCL->model()->index(0, 0));
    trigger(u"删除"_s);
    answerNameInput(u" 副本 "_s);
    trigger(u"生成新材料库-按照当前库"_s);
    // The input proposes the current name followed by " 复制".
    QCOMPARE(shownInput, (QStringList{u"生成新材料库"_s, u"设定材料库"_s, DefEquipLib + u" 复制"_s}));
    QCOMPARE(window->cbZCBB->currentText(), u"副本"_s);
    QCOMPARE(window->session().name(), u"副本"_s);
    QCOMPARE(codes(), SampleCodes.mid(1));
    QCOMPARE(savedRows(DefEquipLib).size(), SampleCodes.size() - 1);

    RecordingPrompter &prompter = fixture->prompter();
    // No for the overwrite question keeps "A空库" empty; Yes for the second attempt replaces it.
    prompter.answers = {UserPrompter::Answer::No, UserPrompter::Answer::Yes};
    answerNameInput(u"A空库"_s);
    trigger(u"生成新材料库-按照当前库"_s);
    QCOMPARE(prompter.questions, QStringList{u"材料库「A空库」已存在，是否覆盖？"_s});
    QCOMPARE(window->session().name(), u"副本"_s);
    QCOMPARE(savedRows(u"A空库"_s), QStringList());
    answerNameInput(u"A空库"_s);
    trigger(u"生成新材料库-按照当前库"_s);
    QCOMPARE(window->cbZCBB->currentText(), u"A空库"_s);
    QCOMPARE(codes(), SampleCodes.mid(1));
    // The list holds the default library, "A空库" and "副本".
    QCOMPARE(window->cbZCBB->count(), 3);
}

namespace {

// A title row followed by two rows whose codes are not in the sample library.
const QList<QStringList> NewRows{{u"编号"_s, u"名称"_s, u"规格"_s, u"单位"_s, u"价格"_s, u"总类"_s},
                                 {u"X01"_s, u"复合绝缘子"_s, u"FXBW-10/70"_s, u"支"_s, u"85"_s, u"绝缘子"_s},
                                 {u"X02"_s, u"接地扁钢"_s, u"-40×4"_s, u"kg"_s, u"6.5"_s, u"接地"_s}};

} // namespace

void TestEquipmentLibraryWindow::openWithNewRowsWorkbook(UserPrompter::Answer intoCurrent)
{
    addLibraries();
    const QString workbook = fixture->documentsPath() + u"/新材料.xlsx"_s;
    QVERIFY(writeExcelFixture(workbook, {{u"材料"_s, NewRows}}));
    // The workbook path answers the file dialog, and intoCurrent answers the question where to
    // import.
    fixture->prompter().paths = {workbook};
    fixture->prompter().answers = {intoCurrent};
}

// Rows from a sheet follow the library's rows; the last row that was there before is current,
// and the new categories are in their box.
void TestEquipmentLibraryWindow::importsWorkbookRowsIntoTheCurrentLibrary()
{
    openWithNewRowsWorkbook(UserPrompter::Answer::Yes);
    const RecordingPrompter &prompter = fixture->prompter();
    trigger(u"导入Excel"_s);
    QCOMPARE(prompter.questions, QStringList{u"是：导入到当前材料库。\n否：导入到新建材料库。"_s});
    confirmExcelImport(u"读入Excel数据 - 设备材料库"_s);
    QCOMPARE(codes(), SampleCodes + QStringList({u"X01"_s, u"X02"_s}));
    // Current row 8 is C0201's successor in sample order, the last row that was there before the
    // import.
    QCOMPARE(window->ehSBCL->currentIndex().row(), SampleCodes.size() - 1);
    // The text price 6.5 from the sheet is stored as a number.
    QCOMPARE(column(u"SCJG"_s, u"X02"_s).toDouble(), 6.5);
    QVERIFY(window->cbZL->findText(u"绝缘子"_s) >= 0);
}

// On No the rows go into a new empty library under the typed name, which becomes current.
void TestEquipmentLibraryWindow::importsWorkbookRowsIntoANewLibrary()
{
    openWithNewRowsWorkbook(UserPrompter::Answer::No);
    answerNameInput(u"Excel库 "_s);
    trigger(u"导入Excel"_s);
    // The new library's input proposes no name, and the typed trailing space is trimmed.
    QCOMPARE(shownInput, (QStringList{u"新建材料库"_s, u"设定材料库"_s, u""_s}));
    // The library is created and opened before the import window is confirmed.
    QCOMPARE(window->session().name(), u"Excel库"_s);
    confirmExcelImport(u"读入Excel数据 - 设备材料库"_s);
    QCOMPARE(window->cbZCBB->currentText(), u"Excel库"_s);
    QCOMPARE(codes(), (QStringList{u"X01"_s, u"X02"_s}));
    QCOMPARE(window->ehSBCL->currentIndex().row(), 0);
    // The default library is left untouched, with its nine rows.
    QCOMPARE(savedRows(DefEquipLib).size(), SampleCodes.size());
    window->btnClose->click();
    window.reset();
    // The imported rows reach the new library's file with empty remarks.
    QCOMPARE(savedRows(u"Excel库"_s), (QStringList{u"X01|复合绝缘子|"_s, u"X02|接地扁钢|"_s}));
}

void TestEquipmentLibraryWindow::importsMarketPrices_data()
{
    // "item" indexes the entries of the 导入市场价 submenu.
    QTest::addColumn<int>("item");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("prices");
    // C0101 and C0102 share a name and differ in model; S0101 is matched by its code.
    QTest::newRow("by name, model and unit")
        << 0
        << QList<QStringList>{{u"名称"_s, u"规格"_s, u"单位"_s, u"市场价"_s},
                              {u"钢芯铝绞线"_s, u"LGJ-240/30"_s, u"t"_s, u"17000"_s}}
        << QStringList{u"17000"_s, u"16500"_s, u"18500"_s};
    // The original prices are 16800 (C0101), 16500 (C0102) and 18500 (S0101); the name row changes
    // only C0101, and the code row changes only S0101.
    QTest::newRow("by code") << 1
                             << QList<QStringList>{{u"编号"_s, u"市场价"_s}, {u"S0101"_s, u"19000"_s}}
                             << QStringList{u"16800"_s, u"16500"_s, u"19000"_s};
}

// The prices shown change at once; the row that was current stays current.
void TestEquipmentLibraryWindow::importsMarketPrices()
{
    QFETCH(int, item);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, prices);
    addLibraries();
    const QString workbook = fixture->documentsPath() + u"/市场价.xlsx"_s;
    QVERIFY(writeExcelFixture(workbook, {{u"价格"_s, rows}}));
    fixture->prompter().paths = {workbook};
    // Row 2, column 1 is made current so the test can check it is kept.
    window->ehSBCL->setCurrentIndex(window->ehSBCL->model()->index(2, 1));
    QMenu *menu = nullptr;
    for (QAction *action : window->pmSBCL->actions()) {
        if (action->text() == u"导入市场价"_s)
            menu = action->menu();
    }
    QVERIFY(menu != nullptr);
    // The submenu entry's text is also the suffix of the import window's title.
    QAction *chosen = menu->actions().at(item);
    chosen->trigger();
    confirmExcelImport(u"导入市场价_"_s + chosen->text());
    QCOMPARE((QStringList{column(u"SCJG"_s, u"C0101"_s), column(u"SCJG"_s, u"C0102"_s), column(u"SCJG"_s, u"S0101"_s)}),
             prices);
    // The imported prices must not move the current cell.
    QCOMPARE(window->ehSBCL->currentIndex(), window->ehSBCL->model()->index(2, 1));
}

// Creates the application object and runs every slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestEquipmentLibraryWindow)
#include "test_equipment_library_window.moc"
