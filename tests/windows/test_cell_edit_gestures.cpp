// Every editable grid against every gesture a user makes on a cell, at a person's pace and at
// once: the value stored after typing "7" replaces the cell's value, or follows it where the
// gesture edits in place (F2, a double click where that edits), and Escape keeps it.
#include "costing/fees/CostTreePage.h"
#include "costing/fees/uQF.h"
#include "costing/fees/uQTF.h"
#include "costing/materials/uCJHZ.h"
#include "core/data/uDM.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/gridkit/GridKit.h"

#include "CellEditGestureTable.h"
#include "QuantitySheetWindow.h"
#include "TestRows.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>

#include <memory>

using namespace Qt::StringLiterals;

// Inherits QuantitySheetWindow for its helpers, including closeSheet, which cleanup calls after
// each row.
class TestCellEditGestures : public QObject, protected QuantitySheetWindow
{
    Q_OBJECT

private slots:
    // Each gesture row opens its own window. All three window pointers are released, whichever one
    // was used, before the sheet is closed.
    void cleanup()
    {
        m_fees.reset();
        m_otherCosts.reset();
        m_materials.reset();
        closeSheet();
    }

    void typedValueLandsAsTheGestureMeans_data()
    {
        // One row is added per grid name and per gesture. Each name must be one of those openGrid
        // recognises; a name it does not list falls through to the material summary.
        addGestureRows({u"取费表"_s, u"其他费用"_s, u"编辑年价差"_s, u"材料汇总"_s, u"机械汇总"_s, u"主材汇总"_s,
                        u"配件汇总"_s, u"主材调整"_s, u"材机汇总 项目划分"_s});
    }

    void typedValueLandsAsTheGestureMeans()
    {
        // The callback opens the window and fills m_case, which runGestureRow is given as the case
        // to drive.
        runGestureRow([this](const QString &grid) { openGrid(grid); }, m_case);
    }

private:
    // Opens the window of the grid and sets m_case to it.
    void openGrid(const QString &grid)
    {
        // Cleared first, so a failed open leaves an empty case instead of the previous row's.
        m_case = {};
        // The fee table and the two other-cost grids get their own setup. Every other name is
        // routed to the material summary window.
        if (grid == u"取费表")
            openFeeTable();
        else if (grid == u"其他费用" || grid == u"编辑年价差")
            openOtherCosts(grid == u"编辑年价差");
        else
            openMaterialSummary(grid);
    }

    void openProject()
    {
        // A new open project for each row. m_db is that project's connection, which every insert
        // and read-back below uses.
        m_project = std::make_unique<OpenProjectFixture>();
        m_db = m_project->document.connection();
    }

    // statementError returns an empty string on success, so any database error fails the row with
    // its text shown.
    void exec(const QString &sql) { QCOMPARE(statementError(m_db, sql), QString()); }

