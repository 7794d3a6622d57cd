// Every editable grid against every gesture a user makes on a cell, at a person's pace and at
// once: the value stored after typing "7" replaces the cell's value, or follows it where the
// gesture edits in place (F2, a double click where that edits), and Escape keeps it.
#include "costing/fees/CostTreePage.h"
#include "costing/fees/uQF.h"
#include "costing/fees/uQTF.h"
#include "costing/materials/uCJHZ.h"
#include "core/data/uDM.h"
#include "libraries/equipment/uWHSBCL.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/gridkit/GridKit.h"

#include "MouseGestures.h"
#include "QuantitySheetWindow.h"
#include "TestRows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

enum class Gesture { ClickTypeAtOnce, ClickWaitType, EnterClickType, DoubleClickType, F2Type, ClickTypeEscape };

const QList<std::pair<QString, Gesture>> Gestures = {
    {u"click, type at once"_s, Gesture::ClickTypeAtOnce}, {u"click, type after 0.5 s"_s, Gesture::ClickWaitType},
    {u"Enter, click, type"_s, Gesture::EnterClickType},   {u"double click, type"_s, Gesture::DoubleClickType},
    {u"F2, type"_s, Gesture::F2Type},                     {u"click, type, Escape"_s, Gesture::ClickTypeEscape}};

// A grid as a test drives it: the cell typed into, the cell whose Enter moves to it (invalid in
// a grid whose Enter moves nowhere), and the value the database holds for the cell.
struct GridCase {
    QAbstractItemView *view = nullptr;
    QPersistentModelIndex target;
    QPersistentModelIndex before;
    std::function<QString()> stored;
    bool doubleClickEdits = false;
};

// A stored number as the editor shows it: 5 and not 5.0.
QString numberText(const QVariant &value)
{
    return QString::number(value.toDouble(), 'g', 15);
}

// The widget at the cell's centre, the editor when one is open there, and the point in it.
std::pair<QWidget *, QPoint> widgetAtCell(const QAbstractItemView *view, const QModelIndex &index)
{
    QWidget *viewport = view->viewport();
    const QPoint centre = view->visualRect(index).center();
    QWidget *under = viewport->childAt(centre);
    return under == nullptr ? std::pair{viewport, centre} : std::pair{under, under->mapFrom(viewport, centre)};
}

void clickCell(const QAbstractItemView *view, const QModelIndex &index)
{
    const auto [widget, point] = widgetAtCell(view, index);
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
}

void typeSeven()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
}

} // namespace

class TestCellEditGestures : public QObject, protected QuantitySheetWindow
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_library.reset();
        m_fees.reset();
        m_otherCosts.reset();
        m_materials.reset();
        closeSheet();
    }

    void typedValueLandsAsTheGestureMeans_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("gesture");
        for (const QString &grid : {u"取费表"_s, u"其他费用"_s, u"编辑年价差"_s, u"材料汇总"_s, u"机械汇总"_s,
                                    u"主材汇总"_s, u"项目配件"_s, u"子目材机"_s, u"维护设备材料库"_s}) {
            for (const auto &[name, gesture] : Gestures)
                QTest::newRow(qPrintable(grid + u" / "_s + name)) << grid << int(gesture);
        }
    }

    void typedValueLandsAsTheGestureMeans()
    {
        QFETCH(QString, grid);
        QFETCH(int, gesture);
        openGrid(grid);
        if (QTest::currentTestFailed())
            return;
        const GridCase &under = m_case;
        QVERIFY(under.view != nullptr && under.target.isValid());
        QVERIFY(under.target.flags().testFlag(Qt::ItemIsEditable));
        const QString original = under.stored();
        under.view->setFocus();
        under.view->setCurrentIndex(under.target);
        QVERIFY(under.view->selectionModel()->isSelected(under.target));

        const auto made = Gesture(gesture);
        perform(under, made);

        const bool inPlace = made == Gesture::F2Type || (made == Gesture::DoubleClickType && under.doubleClickEdits);
        const QString expected = made == Gesture::ClickTypeEscape ? original : inPlace ? original + u'7' : u"7"_s;
        QTRY_COMPARE(under.stored(), expected);
    }

