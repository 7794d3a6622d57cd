/*
 * Arranges the rows read by GridModel into a tree, where each row hangs under the row whose key
 * its parent field names and siblings follow the order field. rowsRead builds a Node for each row.
 * A Node holds a position among the stored rows and is owned by its parent's children, with m_root
 * as the invisible top. Each QModelIndex carries its Node as internal pointer, so index, parent
 * and nodeOf work on the tree directly. Every read rebuilds the tree and frees the old nodes,
 * which is why that happens only inside GridModel's reset. rereadRows changes cached rows only
 * when their place in the tree stays the same.
 */
#include "core/gridkit/GridTreeModel.h"

#include <QHash>

#include <algorithm>
#include <numeric>

// The parent is a plain back pointer, null only for the root; each child is owned by its parent.
struct GridTreeModel::Node {
    std::size_t row = 0; // among the rows read
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Order values: numbers by value, anything else as text.
bool orderLess(const QVariant &left, const QVariant &right)
{
    // Numeric comparison applies only when both values convert. Otherwise both sides compare as
    // text, so 10 against "x" compares "10" with "x".
    bool leftIsNumber = false;
    bool rightIsNumber = false;
    const double leftNumber = left.toDouble(&leftIsNumber);
    const double rightNumber = right.toDouble(&rightIsNumber);
    if (leftIsNumber && rightIsNumber)
        return leftNumber < rightNumber;
    return left.toString() < right.toString();
}

// The positions of the rows sorted by their order values, each converted once.
std::vector<std::size_t> sortedByOrder(const std::vector<QVariantList> &rows, qsizetype orderAt)
{
    std::vector<std::size_t> order(rows.size());
    // This starts from the identity order, so without an order field the rows keep the statement's
    // order.
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (orderAt < 0)
        return order;
    std::vector<double> numbers(rows.size());
    bool allNumbers = true;
    // The loop stops at the first value that does not convert. All rows then sort through
    // orderLess instead of by the precomputed numbers.
    for (std::size_t i = 0; i < rows.size() && allNumbers; ++i)
        numbers[i] = rows[i].at(orderAt).toDouble(&allNumbers);
    if (allNumbers) {
        // A stable sort keeps rows with equal order values in the statement's order.
        std::stable_sort(order.begin(), order.end(), [&numbers](std::size_t a, std::size_t b) {
            return numbers[a] < numbers[b];
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&rows, orderAt](std::size_t a, std::size_t b) {
            return orderLess(rows[a].at(orderAt), rows[b].at(orderAt));
        });
    }
    return order;
}

} // namespace

GridTreeModel::GridTreeModel(const QSqlDatabase &database, QList<GridColumn> columns, QString table, Fields fields,
                             QObject *parent)
    : GridModel(database, std::move(columns), std::move(table), std::move(fields.key), parent),
      m_parentField(std::move(fields.parent)),
      m_orderField(std::move(fields.order)),
      m_root(std::make_unique<Node>())
{
}

GridTreeModel::~GridTreeModel() = default;

// Hangs each row under the row its parent field names; a row whose parent is missing, or whose
// parent chain leads back to itself, goes to the top level so that no row is lost.
void GridTreeModel::rowsRead()
{
    // A fresh root drops the previous tree, whose nodes views may still point at; this is safe
    // only inside the reset.
    m_root = std::make_unique<Node>();
    const std::vector<QVariantList> &rows = storedRows();
    const qsizetype keyAt = fieldPosition(keyField());
    const qsizetype parentAt = fieldPosition(m_parentField);
    const qsizetype orderAt = fieldPosition(m_orderField);
    std::vector<std::unique_ptr<Node>> nodes;
    QHash<QString, Node *> byKey;
    // Nodes are made in sorted order and later appended to their parents in that same order, so
    // each parent's children come out sorted.
    for (const std::size_t row : sortedByOrder(rows, orderAt)) {
        auto node = std::make_unique<Node>();
        node->row = row;
        if (keyAt >= 0)
            byKey.insert(rows.at(row).at(keyAt).toString(), node.get());
        nodes.push_back(std::move(node));
    }
    // Each row's parent is looked up once; a row that names itself as its parent (a register
    // project row: ZLID = FLID) is top-level.
    for (auto &node : nodes) {
        Node *parent = nullptr;
        // A null parent field, or a key that no row has, leaves the row without a parent.
        if (parentAt >= 0 && !rows.at(node->row).at(parentAt).isNull())
            parent = byKey.value(rows.at(node->row).at(parentAt).toString(), nullptr);
        node->parent = parent == node.get() ? nullptr : parent;
    }
    std::vector<Node *> owners(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Node *parent = nodes[i]->parent;
        // A chain longer than the number of rows goes round a loop (through this row or not).
        std::size_t steps = 0;
        // The walk stops as soon as the parent has been cleared. If rows A and B name each other,
        // A's walk meets A and B's walk meets B, so both go to the top level.
        for (const Node *step = parent; step != nullptr && parent != nullptr; step = step->parent) {
            if (step == nodes[i].get() || ++steps > nodes.size())
                parent = nullptr;
        }
        // Owners are decided from the original links before any link is rewritten, so one row's
        // decision cannot change another's.
        owners[i] = parent != nullptr ? parent : m_root.get();
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->parent = owners[i];
        // Ownership moves from the flat list into the parent; nodes[i] is left empty.
        owners[i]->children.push_back(std::move(nodes[i]));
    }
}