    static void activate(QWidget *window)
    {
        // A fixed size and an active window, so that clicks land on the target cell and key events
        // reach the window.
        window->resize(1000, 700);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    PageFormInput pageInput(int page) const
    {
        PageFormInput input;
        input.connection = m_db;
        input.page = page;
        // GCID 7 and LastZLB 2 match the GCID and ZLB values in the rows this file inserts, so the
        // windows show those rows.
        input.GCID = u"7"_s;
        input.LastZLB = 2;
        input.JYLJ = m_project->workingCopy;
        return input;
    }

    void takeCostLine(const CostTreePage *page, const QString &table, const QString &name)
    {
        // Finds the line by its XM name and targets its YJ cell. The read-back selects YJ from the
        // same table by XM, so it shows what was stored after the gesture.
        const QModelIndex line = page->model()->indexOfValue(u"XM"_s, name);
        const QString sql = u"select YJ from "_s + table + u" where XM=?"_s;
        m_case = {page->tree(), line.siblingAtColumn(page->model()->columnOf(u"YJ"_s)), {},
                  [this, sql, name] { return readValue(m_db, sql, {name}).toString(); }, GridCase::DoubleClick::Edits};
    }

    void openFeeTable()
    {
        openProject();
        // Clears the table before inserting so that only these two lines exist. The first of them
        // is the target.
        exec(u"delete from QFB"_s);
        exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,PX) values(7,2,'01','01','一','直接费','100',1),"
             "(7,2,'02','02','二','税金','直接费×10%',2)"_s);
        m_fees = std::make_unique<TfrmQF>();
        m_fees->load(pageInput(5));
        activate(m_fees.get());
        takeCostLine(m_fees->page(), u"QFB"_s, u"直接费"_s);
    }

    void openOtherCosts(bool priceDifference)
    {
        openProject();
        // Both tables are cleared. The same inserted data serves either grid, and priceDifference
        // picks which one is targeted.
        exec(u"delete from QTF"_s);
        exec(u"delete from BZJC"_s);
        exec(u"insert into QTF(GCID,ZLID,FLID,XH,XM,YJ,PX) values(7,'01','01','1','前期工作费','100',1),"
             "(7,'02','02','2','合计','1～1之和',2)"_s);
        exec(u"insert into BZJC(GCID,ZLB,SJLB,ZLID,FLID,XH,XM,YJ,bzYJ,BeiZhu,PX) values"
             "(7,2,1,'A','A','','安装工程编制年价差','',NULL,'',1),(7,2,2,'A1','A','1','人工费调整','100','100','',2),"
             "(7,2,8,'A2','A','2','合计','1～1之和','1～1之和','',3)"_s);
        m_otherCosts = std::make_unique<TfrmQTF>();
        m_otherCosts->load(pageInput(6));
        activate(m_otherCosts.get());
        if (!priceDifference) {
            takeCostLine(m_otherCosts->otherCosts(), u"QTF"_s, u"前期工作费"_s);
            return;
        }
        // The BZJC tab is made current so that its tree is visible before the gestures are made.
        m_otherCosts->pages()->setCurrentIndex(TfrmQTF::PageBZJC);
        takeCostLine(m_otherCosts->priceDifference(), u"BZJC"_s, u"人工费调整"_s);
    }

    // Two materials and a machine priced by hand, a cable on the main materials, a part and a
    // main-material adjustment line.
    void openMaterialSummary(const QString &grid)
    {
        openProject();
        // The sample divisions must be added before ZCSB is updated, so that the update has rows
        // to act on.
        QVERIFY(addSampleDivisions(m_db, 7));
        exec(u"update ZCSB set HFSJ2=1 where SJLB between 0 and 9"_s);
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) "
             "values(7,2,33,'00500','HF010101','ZC-1','电缆','m',100,50,3,1),"
             "(7,2,43,'00501','HF010101','PJ-1','轴承','个',4,30,3,2)"_s);
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,DH,MC,DW,SL,JG,SCJG,HJG,HSCJG) values"
             "(7,2,3,'C01','钢材','kg',20,5,5,100,100),(7,2,3,'C02','水泥','t',2,30,30,60,60),"
             "(7,2,39,null,'合计',null,0,0,0,160,160),(7,2,5,'J01','吊车','台班',1,120,100,120,100),"
             "(7,2,5,'J02','汽车','台班',1,80,80,80,80),(7,2,59,null,'合计',null,0,0,0,200,180)"_s);
        exec(u"insert into ZSTZ(GCID,ZLB,SJLB,TZ,XM,GX,BZTZ,bzGX,PX) values(7,2,33,1,'税金','主材费×0.1',1,'主材费×0.1',1)"_s);
        m_materials = std::make_unique<TfrmCJHZ>();
        PageFormInput input = pageInput(4);
        input.SBCLK = u"无"_s;
        m_materials->load(input);
        activate(m_materials.get());
        auto *pages = m_materials->findChild<QTabWidget *>(u"pcCJHZ"_s);
        // Main materials and parts differ only in tab, view name and row code. The target is the
        // row's SCJG cell, and the same row's SL cell is passed as the case's third member.
        if (grid == u"主材汇总" || grid == u"配件汇总") {
            const bool parts = grid == u"配件汇总";
            pages->setCurrentIndex(parts ? TfrmCJHZ::PageSBHZ : TfrmCJHZ::PageZCHZ);
            auto *list = m_materials->findChild<QTreeView *>(parts ? u"dtSBHZ"_s : u"dtZCHZ"_s);
            auto *model = qobject_cast<GridTreeModel *>(list->model());
            const QString code = parts ? u"PJ-1"_s : u"ZC-1"_s;
            const QModelIndex row = model->indexOfValue(u"DH"_s, code);
            m_case = {list, row.siblingAtColumn(model->columnOf(u"SCJG"_s)), row.siblingAtColumn(model->columnOf(u"SL"_s)),
                      [this, code] { return numberText(readValue(m_db, u"select SCJG from ZCSB where DH=?"_s, {code})); },
                      GridCase::DoubleClick::Edits};
            return;
        }
        // The first row's third column of the adjustment lines is targeted. The case passes no
        // double-click mode, so GridCase's default applies.
        if (grid == u"主材调整") {
            pages->setCurrentIndex(TfrmCJHZ::PageZCHZ);
            m_materials->findChild<QTabWidget *>(u"pcZCFS"_s)->setCurrentIndex(TfrmCJHZ::SubPageAdjustments);
            auto *lines = m_materials->findChild<QTreeView *>(u"ehZCTZ"_s);
            m_case = {lines, lines->model()->index(0, 2), {},
                      [this] { return readValue(m_db, u"select GX from ZSTZ where XM='税金'"_s).toString(); }};
            return;
        }
        if (grid == u"材机汇总 项目划分") {
            pages->setCurrentIndex(TfrmCJHZ::PageZCHZ);
            auto *tree = m_materials->findChild<QTreeView *>(u"dtXMHF"_s);
            // Expanded so that the child HF0101 is visible to the gestures.
            tree->expandAll();
            const auto *model = qobject_cast<const GridTreeModel *>(tree->model());
            const QModelIndex item = model->indexOfValue(u"ZLID"_s, u"HF0101"_s);
            m_case = {tree, item.siblingAtColumn(model->columnOf(u"MC"_s)), {},
                      [this] { return readValue(m_db, u"select MC from ZCSB where ZLID='HF0101'"_s).toString(); },
                      GridCase::DoubleClick::Edits};
            return;
        }
        // Anything else is the material or machine grid. The target is the price of the second
        // code, with the first code's price cell as the third member, and the read-back is
        // formatted by numberText so it compares with the typed text.
        const bool materials = grid == u"材料汇总";
        pages->setCurrentIndex(materials ? TfrmCJHZ::PageCLHZ : TfrmCJHZ::PageJXHZ);
        auto *prices = m_materials->findChild<QTreeView *>(materials ? u"ehCLHZ"_s : u"ehJXHZ"_s);
        auto *model = qobject_cast<GridTreeModel *>(prices->model());
        const int price = model->columnOf(u"SCJG"_s);
        const QString second = materials ? u"C02"_s : u"J02"_s;
        m_case = {prices, model->indexOfValue(u"DH"_s, second).siblingAtColumn(price),
                  model->indexOfValue(u"DH"_s, materials ? u"C01"_s : u"J01"_s).siblingAtColumn(price),
                  [this, second] { return numberText(readValue(m_db, u"select SCJG from pCLJX where DH=?"_s, {second})); }};
    }

    // Only the window of the current row is set, and cleanup releases all three.
    std::unique_ptr<TfrmQF> m_fees;
    std::unique_ptr<TfrmQTF> m_otherCosts;
    std::unique_ptr<TfrmCJHZ> m_materials;
    // The grid, the target cell, an optional third index, a read-back of the stored value and an
    // optional double-click mode, filled by openGrid for each row.
    GridCase m_case;
};

QTEST_MAIN(TestCellEditGestures)
#include "test_cell_edit_gestures.moc"
