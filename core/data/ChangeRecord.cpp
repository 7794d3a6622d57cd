/*
 * Installs and reads a change log kept by SQLite triggers. Each recorded table gets three
 * triggers, for insert, delete and update, and each writes a row of sub-project, sheet, row id and
 * quantity flag into InputChange. install creates the table and any missing trigger. position
 * gives the log's latest autoincrement id, since reads the entries after such an id for one sheet,
 * and discardAfter and pruneUpTo delete entries after or up to one. isOwnTrigger rebuilds a
 * trigger's statement from the same table list in order to recognise it.
 */
#include "core/data/ChangeRecord.h"

#include "core/data/FirstValue.h"
#include "core/data/KeptStatements.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

const QString RecordTable = u"InputChange"_s;

// A table the steps read: the sheet of a row (as an expression of the row, "%1" standing for
// new or old) and the columns whose change alone is a quantity edit of a quota row. The
// settings the steps read (GCCS) are not recorded: a sheet's mark holds them by their meaning.
struct RecordedTable {
    QString name;
    QString sheet;
    QStringList quantityColumns;
};

// A component line belongs to the sheet of its quota row; one whose row is gone counts for
// every sheet.
const RecordedTable RecordedTables[] = {
    {u"GCL"_s, u"%1.ZLB"_s, {u"SL"_s, u"JSS"_s, u"JSSSM"_s, u"JJ"_s, u"HJ"_s}},
    {u"ZCSB"_s, u"%1.ZLB"_s, {}},
    {u"ZMCJ"_s, u"coalesce((select ZLB from GCL where ID=%1.DEID),0)"_s, {}},
    {u"DETZ"_s, u"%1.ZLB"_s, {}},
    {u"ZSTZ"_s, u"%1.ZLB"_s, {}},
    {u"QFB"_s, u"%1.ZLB"_s, {}},
    {u"QTF"_s, u"0"_s, {}},
    {u"BZJC"_s, u"%1.ZLB"_s, {}},
};

// Columns come back in the table's declared order. The trigger text is built in that order, so
// isOwnTrigger must be given its columns the same way or its comparison fails. A failed read gives
// an empty list.
QStringList columnsOf(const QSqlDatabase &project, const QString &table, QString *error)
{
    QSqlQuery query(project);
    QStringList columns;
    if (!runStatement(query, u"select name from pragma_table_info(?)"_s, {table}, error))
        return {};
    while (query.next())
        columns.append(query.value(0).toString());
    return columns;
}

// The sheet of the row ("new" or "old").
QString sheetOf(const RecordedTable &table, const QString &row)
{
    // Every "%1" is replaced. For ZMCJ and "old" this gives "coalesce((select ZLB from GCL where
    // ID=old.DEID),0)", and for QTF the sheet is always 0.
    return QString(table.sheet).replace(u"%1"_s, row);
}

// For GCL, "new" and quantity "0" this gives "insert into InputChange(GCID,ZLB,RowID,Quantity)
// values(new.GCID,new.ZLB,new.ID,0);".
QString entry(const RecordedTable &table, const QString &row, const QString &quantity)
{
    return u"insert into %1(GCID,ZLB,RowID,Quantity) values(%2.GCID,%3,%2.ID,%4);"_s.arg(
        RecordTable, row, sheetOf(table, row), quantity);
}

const QString Events[] = {u"insert"_s, u"delete"_s, u"update"_s};

// For example "InputChange_GCL_update". install and isOwnTrigger both find triggers by this name.
QString triggerName(const QString &table, const QString &event)
{
    return u"%1_%2_%3"_s.arg(RecordTable, table, event);
}

// The statement creating the trigger of one table for one event, as the project's schema keeps
// it; empty for another event.
QString triggerOf(const RecordedTable &table, const QString &event, const QStringList &columns)
{
    // The schema keeps the statement as written, its first two words in capitals.
    const QString prefix = u"CREATE TRIGGER %1 after %2 on %3 "_s.arg(triggerName(table.name, event), event, table.name);
    QStringList changed;
    QStringList othersKept;
    for (const QString &column : columns) {
        // "is not" treats NULL against a value as a change and NULL against NULL as equal, so
        // nullable columns compare without special cases.
        const QString differs = u"old.%1 is not new.%1"_s.arg(quotedIdentifier(column));
        changed.append(differs);
        if (!table.quantityColumns.contains(column))
            othersKept.append(u"old.%1 is new.%1"_s.arg(quotedIdentifier(column)));
    }
    // For GCL the logged quantity is 1 only when new.SJLB exceeds 9 and every column outside
    // quantityColumns kept its value. Tables with no quantity columns always log 0, which since()
    // reads as a change that is not a quantity edit.
    const QString quantity = table.quantityColumns.isEmpty()
                                 ? u"0"_s
                                 : u"(new.SJLB>9 and "_s + othersKept.join(u" and "_s) + u')';
    // The update trigger fires only when some column differs, so a row rewritten with its own
    // values leaves no entry.
    const QString updateWhen = u"when "_s + changed.join(u" or "_s);
    // A row moved to another sub-project or sheet leaves the one it was in as well.
    const QString leftBehind = u"insert into %1(GCID,ZLB,RowID,Quantity) select old.GCID,%2,old.ID,0 "
                               "where old.GCID is not new.GCID or %2 is not %3;"_s.arg(
                                   RecordTable, sheetOf(table, u"old"_s), sheetOf(table, u"new"_s));
    // Inserts and deletes always log quantity 0, since a row that appears or goes is more than a
    // quantity edit.
    if (event == u"insert"_s)
        return prefix + u"begin "_s + entry(table, u"new"_s, u"0"_s) + u" end"_s;
    if (event == u"delete"_s)
        return prefix + u"begin "_s + entry(table, u"old"_s, u"0"_s) + u" end"_s;
    if (event == u"update"_s)
        return prefix + updateWhen + u" begin "_s + entry(table, u"new"_s, quantity) + leftBehind + u" end"_s;
    return {};
}

