// The labour/material/machine library editor over a copy of the sample library: the version box
// and the category tree, the searches, editing market prices and remarks, and packing the
// library back on a background job behind the progress window when the window closes.
#include "core/data/uDM.h"
#include "core/frame/uJDT.h"
#include "core/gridkit/GridKitWidgets.h"
#include "core/gridkit/GridTableModel.h"
#include "core/gridkit/GridTreeModel.h"
#include "costing/excelimport/uReadXLS.h"
#include "libraries/resources/uWHRCJ.h"

#include "ExcelFixture.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

// init builds a program folder with quota libraries for every test, and each test creates its own
// TfrmWHRCJ in window. The window works on a copy of RCJ.bde, which is packed back into the
// library file only when the window closes.
class TestResourceLibraryWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsTheMaterialsOfTheFirstVersion();
    void fitsASmallScreen();
    void codesAndNamesStayInSightWhenScrolledToTheRemarks();
    void aVersionAndACategoryChooseTheRows();
    void findsByCodeAndByName();
    void theSearchBoxesClearEachOther();
    void pricesAndRemarksAreEditedOnlyWhenAllowed();
    void aKeyTypedAtOnceAfterAClickReplacesTheValue_data();
    void aKeyTypedAtOnceAfterAClickReplacesTheValue();
    void aPendingEditIsSavedWhenTheWindowCloses();
    void filtersDifferingPrices();
    void marketPricesFromAWorkbook();
    void aMissingLibraryIsReportedAndNothingIsPacked();
    void aFailedSaveKeepsTheWindowAndTheEdits();
    void closingPacksTheLibraryBehindTheProgressWindow();
    void aCancelledPackKeepsTheLibraryFileAndTheWorkingCopy();

private:
    // init assigns this path to RCJLibFile, the library the window opens.
    QString libraryPath() const { return fixture->appPath() + u"定额库/RCJ.bde"_s; }
    // The DH of each row of the grid's model, in row order.
    QStringList codes() const;
    QString currentCode() const;
    // The row comes from the code's position in codes(), and the column from the field name.
    QModelIndex cell(const QString &code, const QString &field) const;
    // Opens the editor of a cell and leaves the value typed in it without posting it.
    void typeInto(const QString &code, const QString &field, const QVariant &value);
    void chooseVersion(const QString &name);
    // Reads from the packed library file on disk rather than from the window's model, so it shows
    // only what a close has written.
    QStringList packedRows(const QString &sql);
    // Number of *.lsdt files in the user data folder; the tests below show that opening the window
    // adds one and that a completed pack removes it.
    int workingCopies() const;

    // Installed in init and removed in cleanup. Declared before fixture and window, it is
    // destroyed after both.
    ProgressWindowRunner jobRunner;
    std::unique_ptr<ProgramFolderFixture> fixture;
    // Declared last, so it is destroyed first; cleanup also resets it before the fixture.
    std::unique_ptr<TfrmWHRCJ> window;
};

namespace {

// The codes listed on opening, under 材料 in the first version.
const QStringList Materials{u"C001"_s, u"C002"_s, u"C003"_s, u"C004"_s, u"C005"_s, u"C006"_s};

// Records the text of every progress window shown and, when asked, presses its cancel button as
// soon as it shows, before any of the job's work is done.
class ProgressWindowWatcher : public QObject
{
public:
    // Installed application-wide; Qt removes the filter when this object is destroyed, so a
    // watcher on the stack stops watching at the end of its test.
    ProgressWindowWatcher() { qApp->installEventFilter(this); }

    QStringList texts;
    bool cancel = false;

protected:
    // qobject_cast gives null for every other object, and returning false lets each event go on as
    // usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<TfrmJDT *>(watched);
        if (window != nullptr && event->type() == QEvent::Show) {
            texts << window->Label1->text();
            // Cancel is pressed at Show, before the job has done any work.
            if (cancel)
                window->btCancel->click();
        }
        return false;
    }
};

} // namespace

void TestResourceLibraryWindow::init()
{
    fixture = std::make_unique<ProgramFolderFixture>();
    // Both steps have to succeed, or the test stops before the library path is set.
    QVERIFY(fixture->start());
    QVERIFY(fixture->addQuotaLibraries());
    // Set before any window is built, because the window opens the library when it is constructed,
    // as aMissingLibraryIsReportedAndNothingIsPacked shows.
    RCJLibFile = libraryPath();
    // Packing on close then runs through jobRunner, behind the progress window.
    setJobRunner(&jobRunner);
}

