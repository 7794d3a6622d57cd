// The full calculation of a sub-project through the engine's step list, by default with 5,000
// quota rows (the first argument sets another count): divisions, components, mixes and main
// materials grow with the rows, the labour/material/machine library does not. Prints the time
// of each step, for the first calculation (no earlier results) and for a recalculation, each
// as a ratio to the floor: SQLite writing as many rows as the computed tables then hold, of
// the same widths, once, in one transaction through its C API (goal within 10 times).
// Comparing the totals of two runs (5,000 and 20,000) gives the growth (goal within 4.5 times).
// With "--profile" after the count, each calculation also lists its costliest statements.
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/StepRunner.h"

#include "GeneratedProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// The computed tables whose rows the floor writes.
const QStringList ComputedTables = {u"pYSB"_s, u"pCLJX"_s, u"pZCSB"_s, u"QFB"_s, u"pHZQF"_s,
                                    u"BZJC"_s, u"QTF"_s,   u"GCBL"_s,  u"HZB"_s};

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

// Time and runs of each statement text while a profile is on.
struct StatementCost {
    double ms = 0;
    int runs = 0;
};
std::map<std::string, StatementCost> statementCosts;

int recordStatement(unsigned, void *, void *statement, void *nanoseconds)
{
    StatementCost &cost = statementCosts[sqlite3_sql(static_cast<sqlite3_stmt *>(statement))];
    cost.ms += static_cast<double>(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e6;
    ++cost.runs;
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
}

// Runs the full order as the project window runs a step list, printing each step's time (the
// commit of the list counts in the total); returns the total in milliseconds.
double calculate(TDM &dm, const CalculationContext &context, const char *title, bool profile)
{
    std::printf("%s\n", title);
    sqlite3 *handle = nativeHandle(context.connection);
    if (profile)
        sqlite3_trace_v2(handle, SQLITE_TRACE_PROFILE, recordStatement, nullptr);
    QElapsedTimer total;
    QElapsedTimer step;
    total.start();
    step.start();
    QString error;
    const bool ok = runCalculationSteps(dm, context, PageDispatch::fullOrder(), &error, [&](const StepCall &call) {
        std::printf("  %-26s %10.2f ms\n", qPrintable(stepName(call)), static_cast<double>(step.nsecsElapsed()) / 1e6);
        step.restart();
    });
    if (!ok)
        stop(u"the calculation failed: "_s + error);
    const double ms = static_cast<double>(total.nsecsElapsed()) / 1e6;
    std::printf("  %-26s %10.2f ms\n", "total", ms);
    if (profile) {
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        printCostliestStatements(25);
    }
    return ms;
}

// How many rows each computed table holds for the sub-project.
std::map<QString, int> computedRows(const QSqlDatabase &db, int gcid)
{
    std::map<QString, int> rows;
    for (const QString &table : ComputedTables) {
        QSqlQuery query(db);
        query.prepare(u"select count(1) from "_s + table + u" where GCID=?"_s);
        query.addBindValue(gcid);
        if (!query.exec() || !query.next())
            stop(query.lastError().text());
        rows[table] = query.value(0).toInt();
    }
    return rows;
}

// Inserts count rows into table through one prepared statement, every column but the key
// bound by its declared type.
void insertRows(sqlite3 *handle, const QString &table, int count)
{
    sqlite3_stmt *columns = nullptr;
    const QByteArray name = table.toUtf8();
    sqlite3_prepare_v2(handle, "select name,type from pragma_table_info(?) where pk=0", -1, &columns, nullptr);
    sqlite3_bind_text(columns, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
    QStringList names;
    QStringList types;
    while (sqlite3_step(columns) == SQLITE_ROW) {
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(columns, 0))));
        types.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(columns, 1))));
    }
    sqlite3_finalize(columns);
    const QByteArray sql = (u"insert into "_s + table + u"("_s + names.join(u',') + u") values("_s
                            + QStringList(names.size(), u"?"_s).join(u',') + u")"_s)
                               .toUtf8();
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
        stop(QString::fromUtf8(sqlite3_errmsg(handle)));
    const QByteArray text = u"项目名称"_s.toUtf8();
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < types.size(); ++column) {
            const int index = column + 1;
            if (types.at(column) == u"INTEGER")
                sqlite3_bind_int(insert, index, row);
            else if (types.at(column) == u"REAL")
                sqlite3_bind_double(insert, index, row * 1.25);
            else
                sqlite3_bind_text(insert, index, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            stop(QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The floor: the same numbers of rows written into fresh copies of the computed tables, in a
// database of their own, in one transaction; milliseconds.
double floorTime(const QString &path, const std::map<QString, int> &rows)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
        stop(u"cannot make the floor database"_s);
    runScript(handle, QString::fromUtf8(readSource(u"resources/sql/project_schema.sql"_s)));
    QElapsedTimer timer;
    timer.start();
    runScript(handle, u"begin"_s);
    for (const auto &[table, count] : rows)
        insertRows(handle, table, count);
    runScript(handle, u"commit"_s);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(handle);
    return ms;
}

int run(int quotaRows, bool profile)
{
    OpenProjectFixture project;
    const GeneratedSubProject generated = generateSubProject(project, quotaRows);
    const CalculationContext &context = generated.context;
    const QSqlDatabase db = context.connection;
    const int gcid = context.gcid;

    std::printf("sub-project of %d quota rows, %d divisions, %d main-material and equipment items\n", quotaRows,
                generated.divisions, generated.mainMaterials);
    TDM &dm = project.program.dm();
    const double first = calculate(dm, context, "first calculation (no earlier results)", profile);
    const double again = calculate(dm, context, "recalculation", profile);

    const std::map<QString, int> rows = computedRows(db, gcid);
    int written = 0;
    std::printf("computed rows:");
    for (const auto &[table, count] : rows) {
        std::printf(" %s %d", qPrintable(table), count);
        written += count;
    }
    const double floor = floorTime(db.databaseName() + u".floor"_s, rows);
    std::printf("\nfloor: %d rows written once in one transaction through the C API: %.2f ms\n", written, floor);
    std::printf("first calculation  %10.2f ms  %7.1fx the floor\n", first, first / floor);
    std::printf("recalculation      %10.2f ms  %7.1fx the floor\n", again, again / floor);
    std::printf("goals: both within 10x the floor; 20,000 rows within 4.5x the time of 5,000\n");
    QFile::remove(db.databaseName() + u".floor"_s);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int quotaRows =
        quotaRowsArgument(argc, argv, 5000, "usage: bench_calculation [quota rows, at least 500] [--profile]");
    return run(quotaRows, argc > 2 && qstrcmp(argv[2], "--profile") == 0);
}
