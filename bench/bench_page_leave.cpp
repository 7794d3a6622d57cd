// Leaving the installation quantity page of the project window after editing one quantity in
// its grid, offscreen, on a sub-project of 50,000 quota rows (the first argument sets another
// count) whose installation sheet holds two fifths of them: the page change that runs the leave
// is timed, from the quantity page to the basic information. Each round leaves the page four
// times: first after the project was opened again, then after a visit to the fee table, to the
// material summary and to the cost summary. The floor is SQLite writing, through its C API, each
// row that leaving the page leaves written when it computes the whole sheet once, into fresh
// copies of the same tables. Floor and figure alternate, at least five pairs of each; goal within 2 times.
#include "app/startup/HeapRetention.h"
#include "costing/pages/CostPageForms.h"
#include "core/data/SqliteConnection.h"
#include "core/gridkit/GridTreeModel.h"
#include "core/data/uDM.h"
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
#include <QTabWidget>
#include <QTreeView>

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

using namespace Qt::StringLiterals;

const int Rounds = sizeOfRun(5, 1);
constexpr int EditedPage = TfrmDGXM::PageAZGCL;

// The pages visited between two leaves, none for the first leave after opening the project.
struct Visit {
    const char *what;
    int page;
};
const std::array<Visit, 4> Visits = {{{"first leave after opening the project", -1},
                                      {"leave after visiting the fee table", TfrmDGXM::PageQFB},
                                      {"leave after visiting the material summary", TfrmDGXM::PageCJHZ},
                                      {"leave after visiting the cost summary", TfrmDGXM::PageGCHZ}}};

// Enters the quantity page and commits a new quantity of a random quota row in its grid, as
// the cell editor commits it.
void editOneQuantity(TfrmDGXM &window, std::mt19937 &random)
{
    projectPages(window)->setCurrentIndex(EditedPage);
    auto *sheet = shownSheet(window);
    auto *grid = sheet != nullptr ? sheet->findChild<QTreeView *>(u"dtDE"_s) : nullptr;
    auto *model = grid != nullptr ? qobject_cast<GridTreeModel *>(grid->model()) : nullptr;
    if (model == nullptr)
        stop(u"the quantity page shows no grid"_s);
    const QList<QModelIndex> rows = shownQuotaRows(*model);
    if (rows.isEmpty())
        stop(u"the quantity page shows no quota row"_s);
    const QModelIndex row = rows.at(std::uniform_int_distribution<qsizetype>(0, rows.size() - 1)(random));
    const QModelIndex quantity = row.siblingAtColumn(TfrmGCL::ColSL);
    if (!model->setData(quantity, model->value(row, u"SL"_s).toDouble() + 0.25))
        stop(u"the grid did not take the quantity"_s);
}

double leavePage(TfrmDGXM &window)
{
    return elapsedMs([&] { projectPages(window)->setCurrentIndex(TfrmDGXM::PageJBXX); });
}

// Leaves the page as leavePage does; stops when the leave changed as many rows as the whole
// sheet's calculation writes, which only computing the whole sheet does.
double leaveEditedRows(TfrmDGXM &window, int sheetRows)
{
    sqlite3 *handle = nativeHandle(window.acPub());
    const sqlite3_int64 before = sqlite3_total_changes64(handle);
    const double ms = leavePage(window);
    if (sqlite3_total_changes64(handle) - before >= sheetRows)
        stop(u"the page leave computed the whole sheet"_s);
    return ms;
}

void measure(const OpenProjectFixture &project, const std::map<QString, int> &sheetRows)
{
    const QString floorPath = project.workingCopy + u".floor"_s;
    int rowCount = 0;
    for (const auto &[table, count] : sheetRows)
        rowCount += count;
    std::array<AlternatingTimings, Visits.size()> timings;
    std::mt19937 random(20261213);
    // The sheet computed and marked by an earlier session, as a saved project holds it.
    {
        const std::unique_ptr<TfrmDGXM> window = openProjectWindow(project.workingCopy);
        editOneQuantity(*window, random);
        leavePage(*window);
    }
    for (int round = 0; round < Rounds; ++round) {
        const std::unique_ptr<TfrmDGXM> window = openProjectWindow(project.workingCopy);
        for (std::size_t visit = 0; visit < Visits.size(); ++visit) {
            if (Visits.at(visit).page >= 0)
                projectPages(*window)->setCurrentIndex(Visits.at(visit).page);
            editOneQuantity(*window, random);
            const double floor = floorTime(floorPath, sheetRows);
            timings.at(visit).addPair(floor, leaveEditedRows(*window, rowCount));
        }
    }
    std::printf("%d rounds, each figure against the floor measured just before it:\n", Rounds);
    for (std::size_t visit = 0; visit < Visits.size(); ++visit)
        timings.at(visit).print(Visits.at(visit).what);
    std::printf("goal: each leave within 2x the floor\n");
}

int run(int quotaRows)
{
    OpenProjectFixture project;
    GeneratedSubProject generated = generateCalculatedSubProject(project, quotaRows);
    std::map<QString, int> sheetRows;
    {
        const WrittenRows written(generated.context.connection);
        QString error;
        if (!runCalculationSteps(project.program.dm(), generated.context,
                                 PageDispatch::afterQuantityPage(EditedPage, true, false), &error))
            stop(u"the calculation failed: "_s + error);
        std::printf("sub-project of %d quota rows, %d divisions\n", quotaRows, generated.divisions);
        sheetRows = printRows("rows written by leaving the quantity page computing its whole sheet", written);
    }
    // The window calculates with the program's settings: those the project was computed with.
    RCJLibFile = generated.context.resourceLibrary;
    AmountDecimals = generated.context.amountDecimals;
    PriceDecimals = generated.context.priceDecimals;
    generated.context.connection = {};
    project.document.close();
    registerCostPageForms();
    measure(project, sheetRows);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    retainFreedHeap(); // as the program's start does
    QApplication application(argc, argv);
    return run(quotaRowsArgument(argc, argv, 50000, "usage: bench_page_leave [quota rows, at least 500]"));
}