// Returns false only when the count cannot be read. Otherwise *found tells whether an object of
// that type has the name, matched without regard to case.
bool exists(const QSqlDatabase &project, const QString &type, const QString &name, bool *found, QString *error)
{
    const std::optional<QVariant> value = firstValue(
        project, u"select count(1) from sqlite_master where type=? and name=? collate nocase"_s, {type, name}, error);
    if (!value)
        return false;
    *found = value->toInt() > 0;
    return true;
}

// Each missing piece is created on its own, so a project that has the table but lacks one trigger
// gets only that trigger. *added turns true as soon as anything was missing.
bool installIn(const QSqlDatabase &project, bool *added, QString *error)
{
    QSqlQuery query(project);
    bool found = false;
    if (!exists(project, u"table"_s, RecordTable, &found, error))
        return false;
    *added = !found;
    if (!found
        && !runStatement(query,
                         u"create table %1(ID INTEGER PRIMARY KEY AUTOINCREMENT,GCID INTEGER,ZLB INTEGER,"
                         "RowID INTEGER,Quantity INTEGER NOT NULL DEFAULT 0)"_s.arg(RecordTable),
                         {}, error))
        return false;
    for (const RecordedTable &table : RecordedTables) {
        const QStringList columns = columnsOf(project, table.name, error);
        // A table that reports no columns stops the install; an empty column list could not
        // produce a valid update trigger.
        if (columns.isEmpty())
            return false;
        for (const QString &event : Events) {
            if (!exists(project, u"trigger"_s, triggerName(table.name, event), &found, error))
                return false;
            *added = *added || !found;
            // An existing trigger of the same name is left as it is, whatever its statement says.
            if (!found && !runStatement(query, triggerOf(table, event, columns), {}, error))
                return false;
        }
    }
    return true;
}

} // namespace

// Only a name produced by triggerName is considered. For such a name, the statement must match
// exactly what triggerOf writes for that table's current columns, and every other name is not the
// record's own.
bool ChangeRecord::isOwnTrigger(const QString &name, const QString &statement,
                                const std::function<QStringList(const QString &table)> &columnsOf)
{
    for (const RecordedTable &table : RecordedTables) {
        for (const QString &event : Events) {
            if (name == triggerName(table.name, event))
                return statement == triggerOf(table, event, columnsOf(table.name));
        }
    }
    return false;
}

bool ChangeRecord::install(const QSqlDatabase &project, bool *added, QString *error)
{
    *added = false;
    // *added is cleared before the transaction, so a failure still leaves it defined. The whole
    // install runs through runInTransaction.
    return runInTransaction(project, [&] { return installIn(project, added, error); }, error);
}

std::optional<qint64> ChangeRecord::position(const QSqlDatabase &project)
{
    std::optional<KeptQuery> query =
        KeptQuery::tryRun(project, u"select exists(select 1 from sqlite_master where type='table' and name=?),"
                                   "(select seq from sqlite_sequence where name=?)"_s,
                          {RecordTable, RecordTable}, nullptr);
    // The first column tells whether InputChange exists at all. Without it there is no record and
    // no position.
    if (!query || !query->next() || !query->value(0).toBool())
        return std::nullopt;
    // A record that exists but has never been written has no sqlite_sequence row. The null value
    // then reads as 0, a position before every entry.
    return query->value(1).toLongLong();
}

// Entries of sheet 0 are included for every zlb, because they stand for what every sheet reads.
std::optional<ChangeRecord::Changes> ChangeRecord::since(const QSqlDatabase &project, int gcid, int zlb,
                                                         qint64 position)
{
    std::optional<KeptQuery> query = KeptQuery::tryRun(
        project, u"select RowID,Quantity from %1 where ID>? and GCID=? and ZLB in (0,?)"_s.arg(RecordTable),
        {position, gcid, zlb}, nullptr);
    if (!query)
        return std::nullopt;
    Changes changes;
    while (query->next()) {
        changes.any = true;
        // An entry with quantity 0, or with no row id, makes the whole result more than quantity
        // edits. Any other entry adds its row once. For example, (5,1), (5,1), (7,0) gives any
        // true, onlyQuantities false and quantityRows [5].
        if (query->value(1).toInt() == 0 || query->isNull(0))
            changes.onlyQuantities = false;
        else if (!changes.quantityRows.contains(query->value(0).toInt()))
            changes.quantityRows.append(query->value(0).toInt());
    }
    return changes;
}

bool ChangeRecord::discardAfter(const QSqlDatabase &project, qint64 position, QString *error)
{
    // Entries of every sub-project after position are removed, not only those of one sheet.
    return KeptQuery::tryRun(project, u"delete from %1 where ID>?"_s.arg(RecordTable), {position}, error).has_value();
}

bool ChangeRecord::pruneUpTo(const QSqlDatabase &project, int gcid, qint64 position, QString *error)
{
    QSqlQuery query(project);
    // Only sub-project gcid loses entries; those of other sub-projects up to the same position
    // stay.
    return runStatement(query, u"delete from %1 where GCID=? and ID<=?"_s.arg(RecordTable), {gcid, position}, error);
}
