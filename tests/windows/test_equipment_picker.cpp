// The equipment-material picker over the sample library, in its pick and add modes.
#include "core/data/uDM.h"
#include "workbench/pickers/uTHZS.h"

#include "OpenProjectFixture.h"
#include "TestRows.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Stands for the quantity sheet: sub-project 7.
class SheetOwner : public EquipmentPickerOwner
{
public:
    // The picker takes this as the sub-project of the rows it adds. The add-mode test expects GCID
    // 7 in the written ZCSB row, which matches the GCL division inserted in init.
    qint64 subProjectId() const override { return 7; }
    // Every call counts as a requery. Only a call that carries a value overwrites last, so last
    // always holds the most recent add reported.
    void mainMaterialsAdded(const std::optional<AddedMainMaterial> &added) override
    {
        ++requeries;
        if (added)
            last = *added;
    }

    // The add test expects 3 calls by the end: one for the OK click, one for 12.5 and one for 2.5.
    // The rejected "abc" entry adds no call.
    int requeries = 0;
    AddedMainMaterial last;
};

} // namespace

// Each slot runs against a new project that init opens and cleanup drops, so rows added by one
// test are never seen by another.
class TestEquipmentPicker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modeTwoListsEquipmentOnly();
    void classesAndWordsFilterInPickMode();
    void okHandsBackTheLocatedRow();
    void okOnAnEmptyListSaysSo();
    void sortedListHandsBackTheRowShown();
    void addModeAddsWithZeroOrTypedQuantity();

private:
    std::unique_ptr<TfrmTHZS> picker(int mode);
    QStringList codes(const TfrmTHZS &window) const;
    QVariantList sheetRow(int sjlb, int px);
    void choose(QComboBox *combo, const QString &text);

    // Picker windows and row checks both use the fixture's document connection, so they see the
    // same linked library and the same GCL division.
    QSqlDatabase connection() const { return project->document.connection(); }

    std::unique_ptr<OpenProjectFixture> project;
};

