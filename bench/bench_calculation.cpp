// The full calculation of a sub-project through the engine's step list, by default with 5,000
// quota rows (the first argument sets another count): divisions, components, mixes and main
// materials grow with the rows, the labour/material/machine library does not. The floor is
// SQLite writing each row the calculation leaves written (inserted or updated, however often),
// once, into fresh copies of the same tables, in one transaction through its C API. A first calculation and a recalculation, each run once
// apart, print the time of each step; then rounds alternate the floor with a first calculation
// (no earlier results) and with a recalculation, and print the min and median of each ratio
// (goal within 4 times). Last, leaving the installation quantity page after editing one
// quantity, against the floor of the rows that leaving it writes when it computes the whole sheet
// (goal within 2 times). Comparing the medians
// of two runs (20,000 and 50,000) gives the growth (goal within 2.6 times). The first round also
// prints the steps of the page leave; with "--profile" after the count, the two runs apart and
// that page leave also list their costliest statements.
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/QuantityPageLeave.h"
#include "workbench/engine/StepRunner.h"

#include "Alternating.h"
#include "GeneratedProject.h"
#include "RowFloor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

const int Rounds = sizeOfRun(5, 1); // pairs, after the first run apart
constexpr int EditedSheet = 2;

// The tables whose rows are all the calculation's: emptied, the next run is a first calculation.
const QStringList ResultTables = {u"pYSB"_s, u"pCLJX"_s, u"pZCSB"_s, u"pHZQF"_s, u"HZB"_s};

QString stepName(const StepCall &call)
{
    static const std::map<CalculationStep, const char *> names = {
        {CalculationStep::Division, "division rows"},
        {CalculationStep::MaterialsMachines, "materials and machines"},
        {CalculationStep::MainMaterials, "main materials"},
        {CalculationStep::Quotas, "quota lines"},
        {CalculationStep::Fees, "fees"},
        {CalculationStep::FeeSummary, "fee summary"},
        {CalculationStep::PriceDifference, "price difference"},
        {CalculationStep::MaterialAndQuotaVariables, "named values"},
        {CalculationStep::OtherFees, "other costs"},
        {CalculationStep::Summary, "cost summary"},
    };
    const QString name = QString::fromLatin1(names.at(call.step));
    return call.argument == 0 ? name : name + u" "_s + QString::number(call.argument);
}

// Time and runs of each statement text while a profile is on, timed from its first step to its
// end with the steady clock (SQLite's own profile times have the resolution of its VFS clock,
// a millisecond here).
struct StatementCost {
    double ms = 0;
    int runs = 0;
};
std::map<std::string, StatementCost> statementCosts;
std::map<void *, std::chrono::steady_clock::time_point> statementStarts;

int recordStatement(unsigned event, void *, void *statement, void *)
{
    const auto now = std::chrono::steady_clock::now();
    if (event == SQLITE_TRACE_STMT) {
        statementStarts.try_emplace(statement, now);
        return 0;
    }
    const auto started = statementStarts.find(statement);
    if (started == statementStarts.end())
        return 0;
    StatementCost &cost = statementCosts[sqlite3_sql(static_cast<sqlite3_stmt *>(statement))];
    cost.ms += std::chrono::duration<double, std::milli>(now - started->second).count();
    ++cost.runs;
    statementStarts.erase(started);
    return 0;
}

void printCostliestStatements(int count)
{
    std::vector<std::pair<std::string, StatementCost>> costs(statementCosts.begin(), statementCosts.end());
    std::sort(costs.begin(), costs.end(), [](const auto &a, const auto &b) { return a.second.ms > b.second.ms; });
    costs.resize(std::min(costs.size(), static_cast<std::size_t>(count)));
    for (const auto &[sql, cost] : costs)
        std::printf("    %9.2f ms %6d runs  %.160s\n", cost.ms, cost.runs, sql.c_str());
    statementCosts.clear();
    statementStarts.clear();
}

// A calculation told of each step that succeeded; false with the reason when it failed.
using StepsRun = std::function<bool(const std::function<void(const StepCall &)> &afterStep, QString *error)>;

// Runs a calculation as the project window does; returns its time in milliseconds (the commit
// counts). With verbose, prints each step's time and, with profile, the costliest statements.
double timeRun(const CalculationContext &context, const StepsRun &run, bool verbose, bool profile)
{
    sqlite3 *handle = nativeHandle(context.connection);
    if (profile)
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, recordStatement, nullptr);
    QElapsedTimer total;
    QElapsedTimer step;
    total.start();
    step.start();
    QString error;
    const bool ok = run([&](const StepCall &call) {
        if (verbose)
            std::printf("  %-26s %10.2f ms\n", qPrintable(stepName(call)),
                        static_cast<double>(step.nsecsElapsed()) / 1e6);
        step.restart();
    }, &error);
    if (!ok)
        stop(u"the calculation failed: "_s + error);
    const double ms = static_cast<double>(total.nsecsElapsed()) / 1e6;
    if (verbose)
        std::printf("  %-26s %10.2f ms\n", "total", ms);
    if (profile) {
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        printCostliestStatements(25);
    }
    return ms;
}