void TestResourceLibraryWindow::cleanup()
{
    // The window goes first, while the program folder still exists.
    window.reset();
    fixture.reset();
    setJobRunner(nullptr);
}

QStringList TestResourceLibraryWindow::codes() const
{
    const GridTableModel *rows = window->resources();
    QStringList result;
    for (int row = 0; row < rows->rowCount(); ++row)
        result << rows->value(row, u"DH"_s).toString();
    return result;
}

QString TestResourceLibraryWindow::currentCode() const
{
    // The code of the grid's current row.
    return window->resources()->value(window->ehRCJ->currentIndex().row(), u"DH"_s).toString();
}

QModelIndex TestResourceLibraryWindow::cell(const QString &code, const QString &field) const
{
    GridTableModel *rows = window->resources();
    // indexOf returns a qsizetype, while index takes an int.
    return rows->index(static_cast<int>(codes().indexOf(code)), rows->columnOf(field));
}

void TestResourceLibraryWindow::typeInto(const QString &code, const QString &field, const QVariant &value)
{
    const QModelIndex index = cell(code, field);
    // The index is made current before edit, and the open editor is read back through indexWidget.
    // userProperty is the editor's main value property, so the value is written whatever editor
    // the delegate made, and nothing commits it.
    window->ehRCJ->setCurrentIndex(index);
    window->ehRCJ->edit(index);
    QWidget *editor = window->ehRCJ->indexWidget(index);
    QVERIFY(editor != nullptr);
    QVERIFY(editor->metaObject()->userProperty().write(editor, value));
}

void TestResourceLibraryWindow::chooseVersion(const QString &name)
{
    // An unknown version fails the test here instead of leaving the current version selected.
    const int index = window->cbDEBB->findText(name);
    QVERIFY(index >= 0);
    window->cbDEBB->setCurrentIndex(index);
}

QStringList TestResourceLibraryWindow::packedRows(const QString &sql)
{
    return readPackedLines(fixture->dm(), libraryPath(), sql);
}

int TestResourceLibraryWindow::workingCopies() const
{
    // qsizetype count narrowed to int for comparison.
    return static_cast<int>(QDir(fixture->userDataPath()).entryList({u"*.lsdt"_s}, QDir::Files).size());
}

void TestResourceLibraryWindow::listsTheMaterialsOfTheFirstVersion()
{
    // On opening: three versions with the first, 2010技改定额, selected, category 材料, the six
    // materials, changes not allowed, and no messages.
    window = std::make_unique<TfrmWHRCJ>();
    QVERIFY(window->isLibraryOpen());
    QCOMPARE(window->cbDEBB->count(), 3);
    QCOMPARE(window->cbDEBB->currentText(), u"2010技改定额"_s);
    QCOMPARE(window->dtBM->currentIndex().data().toString(), u"材料"_s);
    QCOMPARE(codes(), Materials);
    QVERIFY(!window->ckYXXG->isChecked());
    QVERIFY(fixture->notifier().messages.isEmpty());
}

// Opened on a 1024×768 screen, the switch "允许修改" and the close button show whole.
void TestResourceLibraryWindow::fitsASmallScreen()
{
    window = std::make_unique<TfrmWHRCJ>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Each control must get at least its size hint's width, and its right edge in window
    // coordinates must lie within 1024.
    for (QWidget *control : {static_cast<QWidget *>(window->ckYXXG), static_cast<QWidget *>(window->btnClose)}) {
        QVERIFY(control->width() >= control->sizeHint().width());
        QVERIFY(control->mapTo(window.get(), QPoint(control->width(), 0)).x() <= 1024);
    }
}

