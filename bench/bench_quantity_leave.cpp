// Leaving the building quantity page of the project window after one quantity typed into
// its grid, offscreen, on sub-projects of 1,000, 8,000 and 20,000 quota rows (or the sizes the
// arguments give): the quantity is typed into a random quota row's cell through the grid's own
// editing and ended with Enter, then the page change that runs the leave is timed, from the
// quantity page to the basic information. The floor is SQLite writing, through its C API, once
// each, the rows whose values the leave changed (counted against a copy of every table taken
// after the edit), in place: by their keys into a copy of the project database made after the
// edit. Writing as many rows into fresh, empty copies of the same tables is shown beside it;
// it leaves out finding the rows among the others and journaling the pages they are on. Floor
// and figure alternate; goal within 3 times the floor in place at each size.
#include "app/startup/HeapRetention.h"
#include "costing/pages/CostPageForms.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/StepRunner.h"
#include "workbench/project/uDGXM.h"
#include "workbench/quantity/uGCL.h"

#include "Alternating.h"
#include "GeneratedProject.h"
#include "ProjectWindow.h"
#include "ProjectPageEdits.h"
#include "RowFloor.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace Qt::StringLiterals;

const int Pairs = sizeOfRun(7, 1);
constexpr int EditedPage = TfrmDGXM::PageJZGCL;
constexpr int EditedSheet = 1; // the building sheet, which every generated sub-project fills

int rowCount(const std::map<QString, int> &rows)
{
    int total = 0;
    for (const auto &[table, count] : rows)
        total += count;
    return total;
}

void printTables(const char *what, const std::map<QString, int> &rows)
{
    std::printf("  %s:", what);
    for (const auto &[table, count] : rows)
        std::printf(" %s %d", qPrintable(table), count);
    std::printf(" (%d rows)\n", rowCount(rows));
}

// The quota rows of the edited sheet.
QList<int> quotaRowsOfSheet(TfrmDGXM &window)
{
    QSqlQuery query(window.acPub());
    query.prepare(u"select ID from GCL where GCID=? and ZLB=? and SJLB=?"_s);
    query.addBindValue(window.GCID);
    query.addBindValue(EditedSheet);
    query.addBindValue(RowKind::QuotaLine);
    if (!query.exec())
        stop(u"cannot read the quota rows"_s);
    QList<int> rows;
    while (query.next())
        rows.append(query.value(0).toInt());
    if (rows.isEmpty())
        stop(u"the sheet has no quota row"_s);
    return rows;
}

