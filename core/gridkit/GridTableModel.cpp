/*
 * Presents the rows read by GridModel as a flat table in which view row i is stored row i and no
 * index has children. It adds lookups by row number and by key, and rereadRow, which swaps one
 * cached row for its fresh copy and repaints only that row.
 */
#include "core/gridkit/GridTableModel.h"

GridTableModel::GridTableModel(const QSqlDatabase &database, QList<GridColumn> columns, QString table,
                               QString keyField, QObject *parent)
    : GridModel(database, std::move(columns), std::move(table), std::move(keyField), parent)
{
}

QVariant GridTableModel::value(int row, const QString &field) const
{
    // Negative rows are rejected before the cast to size_t, where -1 would wrap to a huge
    // position; storedValue rejects rows that are too large.
    return row >= 0 ? storedValue(static_cast<std::size_t>(row), field) : QVariant();
}

int GridTableModel::rowOfKey(const QVariant &keyValue) const
{
    // This is a linear scan comparing keys as QVariants; the first matching row wins.
    for (int row = 0; row < rowCount(); ++row) {
        if (key(row) == keyValue)
            return row;
    }
    return -1;
}

bool GridTableModel::rereadRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    std::optional<QVariantList> values = readRowAgain(keyField(), key(row));
    if (!values)
        return false;
    // Here storedRowOf(index(row, 0)) equals row. The row is read and replaced only when
    // readRowAgain found exactly one match with the same fields.
    replaceStoredRow(storedRowOf(index(row, 0)), std::move(*values));
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

QModelIndex GridTableModel::index(int row, int column, const QModelIndex &parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex GridTableModel::parent(const QModelIndex &) const
{
    return {};
}

int GridTableModel::rowCount(const QModelIndex &parent) const
{
    // Any valid parent has no rows, which keeps the model flat.
    return parent.isValid() ? 0 : static_cast<int>(storedRows().size());
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = GridModel::flags(index);
    return index.isValid() ? flags | Qt::ItemNeverHasChildren : flags;
}

std::size_t GridTableModel::storedRowOf(const QModelIndex &index) const
{
    return static_cast<std::size_t>(index.row());
}
