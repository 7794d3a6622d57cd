#include "RowFloor.h"

#include "core/data/SqliteConnection.h"

#include "Alternating.h"
#include "GeneratedProject.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

WrittenRows::WrittenRows(const QSqlDatabase &db)
    : m_handle(nativeHandle(db))
{
    sqlite3_update_hook(m_handle, &WrittenRows::record, this);
}

WrittenRows::~WrittenRows()
{
    sqlite3_update_hook(m_handle, nullptr, nullptr);
}

std::map<QString, int> WrittenRows::rows() const
{
    std::map<QString, int> rows;
    for (const auto &[table, written] : m_rows) {
        if (!written.empty())
            rows[table] = static_cast<int>(written.size());
    }
    return rows;
}

void WrittenRows::record(void *self, int operation, const char *database, const char *table, long long rowid)
{
    if (qstrcmp(database, "main") != 0)
        return;
    auto *written = static_cast<WrittenRows *>(self);
    std::unordered_set<long long> &rows = written->m_rows[QString::fromUtf8(table)];
    if (operation == SQLITE_DELETE) {
        rows.erase(rowid);
        return;
    }
    rows.insert(rowid);
    ++written->m_writes;
}

namespace {

long long countOf(sqlite3 *handle, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        stop(QString::fromUtf8(sqlite3_errmsg(handle)));
    const long long count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return count;
}

QString snapshotOf(const QString &table)
{
    return u"temp.\"snapshot_"_s + table + u"\""_s;
}

// The table's columns but its key: a row written again under a new key holds the same values.
QString valueColumns(sqlite3 *handle, const QString &table)
{
    sqlite3_stmt *columns = nullptr;
    const QByteArray name = table.toUtf8();
    sqlite3_prepare_v2(handle, "select name from pragma_table_info(?) where pk=0", -1, &columns, nullptr);
    sqlite3_bind_text(columns, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
    QStringList names;
    while (sqlite3_step(columns) == SQLITE_ROW)
        names.append(u"\""_s + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(columns, 0)))
                     + u"\""_s);
    sqlite3_finalize(columns);
    return names.join(u',');
}

} // namespace

TableSnapshot::TableSnapshot(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        stop(u"cannot read "_s + path);
    sqlite3_stmt *tables = nullptr;
    sqlite3_prepare_v2(m_handle, "select name from sqlite_master where type='table' and name not like 'sqlite_%'", -1,
                       &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const QString table = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
        m_tables.append({table, u"main.\""_s + table + u"\""_s, valueColumns(m_handle, table)});
    }
    sqlite3_finalize(tables);
    // Table and column names come from the database's own schema.
    runScript(m_handle, u"begin"_s);
    for (const Table &table : m_tables)
        runScript(m_handle, u"create table "_s + snapshotOf(table.name) + u" as select "_s + table.columns
                                + u" from "_s + table.source);
    runScript(m_handle, u"commit"_s);
}

TableSnapshot::~TableSnapshot()
{
    sqlite3_close(m_handle);
}

// A row changed in place leaves one set of values and brings another; a row added or taken
// away does one of them: each of those is one row to write at the least.
std::map<QString, int> TableSnapshot::changedRows() const
{
    std::map<QString, int> changed;
    for (const Table &table : m_tables) {
        const QString now = u"select "_s + table.columns + u" from "_s + table.source;
        const QString before = u"select * from "_s + snapshotOf(table.name);
        const long long rows =
            std::max(countOf(m_handle, u"select count(*) from ("_s + now + u" except "_s + before + u")"_s),
                     countOf(m_handle, u"select count(*) from ("_s + before + u" except "_s + now + u")"_s));
        if (rows > 0)
            changed[table.name] = static_cast<int>(rows);
    }
    return changed;
}

namespace {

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

} // namespace

std::map<QString, int> printRows(const char *what, const WrittenRows &written)
{
    const std::map<QString, int> rows = written.rows();
    int total = 0;
    std::printf("%s:", what);
    for (const auto &[table, count] : rows) {
        std::printf(" %s %d", qPrintable(table), count);
        total += count;
    }
    std::printf(" (%d rows in %lld writes)\n", total, written.writes());
    return rows;
}

double floorTime(const QString &path, const std::map<QString, int> &rows)
{
    QFile::remove(path);
    sqlite3 *handle = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
        stop(u"cannot make the floor database"_s);
    runScript(handle, QString::fromUtf8(readSource(u"resources/sql/project_schema.sql"_s)));
    const double ms = elapsedMs([&] {
        runScript(handle, u"begin"_s);
        for (const auto &[table, count] : rows)
            insertRows(handle, table, count);
        runScript(handle, u"commit"_s);
    });
    sqlite3_close(handle);
    QFile::remove(path);
    return ms;
}

