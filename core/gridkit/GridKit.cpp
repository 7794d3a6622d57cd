/*
 * Backs SQL-fed grids. readStatementRows runs a statement and copies every row into memory, and
 * GridTableModel keeps those rows with their field names and serves them to views through
 * GridColumnSet. setData writes one changed cell back by key with an update before changing the
 * cached copy. The query and its bound values are kept so that reselect can rerun them, and
 * m_lastError holds the last failure of a read or a write. The number helpers lay out display
 * texts for columns that have a format.
 */
#include "core/gridkit/GridKit.h"

#include "core/formula/Rounding.h"
#include "core/data/SqlStatement.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

// The layout taken from one format section: literal prefix and suffix, required and optional digit
// counts, grouping, and whether it has any digit placeholder at all.
struct NumberPattern {
    QString prefix;
    QString suffix;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
    bool hasDigits = false;
};

bool isDigitPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

NumberPattern parsePattern(const QString &section)
{
    NumberPattern pattern;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        // "." and "," belong to the digit run, so "0.00 m" splits into the body "0.00" and the
        // suffix " m".
        if (isDigitPlaceholder(section.at(i)) || section.at(i) == u'.' || section.at(i) == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // With no placeholder at all, the section is printed verbatim, which is how a zero section of
    // spaces blanks a cell.
    if (first < 0) {
        pattern.prefix = section;
        return pattern;
    }
    pattern.prefix = section.left(first);
    pattern.suffix = section.mid(last + 1);
    const QString body = section.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(u'.');
    const QString integerPart = point < 0 ? body : body.left(point);
    const QString decimalPart = point < 0 ? QString() : body.mid(point + 1);
    // "0" counts as required and "#" as optional: for "0.0##", minDecimals is 1 and maxDecimals is
    // 3.
    pattern.minIntegerDigits = static_cast<int>(integerPart.count(u'0'));
    pattern.grouping = integerPart.contains(u',');
    pattern.minDecimals = static_cast<int>(decimalPart.count(u'0'));
    pattern.maxDecimals = pattern.minDecimals + static_cast<int>(decimalPart.count(u'#'));
    pattern.hasDigits = body.contains(u'0') || body.contains(u'#');
    return pattern;
}

QString groupThousands(const QString &digits)
{
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // For "12345" the comma falls before the "3", where three digits remain, giving "12,345".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += u',';
        result += digits.at(i);
    }
    return result;
}

// The magnitude of value laid out by the pattern, without sign.
QString applyPattern(double magnitude, const NumberPattern &pattern)
{
    if (!pattern.hasDigits)
        return pattern.prefix + pattern.suffix;
    // For 7.1 with "0.0#" this prints "7.10", and the loop below trims it to "7.1"; 7.126 prints
    // "7.13" and keeps both decimals.
    const QString fixed = QString::number(wktRound(magnitude, pattern.maxDecimals), 'f', pattern.maxDecimals);
    const qsizetype point = fixed.indexOf(u'.');
    QString integerPart = point < 0 ? fixed : fixed.left(point);
    QString decimalPart = point < 0 ? QString() : fixed.mid(point + 1);
    while (decimalPart.size() > pattern.minDecimals && decimalPart.endsWith(u'0'))
        decimalPart.chop(1);
    // An integer part of "0" is dropped only when no "0" placeholder asks for it: 0.25 with "#.##"
    // shows ".25".
    if (integerPart == u"0" && pattern.minIntegerDigits == 0)
        integerPart.clear();
    // Required integer digits pad on the left: 7 with "000" shows "007".
    while (integerPart.size() < pattern.minIntegerDigits)
        integerPart.prepend(u'0');
    if (pattern.grouping)
        integerPart = groupThousands(integerPart);
    QString number = integerPart;
    if (!decimalPart.isEmpty())
        number += u'.' + decimalPart;
    return pattern.prefix + number + pattern.suffix;
}

} // namespace

QString formatDisplayNumber(double value, const QString &format)
{
    const QStringList sections = format.split(u';');
    const NumberPattern positive = parsePattern(sections.at(0));
    // Rounding at the positive section's precision decides zero: -0.001 with "0.00" is zero, not
    // negative.
    const bool roundsToZero = wktRound(std::abs(value), positive.maxDecimals) == 0.0;
    // A third section replaces every value that rounds to zero, including a tiny negative one.
    if (roundsToZero && sections.size() > 2)
        return applyPattern(0.0, parsePattern(sections.at(2)));
    if (value < 0 && !roundsToZero) {
        // A non-empty negative section gets the magnitude, so any sign or brackets must be written
        // in that section: "0;(0)" shows -5 as "(5)".
        if (sections.size() > 1 && !sections.at(1).isEmpty())
            return applyPattern(-value, parsePattern(sections.at(1)));
        return u'-' + applyPattern(-value, positive);
    }
    // A tiny negative that rounds to zero with no zero section shows without a sign.
    return applyPattern(std::abs(value), positive);
}

