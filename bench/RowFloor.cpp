/*
 * Measures the least work that a calculation's database writes could have taken. WrittenRows
 * gathers, through the update hook, the distinct rowids left written in each table. TableSnapshot
 * copies every table into temp tables on a connection of its own, then compares them with the live
 * rows by set difference to count changed rows, and can turn those differences into updates,
 * inserts and deletes replayed into a backup copy. floorTime instead inserts given numbers of rows
 * into a fresh schema. A snapshot must be made before the write under test, and changedRows or
 * writeChangesToCopy called after it.
 */
#include "RowFloor.h"

#include "core/data/SqliteConnection.h"

#include "Alternating.h"
#include "GeneratedProject.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

WrittenRows::WrittenRows(const QSqlDatabase &db)
    : m_handle(nativeHandle(db))
{
    // The hook is set on the connection behind db, so only writes through that connection are
    // seen, and this object is passed as the hook's user pointer.
    sqlite3_update_hook(m_handle, &WrittenRows::record, this);
}

WrittenRows::~WrittenRows()
{
    // Clearing the hook here stops SQLite from calling record with a pointer to a destroyed
    // object.
    sqlite3_update_hook(m_handle, nullptr, nullptr);
}

std::map<QString, int> WrittenRows::rows() const
{
    std::map<QString, int> rows;
    for (const auto &[table, written] : m_rows) {
        // A table whose rows were all deleted again keeps an empty set in m_rows and is left out
        // of the result.
        if (!written.empty())
            rows[table] = static_cast<int>(written.size());
    }
    return rows;
}

void WrittenRows::record(void *self, int operation, const char *database, const char *table, long long rowid)
{
    // Writes to the temp schema or to attached databases are ignored.
    if (qstrcmp(database, "main") != 0)
        return;
    auto *written = static_cast<WrittenRows *>(self);
    std::unordered_set<long long> &rows = written->m_rows[QString::fromUtf8(table)];
    // The table's set is created on its first change. A delete takes its rowid out and is not
    // counted as a write. An insert or update adds the rowid once but counts a write each time:
    // updating row 7 three times gives one row and three writes.
    if (operation == SQLITE_DELETE) {
        rows.erase(rowid);
        return;
    }
    rows.insert(rowid);
    ++written->m_writes;
}

namespace {

sqlite3_stmt *prepared(sqlite3 *handle, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    // Any prepare error stops the benchmark with SQLite's message and the statement text.
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        stop(QString::fromUtf8(sqlite3_errmsg(handle)) + u": "_s + sql);
    return statement;
}

long long countOf(sqlite3 *handle, const QString &sql)
{
    sqlite3_stmt *statement = prepared(handle, sql);
    // Only the first column of the first row is read, and a statement that returns no row counts
    // as zero.
    const long long count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return count;
}

QString snapshotOf(const QString &table)
{
    // Snapshot tables live in the temp schema under a quoted name: table T becomes
    // temp."snapshot_T".
    return u"temp.\"snapshot_"_s + table + u"\""_s;
}

// The table's columns but its key, quoted: a row written again under a new key holds the same values.
QStringList valueColumns(sqlite3 *handle, const QString &table)
{
    sqlite3_stmt *columns = nullptr;
    const QByteArray name = table.toUtf8();
    // pk=0 leaves out every column that is part of the primary key.
    sqlite3_prepare_v2(handle, "select name from pragma_table_info(?) where pk=0", -1, &columns, nullptr);
    sqlite3_bind_text(columns, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
    QStringList names;
    while (sqlite3_step(columns) == SQLITE_ROW)
        names.append(u"\""_s + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(columns, 0)))
                     + u"\""_s);
    sqlite3_finalize(columns);
    return names;
}