double calculate(TDM &dm, const CalculationContext &context, const StepList &steps, bool verbose, bool profile)
{
    return timeRun(context, [&](const auto &afterStep, QString *error) {
        return runCalculationSteps(dm, context, steps, error, afterStep);
    }, verbose, profile);
}

int countRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        stop(query.lastError().text());
    return query.value(0).toInt();
}

void clearResults(const QSqlDatabase &db, int gcid)
{
    for (const QString &table : ResultTables)
        exec(db, u"delete from "_s + table + u" where GCID=?"_s, {gcid});
}

// One quantity of a random quota row of the edited sheet, changed as the quantity page saves it
// and recorded as the page records it.
SheetEdits editOneQuantity(const QSqlDatabase &db, int gcid, std::mt19937 &random)
{
    const int rows = countRows(db, u"select count(1) from GCL where GCID=? and ZLB=? and SJLB=33"_s, {gcid, EditedSheet});
    // The sheets go by the top divisions of 500 rows each: fewer than 2,500 rows leave the edited sheet empty.
    if (rows == 0)
        stop(u"the edited sheet has no quota rows: ask for at least 2500"_s);
    const int row = std::uniform_int_distribution<int>(0, rows - 1)(random);
    const int id = countRows(db, u"select ID from GCL where GCID=? and ZLB=? and SJLB=33 order by ID limit 1 offset ?"_s,
                             {gcid, EditedSheet, row});
    exec(db, u"update GCL set SL=SL+0.25 where ID=?"_s, {id});
    SheetEdits edits;
    edits.rowEdited(id);
    return edits;
}

// Leaves the edited quantity page through the project window's page leave; milliseconds.
double leavePage(TDM &dm, const CalculationContext &context, QuantityPageLeave &leave, const SheetEdits &edits,
                 bool verbose, bool profile)
{
    QuantityPageLeave::Outcome outcome = QuantityPageLeave::Outcome::Failed;
    const double ms = timeRun(context, [&](const auto &afterStep, QString *error) {
        outcome = leave.leave(dm, context, EditedSheet, true, false, edits, error, afterStep);
        return outcome != QuantityPageLeave::Outcome::Failed;
    }, verbose, profile);
    if (outcome != QuantityPageLeave::Outcome::EditedRows)
        stop(u"the page leave computed the whole sheet"_s);
    return ms;
}

// Runs steps as calculate does while gathering the rows they leave written, and prints them after what.
std::map<QString, int> countedRun(TDM &dm, const CalculationContext &context, const StepList &steps, bool verbose,
                                  bool profile, const char *what)
{
    const WrittenRows written(context.connection);
    calculate(dm, context, steps, verbose, profile);
    return printRows(what, written);
}

void measure(TDM &dm, const CalculationContext &context, bool profile)
{
    const QSqlDatabase db = context.connection;
    const QString floorPath = db.databaseName() + u".floor"_s;
    std::printf("first run, apart: first calculation (no earlier results)\n");
    const std::map<QString, int> firstRows =
        countedRun(dm, context, PageDispatch::fullOrder(), true, profile, "rows written");
    std::printf("second run, apart: recalculation (over the first run's results)\n");
    const std::map<QString, int> againRows =
        countedRun(dm, context, PageDispatch::fullOrder(), true, profile, "rows written");
    const std::map<QString, int> sheetRows =
        countedRun(dm, context, PageDispatch::afterQuantityPage(EditedSheet, true, false), false, false,
                   "rows written by leaving the quantity page computing its whole sheet");

    AlternatingTimings first;
    AlternatingTimings again;
    AlternatingTimings pageLeave;
    QuantityPageLeave leave;
    std::mt19937 random(20261213);
    for (int round = 0; round < Rounds; ++round) {
        double floor = floorTime(floorPath, firstRows);
        clearResults(db, context.gcid);
        first.addPair(floor, calculate(dm, context, PageDispatch::fullOrder(), false, false));
        floor = floorTime(floorPath, againRows);
        again.addPair(floor, calculate(dm, context, PageDispatch::fullOrder(), false, false));
        QString error;
        if (!leave.allComputed(context, &error))
            stop(error);
        floor = floorTime(floorPath, sheetRows);
        const SheetEdits edits = editOneQuantity(db, context.gcid, random);
        pageLeave.addPair(floor, leavePage(dm, context, leave, edits, round == 0, profile && round == 0));
    }
    std::printf("%d rounds, each figure against the floor measured just before it:\n", Rounds);
    first.print("first calculation");
    again.print("recalculation");
    pageLeave.print("leaving the quantity page after one edit");
    std::printf("goals: the calculation within 4x its floor, the page leave within 2x the floor of its sheet\n");
}

int run(int quotaRows, bool profile)
{
    OpenProjectFixture project;
    const GeneratedSubProject generated = generateSubProject(project, quotaRows);
    std::printf("sub-project of %d quota rows, %d divisions, %d main-material and equipment items\n", quotaRows,
                generated.divisions, generated.mainMaterials);
    measure(project.program.dm(), generated.context, profile);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int quotaRows =
        quotaRowsArgument(argc, argv, 5000, "usage: bench_calculation [quota rows, at least 2500] [--profile]");
    return run(quotaRows, argc > 2 && qstrcmp(argv[2], "--profile") == 0);
}
