/*
 * Implements the row commands on SCB that the editor runs. Each command that changes rows wraps
 * its statements in runInTransaction: a step that fails returns false or no value, and the whole
 * command is undone with error filled in. PX holds the display order. An insert first shifts every
 * PX from the chosen place up by one; a delete shifts the rows behind down by one. A move opens a
 * gap and assigns fresh PX values. rowsStatement builds the select the dialog rereads with, and
 * initialsOf derives ZJF through TDM::GetHzPy.
 */
#include "libraries/equipment/EquipmentLibraryRecords.h"

#include "core/data/FirstValue.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "core/data/LibrarySearch.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace EquipmentLibraryRecords {

namespace {

// The columns the editor shows and may set in bulk; the numeric ones take null for empty text.
const QStringList TextFields{u"DH"_s, u"MC"_s, u"GG"_s, u"DW"_s, u"YSFL"_s, u"LY"_s, u"ZL"_s, u"BeiZhu"_s};
// setField stores null for a blank text in these columns and accepts only names from the two
// lists.
const QStringList NumericFields{u"SB"_s, u"SCJG"_s, u"DZ"_s, u"BZXS"_s, u"XHXS"_s};

// A fresh query per statement, so no earlier result stays bound.
bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery query(db);
    return runStatement(query, sql, values, error);
}

std::optional<qint64> nextPx(const QSqlDatabase &db, QString *error)
{
    // One past the largest PX, or 1 for an empty table: with a largest PX of 7 the new row gets 8.
    const auto last = firstValue(db, u"select coalesce(max(PX), 0) + 1 from SCB"_s, {}, error);
    return last ? std::optional<qint64>(last->toLongLong()) : std::nullopt;
}

// The place a new row takes: that of beforePx, whose row and those behind it move down by one,
// or the end.
std::optional<qint64> makeRoom(const QSqlDatabase &db, std::optional<qint64> beforePx, QString *error)
{
    // Without a place the row goes to the end and nothing is shifted.
    if (!beforePx)
        return nextPx(db, error);
    // With rows at PX 5, 6 and 7 and beforePx 5, they become 6, 7 and 8, leaving 5 free for the
    // new row.
    if (!run(db, u"update SCB set PX=PX+1 where PX>=?"_s, {*beforePx}, error))
        return std::nullopt;
    return beforePx;
}

std::optional<qint64> insertInTransaction(const QSqlDatabase &db,
                                          const std::function<std::optional<qint64>()> &work, QString *error)
{
    std::optional<qint64> px;
    // Returning no PX makes the transaction fail, so a shift done by makeRoom is undone along with
    // the rest.
    const bool done = runInTransaction(db, [&] {
        px = work();
        return px.has_value();
    }, error);
    // A failed commit gives no PX even when work produced one.
    return done ? px : std::nullopt;
}

} // namespace

BoundStatement rowsStatement(const QString &searchText)
{
    const QStringList words = LibrarySearch::splitWords(searchText);
    // An empty or blank search reads the whole table; rows with the same PX keep ID order.
    if (words.isEmpty())
        return {u"select * from SCB order by PX, ID"_s, {}};
    const BoundStatement conditions = LibrarySearch::wordConditions(words, u"MC"_s);
    // The word conditions' values go on as the statement's bindings, in their order.
    return {u"select * from SCB where "_s + conditions.sql + u" order by PX, ID"_s, conditions.values};
}

std::optional<qint64> insertBlank(const QSqlDatabase &db, std::optional<qint64> beforePx, QString *error)
{
    return insertInTransaction(db, [&]() -> std::optional<qint64> {
        const std::optional<qint64> px = makeRoom(db, beforePx, error);
        if (!px || !run(db, u"insert into SCB(PX) values(?)"_s, {*px}, error))
            return std::nullopt;
        return px;
    }, error);
}

std::optional<qint64> insertCopy(const QSqlDatabase &db, std::optional<qint64> sourceId, QString *error)
{
    // Without a source, a blank row is appended.
    if (!sourceId)
        return insertBlank(db, std::nullopt, error);
    return insertInTransaction(db, [&]() -> std::optional<qint64> {
        const auto sourcePx = firstValue(db, u"select PX from SCB where ID=?"_s, {*sourceId}, error);
        if (!sourcePx)
            return std::nullopt;
        // An invalid value stands for no row with that ID; a missing result, checked just above,
        // means the query itself failed.
        if (!sourcePx->isValid()) {
            *error = u"材料库中没有这一行。"_s;
            return std::nullopt;
        }
        // The copy takes the source's PX, and the source moves down one. ID and BeiZhu are not in
        // the column list, so they are not copied.
        const std::optional<qint64> px = makeRoom(db, sourcePx->toLongLong(), error);
        if (!px || !run(db,
                        u"insert into SCB(PX,DH,MC,GG,DW,SCJG,DZ,BZXS,YSFL,XHXS,SB,LY,ZL,ZJF,CLYT,Ini,ppbz) "
                        "select ?,DH,MC,GG,DW,SCJG,DZ,BZXS,YSFL,XHXS,SB,LY,ZL,ZJF,CLYT,Ini,ppbz from SCB where ID=?"_s,
                        {*px, *sourceId}, error))
            return std::nullopt;
        return px;
    }, error);
}

