#pragma once

// Finding rows in the grids of window tests. Header only: the logic tests' support library has
// no windows.
#include "core/gridkit/GridKit.h"

#include <QTreeView>

// The first row of a grid tree whose field holds value, searched breadth first; invalid when
// none does.
inline QModelIndex gridRowWith(const QTreeView *view, const QString &field, const QVariant &value)
{
    const auto *model = qobject_cast<const GridModel *>(view->model());
    QModelIndexList pending = {QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (model->value(index, field) == value)
                return index;
            pending.append(index);
        }
    }
    return {};
}