// Enters the quantity page, chooses a random quota row's division in its tree and types a new
// quantity into the row's cell as a user types it: the first key opens the cell's editor in
// place of its value, Enter commits it.
void typeOneQuantity(TfrmDGXM &window, const QList<int> &rows, std::mt19937 &random)
{
    projectPages(window)->setCurrentIndex(EditedPage);
    const int id = rows.at(std::uniform_int_distribution<qsizetype>(0, rows.size() - 1)(random));
    QTreeView *grid = showQuotaRow(window, id);
    if (grid == nullptr)
        stop(u"the quantity page does not show the quota row"_s);
    auto *model = qobject_cast<GridModel *>(grid->model());
    const QPersistentModelIndex row = grid->currentIndex().siblingAtColumn(0);
    const QModelIndex cell = row.sibling(row.row(), TfrmGCL::ColSL);
    const QString typed = QString::number(model->value(row, u"SL"_s).toDouble() + 0.25, 'f', 2);
    grid->scrollTo(cell);
    grid->setCurrentIndex(cell);
    grid->setFocus();
    QTest::keyClicks(grid, typed.left(1));
    QWidget *editor = QApplication::focusWidget();
    if (editor == nullptr || editor == grid)
        stop(u"typing on the quantity opened no editor"_s);
    QTest::keyClicks(editor, typed.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    for (int round = 0; std::abs(model->value(row, u"SL"_s).toDouble() - typed.toDouble()) > 1e-9; ++round) {
        if (round > 1000)
            stop(u"the grid did not take the quantity "_s + typed);
        QApplication::processEvents();
    }
}

double leavePage(TfrmDGXM &window)
{
    return elapsedMs([&] { projectPages(window)->setCurrentIndex(TfrmDGXM::PageJBXX); });
}

// One untimed leave with every write counted: where the writes go, and which rows change.
void printCensus(TfrmDGXM &window, const QList<int> &rows, std::mt19937 &random)
{
    typeOneQuantity(window, rows, random);
    const TableSnapshot before(window.JYLJ);
    std::map<QString, int> written;
    long long writes = 0;
    {
        const WrittenRows counted(window.acPub());
        leavePage(window);
        written = counted.rows();
        writes = counted.writes();
    }
    printTables("rows the leave writes", written);
    std::printf("  in %lld writes\n", writes);
    printTables("rows whose values change", before.changedRows());
}

void measure(int quotaRows)
{
    OpenProjectFixture project;
    GeneratedSubProject generated = generateCalculatedSubProject(project, quotaRows);
    // The window calculates with the program's settings: those the project was computed with.
    RCJLibFile = generated.context.resourceLibrary;
    AmountDecimals = generated.context.amountDecimals;
    PriceDecimals = generated.context.priceDecimals;
    // The window shows the pages of the kinds the sub-project was priced as: the building sheet too.
    exec(generated.context.connection, u"update JBXX set GCMC=?,GCLX=? where ID=?"_s,
         {FXMCItems.at(0), GCLXItems.at(0), generated.context.gcid});
    generated.context.connection = {};
    project.document.close();
    const QString floorPath = project.workingCopy + u".floor"_s;
    const QString copyPath = project.workingCopy + u".copy"_s;
    std::mt19937 random(20261214);
    const std::unique_ptr<TfrmDGXM> window = openProjectWindow(project.workingCopy);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        stop(u"the project window does not become active"_s);
    std::printf("sub-project of %d quota rows, %d divisions\n", quotaRows, generated.divisions);
    // The first leave after opening computes the whole sub-project: the sheets get their marks.
    const QList<int> rows = quotaRowsOfSheet(*window);
    typeOneQuantity(*window, rows, random);
    leavePage(*window);
    printCensus(*window, rows, random);
    AlternatingTimings inPlace;
    AlternatingTimings freshTables;
    sqlite3 *handle = nativeHandle(window->acPub());
    for (int pair = 0; pair < Pairs; ++pair) {
        typeOneQuantity(*window, rows, random);
        const TableSnapshot before(window->JYLJ, copyPath);
        const sqlite3_int64 writes = sqlite3_total_changes64(handle);
        const double figure = leavePage(*window);
        const std::map<QString, int> changed = before.changedRows();
        if (sqlite3_total_changes64(handle) - writes == 0 || changed.empty())
            stop(u"the leave wrote nothing"_s);
        inPlace.addPair(before.writeChangesToCopy(), figure);
        freshTables.addPair(floorTime(floorPath, changed), figure);
    }
    inPlace.print("leave after one quantity typed, against writing the changed rows once in place");
    freshTables.print("the same leaves against writing as many rows once into fresh tables");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    retainFreedHeap(); // as the program's start does
    QApplication application(argc, argv);
    registerCostPageForms();
    QList<int> sizes;
    for (int argument = 1; argument < argc; ++argument) {
        sizes.append(std::atoi(argv[argument]));
        if (sizes.constLast() < 500)
            stop(u"usage: bench_quantity_leave [quota rows, at least 500]..."_s);
    }
    if (sizes.isEmpty())
        sizes = smallestRun() ? QList<int>{1000} : QList<int>{1000, 8000, 20000};
    for (int quotaRows : sizes)
        measure(quotaRows);
    std::printf("goal: each leave within 3x the floor in place\n");
    return 0;
}
