// The quantity sheet as a page form: set-up with the libraries, entering rows by code and from
// the library list, a version switch keeping the division, a missing book, closing.
#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "costing/excelimport/uReadXLS.h"
#include "workbench/pickers/uDERCJ.h"
#include "workbench/pickers/uTHDE.h"
#include "workbench/pickers/uTHZS.h"
#include "workbench/quantity/uGCL.h"
#include "workbench/quantity/uJSS.h"
#include "workbench/quantity/uTZDE.h"

#include "ExcelFixture.h"
#include "ProjectFiles.h"
#include "QuantitySheetWindow.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList sheetCodes(const QSqlDatabase &db, const QString &leaf)
{
    return readColumn(db, u"select BH from GCL where SJLB=33 and FLID=? order by PX"_s, {leaf}, u"BH"_s);
}

// Scrolled to its last column, a lower tab's grid still shows its kind column at the left, as
// wide as its own, with the tab's menu on it. The last column is widened to the viewport first,
// so that the grid scrolls whatever the test window's size.
void kindColumnStaysInSight(QTreeView *view, const QString &firstKind)
{
    const QAbstractItemModel *model = view->model();
    const int last = model->columnCount() - 1;
    const int lastWidth = view->columnWidth(last);
    view->setColumnWidth(last, std::max(lastWidth, view->viewport()->width()));
    view->scrollTo(model->index(0, last));
    QVERIFY(view->horizontalScrollBar()->value() > 0);
    const auto *frozen = view->findChild<FrozenFirstColumn *>();
    QVERIFY(frozen != nullptr);
    const QTreeView *kindColumn = frozen->frozenView();
    QVERIFY(kindColumn->isVisible());
    QCOMPARE(kindColumn->indexAt(kindColumn->visualRect(model->index(0, 0)).center()).data().toString(), firstKind);
    QCOMPARE(kindColumn->actions(), view->actions());
    QCOMPARE(kindColumn->visualRect(model->index(0, 0)).width(), view->visualRect(model->index(0, 0)).width());
    view->horizontalScrollBar()->setValue(0);
    view->setColumnWidth(last, lastWidth);
}

} // namespace

namespace {

// Whether the window is there and shown.
bool shownWindow(const QPointer<TfrmTHZS> &window)
{
    const TfrmTHZS *shown = window.data();
    return shown != nullptr && shown->isVisible();
}

} // namespace

class TestQuantitySheetWindow : public QObject, protected QuantitySheetWindow
{
    Q_OBJECT

private slots:
    void init() { openSheet(); }
    void cleanup() { closeSheet(); }

    void setUpNamesTheMissingEquipmentLibraryAndOpensTheBook()
    {
        QVERIFY(m_project->program.notifier().messages.join(u"\n"_s).contains(u"设备材料库/无.jgsc"_s));
        auto *versions = m_sheet->findChild<QComboBox *>(u"cbDEBB"_s);
        QCOMPARE(versions->currentText(), u"2010技改定额"_s);
        QCOMPARE(m_sheet->codePrefix().chapter, u"JD1"_s);
        auto *chapters = m_sheet->findChild<QTreeView *>(u"dtZJMC"_s);
        QVERIFY(chapters->model()->rowCount() > 0);
        auto *list = m_sheet->findChild<QTableView *>(u"ehBZDE"_s);
        // The remembered chapter "01" lists every quota of the book's first part.
        QCOMPARE(list->model()->rowCount(), 5);
    }

    void rowsEnteredByCodeAndFromTheList()
    {
        auto *tree = m_sheet->findChild<QTreeView *>(u"dtXMHF"_s);
        auto *grid = m_sheet->findChild<QTreeView *>(u"dtDE"_s);
        const QModelIndex leaf = [tree] {
            for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
                if (i.data().toString() == u"1.1"_s)
                    return i;
            }
            return QModelIndex();
        }();
        QVERIFY(leaf.isValid());
        tree->setCurrentIndex(leaf);
        QCOMPARE(grid->model()->rowCount(), 1); // the leaf itself
        grid->setCurrentIndex(grid->model()->index(0, 0));

