// Loads a register of 2,000 projects (three sub-projects each) into the manager's tree model and
// filters it by a condition on the project row and one on the sub-project rows; prints each
// time as a ratio to the same statement with the same values stepped through SQLite's C API on
// the same connection, reading every value of every row.
// Goal: each within 5 times.
#include "core/gridkit/GridKit.h"
#include "core/register/ProjectRegister.h"
#include "core/data/SqliteConnection.h"

#include "Alternating.h"
#include "StepThrough.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Projects generated into the register; each gets three sub-project rows as well, so the tree
// holds four rows for each project counted here.
const int Projects = sizeOfRun(2000, 20);
// Passed to runAlternately as the number of rounds for each of the four figures.
const int Pairs = sizeOfRun(6, 1);

// The system schema and a register whose projects and sub-projects vary in kind, name and date.
bool makeRegister(const QSqlDatabase &database)
{
    QFile schema(QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/system_schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    // The %1 is the project count. Project i gets ID i*4 and a ZLID of i*4 in five digits. Its
    // sub-project j gets that ZLID with j+1 appended in three digits, and an FLID equal to the
    // project's ZLID. For i=3, j=1 the project is '00012' and the sub-project '00012002'. The kind
    // cycles through four values on (i+j) % 4, and the date steps by i % 300 days, so each filter
    // below matches only part of the rows.
    const QByteArray fill = QStringLiteral(
        "begin;"
        "with recursive n(i) as (select 1 union all select i+1 from n where i < %1)"
        " insert into glXMGL(ID,ZLID,FLID,GCMC,GCBH,GCPC,YSLX,PX,FXPX,XMLJ,WJBB2)"
        " select i*4, printf('%05d',i*4), printf('%05d',i*4), '第' || i || '号改造工程', 'BH' || i,"
        " '批次' || (i % 12), '预算', i, 0, './工程文件/' || i || '.kova', '1.0.0.0' from n;"
        "with recursive n(i) as (select 1 union all select i+1 from n where i < %1), s(j) as (values(1),(2),(3))"
        " insert into glXMGL(ZLID,FLID,GCMC,GCLX,BZDW,BZR,BZRQ,GCZJ,PX,FXPX)"
        " select printf('%05d%03d',i*4,j+1), printf('%05d',i*4), '子工程' || j,"
        " case (i+j) % 4 when 0 then '变电工程' when 1 then '架空线路' when 2 then '电缆线路' else '通信工程' end,"
        " '单位' || (i % 30), '编制人' || (i % 7), date('2026-01-01', '+' || (i % 300) || ' days'),"
        " i * 1000.5, i, j from n, s;"
        "commit;").arg(Projects).toUtf8();
    // The schema and the fill go through the native handle as multi-statement scripts; if either
    // does not return SQLITE_OK the register is not made and false is returned.
    sqlite3 *handle = nativeHandle(database);
    return sqlite3_exec(handle, schema.readAll().constData(), nullptr, nullptr, nullptr) == SQLITE_OK
           && sqlite3_exec(handle, fill.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The ten grid columns the tree model is built with, each a field name with its caption; GCZJ is
// the only number column, with its display format, and SZ the only check column.
QList<GridColumn> registerColumns()
{
    return {GridColumn::text(QStringLiteral("GCBH"), QStringLiteral("编号")),
            GridColumn::text(QStringLiteral("GCMC"), QStringLiteral("名称")),
            GridColumn::text(QStringLiteral("GCLX"), QStringLiteral("工程类型")),
            GridColumn::text(QStringLiteral("YSLX"), QStringLiteral("预算类型")),
            GridColumn::number(QStringLiteral("GCZJ"), QStringLiteral("工程造价"), QStringLiteral("0;;  ")),
            GridColumn::text(QStringLiteral("BZDW"), QStringLiteral("编制单位")),
            GridColumn::text(QStringLiteral("BZR"), QStringLiteral("编制人员")),
            GridColumn::text(QStringLiteral("BZRQ"), QStringLiteral("编制日期")),
            GridColumn::check(QStringLiteral("SZ"), QStringLiteral("选择")),
            GridColumn::text(QStringLiteral("GCPC"), QStringLiteral("工程批次"), true)};
}

int run(const QString &path)
{
    QString error;
    // error is filled only by openSqliteConnection, so a failure inside makeRegister prints
    // whatever that call left in it.
    QSqlDatabase database = openSqliteConnection(QStringLiteral("bench"), path, &error);
    if (!database.isOpen() || !makeRegister(database)) {
        std::fprintf(stderr, "cannot make the register: %s\n", qPrintable(error));
        return 1;
    }
    // One model is reused for all four figures, so every select after the first runs on a model
    // that already holds rows.
    GridTreeModel model(database, registerColumns(), QStringLiteral("glXMGL"),
                        {QStringLiteral("ZLID"), QStringLiteral("TreeParent"), QString()});
    // Each figure pairs a label with the SQL and bound values that both sides run, so the floor
    // and the model read the same statement with the same values.
    const struct {
        const char *name;
        BoundStatement statement;
    } figures[] = {
        {"load", {ProjectRegister::registerSql(), {}}},
        {"filter by name", ProjectRegister::filterStatement({RegisterFilterKind::Name, QStringLiteral("1"), {}, {}})},
        {"filter by kind",
         ProjectRegister::filterStatement({RegisterFilterKind::EngineeringKind, QStringLiteral("变电工程"), {}, {}})},
        {"filter by date", ProjectRegister::filterStatement(
                               {RegisterFilterKind::CompilingDate, {}, QDate(2026, 3, 1), QDate(2026, 5, 31)})},
    };
    sqlite3 *handle = nativeHandle(database);
    // Accumulates what stepThrough reads and is printed at the end, so the floor's reads feed the
    // output.
    std::size_t sink = 0;
    std::printf("register of %d projects; each figure against the same statement through SQLite's C API\n", Projects);
    for (const auto &figure : figures) {
        // Set only by the floor side, then printed with the figure as its row count.
        int rows = 0;
        // The first lambda is the floor through the C API, the second the model's select; both get
        // the figure's statement and values.
        const AlternatingTimings timings = runAlternately(
            Pairs, [&] { rows = stepThrough(handle, figure.statement.sql, figure.statement.values, &sink); },
            [&] { model.select(figure.statement.sql, figure.statement.values); });
        timings.print(qPrintable(QStringLiteral("%1, %2 rows").arg(QLatin1StringView(figure.name)).arg(rows)));
    }
    std::printf("goal: each ratio within 5 (checksum of the values read %zu)\n", sink);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    // Creates the empty database file before the connection opens it.
    QFile(folder.filePath(QStringLiteral("GL.db"))).open(QIODevice::WriteOnly);
    const int result = run(folder.filePath(QStringLiteral("GL.db")));
    // Runs after run has returned, when the QSqlDatabase and the model it made have already gone
    // out of scope.
    closeSqliteConnection(QStringLiteral("bench"));
    return result;
}