bool clearMarketPrices(const QSqlDatabase &db, QString *error)
{
    // Prices become 0, not null.
    return runInTransaction(db, [&] { return run(db, u"update SCB set SCJG=0"_s, {}, error); }, error);
}

bool deleteRow(const QSqlDatabase &db, qint64 id, QString *error)
{
    return runInTransaction(db, [&] {
        const auto px = firstValue(db, u"select PX from SCB where ID=?"_s, {id}, error);
        if (!px)
            return false;
        // A row that is already gone counts as done.
        if (!px->isValid())
            return true;
        // Deleting the row at PX 5 turns 6 and 7 into 5 and 6.
        return run(db, u"delete from SCB where ID=?"_s, {id}, error)
               && run(db, u"update SCB set PX=PX-1 where PX>=?"_s, {*px}, error);
    }, error);
}

bool moveRows(const QSqlDatabase &db, const QList<qint64> &ids, qint64 beforePx, QString *error)
{
    // No ids: success, without opening a transaction.
    if (ids.isEmpty())
        return true;
    QVariantList idValues;
    for (const qint64 id : ids)
        idValues << id;
    return runInTransaction(db, [&] {
        QSqlQuery ordered(db);
        // Reading the ids back in PX order keeps the rows' list order whatever order they were
        // selected in. Ids that no longer exist drop out here.
        if (!runStatement(ordered, u"select ID from SCB where ID in ("_s + placeholderList(idValues.size())
                                       + u") order by PX, ID"_s,
                          idValues, error))
            return false;
        QList<qint64> moving;
        while (ordered.next())
            moving << ordered.value(0).toLongLong();
        // Example: beforePx 4 and two moved rows at PX 9 and 10. Every PX from 4 up rises by 3, so
        // the old row at 4 goes to 7. The moved rows then take 5 and 6, in front of it. PX 4, 12
        // and 13 stay unused.
        if (!run(db, u"update SCB set PX=PX+? where PX>=?"_s, {moving.size() + 1, beforePx}, error))
            return false;
        for (qsizetype i = 0; i < moving.size(); ++i) {
            if (!run(db, u"update SCB set PX=? where ID=?"_s, {beforePx + i + 1, moving.at(i)}, error))
                return false;
        }
        return true;
    }, error);
}

bool setField(const QSqlDatabase &db, const QList<qint64> &ids, const QString &field, const QVariant &value,
              QString *error)
{
    // field is pasted into the update text, so only names in the two lists are accepted.
    const bool numeric = NumericFields.contains(field);
    if (!numeric && !TextFields.contains(field)) {
        *error = u"不能统一设置这一列。"_s;
        return false;
    }
    // "  " for SCJG is stored as null; for MC it is stored as given.
    const QVariant stored = numeric && value.toString().trimmed().isEmpty() ? QVariant() : value;
    return runInTransaction(db, [&] {
        // all_of stops at the first failing update, and the false result undoes the updates
        // already made.
        return std::all_of(ids.cbegin(), ids.cend(), [&](qint64 id) {
            return run(db, u"update SCB set "_s + field + u"=? where ID=?"_s, {stored, id}, error);
        });
    }, error);
}

QString initialsOf(const QString &name, const QString &model)
{
    // Joins name and model with a blank; trimming drops outer blanks from the result, for example
    // when model is empty.
    return TDM::GetHzPy(name + u' ' + model).trimmed();
}

bool tidyInitials(const QSqlDatabase &db, const std::function<void(int done, int total)> &progress,
                  QString *error)
{
    return runInTransaction(db, [&] {
        QSqlQuery rows(db);
        // All rows are read and their initials computed before any update runs, so updates never
        // touch the open result.
        if (!runStatement(rows, u"select ID, MC, GG from SCB order by PX, ID"_s, {}, error))
            return false;
        QList<std::pair<qint64, QString>> initials;
        while (rows.next())
            initials.append({rows.value(0).toLongLong(), initialsOf(rows.value(1).toString(), rows.value(2).toString())});
        const int total = int(initials.size());
        // progress is called after each row with (1, n) up to (n, n), and never for an empty
        // table.
        for (int i = 0; i < total; ++i) {
            if (!run(db, u"update SCB set ZJF=? where ID=?"_s, {initials.at(i).second, initials.at(i).first}, error))
                return false;
            if (progress)
                progress(i + 1, total);
        }
        return true;
    }, error);
}

} // namespace EquipmentLibraryRecords