GridColumn GridColumn::text(const QString &field, const QString &title, bool editable)
{
    GridColumn column;
    column.field = field;
    column.title = title;
    column.editable = editable;
    return column;
}

GridColumn GridColumn::number(const QString &field, const QString &title, const QString &format, bool editable)
{
    GridColumn column = text(field, title, editable);
    column.format = format;
    column.alignment = Qt::AlignVCenter | Qt::AlignRight;
    return column;
}

GridColumn GridColumn::check(const QString &field, const QString &title, bool editable)
{
    GridColumn column = text(field, title, editable);
    column.checkColumn = true;
    column.alignment = Qt::AlignCenter;
    return column;
}

GridColumn GridColumn::lookupOf(const QString &field, const QString &title,
                                QList<std::pair<QVariant, QString>> items, bool editable)
{
    GridColumn column = text(field, title, editable);
    column.lookup = std::move(items);
    return column;
}

// Each text is both the stored value and the shown text, so picking an item writes that text
// itself into the field.
GridColumn GridColumn::pickList(const QString &field, const QString &title, const QStringList &texts,
                                bool editable)
{
    GridColumn column = text(field, title, editable);
    for (const QString &item : texts)
        column.lookup.append({item, item});
    return column;
}

QString GridColumn::displayText(const QVariant &value) const
{
    if (value.isNull() || checkColumn)
        return {};
    for (const auto &[stored, shown] : lookup) {
        // Matching by string as well lets a numeric stored value find an item keyed by its text.
        if (stored == value || stored.toString() == value.toString())
            return shown;
    }
    if (!lookup.isEmpty())
        return value.toString();
    if (!format.isEmpty()) {
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        if (isNumber)
            return formatDisplayNumber(number, format);
    }
    return value.toString();
}

// Case is ignored, so a spec field "Name" finds a result field reported as "NAME"; -1 when no
// field matches.
qsizetype indexOfField(const QStringList &fields, const QString &field)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool writeGridField(const QSqlDatabase &database, const QString &table, const QString &keyField,
                    const QVariant &key, const QString &field, const QVariant &value, QString *error)
{
    QSqlQuery query(database);
    // Table and field names go into the statement text, while the new value and the key are bound
    // as parameters in that order.
    return runStatement(query, u"update " + table + u" set " + field + u"=? where " + keyField + u"=?", {value, key},
                        error);
}

QVariant GridColumnSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are given; vertical headers, other roles and sections out of
    // range get an invalid QVariant.
    if (orientation != Qt::Horizontal || section < 0 || section >= count() || role != Qt::DisplayRole)
        return {};
    return m_columns.at(section).title;
}