void stepToEnd(sqlite3 *handle, sqlite3_stmt *statement)
{
    while (true) {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_DONE)
            break;
        if (result != SQLITE_ROW)
            stop(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    // The reset lets the same statement be bound and stepped again for the next row.
    sqlite3_reset(statement);
}

// The values of a row, owned.
class RowValues
{
public:
    RowValues(sqlite3_stmt *statement, int first)
    {
        // Values from column first onward are duplicated, because column values stay valid only
        // until the statement steps or is finalized. With first set to 1, the leading key column
        // of the came query is skipped.
        for (int column = first; column < sqlite3_column_count(statement); ++column)
            m_values.push_back(sqlite3_value_dup(sqlite3_column_value(statement, column)));
    }
    // The source is cleared after the move so that its destructor frees none of the moved values.
    RowValues(RowValues &&other) noexcept : m_values(std::move(other.m_values)) { other.m_values.clear(); }
    RowValues &operator=(RowValues &&) = delete;
    ~RowValues()
    {
        for (sqlite3_value *value : m_values)
            sqlite3_value_free(value);
    }
    void bind(sqlite3_stmt *statement) const
    {
        // Values bind from parameter 1 in column order, which matches the order of
        // TableWrites::columns.
        for (std::size_t column = 0; column < m_values.size(); ++column)
            sqlite3_bind_value(statement, static_cast<int>(column) + 1, m_values[column]);
    }

private:
    std::vector<sqlite3_value *> m_values;
};

// What writing a table's changed rows once takes: rows updated by key, rows inserted, keys deleted.
struct TableWrites {
    QString name;
    QStringList columns;
    // Each update pairs a rowid in the copy with the values it takes.
    std::vector<std::pair<long long, RowValues>> updates;
    std::vector<RowValues> inserts;
    std::vector<long long> deletes;
};

QString rowsAlike(const QStringList &columns, const QString &left, const QString &right)
{
    // The comparison uses is rather than =, so two NULLs match. For columns "a" and "b" the result
    // is s."a" is v."a" and s."b" is v."b".
    QStringList alike;
    for (const QString &column : columns)
        alike.append(left + u'.' + column + u" is "_s + right + u'.' + column);
    return alike.join(u" and "_s);
}

// The writes that leave the table's rows in the copy with the values they have in source now:
// count rows whose values changed since the snapshot.
TableWrites writesOf(sqlite3 *handle, const QString &name, const QStringList &columns, const QString &source,
                     int count)
{
    const QString now = u"select "_s + columns.join(u',') + u" from "_s + source;
    const QString before = u"select "_s + columns.join(u',') + u" from "_s + snapshotOf(name);
    // The rows whose values came, with their keys now, and the keys of the rows whose values went.
    runScript(handle, u"create table temp.came as "_s + now + u" except "_s + before);
    runScript(handle, u"create table temp.went as "_s + before + u" except "_s + now);
    // Each went row is traced back to a snapshot key. Because except removes duplicates, several
    // snapshot rows with identical values become one went row, and min picks a single key for it.
    sqlite3_stmt *went = prepared(handle, u"select min(s.snapshot_key) from temp.went as v join "_s + snapshotOf(name)
                                              + u" as s on "_s + rowsAlike(columns, u"s"_s, u"v"_s)
                                              + u" group by v.rowid"_s);
    std::vector<long long> gone;
    while (sqlite3_step(went) == SQLITE_ROW)
        gone.push_back(sqlite3_column_int64(went, 0));
    sqlite3_finalize(went);
    TableWrites written{name, columns, {}, {}, {}};
    std::vector<RowValues> unplaced;
    // Each came row likewise takes the smallest current rowid that holds its values, and the
    // values follow that rowid from column 1 on.
    sqlite3_stmt *came = prepared(handle, u"select min(t.rowid),v.* from temp.came as v join "_s + source + u" as t on "_s
                                              + rowsAlike(columns, u"t"_s, u"v"_s) + u" group by v.rowid"_s);
    while (sqlite3_step(came) == SQLITE_ROW) {
        // When that rowid is also a key whose values went, the row changed in place: it becomes an
        // update by that key, and the key is used up.
        const auto same = std::find(gone.begin(), gone.end(), sqlite3_column_int64(came, 0));
        if (same == gone.end()) {
            unplaced.emplace_back(came, 1);
            continue;
        }
        written.updates.emplace_back(*same, RowValues(came, 1));
        gone.erase(same);
    }
    sqlite3_finalize(came);
    // The work tables are dropped so that the call for the next table can create them again.
    runScript(handle, u"drop table temp.came; drop table temp.went"_s);
    // Values that came without their own key take the key of values that went, while there is one.
    for (RowValues &values : unplaced) {
        if (gone.empty()) {
            written.inserts.push_back(std::move(values));
            continue;
        }
        // Keys are taken from the back of gone. Two unplaced rows and three remaining keys give
        // two updates and one delete.
        written.updates.emplace_back(gone.back(), std::move(values));
        gone.pop_back();
    }
    written.deletes = gone;
    // Every came row ends as an update or an insert, and every went key as an update or a delete,
    // so the total equals changedRows' count, the larger of the two except counts.
    if (written.updates.size() + written.inserts.size() + written.deletes.size() != static_cast<std::size_t>(count))
        stop(u"the writes of "_s + name + u" are not its changed rows"_s);
    return written;
}

// Runs the writes once and rolls them back, untimed, so that every page they touch (of the
// tables and of their indexes) is in the cache, as the write being measured finds its pages;
// then runs them in one transaction. Milliseconds of that transaction.
double writeOnce(sqlite3 *copy, const std::vector<TableWrites> &writes)
{
    // Three statements per table, in the same order as writes: update by rowid, insert, and delete
    // by rowid.
    std::vector<std::array<sqlite3_stmt *, 3>> statements;
    for (const TableWrites &table : writes) {
        const QString quoted = u"\""_s + table.name + u"\""_s;
        QStringList assignments;
        for (const QString &column : table.columns)
            assignments.append(column + u"=?"_s);
        // Column names arrive already quoted from valueColumns, and the rowid is the update's last
        // parameter, after every column.
        statements.push_back(
            {prepared(copy, u"update "_s + quoted + u" set "_s + assignments.join(u',') + u" where rowid=?"_s),
             prepared(copy, u"insert into "_s + quoted + u"("_s + table.columns.join(u',') + u") values("_s
                                + QStringList(table.columns.size(), u"?"_s).join(u',') + u")"_s),
             prepared(copy, u"delete from "_s + quoted + u" where rowid=?"_s)});
    }
    const auto write = [&] {
        for (std::size_t index = 0; index < writes.size(); ++index) {
            const TableWrites &table = writes[index];
            const auto &[update, insert, remove] = statements[index];
            // Three value columns bind as parameters 1 to 3 and the rowid as parameter 4.
            const int keyIndex = static_cast<int>(table.columns.size()) + 1;
            for (const auto &[key, values] : table.updates) {
                values.bind(update);
                sqlite3_bind_int64(update, keyIndex, key);
                stepToEnd(copy, update);
            }
            for (const RowValues &values : table.inserts) {
                values.bind(insert);
                stepToEnd(copy, insert);
            }
            for (long long key : table.deletes) {
                sqlite3_bind_int64(remove, 1, key);
                stepToEnd(copy, remove);
            }
        }
    };
    runScript(copy, u"begin"_s);
    write();
    runScript(copy, u"rollback"_s);
    // Only the second pass, from begin to commit, is timed; preparing the statements and the
    // warm-up pass lie outside it.
    const double ms = elapsedMs([&] {
        runScript(copy, u"begin"_s);
        write();
        runScript(copy, u"commit"_s);
    });
    for (const auto &each : statements) {
        for (sqlite3_stmt *statement : each)
            sqlite3_finalize(statement);
    }
    return ms;
}

} // namespace

