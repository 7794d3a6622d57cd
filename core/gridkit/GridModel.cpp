/*
 * Reads a statement's rows into memory and serves them to Qt views as cells shaped by the column
 * specs, writing each edit straight back to one table by key. select keeps the statement and its
 * bound values, and reselect reads them inside a model reset. It also rebuilds the lower-cased
 * name-to-position map that fieldPosition, storedValue and setData rely on, then lets the subclass
 * lay the rows out through rowsRead before the reset ends. data asks the role hook first and
 * otherwise formats the stored value with cellData. setData turns the role's value into a stored
 * value with valueToStore, writes it with writeGridField, and only after that changes the cached
 * cell.
 */
#include "core/gridkit/GridModel.h"

#include "core/data/SqlStatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The rows of a statement with bound values and the names of its fields; false with the
// database's message in error.
bool readStatementRows(const QSqlDatabase &database, const QString &sql, const QVariantList &values,
                       QStringList *fields, std::vector<QVariantList> *rows, QString *error)
{
    // Forward-only, because the rows are read once from front to back and never revisited through
    // the query.
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // On failure this returns before anything is appended, so the caller's field and row lists
    // stay as they were.
    if (!runStatement(query, sql, values, error))
        return false;
    // The record of the executed query gives the result's columns, so position i in every row
    // matches the i-th field name.
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        fields->append(record.fieldName(i));
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        rows->push_back(std::move(row));
    }
    return true;
}

// The value to store for setData (a null for an emptied cell), or nothing when the role edits nothing.
std::optional<QVariant> valueToStore(const GridColumn &column, const QVariant &value, int role)
{
    // Check columns always store 1 or 0. Under CheckStateRole, Qt::Checked (2) stores 1, while
    // Unchecked (0) and PartiallyChecked (1) store 0. Under EditRole, any nonzero int stores 1.
    if (column.checkColumn) {
        if (role == Qt::CheckStateRole)
            return QVariant(value.toInt() == Qt::Checked ? 1 : 0);
        if (role == Qt::EditRole)
            return QVariant(value.toInt() != 0 ? 1 : 0);
        return std::nullopt;
    }
    // Other columns accept only EditRole; any other role yields nothing, and setData then returns
    // false without writing.
    if (role != Qt::EditRole)
        return std::nullopt;
    return column.editedValue(value);
}

// data() of a cell whose stored value is given.
QVariant cellData(const GridColumn &column, const QVariant &value, int role)
{
    // Roles not listed fall to the default and return an invalid QVariant, which views treat as no
    // data for that role.
    switch (role) {
    case Qt::DisplayRole:
        return column.displayText(value);
    case Qt::EditRole:
        return column.editText(value);
    case GridRole::RawValueRole:
        return value;
    case Qt::CheckStateRole:
        // Only check columns answer CheckStateRole, so views draw no check box in other columns.
        if (column.checkColumn)
            return value.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    // PickTextsRole and PickValuesRole walk the same lookup in the same order, so the i-th text
    // pairs with the i-th value. For example, {{1,"A"},{2,"B"}} gives ["A","B"] and [1,2].
    case GridRole::PickTextsRole: {
        QStringList texts;
        for (const auto &item : column.lookup)
            texts.append(item.second);
        return texts;
    }
    case GridRole::PickValuesRole: {
        QVariantList values;
        for (const auto &item : column.lookup)
            values.append(item.first);
        return values;
    }
    default:
        return {};
    }
}

} // namespace

bool writeGridField(const QSqlDatabase &database, const QString &table, const QString &keyField,
                    const QVariant &key, const QString &field, const QVariant &value, QString *error)
{
    QSqlQuery query(database);
    // The two placeholders are bound in text order, the new value first and the key second. With
    // table T, field F and key K this runs "update T set F=? where K=?" with {value, key}.
    return runStatement(query, u"update " + table + u" set " + field + u"=? where " + keyField + u"=?", {value, key},
                        error);
}

// Only the connection's name is stored; each read or write looks the connection up again through
// connection().
GridModel::GridModel(const QSqlDatabase &database, QList<GridColumn> columns, QString table, QString keyField,
                     QObject *parent)
    : QAbstractItemModel(parent),
      m_connectionName(database.connectionName()),
      m_columns(std::move(columns)),
      m_table(std::move(table)),
      m_keyField(std::move(keyField))
{
}

bool GridModel::select(const QString &sql, const QVariantList &values)
{
    // The statement and values are kept before reading, so a later reselect or readRowAgain reuses
    // them even when this read fails.
    m_sql = sql;
    m_values = values;
    return reselect();
}