void TestEquipmentPicker::init()
{
    // DecDataFile turns the sample library into a readable copy; an empty result stops the test
    // before anything is linked.
    project = std::make_unique<OpenProjectFixture>();
    TDM &dm = project->program.dm();
    const QString library = dm.DecDataFile(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc"));
    QVERIFY(!library.isEmpty());
    // The link name is "SC" followed by the string DecDataFile returned.
    dm.LinkTable(connection(), u"SC"_s + library);
    // The division the rows are added under, third in the tree.
    QCOMPARE(statementError(connection(), u"insert into GCL(GCID,ZLB,ZLID,FLID,BH,XM,SJLB,HFDC,HFPX) "
                                          "values(7,0,'HF01','HF01','一','主变压器系统',0,1,3)"_s),
             QString());
}

void TestEquipmentPicker::cleanup()
{
    project.reset();
}

std::unique_ptr<TfrmTHZS> TestEquipmentPicker::picker(int mode)
{
    // The window is built but not shown, so a test can set Mode, ItemWord and the Locate fields
    // before show loads the list. ItemWord appears in messages, as in "没有要操作的设备。".
    auto window = std::make_unique<TfrmTHZS>(connection());
    window->Mode = mode;
    window->ItemWord = u"设备"_s;
    return window;
}

QStringList TestEquipmentPicker::codes(const TfrmTHZS &window) const
{
    // The rows are read from the view's model in shown order, so after a header click the list
    // follows the sorted view.
    const QAbstractItemModel *shown = window.ehSBCL->model();
    QStringList result;
    for (int row = 0; row < shown->rowCount(); ++row)
        result << shown->index(row, TfrmTHZS::ColDH).data().toString();
    return result;
}

QVariantList TestEquipmentPicker::sheetRow(int sjlb, int px)
{
    // value(0) gives the first matching row, or an empty list when none exists. The add test
    // relies on this to check that "abc" wrote nothing at PX 2.
    return readRows(connection(), u"select DH, SL, FLID, ZLB, HFPX, GCID from ZCSB where SJLB=? and PX=?"_s, {sjlb, px})
        .value(0);
}

void TestEquipmentPicker::choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction. The
    // explicit emit makes the picker's filter handler run as if the user had picked the entry.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void TestEquipmentPicker::modeTwoListsEquipmentOnly()
{
    // Mode 2 lists only the two S-coded equipment rows and hides the quantity column. Choosing
    // class 塔材 empties the list, choosing 全部 in cbZL brings both rows back, and the typed words
    // applied with Return leave S0201 alone.
    auto window = picker(2);
    window->show();
    const QStringList equipment{u"S0101"_s, u"S0201"_s};
    QCOMPARE(codes(*window), equipment);
    QVERIFY(window->ehSBCL->isColumnHidden(TfrmTHZS::ColSL));
    choose(window->cbFL, u"塔材"_s);
    QVERIFY(codes(*window).isEmpty());
    choose(window->cbZL, u"全部"_s);
    QCOMPARE(codes(*window), equipment);
    QTest::keyClicks(window->beSXCL, u"pdbyq"_s);
    QTest::keyClick(window->beSXCL, Qt::Key_Return);
    QCOMPARE(codes(*window), QStringList{u"S0201"_s});
}

void TestEquipmentPicker::classesAndWordsFilterInPickMode()
{
    auto window = picker(1);
    window->show();
    // Mode 1 shows all 9 library rows. Choosing a cbZL entry resets cbFL to 全部, applying words
    // resets cbZL, and a double-click on the word box clears it and brings back all 9.
    QCOMPARE(window->rowCount(), 9);
    choose(window->cbFL, u"线材"_s);
    QCOMPARE(codes(*window), (QStringList{u"C0101"_s, u"C0102"_s, u"C0201"_s}));
    choose(window->cbZL, u"导线"_s);
    QCOMPARE(window->cbFL->currentText(), u"全部"_s);
    QCOMPARE(codes(*window), (QStringList{u"C0101"_s, u"C0102"_s}));
    QTest::keyClicks(window->beSXCL, u"100%"_s);
    QTest::keyClick(window->beSXCL, Qt::Key_Return);
    QCOMPARE(window->cbZL->currentText(), u"全部"_s);
    QVERIFY(codes(*window).isEmpty());
    QTest::mouseDClick(window->beSXCL, Qt::LeftButton);
    QVERIFY(window->beSXCL->text().isEmpty());
    QCOMPARE(window->rowCount(), 9);
}

void TestEquipmentPicker::okHandsBackTheLocatedRow()
{
    // LocateMC and LocateGG are set before show. The row with that name and spec is current on
    // show (row 1), and OK hands back its record: DH C0102, market price 16500.
    auto window = picker(4);
    window->LocateMC = u"钢芯铝绞线"_s;
    window->LocateGG = u"LGJ-185/25"_s;
    window->show();
    QCOMPARE(window->currentRow(), 1);
    QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
    QCOMPARE(window->result(), int(QDialog::Accepted));
    QCOMPARE(window->pickedRow().value(u"DH"_s).toString(), u"C0102"_s);
    QCOMPARE(window->pickedRow().value(u"SCJG"_s).toDouble(), 16500.0);

    // A name absent from the library leaves row 0 current. Cancel rejects and hands back an empty
    // record.
    auto unknown = picker(1);
    unknown->LocateMC = u"不存在"_s;
    unknown->show();
    QCOMPARE(unknown->currentRow(), 0);
    QTest::mouseClick(unknown->RzBB_Cancel, Qt::LeftButton);
    QCOMPARE(unknown->result(), int(QDialog::Rejected));
    QVERIFY(unknown->pickedRow().isEmpty());
}

void TestEquipmentPicker::okOnAnEmptyListSaysSo()
{
    // After 线材 in mode 2 the list is empty. OK then shows a message box owned by the window, keeps
    // the window open and picks nothing.
    auto window = picker(2);
    window->show();
    choose(window->cbFL, u"线材"_s);
    QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
    auto *box = window->findChild<QMessageBox *>();
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), u"没有要操作的设备。"_s);
    QCOMPARE(box->windowTitle(), u"提示"_s);
    QVERIFY(window->isVisible());
    QVERIFY(window->pickedRow().isEmpty());
}

void TestEquipmentPicker::sortedListHandsBackTheRowShown()
{
    auto window = picker(1);
    window->show();
    QHeaderView *header = window->ehSBCL->horizontalHeader();
    const QStringList before = codes(*window);
    // The point lies 5 pixels into the section's title. The ColGG click leaves the order as it
    // was; the first ColSCJG click puts C0301 first and the second puts S0201 first.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(TfrmTHZS::ColGG) + 5, 5));
    QCOMPARE(codes(*window), before);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(TfrmTHZS::ColSCJG) + 5, 5));
    QCOMPARE(codes(*window).first(), u"C0301"_s);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(TfrmTHZS::ColSCJG) + 5, 5));
    QCOMPARE(codes(*window).first(), u"S0201"_s);
    // Row 0 of the view is chosen after sorting, so the picked record (配电变压器) is the row shown
    // first, not the first row of the source.
    window->ehSBCL->setCurrentIndex(window->ehSBCL->model()->index(0, 0));
    QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
    QCOMPARE(window->pickedRow().value(u"MC"_s).toString(), u"配电变压器"_s);
}