TableSnapshot::TableSnapshot(const QString &path, const QString &copyPath)
    : m_copyPath(copyPath)
{
    // The connection is opened read-only, yet temp tables can still be made, because the temp
    // schema belongs to the connection and not to the file.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        stop(u"cannot read "_s + path);
    sqlite3_stmt *tables = nullptr;
    sqlite3_prepare_v2(m_handle, "select name from sqlite_master where type='table' and name not like 'sqlite_%'", -1,
                       &tables, nullptr);
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const QString table = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
        // The source names the main schema so that it never resolves to a temp table with the same
        // name.
        m_tables.append({table, u"main.\""_s + table + u"\""_s, valueColumns(m_handle, table)});
    }
    sqlite3_finalize(tables);
    // Table and column names come from the database's own schema.
    runScript(m_handle, u"begin"_s);
    // The rowid is kept as snapshot_key beside the value columns, so that a row whose values went
    // can later be traced to its key.
    for (const Table &table : m_tables)
        runScript(m_handle, u"create table "_s + snapshotOf(table.name) + u" as select rowid as snapshot_key,"_s
                                + table.columns.join(u',') + u" from "_s + table.source);
    // The copy is taken while the same transaction is still open, so it holds the rows the
    // snapshot holds.
    if (!m_copyPath.isEmpty()) {
        // Any old file at the copy path is removed first, so the backup starts from an empty
        // database.
        QFile::remove(m_copyPath);
        sqlite3 *copy = nullptr;
        if (sqlite3_open(m_copyPath.toUtf8().constData(), &copy) != SQLITE_OK)
            stop(u"cannot make "_s + m_copyPath);
        sqlite3_backup *backup = sqlite3_backup_init(copy, "main", m_handle, "main");
        // A step of -1 copies every page at once; any result other than SQLITE_DONE stops the
        // benchmark.
        if (backup == nullptr || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
            stop(u"cannot copy "_s + path);
        sqlite3_backup_finish(backup);
        sqlite3_close(copy);
    }
    runScript(m_handle, u"commit"_s);
}

