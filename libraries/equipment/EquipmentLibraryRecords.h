#pragma once

#include "core/data/SqlStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The row commands of the equipment-material library editor over SCB of an open library.
// Each command runs in one transaction: on failure nothing of it stays and the reason is given.
// Rows are kept in PX order; inserting shifts the rows behind, deleting closes the gap.
namespace EquipmentLibraryRecords {

// Every row in PX order, or the rows whose name (or initials, upper-cased) hold every word of
// the search text; blanks and commas separate words, double quotes group them.
BoundStatement rowsStatement(const QString &searchText);

// Inserts a blank row at the place of the row with beforePx (which moves down by one), or at
// the end when there is none; returns the new row's PX.
std::optional<qint64> insertBlank(const QSqlDatabase &db, std::optional<qint64> beforePx, QString *error);

// Inserts a copy of row sourceId (every column but the remark) at its place, so that the source
// moves down by one; a blank row at the end when there is no source. Returns the copy's PX.
std::optional<qint64> insertCopy(const QSqlDatabase &db, std::optional<qint64> sourceId, QString *error);

// Deletes row id and closes the gap in PX behind it.
bool deleteRow(const QSqlDatabase &db, qint64 id, QString *error);

// Moves the rows ids, in their PX order, in front of the row that has PX beforePx: the rows from
// beforePx on move back by the count + 1 and the moved rows take beforePx + 1 onwards.
bool moveRows(const QSqlDatabase &db, const QList<qint64> &ids, qint64 beforePx, QString *error);

// Sets the field of the rows ids to value (null for an empty text in a numeric field). The field
// must be one of the editor's columns.
bool setField(const QSqlDatabase &db, const QList<qint64> &ids, const QString &field, const QVariant &value,
              QString *error);

// Recomputes the initials ZJF of every row from its name and model (规格); progress gets the
// number of rows done and the total.
bool tidyInitials(const QSqlDatabase &db, const std::function<void(int done, int total)> &progress,
                  QString *error);

// Sets the market price SCJG of every row to 0.
bool clearMarketPrices(const QSqlDatabase &db, QString *error);

// The initials of a row: those of name, blank and model (规格), trimmed.
QString initialsOf(const QString &name, const QString &model);

} // namespace EquipmentLibraryRecords
