#pragma once

#include "core/gridkit/GridColumn.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

// Colours and hints by cell: returns the value for the role, or an invalid QVariant.
using GridRoleHook = std::function<QVariant(const QModelIndex &index, int role)>;

// Writes one field of one row by its key with bound values; false with the driver's text.
// Table and field names come from the program, never from input.
bool writeGridField(const QSqlDatabase &database, const QString &table, const QString &keyField,
                    const QVariant &key, const QString &field, const QVariant &value, QString *error);

// What the table and the tree model share: the rows of a statement with bound values, cells
// shown and edited by the column specs, and edits written back by key. Every field of the
// statement stays reachable with value(index, field), also those without a column. An edit
// (setData with EditRole, or CheckStateRole on a check column) is written at once with
// "update <table> set <field>=? where <key>=?"; a failed write returns false, keeps the old
// value and emits writeFailed(text). The role hook's values take precedence over the columns'.
// A model keeps the name of its connection, not the connection, so that a connection can be
// closed while a grid over it still exists; reading or writing then fails with a reason.
// A subclass lays the rows out (rowsRead) and tells which row an index shows (storedRowOf).
class GridModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Reads the rows of the statement; false (no rows) with lastError() on failure.
    bool select(const QString &sql, const QVariantList &values = {});
    // Reads again with the statement of the last select.
    bool reselect();
    QString lastError() const { return m_lastError; }
    // The statement of the last select and its bound values.
    const QString &statement() const { return m_sql; }
    const QVariantList &statementValues() const { return m_values; }

    void setRoleHook(GridRoleHook hook) { m_hook = std::move(hook); }
    const GridColumn &column(int column) const { return m_columns.at(column); }
    // Shows the column's numbers by another display format (the decimals of the settings
    // changed while its grid was kept).
    void setColumnFormat(int column, const QString &format);
    // The column showing this field, or -1.
    int columnOf(const QString &field) const;
    // The names of the statement's fields.
    const QStringList &fields() const { return m_fields; }
    // Any field of the row an index shows; invalid for an unknown field.
    QVariant value(const QModelIndex &index, const QString &field) const;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void writeFailed(const QString &error);

protected:
    GridModel(const QSqlDatabase &database, QList<GridColumn> columns, QString table, QString keyField,
              QObject *parent);

    // Lays out the rows just read (none after a failure), inside the model's reset.
    virtual void rowsRead() {}
    // The position among the rows read of the row a valid index shows.
    virtual std::size_t storedRowOf(const QModelIndex &index) const = 0;

    // The rows read, each with the statement's fields in order.
    const std::vector<QVariantList> &storedRows() const { return m_rows; }
    // The row of the last statement whose field holds this value, read again; nothing when the
    // statement no longer reads exactly one such row with the same fields.
    std::optional<QVariantList> readRowAgain(const QString &field, const QVariant &value) const;
    // Puts a row read again in place of a row read; the caller tells the views.
    void replaceStoredRow(std::size_t row, QVariantList values) { m_rows.at(row) = std::move(values); }
    // The position of a field among the statement's fields, without regard to case; -1 when absent.
    qsizetype fieldPosition(const QString &field) const;
    // A field of a row read; invalid for an unknown field or row.
    QVariant storedValue(std::size_t row, const QString &field) const;
    const QString &keyField() const { return m_keyField; }

private:
    QSqlDatabase connection() const { return QSqlDatabase::database(m_connectionName, false); }

    QString m_connectionName;
    QList<GridColumn> m_columns;
    QString m_table;
    QString m_keyField;
    QString m_sql;
    QVariantList m_values;
    QStringList m_fields;
    QHash<QString, qsizetype> m_positions; // field name, lower-cased, to its position
    std::vector<QVariantList> m_rows;
    QString m_lastError;
    GridRoleHook m_hook;
};