bool GridModel::reselect()
{
    // Rows, fields, positions and the error are all replaced between beginResetModel and
    // endResetModel, so views never see old rows alongside new field positions. After a failure
    // there are no rows.
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    m_lastError.clear();
    const bool done = readStatementRows(connection(), m_sql, m_values, &m_fields, &m_rows, &m_lastError);
    m_positions.clear();
    // The map is filled from the last field to the first, so when two fields differ only in case
    // the earlier one wins. For fields ID, Name, id, "id" is set to 2 and then overwritten with 0.
    for (qsizetype i = m_fields.size() - 1; i >= 0; --i)
        m_positions.insert(m_fields.at(i).toLower(), i);
    // rowsRead runs after the position map is rebuilt, so the subclass can use fieldPosition, and
    // before endResetModel, so views only ask for rows once they are laid out.
    rowsRead();
    endResetModel();
    return done;
}

std::optional<QVariantList> GridModel::readRowAgain(const QString &field, const QVariant &value) const
{
    // The statement is the model's own; the field goes in quoted, the value bound.
    QVariantList values = m_values;
    // The extra value goes last because its placeholder follows the whole wrapped statement. For
    // example, "select … where LB=?" with {lb} becomes "select * from (select … where LB=?) where
    // <field>=?" with {lb, value}.
    values.append(value);
    QStringList fields;
    std::vector<QVariantList> rows;
    QString error;
    // The field name passes through quotedIdentifier, while the value is bound rather than written
    // into the text.
    if (!readStatementRows(connection(), u"select * from (" + m_sql + u") where " + quotedIdentifier(field) + u"=?", values, &fields,
                           &rows, &error) ||
        rows.size() != 1 || fields != m_fields)
        return std::nullopt;
    return std::move(rows.front());
}

void GridModel::setColumnFormat(int column, const QString &format)
{
    // An unchanged format emits no layout signals.
    if (m_columns.at(column).format == format)
        return;
    // Every row's text changes, and only its text: the views lay the rows out again.
    emit layoutAboutToBeChanged();
    m_columns[column].format = format;
    emit layoutChanged();
}

int GridModel::columnOf(const QString &field) const
{
    // The columns are scanned in order, ignoring case, and the first match wins.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant GridModel::value(const QModelIndex &index, const QString &field) const
{
    // An invalid index gives an invalid value; otherwise the subclass maps the index to its stored
    // row.
    return index.isValid() ? storedValue(storedRowOf(index), field) : QVariant();
}

qsizetype GridModel::fieldPosition(const QString &field) const
{
    // The name is lower-cased to match the map's keys; -1 stands for a field the statement does
    // not return.
    return m_positions.value(field.toLower(), -1);
}

QVariant GridModel::storedValue(std::size_t row, const QString &field) const
{
    const qsizetype position = fieldPosition(field);
    // The row is unsigned, so only the upper bound needs a check here; GridTableModel rejects
    // negative rows before the cast.
    if (row >= m_rows.size() || position < 0)
        return {};
    return m_rows.at(row).at(position);
}

int GridModel::columnCount(const QModelIndex &) const
{
    return static_cast<int>(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The hook sees every role of every valid cell. Only an invalid result falls through to the
    // column, so any valid value, even an empty string, overrides the column.
    if (m_hook) {
        QVariant hooked = m_hook(index, role);
        if (hooked.isValid())
            return hooked;
    }
    const GridColumn &spec = m_columns.at(index.column());
    // A column whose field the statement lacks gets an invalid value, which cellData then formats.
    return cellData(spec, value(index, spec.field), role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display text is given, and only for sections within the column list.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size() || role != Qt::DisplayRole)
        return {};
    return m_columns.at(section).title;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = QAbstractItemModel::flags(index);
    const GridColumn &spec = m_columns.at(index.column());
    // Editable check columns become user-checkable rather than editable, so views toggle them
    // instead of opening an editor.
    if (!spec.editable)
        return base;
    return base | (spec.checkColumn ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool GridModel::setData(const QModelIndex &index, const QVariant &newValue, int role)
{
    // The flags gate comes first, so cells in non-editable columns are refused before any value is
    // converted or written.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const GridColumn &spec = m_columns.at(index.column());
    const std::optional<QVariant> stored = valueToStore(spec, newValue, role);
    const qsizetype position = fieldPosition(spec.field);
    // Nothing is written when the role edits nothing or when the column's field is not among the
    // statement's fields.
    if (!stored || position < 0)
        return false;
    const std::size_t row = storedRowOf(index);
    QVariant &cell = m_rows[row][position];
    // An equal value is a no-op, but only when its nullness also matches. Changing an empty text
    // to a null, or back, is therefore still written.
    if (cell == *stored && cell.isNull() == stored->isNull())
        return true;
    QString error;
    // The key is taken from the cached row before the cell is touched.
    if (!writeGridField(connection(), m_table, m_keyField, storedValue(row, m_keyField), spec.field, *stored, &error)) {
        // After a failed write the cell keeps its old value; the error is kept for lastError and
        // also emitted.
        m_lastError = error;
        emit writeFailed(error);
        return false;
    }
    // The cache changes only after the database accepted the write.
    cell = *stored;
    // The whole row, from column 0 to the last, is reported as changed, so cells that a role hook
    // derives from other fields are redrawn too.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}
