#pragma once

#include "core/gridkit/GridModel.h"

// A table model over the rows of a statement, written back by key.
//
//     GridTableModel model(DM->acSys(), {
//         GridColumn::text(u"YHM"_s, u"用户名"_s, /*editable*/ true),
//         GridColumn::check(u"QX1"_s, u"权限|管理"_s),   // "A|B": group title A over sub-title B
//         GridColumn::lookupOf(u"LX"_s, u"类型"_s, {{1, u"主材"_s}, {2, u"设备"_s}}, true),
//         GridColumn::number(u"DJ"_s, u"单价"_s, u"0.00;;  "_s)},   // zero shows blank
//         u"glYHGL"_s /* table written back */, u"ID"_s /* key field */);
//     model.select(u"select * from glYHGL where LB=? order by ID"_s, {lb});   // false + lastError()
//     view->setModel(&model);
class GridTableModel : public GridModel
{
    Q_OBJECT

public:
    GridTableModel(const QSqlDatabase &database, QList<GridColumn> columns, QString table,
                   QString keyField = QStringLiteral("ID"), QObject *parent = nullptr);

    using GridModel::value;
    // Any field of the row; invalid for an unknown field or row.
    QVariant value(int row, const QString &field) const;
    QVariant key(int row) const { return value(row, keyField()); }
    // The row with this key, or -1.
    int rowOfKey(const QVariant &key) const;
    // Reads the row again by its key and shows it in place, where reading the rows again would
    // take away an editor being committed; false when the statement does not read it alone.
    bool rereadRow(int row);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    std::size_t storedRowOf(const QModelIndex &index) const override;
};