        // Ctrl+I inserts a blank row with the chapter prefix typed; "7-12" takes the letters JD.
        grid->findChild<QAction *>(u"N15"_s)->trigger();
        QLineEdit *editor = cellEditor();
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), u"JD1-"_s);
        editor->setText(u"7-12"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(readValue(m_db, u"select BH from GCL where SJLB=33"_s).toString(), u"JD7-12"_s);
        QTRY_COMPARE(grid->currentIndex().column(), int(TfrmGCL::ColJSS));
        QCOMPARE(m_sheet->codePrefix().chapter, u"JD7"_s);

        // From the list: a double click appends at the end of the division.
        auto *list = m_sheet->findChild<QTableView *>(u"ehBZDE"_s);
        list->setCurrentIndex(list->model()->index(1, 0)); // JD1-1
        QMetaObject::invokeMethod(list, "doubleClicked", Q_ARG(QModelIndex, list->currentIndex()));
        QTRY_COMPARE(readValue(m_db, u"select count(*) from GCL where SJLB=33 and BH='JD1-1'"_s).toInt(), 1);
        QCOMPARE(readValue(m_db, u"select HFSJ2 from GCL where ZLID='HF010101'"_s).toInt(), 1);

        const PageFormChanges changes = m_sheet->close();
        QCOMPARE(changes.tag, 7);
    }

    void quantitiesFromAWorkbook_data()
    {
        QTest::addColumn<bool>("asLumpSums");
        QTest::newRow("price-only rows as lump sums") << true;
        QTest::newRow("price-only rows kept and marked") << false;
    }

    // "读入Excel数据" on a leaf division imports the workbook's rows into it, after the sheet's
    // rows, and puts the grid on the first of them. X-1 has a price but no labour, material or
    // machine cost: the import asks whether it becomes a lump sum, which the fee table takes in;
    // kept as it is, the sheet marks it as left out of the fees.
    void quantitiesFromAWorkbook()
    {
        QFETCH(bool, asLumpSums);
        const QString workbook = m_project->program.appPath() + u"工程量.xlsx"_s;
        QVERIFY(writeExcelFixture(workbook, {{u"工程量"_s,
                                              {{u"编号"_s, u"项目名称"_s, u"单位"_s, u"数量"_s, u"单价"_s},
                                               {u"JD1-1"_s, u"导入一"_s, u"基"_s, u"2"_s, u"10"_s},
                                               {u"X-1"_s, u"导入二"_s, u"100m"_s, u"2.5"_s, u"40"_s}}}}));
        RecordingPrompter &prompter = m_project->program.prompter();
        prompter.paths = {workbook};
        prompter.answers = {asLumpSums ? UserPrompter::Answer::Yes : UserPrompter::Answer::No};
        m_sheet->openExcelImport = openQuantityExcelImport;
        auto *tree = m_sheet->findChild<QTreeView *>(u"dtXMHF"_s);
        auto *grid = m_sheet->findChild<QTreeView *>(u"dtDE"_s);
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
            if (i.data().toString() == u"1.1"_s)
                tree->setCurrentIndex(i);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        grid->findChild<QAction *>(u"N12"_s)->trigger();
        auto *window = m_sheet->findChild<TfrmReadXLS *>();
        QVERIFY(window != nullptr);
        QVERIFY(window->windowTitle().startsWith(u"读入Excel数据 - 工程量［"_s));
        QTest::mouseClick(window->RzBB_OK, Qt::LeftButton);
        QTRY_VERIFY(m_sheet->findChild<TfrmReadXLS *>() == nullptr);
        QCOMPARE(readLines(m_db, u"select BH,XM,JSS,SL,HJ,FLID from GCL where SJLB=33 order by PX"_s),
                 (QStringList{u"JD1-1|导入一|2|2|20|HF010101"_s, u"X-1|导入二|(250)/100|2.5|100|HF010101"_s}));
        auto *model = qobject_cast<GridModel *>(grid->model());
        QCOMPARE(model->value(grid->currentIndex(), u"BH"_s).toString(), u"JD1-1"_s);
        QCOMPARE(readValue(m_db, u"select HFSJ2 from GCL where ZLID='HF010101'"_s).toInt(), 1);
        QCOMPARE(prompter.questions.size(), 1);
        QVERIFY2(prompter.questions.first().startsWith(u"Excel第3行有单价，但没有人工费、材料费、机械费"_s),
                 qPrintable(prompter.questions.first()));
        QCOMPARE(readLines(m_db, u"select BH,coalesce(YCFY,0) from GCL where SJLB=33 order by PX"_s),
                 (QStringList{u"JD1-1|0"_s, QString(u"X-1|"_s + (asLumpSums ? u"1"_s : u"0"_s))}));
        const QModelIndex priceOnly = gridModel()->indexOfValue(u"BH"_s, u"X-1"_s).siblingAtColumn(TfrmGCL::ColHJ);
        const QString leftOut = u"本行只有单价，没有人工费、材料费、机械费，合价不计入取费。"_s;
        QCOMPARE(priceOnly.data(Qt::ToolTipRole).toString(), asLumpSums ? QString() : leftOut);
        QCOMPARE(priceOnly.data(Qt::ForegroundRole).isValid(), !asLumpSums);
        QCOMPARE(m_sheet->close().tag, 7);
        QFile::remove(workbook);
    }

    // Started on a quota row, the import goes to that row's division, named in the caption.
    void quantitiesFromAQuotaRowNameItsDivision()
    {
        QCOMPARE(statementError(m_db, u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,SL,PX) "
                                      "values(7,2,33,'00901','HF010101','JD1-1','已有定额',1,1)"_s),
                 QString());
        const QString division = readValue(m_db, u"select XM from GCL where ZLID='HF010101'"_s).toString();
        QVERIFY(!division.isEmpty());
        m_sheet->openExcelImport = openQuantityExcelImport;
        chooseDivision(u"1.1"_s);
        grid()->setCurrentIndex(gridModel()->indexOfValue(u"ZLID"_s, u"00901"_s));
        grid()->findChild<QAction *>(u"N12"_s)->trigger();
        auto *window = m_sheet->findChild<TfrmReadXLS *>();
        QVERIFY(window != nullptr);
        QCOMPARE(window->windowTitle(), u"读入Excel数据 - 工程量［"_s + division + u"］"_s);
        window->close();
    }

    void theGridTakesMostOfTheSheet()
    {
        m_sheet->resize(1440, 900);
        QTest::qWait(0);
        auto *tree = m_sheet->findChild<QTreeView *>(u"dtXMHF"_s);
        const double treeShare = double(tree->width()) / m_sheet->width();
        QVERIFY2(treeShare > 0.2 && treeShare < 0.3, qPrintable(QString::number(treeShare)));
        const int codeWidth = grid()->columnWidth(TfrmGCL::ColBH) - 3 * grid()->indentation();
        QVERIFY(codeWidth > grid()->fontMetrics().horizontalAdvance(u"JD1-12"_s));
        QVERIFY(grid()->columnWidth(TfrmGCL::ColXM) > grid()->columnWidth(TfrmGCL::ColBeiZhu));
        auto *lower = m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s);
        const double lowerShare = double(lower->height()) / m_sheet->height();
        QVERIFY2(lowerShare > 0.25 && lowerShare < 0.4, qPrintable(QString::number(lowerShare)));
    }

    void rowCommandsAreEnabledByTheCurrentRow()
    {
        chooseDivision(u"1.1"_s);
        const struct {
            QString name;
            bool onLeaf;
            bool onQuota;
        } cases[] = {
            {u"N15"_s, true, true},  {u"N17"_s, true, true},  {u"N25"_s, false, true},  {u"N16"_s, false, true},
            {u"N5"_s, false, true},  {u"N6"_s, false, false}, {u"N8"_s, false, true},  {u"N9"_s, false, true},
            {u"N24"_s, true, true},  {u"N21"_s, true, true},  {u"RzToolButton8"_s, false, false},
            {u"RzToolButton9"_s, false, false}, {u"N18"_s, true, true}, {u"N11"_s, true, true},
            {u"N12"_s, true, true}, {u"tbCKJG"_s, true, true},
        };
        for (const auto &c : cases)
            QVERIFY2(command(c.name)->isEnabled() == c.onLeaf, qPrintable(c.name));
        // The formula editor, which has nothing to edit on a division, says what it serves.
        QCOMPARE(command(u"N25"_s)->toolTip(), u"编辑当前定额行的计算式"_s);
        takeFromList(1);
        QTRY_COMPARE(sheetCodes(m_db, u"HF010101"_s).size(), 1);
        for (const auto &c : cases)
            QVERIFY2(command(c.name)->isEnabled() == c.onQuota, qPrintable(c.name));
    }

    void rowsCopiedPastedMovedAndDeleted()
    {
        chooseDivision(u"1.1"_s);
        takeFromList(1); // JD1-1
        takeFromList(2); // JD7-12
        QTRY_COMPARE(sheetCodes(m_db, u"HF010101"_s), (QStringList{u"JD1-1"_s, u"JD7-12"_s}));

        // The second row moves up; the first of a division cannot move further.
        QVERIFY(grid()->currentIndex().isValid());
        QVERIFY(command(u"RzToolButton8"_s)->isEnabled());
        command(u"RzToolButton8"_s)->trigger();
        QCOMPARE(sheetCodes(m_db, u"HF010101"_s), (QStringList{u"JD7-12"_s, u"JD1-1"_s}));
        QVERIFY(!command(u"RzToolButton8"_s)->isEnabled());

        command(u"N21"_s)->trigger();
        command(u"N5"_s)->trigger();
        chooseDivision(u"1.2"_s);
        QVERIFY(command(u"N6"_s)->isEnabled());
        command(u"N6"_s)->trigger();
        QCOMPARE(sheetCodes(m_db, u"HF010102"_s), (QStringList{u"JD7-12"_s, u"JD1-1"_s}));
        QCOMPARE(readValue(m_db, u"select HFSJ2 from GCL where ZLID='HF010102'"_s).toInt(), 1);

        // Several rows are deleted only after the question.
        RecordingPrompter &prompter = m_project->program.prompter();
        prompter.answers = {UserPrompter::Answer::No};
        command(u"N21"_s)->trigger();
        command(u"N16"_s)->trigger();
        QCOMPARE(prompter.questions, QStringList{u"确实要删除选择的定额吗？"_s});
        QCOMPARE(sheetCodes(m_db, u"HF010102"_s).size(), 2);
        prompter.answers = {UserPrompter::Answer::Yes};
        command(u"N21"_s)->trigger();
        command(u"N16"_s)->trigger();
        QCOMPARE(sheetCodes(m_db, u"HF010102"_s), QStringList());
        QCOMPARE(readValue(m_db, u"select HFSJ2 from GCL where ZLID='HF010102'"_s).toInt(), 0);

        // A single row goes without a question.
        chooseDivision(u"1.1"_s);
        grid()->setCurrentIndex(grid()->model()->index(0, 0, grid()->model()->index(0, 0)));
        prompter.questions.clear();
        command(u"N16"_s)->trigger();
        QCOMPARE(prompter.questions, QStringList());
        QCOMPARE(sheetCodes(m_db, u"HF010101"_s), QStringList{u"JD1-1"_s});
        QCOMPARE(m_sheet->close().tag, 7);
    }

    void rowsEnteredByReplacementAndRestored()
    {
        chooseDivision(u"1.1"_s);
        takeFromList(1); // JD1-1
        QTRY_COMPARE(sheetCodes(m_db, u"HF010101"_s), QStringList{u"JD1-1"_s});
        QCOMPARE(statementError(m_db, u"update GCL set JJ=1,XM='改过' where SJLB=33"_s), QString());

        // Restoring brings the book's name and price back.
        command(u"N9"_s)->trigger();
        QCOMPARE(readValue(m_db, u"select XM from GCL where SJLB=33"_s).toString(), u"变压器安装 35kV"_s);
        QCOMPARE(readValue(m_db, u"select JJ from GCL where SJLB=33"_s).toDouble(), 200.0);

        // Replacing through the picker: the chosen quota prices the row and rebuilds its lines.
        QString hint;
        QTimer::singleShot(0, this, [&hint] {
            auto *picker = qobject_cast<TfrmTHDE *>(QApplication::activeModalWidget());
            QVERIFY(picker != nullptr);
            hint = picker->lbHint->text();
            const int row = [picker] {
                for (int r = 0; r < picker->quotas()->rowCount(); ++r) {
                    if (picker->quotas()->value(r, u"BH"_s).toString() == u"JD7-12"_s)
                        return r;
                }
                return -1;
            }();
            picker->ehTHDE->setCurrentIndex(picker->quotas()->index(row, 0));
            picker->accept();
        });
        command(u"N8"_s)->trigger();
        QVERIFY(hint.contains(u"2010技改定额"_s));
        QCOMPARE(sheetCodes(m_db, u"HF010101"_s), QStringList{u"JD7-12"_s});
        QCOMPARE(readValue(m_db, u"select count(*) from ZMCJ"_s).toInt(), 2);
        QCOMPARE(readValue(m_db, u"select DW from GCL where SJLB=33"_s).toString(), u"100m"_s);
    }

    void enterAfterAKeyInTheListReturnsToTheList()
    {
        chooseDivision(u"1.1"_s);
        auto *list = m_sheet->findChild<QTableView *>(u"ehBZDE"_s);
        list->setCurrentIndex(list->model()->index(1, 0));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_2);
        auto *editor = grid()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), u"2"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(readValue(m_db, u"select SL from GCL where SJLB=33"_s).toDouble(), 2.0);
        QTRY_COMPARE(list->currentIndex().row(), 2);
        QVERIFY(list->hasFocus() || QApplication::focusWidget() == list);
    }

    void typingACodeFiltersTheListWithAutoLocate()
    {
        m_sheet->findChild<QCheckBox *>(u"ckAutoGotoDEK"_s)->setChecked(true);
        chooseDivision(u"1.1"_s);
        command(u"N15"_s)->trigger();
        QLineEdit *editor = cellEditor();
        QVERIFY(editor != nullptr);
        editor->setText(u"7-1"_s);
        auto *list = m_sheet->findChild<QTableView *>(u"ehBZDE"_s);
        QStringList codes;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            codes.append(list->model()->index(r, 0).data().toString());
        QCOMPARE(codes, (QStringList{u"JD7-12"_s, u"JD7-13"_s, u"JD7-14"_s}));
    }

    void aFormulaFromACalculatorThroughTheFormulaEditor()
    {
        chooseDivision(u"1.1"_s);
        takeFromList(2); // JD7-12 in 100m
        QTRY_COMPARE(sheetCodes(m_db, u"HF010101"_s), QStringList{u"JD7-12"_s});
        QString quotaCode;
        QTimer::singleShot(0, this, [&quotaCode] {
            auto *editor = qobject_cast<TfrmJSS *>(QApplication::activeModalWidget());
            QVERIFY(editor != nullptr);
            editor->openShapeCalculator = [&quotaCode](QWidget *, const QString &code) {
                quotaCode = code;
                return std::optional<CalculatedTerm>(CalculatedTerm{u"圆管"_s, u"2*[1+2]"_s, 6});
            };
            editor->findChild<QAction *>(u"acShape"_s)->trigger();
            editor->accept();
        });
        command(u"N25"_s)->trigger();
        QCOMPARE(quotaCode, u"JD7-12"_s);
        QCOMPARE(readValue(m_db, u"select JSS from GCL where SJLB=33"_s).toString(), u"(2*[1+2])/100"_s);
        QCOMPARE(readValue(m_db, u"select SL from GCL where SJLB=33"_s).toDouble(), 0.06);
        QCOMPARE(readValue(m_db, u"select JSSSM from GCL where SJLB=33"_s).toString(), u"圆管"_s);
    }

    // A term the parser rejects counts 0 in the editor's sum, which becomes the quantity.
    // A term the parser rejects is said to be wrong; OK does not take it, and the row keeps its formula.
    void aRejectedTermOfTheFormulaEditorIsNotTaken()
    {
        pricedRows(true);
        QCOMPARE(statementError(m_db, u"update GCL set JSS='[abc]+[2]' where BH='JD1-1'"_s), QString());
        gridModel()->reselect();
        grid()->expandAll();
        grid()->setCurrentIndex(gridModel()->indexOfValue(u"BH"_s, u"JD1-1"_s));
        QTimer::singleShot(0, this, [] {
            auto *editor = qobject_cast<TfrmJSS *>(QApplication::activeModalWidget());
            QVERIFY(editor != nullptr);
            QCOMPARE(editor->lbSum->text(), u"2.000"_s);
            editor->accept();
            QVERIFY(editor->isVisible());
            editor->reject();
        });
        const QStringList before = readLines(m_db, u"select JSS,SL,HJ from GCL where BH='JD1-1'"_s);
        m_project->program.notifier().messages.clear();
        command(u"N25"_s)->trigger();
        QCOMPARE(readLines(m_db, u"select JSS,SL,HJ from GCL where BH='JD1-1'"_s), before);
        QCOMPARE(m_project->program.notifier().messages.size(), 1);
        QVERIFY(m_project->program.notifier().messages.value(0).startsWith(u"计算式［abc］有误："_s));
    }

    void versionSwitchKeepsTheDivisionAndAMissingBookIsNamed()
    {
        auto *tree = m_sheet->findChild<QTreeView *>(u"dtXMHF"_s);
        QModelIndex leaf = tree->indexBelow(tree->indexBelow(tree->model()->index(0, 0)));
        tree->setCurrentIndex(leaf);
        const QString chosen = leaf.data().toString();
        m_project->program.notifier().messages.clear();
        m_sheet->findChild<QComboBox *>(u"cbDEBB"_s)->setCurrentIndex(1);
        QVERIFY(m_project->program.notifier().messages.join(u"\n"_s).contains(u"缺少.bde"_s));
        QCOMPARE(tree->currentIndex().data().toString(), chosen);
        // The sheet stays usable without a book: rows are still inserted and removed.
        QVERIFY(tree->model()->rowCount() > 0);
        chooseDivision(u"1.1"_s);
        command(u"N17"_s)->trigger();
        QCOMPARE(readValue(m_db, u"select XM from GCL where SJLB=33"_s).toString(), u"自定义费用"_s);
        QVERIFY(command(u"N16"_s)->isEnabled());
        command(u"N16"_s)->trigger();
        QCOMPARE(readValue(m_db, u"select count(*) from GCL where SJLB=33"_s).toInt(), 0);
    }

    // JD7-12 with (250)/100, its two lines and an adjusted name retyped to JD7-99, and restored
    // (还原) on a version that lacks it: each time the message is shown and the row stays as it
    // was, its code cell back to JD7-12, priced and unmarked.
    void aCodeTheBookLacksLeavesThePricedRowAsItWas()
    {
        pricedRows(false);
        QCOMPARE(statementError(m_db, u"update GCL set XM=XM||'(定额×1.1)' where BH='JD7-12'"_s), QString());
        gridModel()->reselect();
        grid()->setCurrentIndex(gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s));
        const QStringList before = readLines(m_db, u"select * from GCL where SJLB=33"_s);
        const QStringList lines = readLines(m_db, u"select * from ZMCJ order by ID"_s);
        QCOMPARE(lines.size(), 2);
        RecordingNotifier &notifier = m_project->program.notifier();
        const QModelIndex cell = grid()->currentIndex().siblingAtColumn(TfrmGCL::ColBH);
        QVERIFY(gridModel()->setData(cell, u"JD7-99"_s));
        expectKept(notifier, before, lines);

        m_sheet->findChild<QComboBox *>(u"cbDEBB"_s)->setCurrentIndex(2);
        chooseDivision(u"1.1"_s);
        grid()->setCurrentIndex(gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s));
        notifier.waitText.clear();
        command(u"N9"_s)->trigger();
        expectKept(notifier, before, lines);
    }

    // A lump-sum row has no quota to restore: 还原 is disabled on it and says why, and neither
    // its shortcut nor a double click on its code changes it.
    void aLumpSumRowCannotBeRestored()
    {
        m_sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
        chooseDivision(u"1.1"_s);
        command(u"N17"_s)->trigger();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        const QModelIndex price = grid()->currentIndex().siblingAtColumn(TfrmGCL::ColJJ);
        QVERIFY(gridModel()->setData(price, u"123.45"_s));
        grid()->setCurrentIndex(gridModel()->indexOfValue(u"XM"_s, u"自定义费用"_s));
        QVERIFY(!command(u"N9"_s)->isEnabled());
        QCOMPARE(command(u"N9"_s)->toolTip(), u"一笔性费用没有可还原的定额。"_s);
        grid()->setFocus();
        QTest::keySequence(grid(), QKeySequence(u"Ctrl+R"_s));
        doubleClick(grid(), grid()->currentIndex().siblingAtColumn(TfrmGCL::ColBH));
        // The sheet writes amounts without decimals.
        QCOMPARE(readLines(m_db, u"select JJ,HJ,YCFY from GCL where SJLB=33"_s), QStringList{u"123.45|123|1"_s});
        QVERIFY(grid()->currentIndex().siblingAtColumn(TfrmGCL::ColJJ).flags() & Qt::ItemIsEditable);

        // On a quota row it is back.
        takeFromList(1);
        QTRY_VERIFY(command(u"N9"_s)->isEnabled());
        QCOMPARE(command(u"N9"_s)->toolTip(), u"还原"_s);
    }

    // A code typed into the code cell's editor and ended with Enter reloads the grid while the
    // edit commits; the move that follows lands on the formula of the same row, edited. The code
    // column is drawn by the frozen view on top of the grid, so a click there and typing edit in
    // that view.
    void aCodeTypedAndEnteredMovesToTheFormula_data()
    {
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<bool>("lumpSum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("priced");
        // An unknown code leaves the priced row (JD7-12) or the lump-sum row as it was.
        for (const bool clicked : {false, true}) {
            const char *way = clicked ? "clicked, " : "keyed, ";
            QTest::addRow("%sknown code", way) << clicked << false << u"jd1-1"_s << u"JD1-1"_s << true;
            QTest::addRow("%sunknown code", way) << clicked << false << u"jd7-99"_s << u"JD7-12"_s << true;
            QTest::addRow("%slump sum, known code", way) << clicked << true << u"jd7-12"_s << u"JD7-12"_s << true;
            QTest::addRow("%slump sum, unknown code", way) << clicked << true << u"jd7-99"_s << QString() << false;
        }
    }
    void aCodeTypedAndEnteredMovesToTheFormula()
    {
        QFETCH(bool, clicked);
        QFETCH(bool, lumpSum);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, priced);
        m_sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_sheet.get()));
        pricedRows(false);
        if (lumpSum) {
            command(u"N17"_s)->trigger();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        const QModelIndex cell = grid()->currentIndex().siblingAtColumn(TfrmGCL::ColBH);
        const int id = gridModel()->value(cell, u"ID"_s).toInt();
        if (clicked) {
            QTreeView *frozen = frozenColumn();
            QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(cell).center());
        } else {
            grid()->setCurrentIndex(cell);
            grid()->setFocus();
        }
        QCOMPARE(grid()->currentIndex(), cell);
        // The first key opens the editor and the editor takes the rest.
        for (const QChar key : typed)
            QTest::keyClicks(QApplication::focusWidget(), QString(key));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), typed.toUpper());
        // Typed on the grid too, the text shows over the frozen column, not beneath it.
        QCOMPARE(editor->parentWidget(), frozenColumn()->viewport());
        QCOMPARE(m_sheet->childAt(editor->mapTo(m_sheet.get(), editor->rect().center())), editor);
        QTest::keyClick(editor, Qt::Key_Return);

        QTRY_COMPARE(grid()->currentIndex().column(), int(TfrmGCL::ColJSS));
        QCOMPARE(gridModel()->value(grid()->currentIndex(), u"ID"_s).toInt(), id);
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr);
        QCOMPARE(readValue(m_db, u"select coalesce(BH,'') from GCL where ID=?"_s, {id}).toString(), stored);
        QCOMPARE(readValue(m_db, u"select JJ>0 from GCL where ID=?"_s, {id}).toBool(), priced);
        QVERIFY(!gridModel()->indexOfValue(u"ID"_s, id).data(Qt::ToolTipRole).isValid());
    }

    void componentLinesEditedRestoredDeletedAndAddedAgain()
    {
        pricedRows(false);
        QTreeView *lines = tabGrid(TfrmGCL::TabZMCJ, u"ehZMCJ"_s);
        QAbstractItemModel *model = lines->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), u"人工"_s);
        QCOMPARE(model->index(1, 0).data().toString(), u"材料"_s);
        kindColumnStaysInSight(lines, u"人工"_s);

        // C1 101 → 120: 120 × 10 = 1200; 500 + 1200 + 100 = 1800; 2.5 × 1800 = 4500.
        m_sheet->Tag = 0;
        QVERIFY(model->setData(model->index(1, 5), u"120"_s));
        QCOMPARE(costs(u"JD7-12"_s), (QVariantList{500.0, 1200.0, 100.0, 1800.0, 4500.0}));
        QCOMPARE(m_sheet->Tag, 7);
        QCOMPARE(grid()->currentIndex().siblingAtColumn(TfrmGCL::ColJJ).data().toString(), u"1800.00"_s);
        const QModelIndex changed = lines->model()->index(1, 5);
        QVERIFY(changed.data(Qt::ToolTipRole).toString().startsWith(u"标准：101.0000"_s));

        // A double click restores the book's 101: 101 × 10 = 1010; JJ 1610; 2.5 × 1610 = 4025.
        doubleClick(lines, changed);
        QCOMPARE(costs(u"JD7-12"_s), (QVariantList{500.0, 1010.0, 100.0, 1610.0, 4025.0}));

        // Both lines deleted: adding stays available, deleting and replacing do not.
        for (int i = 0; i < 2; ++i) {
            lines->setCurrentIndex(lines->model()->index(0, 5));
            command(u"MenuItem2"_s)->trigger();
        }
        QCOMPARE(lines->model()->rowCount(), 0);
        QCOMPARE(readValue(m_db, u"select JJ from GCL where BH='JD7-12'"_s).toDouble(), 100.0);
        QVERIFY(command(u"MenuItem1"_s)->isEnabled());
        QVERIFY(!command(u"MenuItem2"_s)->isEnabled());
        QVERIFY(!command(u"MenuItem3"_s)->isEnabled());

        QString caption;
        QTimer::singleShot(0, this, [&caption] {
            auto *picker = qobject_cast<TfrmDERCJ *>(QApplication::activeModalWidget());
            QVERIFY(picker != nullptr);
            caption = picker->windowTitle();
            picker->ShowAll();
            for (int r = 0; r < picker->resources()->rowCount(); ++r) {
                if (picker->resources()->value(r, u"DH"_s).toString() == u"C1"_s)
                    picker->ehRCJ->setCurrentIndex(picker->resources()->index(r, 0));
            }
            picker->accept();
        });
        command(u"MenuItem1"_s)->trigger();
        QVERIFY2(!caption.isEmpty(), qPrintable(m_project->program.notifier().messages.join(u"|"_s)));
        QCOMPARE(caption, u"添加人材机"_s);
        QCOMPARE(lines->model()->rowCount(), 1);
        QCOMPARE(lines->model()->index(0, 1).data().toString(), u"C1"_s);
        QCOMPARE(lines->model()->index(0, 2).data(Qt::ToolTipRole).toString(), u"非标准材机"_s);
    }

    void quotasAdjustedThroughTheDialog()
    {
        pricedRows(true);
        chooseDivision(u"1.1"_s);
        QString caption;
        bool refusedStaysOpen = false;
        bool partsFollowTheQuotaFactor = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TfrmTZDE *>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            caption = dialog->windowTitle();
            dialog->accept();
            refusedStaysOpen = dialog->isVisible();
            dialog->tzDE->setText(u"1.2"_s);
            const bool copied = dialog->tzRG->text() == u"1.2"_s && dialog->tzJX->text() == u"1.2"_s &&
                                !dialog->tzCL->isEnabled();
            dialog->tzDE->clear();
            partsFollowTheQuotaFactor = copied && dialog->tzCL->isEnabled() && dialog->tzCL->text().isEmpty();
            // A typed 0 is emptied when the edit is entered again.
            dialog->tzSL->setText(u"0"_s);
            QFocusEvent focusIn(QEvent::FocusIn);
            QApplication::sendEvent(dialog->tzSL, &focusIn);
            partsFollowTheQuotaFactor = partsFollowTheQuotaFactor && dialog->tzSL->text().isEmpty();
            dialog->tzDE->setText(u"1.1"_s);
            dialog->accept();
        });
        command(u"N18"_s)->trigger();
        QCOMPARE(caption, u"调整定额［110kV进线］"_s);
        QVERIFY(refusedStaysOpen);
        QVERIFY(partsFollowTheQuotaFactor);
        QVERIFY(m_project->program.notifier().messages.contains(u"输入相应调整系数。"_s));
        // 500, 400, 100 × 1.1; 2.5 × 1100 = 2750. 120, 50, 30 × 1.1; 7 × 220 = 1540.
        QCOMPARE(costs(u"JD7-12"_s), (QVariantList{550.0, 440.0, 110.0, 1100.0, 2750.0}));
        QCOMPARE(costs(u"JD1-1"_s), (QVariantList{132.0, 55.0, 33.0, 220.0, 1540.0}));
        QCOMPARE(readColumn(m_db, u"select XM from GCL where SJLB=33 order by PX"_s, {}, u"XM"_s),
                 (QStringList{u"电缆敷设(定额×1.1)"_s, u"变压器安装 35kV(定额×1.1)"_s}));
        QCOMPARE(m_sheet->Tag, 7);

        // A double click on the price of one row adjusts that row: its quantity doubled.
        const QModelIndex transformer = gridModel()->indexOfValue(u"BH"_s, u"JD1-1"_s);
        grid()->setCurrentIndex(transformer);
        QTimer::singleShot(0, this, [&caption] {
            auto *dialog = qobject_cast<TfrmTZDE *>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            caption = dialog->windowTitle();
            dialog->tzSL->setText(u"2"_s);
            dialog->accept();
        });
        doubleClick(grid(), transformer.siblingAtColumn(TfrmGCL::ColJJ));
        QCOMPARE(caption, u"调整定额［JD1-1］"_s);
        QCOMPARE(readValue(m_db, u"select JSS from GCL where BH='JD1-1'"_s).toString(), u"(3+4)*2"_s);
        // 7 × 2 = 14; 14 × 220 = 3080.
        QCOMPARE(costs(u"JD1-1"_s), (QVariantList{132.0, 55.0, 33.0, 220.0, 3080.0}));
    }

    void conditionAdjustmentsSwitchedEditedAndRestored()
    {
        QCOMPARE(statementError(m_db, u"insert into DETZ(GCID,ZLB,PX,LX,XM2,XM,TZ,RGHJ,CLHJ,JXHJ,bzRGHJ,bzCLHJ,bzJXHJ,"
                                      "BZTZ,HJ) values"
                                      "(7,2,1,'架线工程','一般架线','地形增加系数',0,'×1.1','','','×1.1','','',1,'人工×1.1'),"
                                      "(7,2,2,'架线工程','张力架线','地形增加系数',0,'×1.2','','','×1.2','','',1,'人工×1.2'),"
                                      "(7,2,3,'变电工程','','高海拔',0,'','','','','','',0,'')"_s),
                 QString());
        chooseDivision(u"1.1"_s);
        QTreeView *lines = tabGrid(TfrmGCL::TabDETZ, u"ehDETZ"_s);
        QAbstractItemModel *model = lines->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(1, 1).data().toString(), QString()); // the type is named once
        const auto switches = [this] {
            return readColumn(m_db, u"select group_concat(TZ,'') as S from (select TZ from DETZ order by PX)"_s, {},
                              u"S"_s)
                .value(0);
        };
        QMetaObject::invokeMethod(lines, "clicked", Q_ARG(QModelIndex, model->index(1, 0)));
        QCOMPARE(switches(), u"010"_s);
        QMetaObject::invokeMethod(lines, "clicked", Q_ARG(QModelIndex, model->index(0, 0)));
        QCOMPARE(switches(), u"100"_s);
        emit lines->header()->sectionClicked(0);
        QCOMPARE(switches(), u"000"_s);
        emit lines->header()->sectionClicked(0);
        QCOMPARE(switches(), u"101"_s);

        QVERIFY(model->setData(model->index(2, 4), u"*1.05"_s));
        QVERIFY(model->setData(model->index(2, 5), u"*1.05"_s));
        QCOMPARE(readValue(m_db, u"select HJ from DETZ where PX=3"_s).toString(), u"(人工+材料)×1.05"_s);
        QCOMPARE(model->index(2, 4).data().toString(), u"×1.05"_s);

        QVERIFY(model->setData(model->index(0, 4), u"*1.3"_s));
        QCOMPARE(model->index(0, 4).data(Qt::ToolTipRole).toString(), u"标准：×1.1\r\n提示：双击则还原成标准。"_s);
        doubleClick(lines, model->index(0, 4));
        QCOMPARE(readRows(m_db, u"select RGHJ,HJ from DETZ where PX=1"_s).value(0),
                 (QVariantList{u"×1.1"_s, u"人工×1.1"_s}));
        QCOMPARE(m_sheet->Tag, 7);
    }

    void mainMaterialsListedDeletedAndSetTogether()
    {
        QCOMPARE(statementError(m_db, u"insert into ZCSB(GCID,ZLB,FLID,SJLB,PX,DH,MC,SL) values"
                                      "(7,2,'HF010101',33,1,'M1','导线',10),(7,2,'HF010101',33,2,'M2','绝缘子',20),"
                                      "(7,2,'HF010101',33,3,'M3','金具',30),(7,2,'HF010101',43,1,'E1','变压器',1),"
                                      "(7,2,'HF010101',43,2,'E2','开关柜',2),(7,2,'HF010101',43,3,'E3','电容器',3)"_s),
                 QString());
        chooseDivision(u"1.1"_s);
        QTreeView *items = tabGrid(TfrmGCL::TabXMZS, u"ehXMZS"_s);
        QAbstractItemModel *model = items->model();
        QCOMPARE(m_sheet->findChild<QLabel *>(u"lzsFLMC"_s)->text(),
                 u"项目［一主变压器系统\\11号主变\\1.1110kV进线\\］下主材及设备："_s);
        QCOMPARE(model->rowCount(), 6);
        QStringList kinds;
        for (int row = 0; row < 6; ++row)
            kinds.append(model->index(row, 0).data().toString());
        QCOMPARE(kinds, (QStringList{u"主材"_s, {}, {}, u"设备"_s, {}, {}}));
        QCOMPARE(model->index(0, 5).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xDB, 0xE1, 0xEC));
        QVERIFY(!model->index(0, 4).data(Qt::BackgroundRole).isValid());

        kindColumnStaysInSight(items, u"主材"_s);

        // "甲供" typed into one row, then given to five selected rows.
        const int source = 11;
        QVERIFY(model->setData(model->index(0, source), u"甲供"_s));
        QVERIFY(m_sheet->ZCSBChanged);
        items->setCurrentIndex(model->index(0, source));
        for (int row = 1; row < 5; ++row)
            items->selectionModel()->select(model->index(row, source), QItemSelectionModel::Select);
        command(u"N23"_s)->trigger();
        QCOMPARE(m_project->program.prompter().questions.last(), u"是否把选中材料的「来源」设置成〖甲供〗吗？"_s);
        QCOMPARE(readColumn(m_db, u"select coalesce(LY,'') as L from ZCSB where ZLB=2 order by SJLB,PX"_s, {}, u"L"_s),
                 (QStringList{u"甲供"_s, u"甲供"_s, u"甲供"_s, u"甲供"_s, u"甲供"_s, QString()}));

        // The kind is never written by it.
        items->setCurrentIndex(model->index(3, 0));
        items->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select);
        command(u"N23"_s)->trigger();
        QVERIFY(m_project->program.notifier().messages.contains(u"该列不能统一设置。"_s));
        QCOMPARE(readCount(m_db, u"select count(*) from ZCSB where ZLB=2 and SJLB=33"_s), 3);

        // Two selected rows go after a question; the rest close up.
        items->setCurrentIndex(model->index(1, 1));
        items->selectionModel()->select(model->index(4, 1), QItemSelectionModel::Select);
        command(u"MenuItem5"_s)->trigger();
        QCOMPARE(m_project->program.prompter().questions.last(), u"确实要删除选择的材料吗？"_s);
        QCOMPARE(readColumn(m_db, u"select DH||':'||PX as O from ZCSB where ZLB=2 order by SJLB,PX"_s, {}, u"O"_s),
                 (QStringList{u"M1:1"_s, u"M3:2"_s, u"E1:1"_s, u"E3:2"_s}));
        QCOMPARE(model->rowCount(), 4);
    }

    // The picker that adds items opens beside the division tree, but never past the screen's
    // edge, where its quantity column and buttons could not be reached.
    void mainMaterialPickerStaysOnTheScreen()
    {
        chooseDivision(u"1.1"_s);
        tabGrid(TfrmGCL::TabXMZS, u"ehXMZS"_s);
        command(u"MenuItem4"_s)->trigger();
        auto *picker = m_sheet->findChild<TfrmTHZS *>();
        QVERIFY(picker != nullptr);
        QVERIFY(picker->isVisible());
        const QRect screen = m_sheet->screen()->availableGeometry();
        QVERIFY2(screen.contains(picker->frameGeometry()),
                 qPrintable(QDebug::toString(picker->frameGeometry())));
        picker->close();
    }

    // The pickers place themselves without asking the window system for a window of their own:
    // that would turn every widget of the sheet (in the program, of the main window) into a
    // native window, which then stack and paint on their own and take clicks meant for others.
    void thePickersLeaveTheWidgetsWithoutNativeWindows()
    {
        reloadSheet(1, u"2008华中送电装材"_s);
        chooseDivision(u"1.1"_s);
        tabGrid(TfrmGCL::TabXMZS, u"ehXMZS"_s);
        command(u"MenuItem4"_s)->trigger();
        QPointer<TfrmTHZS> picker = m_sheet->findChild<TfrmTHZS *>();
        QVERIFY(picker != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QTest::mouseClick(picker->RzBB_OK, Qt::LeftButton);
        QTest::mouseClick(picker->RzBB_Cancel, Qt::LeftButton);
        QTRY_VERIFY(!shownWindow(picker));
        // The replacing picker is modal; it is looked at and cancelled.
        bool replacing = false;
        QTimer::singleShot(0, [&] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            replacing = modal != nullptr;
            if (modal != nullptr)
                modal->reject();
        });
        command(u"MenuItem6"_s)->trigger();
        QVERIFY(replacing);
        QCOMPARE(nativeWidgets(), QStringList());
    }

    // Opened on 1.1 (order 3), the picker files the item under 1.1 with 1.1's order after the
    // quota grid moved on to 1.2 (order 4), so that the main-material step totals it with 1.1.
    void mainMaterialPickerFilesUnderItsDivisionWithItsOrder()
    {
        reloadSheet(0, u"2008华中送电装材"_s);
        chooseDivision(u"1.1"_s);
        tabGrid(TfrmGCL::TabXMZS, u"ehXMZS"_s);
        command(u"MenuItem4"_s)->trigger();
        auto *picker = m_sheet->findChild<TfrmTHZS *>();
        QVERIFY(picker != nullptr);
        QVERIFY(picker->rowCount() > 0);
        chooseDivision(u"1.2"_s);
        QTest::mouseClick(picker->RzBB_OK, Qt::LeftButton);
        QCOMPARE(readLines(m_db, u"select FLID,HFPX from ZCSB where ZLB=2 and SJLB in (33,43)"_s),
                 QStringList{u"HF010101|3"_s});
        picker->close();
    }

    void maintenanceSheetsNameSpareParts()
    {
        QCOMPARE(statementError(m_db, u"insert into ZCSB(GCID,ZLB,FLID,SJLB,PX,DH,MC,SL) values"
                                      "(7,2,'HF010101',43,1,'P1','轴承',4)"_s),
                 QString());
        reloadSheet(1, u"无"_s);
        auto *tabs = m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s);
        QCOMPARE(tabs->tabText(TfrmGCL::TabXMZS), u"项目配件"_s);
        QCOMPARE(command(u"MenuItem4"_s)->text(), u"添加配件"_s);
        chooseDivision(u"1.1"_s);
        QTreeView *items = tabGrid(TfrmGCL::TabXMZS, u"ehXMZS"_s);
        QCOMPARE(items->model()->index(0, 0).data().toString(), u"配件"_s);
        QVERIFY(m_sheet->findChild<QLabel *>(u"lzsFLMC"_s)->text().endsWith(u"］下配件："_s));
    }

    void closingRemovesBlankRowsAndKeepsTheLibrariesForTheNextSheet()
    {
        // A blank row of this sheet goes; one of another sheet, and keys beside the blank ones, stay.
        QCOMPARE(statementError(m_db, u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID) values(7,2,33,'LS00001','HF010101'),"
                                      "(7,3,33,'LS00002','HF010101'),(7,2,33,'LT00001','HF010101'),"
                                      "(7,2,33,'LR99999','HF010101'),(7,2,33,'ls00003','HF010101')"_s),
                 QString());
        const QStringList before = QDir(UserDataPath).entryList(QDir::Files);
        m_sheet->close();
        QCOMPARE(readColumn(m_db, u"select ZLID from GCL where ZLID in ('LS00001','LS00002','LT00001','LR99999',"
                                  "'ls00003') order by ZLID"_s,
                            {}, u"ZLID"_s),
                 (QStringList{u"LR99999"_s, u"LS00002"_s, u"LT00001"_s, u"ls00003"_s}));
        QCOMPARE(statementError(m_db, u"delete from GCL where ZLID in ('LS00002','LT00001','LR99999','ls00003')"_s),
                 QString());
        // The libraries stay attached, from the copies they had, for the sheet opened next.
        QCOMPARE(readColumn(m_db, u"pragma database_list"_s, {}, u"name"_s),
                 (QStringList{u"main"_s, ProjectDocument::SystemAlias, u"rcjlib"_s, u"quotabook"_s}));
        QCOMPARE(QDir(UserDataPath).entryList(QDir::Files), before);
        m_sheet.reset();
    }

    // "工程合并" of a file with one sub-project asks no question: its installation rows under our
    // leaf divisions come after ours with their lines, the cursor on the first merged row.
    void mergeOfAOneSubProjectFile()
    {
        const QString file = makeMergeFile();
        QVERIFY(!file.isEmpty());
        RecordingPrompter &prompter = m_project->program.prompter();
        prompter.paths = {file};
        DefWorkPath = u"./工程文件"_s; // stored relative to the program folder, as the register keeps it
        chooseDivision(u"1.2"_s);
        command(u"N11"_s)->trigger();
        QFile::remove(file);
        QCOMPARE(prompter.dialogs.size(), 1);
        QCOMPARE(prompter.dialogs.first().title, u"选择要合并的工程文件"_s);
        QCOMPARE(prompter.dialogs.first().filter, u"Ostrel技改检修工程文件(*.kova)"_s);
        QCOMPARE(prompter.dialogs.first().path, m_project->program.appPath() + u"工程文件"_s);
        QVERIFY(prompter.questions.isEmpty());
        QCOMPARE(readLines(m_db, u"select g.BH,g.FLID,z.DH from GCL g join ZMCJ z on z.DEID=g.ID where g.SJLB=33"_s),
                 QStringList{u"JD1-1|HF010102|R"_s});
        auto *grid = m_sheet->findChild<QTreeView *>(u"dtDE"_s);
        QCOMPARE(grid->currentIndex().data().toString(), u"JD1-1"_s);
        QCOMPARE(readValue(m_db, u"select HFSJ2 from GCL where ZLID='HF010102'"_s).toInt(), 1);
        QCOMPARE(m_sheet->close().tag, 7);
    }

    // Rows merged under another division than the one shown leave the cursor on its row, so that
    // the row commands stay at hand.
    void mergeIntoAnotherDivisionKeepsTheCursor()
    {
        const QString file = makeMergeFile();
        QVERIFY(!file.isEmpty());
        QCOMPARE(statementError(m_db, u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,SL,PX) "
                                      "values(7,2,33,'00901','HF010101','JD1-1','已有定额',1,1)"_s),
                 QString());
        m_project->program.prompter().paths = {file};
        chooseDivision(u"1.1"_s);
        auto *grid = m_sheet->findChild<QTreeView *>(u"dtDE"_s);
        grid->setCurrentIndex(gridModel()->indexOfValue(u"ZLID"_s, u"00901"_s));
        command(u"N11"_s)->trigger();
        QFile::remove(file);
        QCOMPARE(readValue(m_db, u"select count(*) from GCL where FLID='HF010102' and SJLB=33"_s).toInt(), 1);
        QCOMPARE(grid->currentIndex().siblingAtColumn(TfrmGCL::ColXM).data().toString(), u"已有定额"_s);
        QVERIFY(command(u"N16"_s)->isEnabled());
    }