GridTreeModel::Node *GridTreeModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the root, which is how top-level rows are reached.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

int GridTreeModel::rowOfNode(const Node *node) const
{
    // The node's row is found by a linear search among its siblings. The node must not be the
    // root, whose parent is null.
    const auto &siblings = node->parent->children;
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [node](const std::unique_ptr<Node> &item) { return item.get() == node; });
    return static_cast<int>(found - siblings.begin());
}

bool GridTreeModel::keepsPlace(const Node &node, const QVariantList &values) const
{
    const QVariantList &stored = storedRows().at(node.row);
    const auto same = [&](const QString &field) {
        const qsizetype at = fieldPosition(field);
        // Values compare by nullness and text; a field the statement lacks counts as unchanged.
        return at < 0 || (stored.at(at).isNull() == values.at(at).isNull() &&
                          stored.at(at).toString() == values.at(at).toString());
    };
    // The key matters only for a node with children, because its children were hung under it by
    // that key.
    return same(m_parentField) && same(m_orderField) && (node.children.empty() || same(keyField()));
}

bool GridTreeModel::rereadRows(const QModelIndexList &rows, const QString &idField)
{
    std::vector<std::pair<QModelIndex, QVariantList>> fresh;
    for (const QModelIndex &row : rows) {
        // Every row is read and checked before any is replaced, so one refusal leaves every cached
        // row untouched.
        if (!row.isValid() || row.model() != this)
            return false;
        const Node *node = nodeOf(row);
        std::optional<QVariantList> values = readRowAgain(idField, storedValue(node->row, idField));
        if (!values || !keepsPlace(*node, *values))
            return false;
        fresh.emplace_back(row.siblingAtColumn(0), std::move(*values));
    }
    for (auto &[row, values] : fresh) {
        // The column-0 sibling points at the same node, so the stored position is found again
        // here.
        replaceStoredRow(nodeOf(row)->row, std::move(values));
        emit dataChanged(row, row.siblingAtColumn(columnCount() - 1));
    }
    return true;
}

std::size_t GridTreeModel::storedRowOf(const QModelIndex &index) const
{
    return nodeOf(index)->row;
}

QModelIndex GridTreeModel::indexOfKey(const QVariant &key) const
{
    return indexOfValue(keyField(), key);
}

QModelIndex GridTreeModel::indexOfValue(const QString &field, const QVariant &key) const
{
    const qsizetype keyAt = fieldPosition(field);
    if (keyAt < 0)
        return {};
    // An explicit stack walks the tree depth-first; the last child pushed is examined first.
    std::vector<const Node *> pending{m_root.get()};
    while (!pending.empty()) {
        const Node *node = pending.back();
        pending.pop_back();
        // Unlike rowsRead's text keys, this compares the raw QVariants with ==.
        if (node != m_root.get() && storedRows().at(node->row).at(keyAt) == key)
            return createIndex(rowOfNode(node), 0, const_cast<Node *>(node));
        for (const auto &child : node->children)
            pending.push_back(child.get());
    }
    return {};
}

QModelIndex GridTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *owner = nodeOf(parent);
    // The row is checked against the parent node's children, and the column against the column
    // count.
    if (row < 0 || column < 0 || column >= columnCount() || row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, column, owner->children.at(static_cast<std::size_t>(row)).get());
}

QModelIndex GridTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *owner = nodeOf(child)->parent;
    // Top-level nodes hang under m_root, so their parent is the invalid index.
    if (owner == m_root.get())
        return {};
    return createIndex(rowOfNode(owner), 0, owner);
}

int GridTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 carries children, as Qt's tree views expect.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}
