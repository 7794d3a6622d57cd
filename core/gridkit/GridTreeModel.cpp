#include "core/gridkit/GridKit.h"

#include <QHash>

#include <algorithm>

struct GridTreeModel::Node {
    QVariantList values;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Order values: numbers by value, anything else as text.
bool orderLess(const QVariant &left, const QVariant &right)
{
    bool leftIsNumber = false;
    bool rightIsNumber = false;
    const double leftNumber = left.toDouble(&leftIsNumber);
    const double rightNumber = right.toDouble(&rightIsNumber);
    if (leftIsNumber && rightIsNumber)
        return leftNumber < rightNumber;
    return left.toString() < right.toString();
}

// Sorts rows by their order values, each converted once.
void sortByOrder(std::vector<QVariantList> *rows, qsizetype orderAt)
{
    std::vector<std::pair<QVariant, std::size_t>> keys;
    keys.reserve(rows->size());
    for (std::size_t i = 0; i < rows->size(); ++i)
        keys.emplace_back((*rows)[i].at(orderAt), i);
    std::vector<double> numbers(keys.size());
    bool allNumbers = true;
    for (std::size_t i = 0; i < keys.size() && allNumbers; ++i)
        numbers[i] = keys[i].first.toDouble(&allNumbers);
    if (allNumbers) {
        std::stable_sort(keys.begin(), keys.end(), [&numbers](const auto &a, const auto &b) {
            return numbers[a.second] < numbers[b.second];
        });
    } else {
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return orderLess(a.first, b.first); });
    }
    std::vector<QVariantList> sorted;
    sorted.reserve(rows->size());
    for (const auto &key : keys)
        sorted.push_back(std::move((*rows)[key.second]));
    *rows = std::move(sorted);
}

} // namespace

GridTreeModel::GridTreeModel(QSqlDatabase database, QList<GridColumn> columns, QString table, Fields fields,
                             QObject *parent)
    : QAbstractItemModel(parent),
      m_database(std::move(database)),
      m_columns(std::move(columns)),
      m_table(std::move(table)),
      m_fieldNames(std::move(fields)),
      m_root(std::make_unique<Node>())
{
}

GridTreeModel::~GridTreeModel() = default;

bool GridTreeModel::select(const QString &sql, const QVariantList &values)
{
    m_sql = sql;
    m_values = values;
    return reselect();
}

bool GridTreeModel::reselect()
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_fields.clear();
    m_lastError.clear();
    std::vector<QVariantList> rows;
    const bool done = readStatementRows(m_database, m_sql, m_values, &m_fields, &rows, &m_lastError);
    if (done)
        buildTree(std::move(rows));
    m_positions.clear();
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        m_positions.insert(m_fields.at(i), i);
        m_positions.insert(m_fields.at(i).toLower(), i);
    }
    endResetModel();
    return done;
}

// Hangs each row under the row its parent field names; a row whose parent is missing, or whose
// parent chain leads back to itself, goes to the top level so that no row is lost.
void GridTreeModel::buildTree(std::vector<QVariantList> rows)
{
    const qsizetype keyAt = indexOfField(m_fields, m_fieldNames.key);
    const qsizetype parentAt = indexOfField(m_fields, m_fieldNames.parent);
    const qsizetype orderAt = indexOfField(m_fields, m_fieldNames.order);
    if (orderAt >= 0)
        sortByOrder(&rows, orderAt);
    std::vector<std::unique_ptr<Node>> nodes;
    QHash<QString, Node *> byKey;
    for (QVariantList &row : rows) {
        auto node = std::make_unique<Node>();
        node->values = std::move(row);
        if (keyAt >= 0)
            byKey.insert(node->values.at(keyAt).toString(), node.get());
        nodes.push_back(std::move(node));
    }
    // A row that names itself as its parent (a register project row: ZLID = FLID) is top-level.
    // Each row's parent is looked up once; the chains are walked over the found pointers.
    for (auto &node : nodes) {
        Node *parent = nullptr;
        if (parentAt >= 0 && !node->values.at(parentAt).isNull())
            parent = byKey.value(node->values.at(parentAt).toString(), nullptr);
        node->parent = parent == node.get() ? nullptr : parent;
    }
    std::vector<Node *> owners(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Node *parent = nodes[i]->parent;
        // A chain longer than the number of rows goes round a loop (through this row or not).
        std::size_t steps = 0;
        for (const Node *step = parent; step != nullptr && parent != nullptr; step = step->parent) {
            if (step == nodes[i].get() || ++steps > nodes.size())
                parent = nullptr;
        }
        owners[i] = parent != nullptr ? parent : m_root.get();
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->parent = owners[i];
        owners[i]->children.push_back(std::move(nodes[i]));
    }
}