Qt::ItemFlags GridColumnSet::flags(int column, Qt::ItemFlags base) const
{
    const GridColumn &spec = m_columns.at(column);
    if (!spec.editable)
        return base;
    // An editable check column becomes user-checkable rather than editable, so it toggles by click
    // and never opens a text editor.
    return base | (spec.checkColumn ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant GridColumnSet::cellData(int column, const QVariant &value, int role) const
{
    const GridColumn &spec = m_columns.at(column);
    switch (role) {
    case Qt::DisplayRole:
        return spec.displayText(value);
    // Editors and sorting get the raw value, not the formatted display text.
    case Qt::EditRole:
    case GridRole::RawValueRole:
        return value;
    case Qt::CheckStateRole:
        if (spec.checkColumn)
            return value.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(spec.alignment);
    // Pick lists are served as two parallel lists in lookup order, so the index of a chosen text
    // leads to its stored value.
    case GridRole::PickTextsRole: {
        QStringList texts;
        for (const auto &item : spec.lookup)
            texts.append(item.second);
        return texts;
    }
    case GridRole::PickValuesRole: {
        QVariantList values;
        for (const auto &item : spec.lookup)
            values.append(item.first);
        return values;
    }
    default:
        return {};
    }
}

std::optional<QVariant> GridColumnSet::storedValue(const GridColumn &column, const QVariant &value, int role)
{
    // A click arrives as CheckStateRole with Qt::Checked or Qt::Unchecked and is stored as 1 or 0;
    // an EditRole value stores any nonzero as 1.
    if (column.checkColumn) {
        if (role == Qt::CheckStateRole)
            return QVariant(value.toInt() == Qt::Checked ? 1 : 0);
        if (role == Qt::EditRole)
            return QVariant(value.toInt() != 0 ? 1 : 0);
        return std::nullopt;
    }
    // Other columns accept only EditRole; nullopt makes setData refuse the change.
    if (role != Qt::EditRole)
        return std::nullopt;
    return value;
}

GridTableModel::GridTableModel(QSqlDatabase database, QList<GridColumn> columns, QString table, QString keyField,
                               QObject *parent)
    : QAbstractTableModel(parent),
      m_database(std::move(database)),
      m_columns(std::move(columns)),
      m_table(std::move(table)),
      m_keyField(std::move(keyField))
{
}

bool GridTableModel::select(const QString &sql, const QVariantList &values)
{
    // The statement and its values are kept so that reselect can rerun exactly this query.
    m_sql = sql;
    m_values = values;
    return reselect();
}

bool GridTableModel::reselect()
{
    // The reset brackets both the clearing and the refill, so views drop their indexes before the
    // rows go. On a failed read the model stays empty with the error in m_lastError.
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    m_lastError.clear();
    const bool done = readStatementRows(m_database, m_sql, m_values, &m_fields, &m_rows, &m_lastError);
    endResetModel();
    return done;
}

int GridTableModel::columnOf(const QString &field) const
{
    // columnOf searches the column specs while value searches the result fields; the two can
    // differ in order and count.
    for (int i = 0; i < m_columns.count(); ++i) {
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant GridTableModel::value(int row, const QString &field) const
{
    const qsizetype position = indexOfField(m_fields, field);
    // An unknown field or an out-of-range row gives an invalid QVariant.
    if (row < 0 || row >= rowCount() || position < 0)
        return {};
    return m_rows.at(static_cast<std::size_t>(row)).at(position);
}

int GridTableModel::rowOfKey(const QVariant &keyValue) const
{
    for (int row = 0; row < rowCount(); ++row) {
        // The first row whose key equals keyValue wins; -1 when none does.
        if (key(row) == keyValue)
            return row;
    }
    return -1;
}

int GridTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no rows or columns.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GridTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.count();
}

QVariant GridTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // A hook that answers with a valid QVariant overrides the column's own data for that role; an
    // invalid answer falls through to the spec.
    if (m_hook) {
        QVariant hooked = m_hook(index, role);
        if (hooked.isValid())
            return hooked;
    }
    // The cell is found by the spec's field name, not by position, so the query may return extra
    // or reordered fields.
    return m_columns.cellData(index.column(), value(index.row(), m_columns.at(index.column()).field), role);
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_columns.headerData(section, orientation, role);
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return m_columns.flags(index.column(), QAbstractTableModel::flags(index));
}

bool GridTableModel::setData(const QModelIndex &index, const QVariant &newValue, int role)
{
    // Cells that are neither editable nor checkable are refused before any conversion or write.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const GridColumn &spec = m_columns.at(index.column());
    const std::optional<QVariant> stored = GridColumnSet::storedValue(spec, newValue, role);
    const qsizetype position = indexOfField(m_fields, spec.field);
    // A refused role, or a spec field missing from the query result, leaves both the cell and the
    // database untouched.
    if (!stored || position < 0)
        return false;
    QVariant &cell = m_rows[static_cast<std::size_t>(index.row())][position];
    // An unchanged value skips the database write; comparing isNull as well makes a change between
    // null and an equal-comparing value still count.
    if (cell == *stored && cell.isNull() == stored->isNull())
        return true;
    QString error;
    // The database is written first and the cached cell only after success, so a failed write
    // leaves the grid showing the stored value.
    if (!writeGridField(m_database, m_table, m_keyField, key(index.row()), spec.field, *stored, &error)) {
        m_lastError = error;
        emit writeFailed(error);
        return false;
    }
    cell = *stored;
    // The whole row, from the first to the last column, is signalled as changed, not only the
    // edited cell.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

bool readStatementRows(const QSqlDatabase &database, const QString &sql, const QVariantList &values,
                       QStringList *fields, std::vector<QVariantList> *rows, QString *error)
{
    QSqlQuery query(database);
    // Forward-only means the driver need not keep rows for scrolling back; every row is copied out
    // below anyway.
    query.setForwardOnly(true);
    // On failure nothing is appended to fields or rows.
    if (!runStatement(query, sql, values, error))
        return false;
    // Field names come from the result record, so they are known even when the query returns no
    // rows.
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