private:
    // A project file of one sub-project whose installation sheet holds one quota row with one
    // line under the division 1.2 of this sub-project.
    QString makeMergeFile()
    {
        const QString file = m_project->program.documentsPath() + u"/other.kova"_s;
        if (statementError(m_db, u"insert into JBXX(ID,XM,GCMC,GCLX) values(7,0,'技改工程','变电工程')"_s) != QString())
            return {};
        QList<TestItemRow> rows(2);
        rows[0] = {1, true, u"另一项目"_s, {}, {}, {}, 0};
        rows[1] = {3, false, u"技改工程"_s, u"变电工程"_s, {}, {}, 1};
        if (!makeProjectFile(m_project->program.dm(), file, rows)
            || !changeProjectFile(
                m_project->program.dm(), file,
                {u"insert into GCL(ID,GCID,ZLB,SJLB,FLID,BH,XM,SL,HJ,PX) values(11,3,2,33,'HF010102','JD1-1','合并的定额',2,20,1)"_s,
                 u"insert into ZMCJ(GCID,DEID,DH,MC,DWYL,PX) values(3,11,'R','人工',2,1)"_s}))
            return {};
        return file;
    }
    // The code was refused with the message and the row and its lines are as they were; the
    // grid shows the row's own code, not marked as unknown.
    void expectKept(const RecordingNotifier &notifier, const QStringList &row, const QStringList &lines)
    {
        QCOMPARE(notifier.waitText, u"无此定额编号！"_s);
        QCOMPARE(readLines(m_db, u"select * from GCL where SJLB=33"_s), row);
        QCOMPARE(readLines(m_db, u"select * from ZMCJ order by ID"_s), lines);
        const QModelIndex shown = grid()->currentIndex().siblingAtColumn(TfrmGCL::ColBH);
        QCOMPARE(shown.data().toString(), u"JD7-12"_s);
        QVERIFY(!shown.data(Qt::ToolTipRole).isValid());
    }

    QTreeView *tabGrid(int tab, const QString &name) const
    {
        m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s)->setCurrentIndex(tab);
        return m_sheet->findChild<QTreeView *>(name);
    }
    void doubleClick(QAbstractItemView *view, const QModelIndex &index)
    {
        QMetaObject::invokeMethod(view, "doubleClicked", Q_ARG(QModelIndex, index));
    }
    QVariantList costs(const QString &code)
    {
        return readRows(m_db, u"select RG,CL,JX,JJ,HJ from GCL where SJLB=33 and BH=?"_s, {code}).value(0);
    }
    // JD7-12 (2.5 × 100m) and, when asked, JD1-1 (3+4 台) in the leaf 1.1.
    void pricedRows(bool withTransformer)
    {
        chooseDivision(u"1.1"_s);
        takeFromList(2);
        if (withTransformer)
            takeFromList(1);
        QTRY_COMPARE(sheetCodes(m_db, u"HF010101"_s).size(), withTransformer ? 2 : 1);
        QCOMPARE(statementError(m_db, u"update GCL set JSS='(250)/100',SL=2.5,HJ=2500 where BH='JD7-12'"_s), QString());
        QCOMPARE(statementError(m_db, u"update GCL set JSS='3+4',SL=7,HJ=1400 where BH='JD1-1'"_s), QString());
        gridModel()->reselect();
        grid()->expandAll();
        grid()->setCurrentIndex(gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s));
    }

};

QTEST_MAIN(TestQuantitySheetWindow)
#include "test_quantity_sheet_window.moc"