private:
    void perform(const GridCase &grid, Gesture gesture)
    {
        QAbstractItemView *view = grid.view;
        switch (gesture) {
        case Gesture::ClickTypeAtOnce:
        case Gesture::ClickTypeEscape:
            clickCell(view, grid.target);
            typeSeven();
            break;
        case Gesture::ClickWaitType:
            clickCell(view, grid.target);
            QTest::qWait(500);
            typeSeven();
            break;
        case Gesture::EnterClickType:
            // Enter on the cell before opens the target's editor with its text selected; a grid whose
            // Enter moves nowhere is clicked on the current cell after it.
            if (grid.before.isValid()) {
                view->setCurrentIndex(grid.before);
                QTest::keyClick(view, Qt::Key_Return);
                QTRY_VERIFY(isEditing(view));
                QCOMPARE(QModelIndex(view->currentIndex()), QModelIndex(grid.target));
            } else {
                QTest::keyClick(view, Qt::Key_Return);
            }
            clickCell(view, grid.target);
            typeSeven();
            break;
        case Gesture::DoubleClickType: {
            const auto [widget, point] = widgetAtCell(view, grid.target);
            doubleClickAt(widget, point);
            typeSeven();
            break;
        }
        case Gesture::F2Type:
            QTest::keyClick(view, Qt::Key_F2);
            typeSeven();
            break;
        }
        QTest::keyClick(QApplication::focusWidget(),
                        gesture == Gesture::ClickTypeEscape ? Qt::Key_Escape : Qt::Key_Return);
    }

    // Opens the window of the grid and sets m_case to it.
    void openGrid(const QString &grid)
    {
        m_case = {};
        if (grid == u"取费表")
            openFeeTable();
        else if (grid == u"其他费用" || grid == u"编辑年价差")
            openOtherCosts(grid == u"编辑年价差");
        else if (grid == u"材料汇总" || grid == u"机械汇总" || grid == u"主材汇总")
            openMaterialSummary(grid);
        else if (grid == u"项目配件")
            openParts();
        else if (grid == u"维护设备材料库")
            openEquipmentLibrary();
        else
            openComponents();
    }

    void openProject()
    {
        m_project = std::make_unique<OpenProjectFixture>();
        m_db = m_project->document.connection();
    }

    void exec(const QString &sql) { QCOMPARE(statementError(m_db, sql), QString()); }

    static void activate(QWidget *window)
    {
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
        input.GCID = u"7"_s;
        input.LastZLB = 2;
        input.JYLJ = m_project->workingCopy;
        return input;
    }

    void takeCostLine(const CostTreePage *page, const QString &table, const QString &name)
    {
        const QModelIndex line = page->model()->indexOfValue(u"XM"_s, name);
        const QString sql = u"select YJ from "_s + table + u" where XM=?"_s;
        m_case = {page->tree(), line.siblingAtColumn(page->model()->columnOf(u"YJ"_s)), {},
                  [this, sql, name] { return readValue(m_db, sql, {name}).toString(); }, true};
    }

    void openFeeTable()
    {
        openProject();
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
        m_otherCosts->pages()->setCurrentIndex(TfrmQTF::PageBZJC);
        takeCostLine(m_otherCosts->priceDifference(), u"BZJC"_s, u"人工费调整"_s);
    }

    // Two materials and a machine priced by hand, and a cable on the main materials.
    void openMaterialSummary(const QString &grid)
    {
        openProject();
        QVERIFY(addSampleDivisions(m_db, 7));
        exec(u"update ZCSB set HFSJ2=1 where SJLB between 0 and 9"_s);
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) "
             "values(7,2,33,'00500','HF010101','ZC-1','电缆','m',100,50,3,1)"_s);
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,DH,MC,DW,SL,JG,SCJG,HJG,HSCJG) values"
             "(7,2,3,'C01','钢材','kg',20,5,5,100,100),(7,2,3,'C02','水泥','t',2,30,30,60,60),"
             "(7,2,39,null,'合计',null,0,0,0,160,160),(7,2,5,'J01','吊车','台班',1,120,100,120,100),"
             "(7,2,5,'J02','汽车','台班',1,80,80,80,80),(7,2,59,null,'合计',null,0,0,0,200,180)"_s);
        m_materials = std::make_unique<TfrmCJHZ>();
        PageFormInput input = pageInput(4);
        input.SBCLK = u"无"_s;
        m_materials->load(input);
        activate(m_materials.get());
        auto *pages = m_materials->findChild<QTabWidget *>(u"pcCJHZ"_s);
        if (grid == u"主材汇总") {
            pages->setCurrentIndex(TfrmCJHZ::PageZCHZ);
            auto *list = m_materials->findChild<QTreeView *>(u"dtZCHZ"_s);
            auto *model = qobject_cast<GridTreeModel *>(list->model());
            const QModelIndex cable = model->indexOfValue(u"DH"_s, u"ZC-1"_s);
            m_case = {list, cable.siblingAtColumn(model->columnOf(u"SCJG"_s)), cable.siblingAtColumn(model->columnOf(u"SL"_s)),
                      [this] { return numberText(readValue(m_db, u"select SCJG from ZCSB where DH='ZC-1'"_s)); }, true};
            return;
        }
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

    // The sample library's first two rows: Enter in a market price goes on to the one below.
    void openEquipmentLibrary()
    {
        openProject();
        const QString folder = m_project->program.appPath() + u"设备材料库/"_s;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc"),
                            folder + DefEquipLib + u".jgsc"_s));
        m_library = std::make_unique<TfrmWHSBCL>();
        activate(m_library.get());
        const int price = m_library->model()->columnOf(u"SCJG"_s);
        const TfrmWHSBCL *library = m_library.get();
        const QAbstractItemModel *shown = m_library->ehSBCL->model();
        const QString code = shown->index(1, 0).data().toString();
        m_case = {m_library->ehSBCL, shown->index(1, price), shown->index(0, price),
                  [library, code] {
                      return numberText(readValue(library->session().connection(), u"select SCJG from SCB where DH=?"_s, {code}));
                  },
                  true};
    }

    std::unique_ptr<TfrmWHSBCL> m_library;
    std::unique_ptr<TfrmQF> m_fees;
    std::unique_ptr<TfrmQTF> m_otherCosts;
    std::unique_ptr<TfrmCJHZ> m_materials;
    GridCase m_case;
};

QTEST_MAIN(TestCellEditGestures)
#include "test_cell_edit_gestures.moc"