// At 1024x768, scrolled right to the remarks, each row still shows its code and name at the
// left, level with the row.
void TestResourceLibraryWindow::codesAndNamesStayInSightWhenScrolledToTheRemarks()
{
    window = std::make_unique<TfrmWHRCJ>();
    window->resize(1024, 768);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTreeView *grid = window->ehRCJ;
    // Row 0's BeiZhu cell; scrolling to it must move the horizontal scroll bar off 0.
    const QModelIndex remark = window->resources()->index(0, window->resources()->columnOf(u"BeiZhu"_s));
    grid->scrollTo(remark);
    QVERIFY(grid->horizontalScrollBar()->value() > 0);
    // The frozen view is a second view kept on the left. Its name cell must be as wide as the
    // grid's name column and must hold row 0's non-empty name.
    const auto *frozen = grid->findChild<FrozenFirstColumn *>();
    QVERIFY(frozen != nullptr);
    const QTreeView *kept = frozen->frozenView();
    QVERIFY(kept->isVisible());
    const QModelIndex name = window->resources()->index(0, window->resources()->columnOf(u"MC"_s));
    const QRect nameCell = kept->visualRect(name);
    QCOMPARE(nameCell.width(), grid->columnWidth(name.column()));
    QCOMPARE(kept->indexAt(nameCell.center()), name);
    QVERIFY(!name.data().toString().isEmpty());
    // The remark stands to the right of the name, on the same row.
    const QRect remarkCell = grid->visualRect(remark);
    // Both cells are compared in global coordinates, because they live in two different viewports.
    QVERIFY(grid->viewport()->mapToGlobal(remarkCell.topLeft()).x() >=
            kept->viewport()->mapToGlobal(nameCell.topRight()).x());
    QCOMPARE(kept->viewport()->mapToGlobal(nameCell.topLeft()).y(), grid->viewport()->mapToGlobal(remarkCell.topLeft()).y());
}

void TestResourceLibraryWindow::aVersionAndACategoryChooseTheRows()
{
    window = std::make_unique<TfrmWHRCJ>();
    // Choosing a version empties the name box.
    window->beTXXM->setText(u"水"_s);
    chooseVersion(u"2010拆除定额"_s);
    QVERIFY(window->beTXXM->text().isEmpty());
    // C001 is not used by this book; C007 and C008 only by it.
    QCOMPARE(codes(), (QStringList{u"C002"_s, u"C003"_s, u"C004"_s, u"C005"_s, u"C006"_s, u"C007"_s, u"C008"_s}));
    // The category of every kind, ordered by kind: the mix P001 is not used by this book.
    auto *categories = qobject_cast<GridTreeModel *>(window->dtBM->model());
    // Key "01" lists the rows of every kind; key "0104" lists only J001 to J003.
    window->dtBM->setCurrentIndex(categories->indexOfKey(u"01"_s));
    QCOMPARE(codes(), (QStringList{u"R001"_s, u"R002"_s, u"C002"_s, u"C003"_s, u"C004"_s, u"C005"_s, u"C006"_s,
                                   u"C007"_s, u"C008"_s, u"J001"_s, u"J002"_s, u"J003"_s}));
    window->dtBM->setCurrentIndex(categories->indexOfKey(u"0104"_s));
    QCOMPARE(codes(), (QStringList{u"J001"_s, u"J002"_s, u"J003"_s}));
}

void TestResourceLibraryWindow::findsByCodeAndByName()
{
    window = std::make_unique<TfrmWHRCJ>();
    // The twelve rows of the first version in list order: labour, the mix, materials, then
    // machines.
    const QStringList all{u"R001"_s, u"R002"_s, u"P001"_s, u"C001"_s, u"C002"_s, u"C003"_s, u"C004"_s,
                          u"C005"_s, u"C006"_s, u"J001"_s, u"J002"_s, u"J003"_s};
    // For each case, the code is typed into beTXBH and the name set in beTXXM. rows is the
    // expected list and current the expected current row; an empty current is not checked.
    const struct {
        QString code, name;
        QStringList rows;
        QString current;
    } cases[] = {
        {u"c00"_s, {}, all, u"C001"_s},          // typed in lower case, found in upper case
        {u"002"_s, {}, all, u"R002"_s},          // labour comes first
        {u"C007"_s, {}, all, u"R001"_s},         // another book's code: the list, no match
        {{}, u"水"_s, {u"C003"_s, u"C006"_s}, {}},
        {{}, u"sn 42.5"_s, {u"C003"_s}, {}},     // initials and the model (规格)
        {{}, u"\"水泥 42.5\""_s, {u"C003"_s}, {}},  // a quoted phrase is one word
        {{}, u"\"中砂 42.5\""_s, {}, {}},
    };
    for (const auto &c : cases) {
        window->beTXBH->clear();
        QTest::keyClicks(window->beTXBH, c.code);
        window->beTXXM->setText(c.name);
        // Return in whichever box holds the search text starts the search.
        QTest::keyClick(c.name.isEmpty() ? window->beTXBH : window->beTXXM, Qt::Key_Return);
        QCOMPARE(codes(), c.rows);
        if (!c.current.isEmpty())
            QCOMPARE(currentCode(), c.current);
    }
    // Nothing typed: the list stays.
    window->beTXBH->clear();
    window->beTXXM->clear();
    window->search();
    // The last case left the list empty, and an empty search keeps that empty list.
    QCOMPARE(codes(), QStringList{});
    window->beTXXM->setText(u"水泥"_s);
    window->search();
    window->beTXXM->clear();
    window->search();
    // After 水泥 found C003, clearing the box and searching again keeps C003.
    QCOMPARE(codes(), QStringList{u"C003"_s});
}

