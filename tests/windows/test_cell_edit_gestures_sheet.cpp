// The quantity sheet's grids, the dialogs it opens (the formula editor, the calculators and the
// equipment-material picker) against every gesture a user makes on a cell: the value stored after
// typing replaces the cell's value, follows it where the gesture edits in place, or stays.
#include "core/gridkit/GridKit.h"
#include "workbench/calculators/uTXSL.h"
#include "workbench/calculators/uWJJS.h"
#include "workbench/pickers/uTHZS.h"
#include "workbench/quantity/uJSS.h"

#include "CellEditGestureTable.h"
#include "QuantitySheetWindow.h"
#include "TestRows.h"

#include <QTableWidget>
#include <QTabWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString itemText(const QTableWidget *grid, const QModelIndex &cell)
{
    return grid->item(cell.row(), cell.column())->text();
}

void activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

class TestCellEditGesturesSheet : public QObject, protected QuantitySheetWindow
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_dialog.reset();
        closeSheet();
    }

    void typedValueLandsAsTheGestureMeans_data()
    {
        addGestureRows({u"工程量"_s, u"项目划分"_s, u"子目材机"_s, u"定额调整"_s, u"项目配件"_s, u"设备材料选择"_s,
                        u"编辑计算式"_s, u"图形算量"_s, u"五金计算"_s});
    }

    void typedValueLandsAsTheGestureMeans()
    {
        runGestureRow([this](const QString &grid) { openGrid(grid); }, m_case);
    }

