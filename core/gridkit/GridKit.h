#pragma once

// Grid kit: the models behind every grid and tree list of the program.
//
// Usage: describe the columns, give the model a connection, the table that edits go back to
// and its key field, then load rows with a bound statement:
//
//     GridTableModel model(DM->acSys(), {
//         GridColumn::text(u"YHM"_s, u"用户名"_s, /*editable*/ true),
//         GridColumn::check(u"QX1"_s, u"权限|管理"_s),   // "A|B": group title A over sub-title B
//         GridColumn::lookupOf(u"LX"_s, u"类型"_s, {{1, u"主材"_s}, {2, u"设备"_s}}, true),
//         GridColumn::number(u"DJ"_s, u"单价"_s, u"0.00;;  "_s)},   // zero shows blank
//         u"glYHGL"_s /* table written back */, u"ID"_s /* key field */);
//     model.select(u"select * from glYHGL where LB=? order by ID"_s, {lb});   // false + lastError()
//     view->setModel(&model);
//
// Every field of the statement stays reachable with value(row, field), also those without a
// column. An edit (setData with EditRole, or CheckStateRole on a check column) is written at
// once with "update <table> set <field>=? where <key>=?"; a failed write returns false, keeps
// the old value and emits writeFailed(text). Colours and hints come from setRoleHook: the hook
// gets (index, role) and returns a value to use, or an invalid QVariant to fall back.
// RawValueRole gives the stored value for sorting and export. In the widgets library,
// GridKitWidgets.h adds TwoRowHeaderView (draws "A|B" titles), PickListDelegate (combo box
// over a lookup or pick list) and CheckBoxDelegate (centred check box); GridTreeModel below
// is the same over a tree (key and parent fields, siblings by an order field).

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace GridRole {
// The stored value, unformatted: for sorting and export.
inline constexpr int RawValueRole = Qt::UserRole + 1;
// The texts (QStringList) and stored values (QVariantList) of a column's pick list.
inline constexpr int PickTextsRole = Qt::UserRole + 2;
inline constexpr int PickValuesRole = Qt::UserRole + 3;
}

// One column of a grid: the field it shows and how.
struct GridColumn {
    QString field;
    QString title;                 // "A|B" draws group A over sub-title B
    QString format;                // number display format, e.g. "0.00;;  "; empty shows the value as is
    bool editable = false;
    bool checkColumn = false;      // a 0/1 field shown as a check box
    QList<std::pair<QVariant, QString>> lookup;  // stored value -> shown text; the pick list
    Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeft;

    static GridColumn text(const QString &field, const QString &title, bool editable = false);
    static GridColumn number(const QString &field, const QString &title, const QString &format,
                             bool editable = false);
    static GridColumn check(const QString &field, const QString &title, bool editable = true);
    static GridColumn lookupOf(const QString &field, const QString &title,
                               QList<std::pair<QVariant, QString>> items, bool editable = false);
    static GridColumn pickList(const QString &field, const QString &title, const QStringList &texts,
                               bool editable = true);

    // The text shown for a stored value.
    QString displayText(const QVariant &value) const;
};

// Formats a number by a display format of up to three sections "positive;negative;zero".
// Digits: "0" always shown, "#" only when significant, "," groups thousands. An empty negative
// section uses the positive one with a minus sign; a zero section of plain text shows that text.
QString formatDisplayNumber(double value, const QString &format);

// The position of a field name in a statement's fields, without regard to case; -1 when absent.
qsizetype indexOfField(const QStringList &fields, const QString &field);

// Writes one field of one row by its key with bound values; false with the driver's text.
bool writeGridField(const QSqlDatabase &database, const QString &table, const QString &keyField,
                    const QVariant &key, const QString &field, const QVariant &value, QString *error);

// Colours and hints by cell: returns the value for the role, or an invalid QVariant.
using GridRoleHook = std::function<QVariant(const QModelIndex &index, int role)>;

// The rows of a statement with bound values and the names of its fields; false with the
// database's message in error. Both grid models read their rows through it.
bool readStatementRows(const QSqlDatabase &database, const QString &sql, const QVariantList &values,
                       QStringList *fields, std::vector<QVariantList> *rows, QString *error);

// Column behaviour shared by the table and the tree model.
class GridColumnSet
{
public:
    explicit GridColumnSet(QList<GridColumn> columns) : m_columns(std::move(columns)) {}

    int count() const { return static_cast<int>(m_columns.size()); }
    const GridColumn &at(int column) const { return m_columns.at(column); }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const;
    Qt::ItemFlags flags(int column, Qt::ItemFlags base) const;
    // data() of a cell whose stored value is given; hook results take precedence.
    QVariant cellData(int column, const QVariant &value, int role) const;
    // The value to store for setData (a null for an emptied cell), or nothing when the role edits nothing.
    static std::optional<QVariant> storedValue(const GridColumn &column, const QVariant &value, int role);

private:
    QList<GridColumn> m_columns;
};

// A table model over the rows of a statement, written back by key.
class GridTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    GridTableModel(QSqlDatabase database, QList<GridColumn> columns, QString table,
                   QString keyField = QStringLiteral("ID"), QObject *parent = nullptr);

    // Reads the rows of the statement; false (rows cleared) with lastError() on failure.
    bool select(const QString &sql, const QVariantList &values = {});
    // Reads again with the statement of the last select.
    bool reselect();
    QString lastError() const { return m_lastError; }

    void setRoleHook(GridRoleHook hook) { m_hook = std::move(hook); }
    const GridColumn &column(int column) const { return m_columns.at(column); }
    int columnOf(const QString &field) const;
    // Any field of the statement's row; invalid for an unknown field.
    QVariant value(int row, const QString &field) const;
    QVariant key(int row) const { return value(row, m_keyField); }
    // The row with this key, or -1.
    int rowOfKey(const QVariant &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void writeFailed(const QString &error);

private:
    QSqlDatabase m_database;
    GridColumnSet m_columns;
    QString m_table;
    QString m_keyField;
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    QString m_sql;
    QVariantList m_values;
    QString m_lastError;
    GridRoleHook m_hook;
};

// A tree model over the rows of a statement: each row's parent is the row whose key equals its
// parent field; rows without such a parent are top-level; siblings follow the order field.
class GridTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    struct Fields {
        QString key = QStringLiteral("ID");
        QString parent;
        QString order;
    };

    GridTreeModel(QSqlDatabase database, QList<GridColumn> columns, QString table, Fields fields,
                  QObject *parent = nullptr);
    ~GridTreeModel() override;

    bool select(const QString &sql, const QVariantList &values = {});
    // Runs the last statement again.
    bool reselect();
    QString lastError() const { return m_lastError; }
    void setRoleHook(GridRoleHook hook) { m_hook = std::move(hook); }

    QVariant value(const QModelIndex &index, const QString &field) const;
    // The index of the row with this key in column 0, or an invalid index.
    QModelIndex indexOfKey(const QVariant &key) const;
    // The index in column 0 of the first row whose field holds value, or an invalid index.
    QModelIndex indexOfValue(const QString &field, const QVariant &value) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void writeFailed(const QString &error);

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    int rowOfNode(const Node *node) const;
    void buildTree(std::vector<QVariantList> rows);
    qsizetype positionOf(const QString &field) const;

    QSqlDatabase m_database;
    GridColumnSet m_columns;
    QString m_table;
    Fields m_fieldNames;
    QString m_sql;
    QVariantList m_values;
    QStringList m_fields;
    QHash<QString, qsizetype> m_positions;
    std::unique_ptr<Node> m_root;
    QString m_lastError;
    GridRoleHook m_hook;
};