void TestResourceLibraryWindow::theSearchBoxesClearEachOther()
{
    window = std::make_unique<TfrmWHRCJ>();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Moving focus into one search box clears the other box.
    window->beTXXM->setText(u"水"_s);
    window->beTXBH->setFocus();
    QVERIFY(window->beTXXM->text().isEmpty());
    QTest::keyClicks(window->beTXBH, u"c003"_s);
    // Typed in lower case, the code box shows the code in upper case.
    QCOMPARE(window->beTXBH->text(), u"C003"_s);
    window->beTXXM->setFocus();
    QVERIFY(window->beTXBH->text().isEmpty());
    // Tab from the name box moves focus to the grid.
    QTest::keyClick(window->beTXXM, Qt::Key_Tab);
    QVERIFY(window->ehRCJ->hasFocus());
    // Double-clicking the name box lists every resource of the version.
    QTest::mouseDClick(window->beTXXM, Qt::LeftButton);
    // All twelve rows of the first version, starting with labour.
    QCOMPARE(codes().size(), 12);
    QCOMPARE(codes().first(), u"R001"_s);
}

void TestResourceLibraryWindow::pricesAndRemarksAreEditedOnlyWhenAllowed()
{
    window = std::make_unique<TfrmWHRCJ>();
    window->show();
    window->ehRCJ->setCurrentIndex(cell(u"C001"_s, u"SCJG"_s));
    // While changes are not allowed, F2 opens no editor and the price filter is off.
    QTest::keyClick(window->ehRCJ, Qt::Key_F2);
    QVERIFY(window->ehRCJ->indexWidget(cell(u"C001"_s, u"SCJG"_s)) == nullptr);
    QVERIFY(!window->acFilterPrices->isEnabled());

    window->ckYXXG->setChecked(true);
    QVERIFY(window->acFilterPrices->isEnabled());
    // With changes allowed, only the market price and the remark accept edits; code, name, model,
    // unit and JG stay read-only.
    for (const QString &field : {u"DH"_s, u"MC"_s, u"GG"_s, u"DW"_s, u"JG"_s})
        QVERIFY2(!(cell(u"C001"_s, field).flags() & Qt::ItemIsEditable), qPrintable(field));
    QVERIFY(window->resources()->setData(cell(u"C001"_s, u"SCJG"_s), 5.25));
    QVERIFY(window->resources()->setData(cell(u"C002"_s, u"BeiZhu"_s), u"询价"_s));
    // Turning changes off again before closing does not drop the edits: closing still packs them.
    window->ckYXXG->setChecked(false);
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    // Each packed row is its column values joined by "|": C001 keeps JG 4.2 with market price 5.25
    // and no remark; C002 gets the remark 询价.
    QCOMPARE(packedRows(u"select DH, JG, SCJG, BeiZhu from deRCJ where DH in ('C001','C002') order by DH"_s),
             (QStringList{u"C001|4.2|5.25|"_s, u"C002|6.5|6.8|询价"_s}));
}

void TestResourceLibraryWindow::aKeyTypedAtOnceAfterAClickReplacesTheValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addRow("market price") << u"SCJG"_s << u"7.5"_s << u"7.5"_s;
    QTest::addRow("remark") << u"BeiZhu"_s << u"ask 2"_s << u"ask 2"_s;
}

// A click on the selected cell and keys typed at once put the keys in place of its value.
void TestResourceLibraryWindow::aKeyTypedAtOnceAfterAClickReplacesTheValue()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    window = std::make_unique<TfrmWHRCJ>();
    window->resize(1024, 768);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->ckYXXG->setChecked(true);
    QTreeView *grid = window->ehRCJ;
    const QModelIndex target = cell(u"C002"_s, field);
    grid->scrollTo(target);
    for (const QString &code : {u"C001"_s, u"C002"_s}) {
        // C001, then C002, each click farther apart than the double-click interval, so that the
        // last click below falls on the already-selected C002 cell.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(code, field)).center());
        QTest::qWait(QApplication::doubleClickInterval() + 50); // clicks, not a double click
    }
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(target).center());
    // Each key goes to whichever widget has focus at that moment, since the first key can open an
    // editor that takes the focus.
    for (const QChar key : typed) // each to where the keyboard's focus is
        QTest::keyClicks(QApplication::focusWidget(), QString(key));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Waits until the committed value reaches the model.
    QTRY_COMPARE(window->resources()->value(target.row(), field).toString(), stored);
}