GridTreeModel::Node *GridTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

int GridTreeModel::rowOfNode(const Node *node) const
{
    const auto &siblings = node->parent->children;
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [node](const std::unique_ptr<Node> &item) { return item.get() == node; });
    return static_cast<int>(found - siblings.begin());
}

QVariant GridTreeModel::value(const QModelIndex &index, const QString &field) const
{
    const qsizetype position = positionOf(field);
    if (!index.isValid() || position < 0)
        return {};
    return nodeOf(index)->values.at(position);
}

// The position of a field among the statement's fields, without regard to case; -1 when absent.
qsizetype GridTreeModel::positionOf(const QString &field) const
{
    auto found = m_positions.constFind(field);
    if (found == m_positions.constEnd())
        found = m_positions.constFind(field.toLower());
    return found == m_positions.constEnd() ? -1 : found.value();
}

QModelIndex GridTreeModel::indexOfKey(const QVariant &key) const
{
    return indexOfValue(m_fieldNames.key, key);
}

QModelIndex GridTreeModel::indexOfValue(const QString &field, const QVariant &key) const
{
    const qsizetype keyAt = indexOfField(m_fields, field);
    if (keyAt < 0)
        return {};
    std::vector<const Node *> pending{m_root.get()};
    while (!pending.empty()) {
        const Node *node = pending.back();
        pending.pop_back();
        if (node != m_root.get() && node->values.at(keyAt) == key)
            return createIndex(rowOfNode(node), 0, const_cast<Node *>(node));
        for (const auto &child : node->children)
            pending.push_back(child.get());
    }
    return {};
}

QModelIndex GridTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *owner = nodeOf(parent);
    if (row < 0 || column < 0 || column >= columnCount() || row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, column, owner->children.at(static_cast<std::size_t>(row)).get());
}

QModelIndex GridTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *owner = nodeOf(child)->parent;
    if (owner == m_root.get())
        return {};
    return createIndex(rowOfNode(owner), 0, owner);
}

int GridTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int GridTreeModel::columnCount(const QModelIndex &) const
{
    return m_columns.count();
}

QVariant GridTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (m_hook) {
        QVariant hooked = m_hook(index, role);
        if (hooked.isValid())
            return hooked;
    }
    return m_columns.cellData(index.column(), value(index, m_columns.at(index.column()).field), role);
}

QVariant GridTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_columns.headerData(section, orientation, role);
}

Qt::ItemFlags GridTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return m_columns.flags(index.column(), QAbstractItemModel::flags(index));
}

bool GridTreeModel::setData(const QModelIndex &index, const QVariant &newValue, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const GridColumn &spec = m_columns.at(index.column());
    const std::optional<QVariant> stored = GridColumnSet::storedValue(spec, newValue, role);
    const qsizetype position = indexOfField(m_fields, spec.field);
    if (!stored || position < 0)
        return false;
    Node *node = nodeOf(index);
    const QVariant key = value(index, m_fieldNames.key);
    QString error;
    if (!writeGridField(m_database, m_table, m_fieldNames.key, key, spec.field, *stored, &error)) {
        m_lastError = error;
        emit writeFailed(error);
        return false;
    }
    node->values[position] = *stored;
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}
