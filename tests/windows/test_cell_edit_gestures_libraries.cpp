// The library editors, the project manager and the settings dialog against every gesture a user
// makes on a cell: the value stored after typing replaces the cell's value, follows it where the
// gesture edits in place, or stays.
#include "app/register/uXMGL.h"
#include "app/settings/uConfig.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "costing/fees/CostTreePage.h"
#include "libraries/equipment/uWHSBCL.h"
#include "libraries/feetemplates/uWHQF.h"
#include "libraries/quotabook/uWHDE.h"
#include "libraries/resources/uWHRCJ.h"
#include "workbench/quantity/SheetGridModel.h"

#include "CellEditGestureTable.h"
#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gestures need a sized, visible and active window. QVERIFY here returns only from this helper.
void activate(QWidget *window)
{
    window->resize(1000, 700);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

class TestCellEditGesturesLibraries : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each row gets a fresh program folder with the quota libraries added. RCJLibFile is then
        // pointed at RCJ.bde under QuotaLibPath.
        m_fixture = std::make_unique<ProgramFolderFixture>();
        QVERIFY(m_fixture->start());
        QVERIFY(m_fixture->addQuotaLibraries());
        RCJLibFile = QuotaLibPath + u"RCJ.bde"_s;
    }

    void cleanup()
    {
        // The window is destroyed before the fixture it was opened under.
        m_window.reset();
        m_fixture.reset();
    }

    void typedValueLandsAsTheGestureMeans_data()
    {
        // Each name must be one of those openGrid handles; a name it does not list falls through
        // to the project register.
        addGestureRows({u"维护定额库"_s, u"维护定额库 材机"_s, u"维护材机库"_s, u"维护设备材料库"_s, u"维护取费表"_s,
                        u"维护其他费"_s, u"工程管理"_s, u"工作目录"_s, u"参数设置"_s});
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
        // Both quota-book grids start with the same name. A trailing 材机 selects the components
        // grid.
        if (grid.startsWith(u"维护定额库"))
            openQuotaBook(grid.endsWith(u"材机"));
        else if (grid == u"维护材机库")
            openResourceLibrary();
        else if (grid == u"维护设备材料库")
            openEquipmentLibrary();
        else if (grid == u"维护取费表" || grid == u"维护其他费")
            openCostTemplate(grid == u"维护取费表");
        else if (grid == u"参数设置")
            openSettings();
        else
            openRegister(grid == u"工作目录");
    }

    // A quota's name, or the usage of its second component, with changes allowed.
    void openQuotaBook(bool components)
    {
        auto window = std::make_unique<TfrmWHDE>();
        // Open must succeed before the window is shown, because the grids are filled from the
        // opened book.
        QVERIFY(window->Open());
        activate(window.get());
        window->ckYXXG->setChecked(true);
        // Selecting chapter 010101 fills the quota and component grids that both cases read.
        window->dtZJMC->setCurrentIndex(window->chapters()->indexOfKey(u"010101"_s));
        const TfrmWHDE *book = window.get();
        if (components) {
            GridTableModel *lines = window->components();
            // Row 1 is the target, so at least two component rows are required.
            QVERIFY(lines->rowCount() > 1);
            const QModelIndex usage = lines->index(1, lines->columnOf(u"DWYL"_s));
            const QString code = lines->value(usage, u"DH"_s).toString();
            // Components are keyed by both the current quota's BH and the component's DH, so the
            // read-back needs both.
            const QString quota = window->quotas()->value(window->ehWHDE->currentIndex(), u"BH"_s).toString();
            // The lambdas capture the raw window pointer. It stays valid because the window moves
            // into m_window, which lives until cleanup.
            m_case = {window->ehZMCJ, usage, {},
                      [book, code, quota] {
                          return numberText(readValue(book->book().database(),
                                                      u"select DWYL from deRCJF where BH=? and DH=?"_s, {quota, code}));
                      },
                      GridCase::DoubleClick::Edits};
        } else {
            GridTableModel *quotas = window->quotas();
            // The second quota's XM cell is the target, and its BH is kept for the read-back.
            const QModelIndex second = quotas->index(1, quotas->columnOf(u"XM"_s));
            const QString code = quotas->value(second, u"BH"_s).toString();
            m_case = {window->ehWHDE, second, {},
                      [book, code] {
                          return readValue(book->book().database(), u"select XM from deB where BH=?"_s, {code}).toString();
                      },
                      GridCase::DoubleClick::Edits};
        }
        // Ownership moves to m_window, so the window outlives this function while the gestures
        // run.
        m_window = std::move(window);
    }

    // A material's market price, with changes allowed.
    void openResourceLibrary()
    {
        auto window = std::make_unique<TfrmWHRCJ>();
        activate(window.get());
        window->ckYXXG->setChecked(true);
        ResourceGridModel *rows = window->resources();
        const QModelIndex price = rows->index(1, rows->columnOf(u"SCJG"_s));
        // A persistent index follows the row if the model reorders, and the read-back goes through
        // the model rather than the database.
        const QPersistentModelIndex row = price.siblingAtColumn(0);
        m_case = {window->ehRCJ, price, {},
                  [rows, row] { return numberText(rows->value(row, u"SCJG"_s)); },
                  GridCase::DoubleClick::Edits};
        m_window = std::move(window);
    }

    // The sample library's first two rows: Enter in a market price goes on to the one below.
    void openEquipmentLibrary()
    {
        const QString folder = m_fixture->appPath() + u"设备材料库/"_s;
        // The sample library file is copied in under the name DefEquipLib before the window is
        // built, so that the window finds a library to open.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc"),
                            folder + DefEquipLib + u".jgsc"_s));
        auto window = std::make_unique<TfrmWHSBCL>();
        activate(window.get());
        const int price = window->model()->columnOf(u"SCJG"_s);
        const TfrmWHSBCL *library = window.get();
        const QAbstractItemModel *shown = window->ehSBCL->model();
        // Column 0 of row 1 gives the code used to read the stored price back from SCB.
        const QString code = shown->index(1, 0).data().toString();
        // The target is row 1's price, with row 0's price as the third member.
        m_case = {window->ehSBCL, shown->index(1, price), shown->index(0, price),
                  [library, code] {
                      return numberText(readValue(library->session().connection(), u"select SCJG from SCB where DH=?"_s, {code}));
                  },
                  GridCase::DoubleClick::Edits};
        m_window = std::move(window);
    }

    // The formula of a template's first line that has one.
    void openCostTemplate(bool fees)
    {
        // Both template windows share CostTemplateWindow, so one pointer serves either grid.
        std::unique_ptr<CostTemplateWindow> window;
        if (fees)
            window = std::make_unique<TfrmWHQF>();
        else
            window = std::make_unique<TfrmWHQTF>();
        activate(window.get());
        const QSqlDatabase copy = window->library().connection();
        const QString table = fees ? u"QFB"_s : u"QTF"_s;
        // The first line in PX order that has a non-empty YJ, so the gesture meets an existing
        // formula.
        const QString name = readValue(copy, u"select XM from "_s + table + u" where YJ<>'' order by PX limit 1"_s).toString();
        const CostTreePage *page = window->page();
        const QModelIndex line = page->model()->indexOfValue(u"XM"_s, name);
        const CostTemplateWindow *shown = window.get();
        m_case = {page->tree(), line.siblingAtColumn(page->model()->columnOf(u"YJ"_s)), {},
                  [shown, table, name] {
                      return readValue(shown->library().connection(), u"select YJ from "_s + table + u" where XM=?"_s, {name})
                          .toString();
                  },
                  GridCase::DoubleClick::Edits};
        m_window = std::move(window);
    }

    // The adjustment formula of a line that keeps its standard.
    void openSettings()
    {
        // The settings window is built over the shared DM->acSys() connection. The read-back
        // queries that same connection.
        auto window = std::make_unique<TfrmConfig>(DM->acSys(), m_fixture->prompter());
        window->LoadSettings();
        // The materials page is made current before showing, so its table is visible when the
        // gestures run.
        window->findChild<QTabWidget *>(u"tcConfig"_s)->setCurrentIndex(TfrmConfig::pgMaterials);
        activate(window.get());
        auto *lines = window->findChild<QTableView *>(u"ehZSTZ"_s);
        const auto *model = qobject_cast<const GridTableModel *>(lines->model());
        // Row 0 is the target, so at least one adjustment line must exist.
        QVERIFY(model->rowCount() > 0);
        const QString id = model->value(model->index(0, 0), u"ID"_s).toString();
        m_case = {lines, model->index(0, model->columnOf(u"GX"_s)), {},
                  [id] { return readValue(DM->acSys(), u"select GX from glZSTZ where ID=?"_s, {id}).toString(); }};
        m_window = std::move(window);
    }

    // The batch of a sub-project whose file exists, whose double click opens it; or the remark of
    // a work folder the user added.
    void openRegister(bool folders)
    {
        // Creates the project folder and a file with a parent and a child entry, so the register's
        // child row points at an existing file.
        QVERIFY(QDir(AppPath).mkpath(u"工程文件"_s));
        QVERIFY(makeProjectFile(*DM, AppPath + u"工程文件/乙.kova"_s,
                                {{1, true, u"乙"_s, {}, {}, {}, 0}, {2, false, u"乙一"_s, u"架空线路"_s, {}, {}, 1}}));
        const QString insert = u"insert into glXMGL(ID,ZLID,FLID,PX,FXPX,GCMC,XMLJ,GCPC,WJBB2) values(?,?,?,?,?,?,?,?,?)"_s;
        // Register row 3 is the parent, with a path to the file. Row 4 is its child, with the
        // batch value the test targets.
        QCOMPARE(statementError(DM->acSys(), insert,
                                {3, u"00003"_s, u"00003"_s, 1, 0, u"乙"_s, u"./工程文件/乙.kova"_s, QString(), u"1.0.0.0"_s}),
                 QString());
        QCOMPARE(statementError(DM->acSys(), insert,
                                {4, u"00003002"_s, u"00003"_s, 1, 1, u"乙一"_s, QString(), u"二批"_s, u"1.0.0.0"_s}),
                 QString());
        // Adds a work folder row with a remark for the folder case.
        QCOMPARE(statementError(DM->acSys(), u"insert into glGZML(ML,BZ,MR,YX,PX) values('./项目库','常用',0,1,2)"_s),
                 QString());
        auto window = std::make_unique<TfrmXMGL>();
        activate(window.get());
        if (folders) {
            window->actFolders->setChecked(true);
            GridTableModel *model = window->folderModel();
            // The last row of the folder model is taken as the folder inserted above.
            const int row = model->rowCount() - 1;
            const QString id = model->value(model->index(row, 0), u"ID"_s).toString();
            m_case = {window->dtGZML, model->index(row, model->columnOf(u"BZ"_s)), {},
                      [id] { return readValue(DM->acSys(), u"select BZ from glGZML where ID=?"_s, {id}).toString(); },
                      GridCase::DoubleClick::Edits};
        } else {
            GridTreeModel *model = window->registerModel();
            // Expanded so that the child row 00003002 is visible.
            window->dtXMGL->expandAll();
            const QModelIndex batch = model->indexOfKey(u"00003002"_s).siblingAtColumn(model->columnOf(u"GCPC"_s));
            // OwnCommand marks that a double click on this row runs the window's own command
            // instead of editing the cell.
            m_case = {window->dtXMGL, batch, {},
                      [] { return readValue(DM->acSys(), u"select GCPC from glXMGL where ZLID='00003002'"_s).toString(); },
                      GridCase::DoubleClick::OwnCommand};
        }
        m_window = std::move(window);
    }

    std::unique_ptr<ProgramFolderFixture> m_fixture;
    // Held through the base QWidget, so each open function can move its own window type in here.
    std::unique_ptr<QWidget> m_window;
    GridCase m_case;
};

QTEST_MAIN(TestCellEditGesturesLibraries)
#include "test_cell_edit_gestures_libraries.moc"
