#pragma once

#include "core/gridkit/GridModel.h"

#include <memory>

// A tree model over the rows of a statement: each row's parent is the row whose key equals its
// parent field; rows without such a parent are top-level; siblings follow the order field.
class GridTreeModel : public GridModel
{
    Q_OBJECT

public:
    struct Fields {
        QString key = QStringLiteral("ID");
        QString parent;
        QString order;
    };

    GridTreeModel(const QSqlDatabase &database, QList<GridColumn> columns, QString table, Fields fields,
                  QObject *parent = nullptr);
    ~GridTreeModel() override;

    // The index of the row with this key in column 0, or an invalid index.
    QModelIndex indexOfKey(const QVariant &key) const;
    // The index in column 0 of the first row whose field holds value, or an invalid index.
    QModelIndex indexOfValue(const QString &field, const QVariant &value) const;

    // Reads again, in place, the rows these indexes show, each found among the statement's rows by
    // its value of idField, and tells the views that they changed. False, with the model as it
    // was, when a row is no longer read or would move (its parent or order changed, or a row with
    // rows under it changed its key): the caller then reads the whole statement again.
    bool rereadRows(const QModelIndexList &rows, const QString &idField);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;

protected:
    void rowsRead() override;
    std::size_t storedRowOf(const QModelIndex &index) const override;

private:
    struct Node;
    Node *nodeOf(const QModelIndex &index) const;
    int rowOfNode(const Node *node) const;
    // Whether a row read again stays where the node is.
    bool keepsPlace(const Node &node, const QVariantList &values) const;

    QString m_parentField;
    QString m_orderField;
    std::unique_ptr<Node> m_root;
};