private:
    // Opens the window of the grid and sets m_case to it.
    void openGrid(const QString &grid)
    {
        m_case = {};
        if (grid == u"工程量")
            openQuotaRows();
        else if (grid == u"项目划分")
            openDivisions();
        else if (grid == u"子目材机")
            openComponents();
        else if (grid == u"定额调整")
            openAdjustments();
        else if (grid == u"项目配件")
            openParts();
        else if (grid == u"设备材料选择")
            openEquipmentPicker();
        else if (grid == u"编辑计算式")
            openFormulaEditor();
        else
            openCalculator(grid == u"图形算量");
    }

    void exec(const QString &sql) { QCOMPARE(statementError(m_db, sql), QString()); }

    // The formula of a quota put into division 1.1, whose editor Enter opens.
    void openQuotaRows()
    {
        openActiveSheet();
        chooseDivision(u"1.1"_s);
        takeFromList(2);
        QTRY_COMPARE(readCount(m_db, u"select count(*) from GCL where SJLB=33"_s), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The first Enter after a quota was taken from the list goes back to the list.
        QTest::keyClick(grid(), Qt::Key_Return);
        // A unit of its own, so that the formula is stored as typed.
        exec(u"update GCL set JSS='2',SL=2,DW='基' where SJLB=33"_s);
        gridModel()->reselect();
        const QModelIndex quota = gridModel()->indexOfValue(u"BH"_s, u"JD7-12"_s);
        const QModelIndex formula = quota.siblingAtColumn(TfrmGCL::ColJSS);
        m_case = {grid(), formula, formula,
                  [this] { return readValue(m_db, u"select JSS from GCL where SJLB=33"_s).toString(); }};
    }

    // The name of a repeatable division item.
    void openDivisions()
    {
        openActiveSheet();
        QTreeView *tree = divisionTree();
        tree->expandAll();
        const auto *model = qobject_cast<const GridTreeModel *>(tree->model());
        const QModelIndex item = model->indexOfValue(u"ZLID"_s, u"HF0101"_s);
        m_case = {tree, item.siblingAtColumn(model->columnOf(u"XM"_s)), {},
                  [this] { return readValue(m_db, u"select XM from GCL where ZLID='HF0101'"_s).toString(); },
                  GridCase::DoubleClick::Edits};
    }

    // The two component lines of a quota row: Enter in the first usage goes on to the second.
    void openComponents()
    {
        openActiveSheet();
        QTreeView *lines = showTwoComponentLines();
        QVERIFY(lines != nullptr);
        const int usage = qobject_cast<GridTreeModel *>(lines->model())->columnOf(u"DWYL"_s);
        const QModelIndex second = lines->model()->index(1, usage);
        const QString code = second.siblingAtColumn(1).data().toString();
        m_case = {lines, second, lines->model()->index(0, usage),
                  [this, code] { return numberText(readValue(m_db, u"select DWYL from ZMCJ where DH=?"_s, {code})); }};
    }

    // A condition adjustment's remark: Enter in its machine factor goes on to it.
    void openAdjustments()
    {
        openActiveSheet();
        exec(u"insert into DETZ(GCID,ZLB,PX,LX,XM2,XM,TZ,RGHJ,CLHJ,JXHJ,bzRGHJ,bzCLHJ,bzJXHJ,BZTZ,HJ,BZ) values"
             "(7,2,1,'架线工程','一般架线','地形增加系数',0,'×1.1','','','×1.1','','',1,'人工×1.1','山地')"_s);
        chooseDivision(u"1.1"_s);
        m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s)->setCurrentIndex(TfrmGCL::TabDETZ);
        auto *lines = m_sheet->findChild<QTreeView *>(u"ehDETZ"_s);
        const auto *model = qobject_cast<const GridTreeModel *>(lines->model());
        QTRY_COMPARE(model->rowCount(), 1);
        const QModelIndex line = model->index(0, 0);
        m_case = {lines, line.siblingAtColumn(model->columnOf(u"BZ"_s)), line.siblingAtColumn(model->columnOf(u"JXHJ"_s)),
                  [this] { return readValue(m_db, u"select BZ from DETZ where PX=1"_s).toString(); }};
    }

    // A part on a maintenance sheet: Enter in its quantity goes on to its market price.
    void openParts()
    {
        openActiveSheet();
        exec(u"insert into ZCSB(GCID,ZLB,FLID,SJLB,PX,DH,MC,SL,SCJG) values(7,2,'HF010101',43,1,'P1','轴承',4,30)"_s);
        reloadSheet(1, u"无"_s);
        chooseDivision(u"1.1"_s);
        m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s)->setCurrentIndex(TfrmGCL::TabXMZS);
        auto *parts = m_sheet->findChild<QTreeView *>(u"ehXMZS"_s);
        auto *model = qobject_cast<GridTreeModel *>(parts->model());
        const QModelIndex part = model->indexOfValue(u"DH"_s, u"P1"_s);
        m_case = {parts, part.siblingAtColumn(model->columnOf(u"SCJG"_s)), part.siblingAtColumn(model->columnOf(u"SL"_s)),
                  [this] { return numberText(readValue(m_db, u"select SCJG from ZCSB where DH='P1'"_s)); }};
    }

    // The picker's quantity of a part to add, whose double click takes the row; Enter moves to the
    // next row without an editor. The quantity typed adds the part to the sheet.
    void openEquipmentPicker()
    {
        openActiveSheet();
        reloadSheet(1, u"2008华中送电装材"_s);
        chooseDivision(u"1.1"_s);
        m_sheet->findChild<QTabWidget *>(u"pcDEFS"_s)->setCurrentIndex(TfrmGCL::TabXMZS);
        command(u"MenuItem4"_s)->trigger();
        auto *picker = m_sheet->findChild<TfrmTHZS *>();
        QVERIFY(picker != nullptr);
        activate(picker);
        const QModelIndex quantity = picker->ehSBCL->model()->index(1, TfrmTHZS::ColSL);
        const QString code = quantity.siblingAtColumn(TfrmTHZS::ColDH).data().toString();
        m_case = {picker->ehSBCL, quantity, {},
                  [this, code] {
                      const QVariant added = readValue(m_db, u"select SL from ZCSB where DH=?"_s, {code});
                      return added.isValid() ? numberText(added) : QString();
                  },
                  GridCase::DoubleClick::OwnCommand};
    }

    // The second term of a formula; Enter moves nowhere in this grid.
    void openFormulaEditor()
    {
        openProgram();
        auto editor = std::make_unique<TfrmJSS>();
        editor->Formula = u"[1.25]+[4]"_s;
        editor->LoadFormula();
        activate(editor.get());
        QTableWidget *terms = editor->grJSS;
        m_case = {terms, terms->model()->index(1, TfrmJSS::ColSR), {},
                  [terms, cell = terms->model()->index(1, TfrmJSS::ColSR)] { return itemText(terms, cell); },
                  GridCase::DoubleClick::Edits};
        m_dialog = std::move(editor);
    }

    // A calculator's second parameter: Enter in the first goes on to it.
    void openCalculator(bool shapes)
    {
        openProgram();
        QTableWidget *parameters = nullptr;
        int row = 1;
        if (shapes) {
            auto calculator = std::make_unique<TfrmTXSL>();
            calculator->QuotaCode = u"JX2-70"_s;
            QVERIFY(calculator->LoadShapes());
            parameters = calculator->grParams;
            m_dialog = std::move(calculator);
        } else {
            auto calculator = std::make_unique<TfrmWJJS>();
            calculator->QuotaCode = u"JD7-6"_s;
            QVERIFY(calculator->LoadItems());
            parameters = calculator->grParams;
            m_dialog = std::move(calculator);
        }
        activate(m_dialog.get());
        const QModelIndex value = parameters->model()->index(row, shapes ? int(TfrmTXSL::ColCSZ) : int(TfrmWJJS::ColCSZ));
        m_case = {parameters, value, value.siblingAtRow(row - 1),
                  [parameters, cell = QPersistentModelIndex(value)] { return itemText(parameters, cell); },
                  GridCase::DoubleClick::Edits};
    }

    void openProgram() { m_project = std::make_unique<OpenProjectFixture>(); }

    std::unique_ptr<QDialog> m_dialog;
    GridCase m_case;
};

QTEST_MAIN(TestCellEditGesturesSheet)
#include "test_cell_edit_gestures_sheet.moc"