TableSnapshot::~TableSnapshot()
{
    sqlite3_close(m_handle);
    if (!m_copyPath.isEmpty())
        QFile::remove(m_copyPath);
}

// A row changed in place leaves one set of values and brings another; a row added or taken
// away does one of them: each of those is one row to write at the least.
std::map<QString, int> TableSnapshot::changedRows() const
{
    std::map<QString, int> changed;
    for (const Table &table : m_tables) {
        const QString columns = table.columns.join(u',');
        const QString now = u"select "_s + columns + u" from "_s + table.source;
        const QString before = u"select "_s + columns + u" from "_s + snapshotOf(table.name);
        // The larger of the two counts is taken: 5 new value sets and 2 gone give 5 writes, two of
        // which reuse the gone keys.
        const long long rows =
            std::max(countOf(m_handle, u"select count(*) from ("_s + now + u" except "_s + before + u")"_s),
                     countOf(m_handle, u"select count(*) from ("_s + before + u" except "_s + now + u")"_s));
        if (rows > 0)
            changed[table.name] = static_cast<int>(rows);
    }
    return changed;
}

double TableSnapshot::writeChangesToCopy() const
{
    // Only a snapshot made with a copy path can write its changes.
    if (m_copyPath.isEmpty())
        stop(u"the snapshot has no copy to write into"_s);
    std::vector<TableWrites> writes;
    for (const auto &[name, count] : changedRows()) {
        // changedRows names only tables taken from m_tables, so this search finds a match.
        const auto table = std::find_if(m_tables.cbegin(), m_tables.cend(),
                                        [&](const Table &each) { return each.name == name; });
        // Every write is worked out on the snapshot connection before the copy is opened, so the
        // timed transaction does no comparing.
        writes.push_back(writesOf(m_handle, name, table->columns, table->source, count));
    }
    sqlite3 *copy = nullptr;
    if (sqlite3_open(m_copyPath.toUtf8().constData(), &copy) != SQLITE_OK)
        stop(u"cannot open "_s + m_copyPath);
    const double ms = writeOnce(copy, writes);
    sqlite3_close(copy);
    return ms;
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
    sqlite3_stmt *insert = prepared(handle, u"insert into "_s + table + u"("_s + names.join(u',') + u") values("_s
                                                + QStringList(names.size(), u"?"_s).join(u',') + u")"_s);
    const QByteArray text = u"项目名称"_s.toUtf8();
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < types.size(); ++column) {
            const int index = column + 1;
            // Declared types are compared as exact text, and any other declaration is bound as
            // text. For row 4, an INTEGER column gets 4 and a REAL column gets 5.0.
            if (types.at(column) == u"INTEGER")
                sqlite3_bind_int(insert, index, row);
            else if (types.at(column) == u"REAL")
                sqlite3_bind_double(insert, index, row * 1.25);
            else
                sqlite3_bind_text(insert, index, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            stop(QString::fromUtf8(sqlite3_errmsg(handle)));
        // The reset lets the single prepared insert be reused for every row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

} // namespace

std::map<QString, int> printRows(const char *what, const WrittenRows &written)
{
    const std::map<QString, int> rows = written.rows();
    int total = 0;
    // The output reads like "calc: A 3 B 2 (5 rows in 9 writes)".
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
    // Any old file at path is removed first, so the schema script runs on an empty database.
    QFile::remove(path);
    sqlite3 *handle = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &handle) != SQLITE_OK)
        stop(u"cannot make the floor database"_s);
    // Creating the schema happens outside the timing; only the inserts and their transaction are
    // measured.
    runScript(handle, QString::fromUtf8(readSource(u"resources/sql/project_schema.sql"_s)));
    const double ms = elapsedMs([&] {
        runScript(handle, u"begin"_s);
        // Tables are filled in the map's order, sorted by name.
        for (const auto &[table, count] : rows)
            insertRows(handle, table, count);
        runScript(handle, u"commit"_s);
    });
    sqlite3_close(handle);
    QFile::remove(path);
    return ms;
}