void TestEquipmentPicker::addModeAddsWithZeroOrTypedQuantity()
{
    SheetOwner owner;
    // The window is created without an owner. The QPointer check at the end expects Cancel to
    // delete it.
    auto *window = new TfrmTHZS(connection());
    // In mode 3, ZLB 2 and ParentID HF01 become the ZLB and FLID of each written ZCSB row. GCID 7
    // and HFPX 3 come from the division inserted in init.
    window->Mode = 3;
    window->ZLB = 2;
    window->ParentID = u"HF01"_s;
    window->Owner = &owner;
    window->LocateMC = u"柱上断路器"_s;
    window->show();
    // Add mode keeps the window on top and not modal. It shows the quantity column and starts with
    // the current cell in that column.
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window->isModal());
    QVERIFY(!window->ehSBCL->isColumnHidden(TfrmTHZS::ColSL));
    QCOMPARE(window->ehSBCL->currentIndex().column(), int(TfrmTHZS::ColSL));
    // OK adds the located row, S0101 from 柱上断路器, with quantity 0. It lands at SJLB 43, PX 1, while
    // the C-coded rows below go to SJLB 33.
    QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
    QCOMPARE(sheetRow(43, 1), (QVariantList{u"S0101"_s, 0.0, u"HF01"_s, 2, 3, 7}));

    QAbstractItemModel *shown = window->ehSBCL->model();
    // A typed number adds its row at once, shown as "12.500". Text that is no number is taken by
    // setData but shows blank, writes no row and does not tell the owner.
    QVERIFY(shown->setData(shown->index(0, TfrmTHZS::ColSL), u"12.5"_s));
    QCOMPARE(shown->index(0, TfrmTHZS::ColSL).data().toString(), u"12.500"_s);
    QCOMPARE(owner.last.sjlb, 33);
    QCOMPARE(owner.last.px, 1);
    QCOMPARE(sheetRow(33, 1).value(0).toString(), u"C0101"_s);
    QCOMPARE(sheetRow(33, 1).value(1).toDouble(), 12.5);
    QVERIFY(shown->setData(shown->index(1, TfrmTHZS::ColSL), u"abc"_s));
    QVERIFY(shown->index(1, TfrmTHZS::ColSL).data().toString().isEmpty());
    QVERIFY(sheetRow(33, 2).isEmpty());
    QCOMPARE(owner.requeries, 2);
    window->ehSBCL->setCurrentIndex(shown->index(2, TfrmTHZS::ColSL));
    // A digit typed on the current cell opens a line editor as a direct child of the viewport,
    // holding that digit. Typing ".5" then Return commits 2.5 for row 2 at PX 2.
    QTest::keyClick(window->ehSBCL, Qt::Key_2);
    // Typed as text into a plain line editor, so that any number fits.
    auto *editor = window->ehSBCL->viewport()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(editor != nullptr);
    QTest::keyClicks(editor, u".5"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The write and the move to the next row come through the event loop, so the checks wait with
    // QTRY.
    QTRY_COMPARE(sheetRow(33, 2).value(1).toDouble(), 2.5);
    QCOMPARE(sheetRow(33, 2).value(0).toString(), shown->index(2, TfrmTHZS::ColDH).data().toString());
    QCOMPARE(owner.requeries, 3);
    // Enter went on to the next row's quantity, where the next quantity is typed.
    QTRY_COMPARE(window->ehSBCL->currentIndex(), shown->index(3, TfrmTHZS::ColSL));
    QTest::keyClick(window->ehSBCL, Qt::Key_4);
    QLineEdit *next = nullptr;
    // More than one line editor can be a direct child of the viewport, so the loop keeps the
    // visible one.
    for (auto *line : window->ehSBCL->viewport()->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (line->isVisible())
            next = line;
    }
    QVERIFY(next != nullptr);
    // Return commits 4 at PX 3 and moves the current cell on to row 4's quantity. The window stays
    // open after each add.
    QTest::keyClick(next, Qt::Key_Return);
    QTRY_COMPARE(sheetRow(33, 3).value(1).toDouble(), 4.0);
    QTRY_COMPARE(window->ehSBCL->currentIndex(), shown->index(4, TfrmTHZS::ColSL));
    QVERIFY(window->isVisible());

    QPointer<TfrmTHZS> guard(window);
    QTest::mouseClick(window->RzBB_Cancel, Qt::LeftButton);
    // The wait allows for the window being deleted later rather than at the click.
    QTRY_VERIFY(guard.isNull());
}

QTEST_MAIN(TestEquipmentPicker)
#include "test_equipment_picker.moc"