void TestResourceLibraryWindow::aPendingEditIsSavedWhenTheWindowCloses()
{
    window = std::make_unique<TfrmWHRCJ>();
    window->show();
    window->ckYXXG->setChecked(true);
    // Leaves 433.5 in an open editor that nothing has committed; closing has to commit and pack it
    // without any message.
    typeInto(u"C003"_s, u"SCJG"_s, 433.5);
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(packedRows(u"select SCJG from deRCJ where DH='C003'"_s), QStringList{u"433.5"_s});
    QVERIFY(fixture->notifier().messages.isEmpty());
}

void TestResourceLibraryWindow::filtersDifferingPrices()
{
    window = std::make_unique<TfrmWHRCJ>();
    window->ckYXXG->setChecked(true);
    // In the first version the filter keeps C001 to C006 and J001 to J003, and drops labour and
    // the mix.
    window->acFilterPrices->trigger();
    QCOMPARE(codes(), (QStringList{u"C001"_s, u"C002"_s, u"C003"_s, u"C004"_s, u"C005"_s, u"C006"_s, u"J001"_s,
                                   u"J002"_s, u"J003"_s}));
    chooseVersion(u"2010拆除定额"_s);
    // In 2010拆除定额 the filter result holds C008 and not C001, which this book does not use.
    window->acFilterPrices->trigger();
    QVERIFY(codes().contains(u"C008"_s));
    QVERIFY(!codes().contains(u"C001"_s));
}

// "根据Excel文件更新市场价" by name, model and unit, offered only while changes are
// allowed; the imported price is in the list at once and in the library once it is packed.
void TestResourceLibraryWindow::marketPricesFromAWorkbook()
{
    const QString workbook = fixture->appPath() + u"人材机市场价.xlsx"_s;
    // One sheet named 市场价 with a header row. The 圆钢, Φ10以下, kg row sets C001 to 4.8, while C002
    // keeps 6.8.
    QVERIFY(writeExcelFixture(workbook, {{u"市场价"_s,
                                          {{u"名称"_s, u"规格"_s, u"单位"_s, u"市场价"_s},
                                           {u"圆钢"_s, u"Φ10以下"_s, u"kg"_s, u"4.8"_s},
                                           {u"镀锌铁丝"_s, u"8#～12#"_s, u"t"_s, u"9"_s}}}}));
    // Answers the open-file dialog with the workbook.
    fixture->prompter().paths = {workbook};
    window = std::make_unique<TfrmWHRCJ>();
    window->show();
    // The Excel price import is on only while changes are allowed.
    QVERIFY(!window->acExcelPrices->isEnabled());
    window->ckYXXG->setChecked(true);
    QVERIFY(window->acExcelPrices->isEnabled());
    // The first entry of the action's menu opens TfrmReadXLS as a child of the window; the part of
    // its title before four spaces names the import.
    window->acExcelPrices->menu()->actions().at(0)->trigger();
    auto *import = window->findChild<TfrmReadXLS *>();
    QVERIFY(import != nullptr);
    QCOMPARE(import->windowTitle().section(u"    "_s, 0, 0), u"导入市场价_人材机"_s);
    QTest::mouseClick(import->RzBB_OK, Qt::LeftButton);
    // Waits until the import window is no longer among the window's children after OK.
    QTRY_VERIFY(window->findChild<TfrmReadXLS *>() == nullptr);
    QCOMPARE(cell(u"C001"_s, u"SCJG"_s).data(Qt::EditRole).toDouble(), 4.8);
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    QCOMPARE(packedRows(u"select DH, SCJG from deRCJ where DH in ('C001','C002') order by DH"_s),
             (QStringList{u"C001|4.8"_s, u"C002|6.8"_s}));
    QFile::remove(workbook);
}

void TestResourceLibraryWindow::aMissingLibraryIsReportedAndNothingIsPacked()
{
    // The library is removed before the window is built, so opening fails: one message, and the
    // switch that allows changes is off.
    QVERIFY(QFile::remove(libraryPath()));
    window = std::make_unique<TfrmWHRCJ>();
    QVERIFY(!window->isLibraryOpen());
    QCOMPARE(fixture->notifier().messages, QStringList{u"连接定额材机库失败，请检查。"_s});
    QVERIFY(!window->ckYXXG->isEnabled());
    // Searching and closing still work without a library, and closing creates no library file.
    window->search();
    window->show();
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(!QFile::exists(libraryPath()));
}

void TestResourceLibraryWindow::aFailedSaveKeepsTheWindowAndTheEdits()
{
    window = std::make_unique<TfrmWHRCJ>();
    window->show();
    window->ckYXXG->setChecked(true);
    typeInto(u"C004"_s, u"SCJG"_s, 77.0);
    // A folder where the library file was: the packed library cannot take its place.
    QVERIFY(QFile::remove(libraryPath()));
    QVERIFY(QDir().mkpath(libraryPath() + u"/blocked"_s));
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    // A failed pack keeps the window open, gives one message starting with 保存定额材机库失败：, and keeps
    // the edited 77 in the model.
    QVERIFY(window->isVisible());
    QCOMPARE(fixture->notifier().messages.size(), 1);
    QVERIFY(fixture->notifier().messages.first().startsWith(u"保存定额材机库失败："_s));
    QCOMPARE(window->resources()->value(cell(u"C004"_s, u"SCJG"_s), u"SCJG"_s).toDouble(), 77.0);

    // With the folder removed, the second close packs the kept edit, which reads back as 77.
    QVERIFY(QDir(libraryPath()).removeRecursively());
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(packedRows(u"select SCJG from deRCJ where DH='C004'"_s), QStringList{u"77"_s});
}

void TestResourceLibraryWindow::closingPacksTheLibraryBehindTheProgressWindow()
{
    const int copiesBefore = workingCopies();
    window = std::make_unique<TfrmWHRCJ>();
    window->show();
    // Opening the window adds one working copy.
    QCOMPARE(workingCopies(), copiesBefore + 1);
    window->ckYXXG->setChecked(true);
    QVERIFY(window->resources()->setData(cell(u"C005"_s, u"SCJG"_s), 12.5));
    // Created just before the close, so it records only the pack's progress window.
    ProgressWindowWatcher watcher;
    QTest::mouseClick(window->btnClose, Qt::LeftButton);

    QVERIFY(!window->isVisible());
    // The progress text names the library file, and no message follows the pack.
    QCOMPARE(watcher.texts, QStringList{u"正在保存［RCJ.bde］，请稍候..."_s});
    QVERIFY(fixture->notifier().messages.isEmpty());
    // The completed pack removes the window's working copy.
    QCOMPARE(workingCopies(), copiesBefore);
    QCOMPARE(packedRows(u"select SCJG from deRCJ where DH='C005'"_s), QStringList{u"12.5"_s});
}

void TestResourceLibraryWindow::aCancelledPackKeepsTheLibraryFileAndTheWorkingCopy()
{
    const int copiesBefore = workingCopies();
    const QByteArray before = readFile(libraryPath());
    window = std::make_unique<TfrmWHRCJ>();
    window->show();
    window->ckYXXG->setChecked(true);
    QVERIFY(window->resources()->setData(cell(u"C005"_s, u"SCJG"_s), 12.5));
    ProgressWindowWatcher watcher;
    // The pack is cancelled as soon as its progress window shows.
    watcher.cancel = true;
    QTest::mouseClick(window->btnClose, Qt::LeftButton);

    // A cancelled pack keeps the window, reports 操作已取消, leaves the library file byte for byte as
    // before, and keeps both the working copy and the edit.
    QVERIFY(window->isVisible());
    QCOMPARE(fixture->notifier().messages, QStringList{u"保存定额材机库失败：操作已取消"_s});
    QCOMPARE(readFile(libraryPath()), before);
    QCOMPARE(workingCopies(), copiesBefore + 1);
    QCOMPARE(window->resources()->value(cell(u"C005"_s, u"SCJG"_s), u"SCJG"_s).toDouble(), 12.5);

    // Without cancelling, the second close packs 12.5 and removes the working copy.
    watcher.cancel = false;
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(workingCopies(), copiesBefore);
    QCOMPARE(packedRows(u"select SCJG from deRCJ where DH='C005'"_s), QStringList{u"12.5"_s});
}

QTEST_MAIN(TestResourceLibraryWindow)
#include "test_resource_library_window.moc"
