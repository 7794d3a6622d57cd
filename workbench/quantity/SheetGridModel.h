#pragma once

#include "core/gridkit/GridKit.h"

#include <functional>

// A tree model of the quantity sheet whose edits go to the sheet's operations instead of being
// written field by field, and whose editable cells depend on the row.
class SheetGridModel : public GridTreeModel
{
public:
    using EditHandler = std::function<void(const QModelIndex &index, const QVariant &value)>;
    using EditableRule = std::function<bool(const QModelIndex &index)>;

    using GridTreeModel::GridTreeModel;

    void setEditHandler(EditHandler handler) { m_edit = std::move(handler); }
    void setEditableRule(EditableRule rule) { m_editable = std::move(rule); }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = GridTreeModel::flags(index) & ~Qt::ItemIsEditable;
        if (index.isValid() && m_editable && m_editable(index))
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override
    {
        if (role == Qt::CheckStateRole && m_edit && column(index.column()).checkColumn) {
            m_edit(index, QVariant(value.toInt() == Qt::Checked ? 1 : 0));
            return true;
        }
        if (role != Qt::EditRole || !m_edit || data(index, Qt::EditRole) == value)
            return false;
        const std::optional<QVariant> stored = column(index.column()).editedValue(value);
        if (!stored)
            return false;
        m_edit(index, *stored);
        return true;
    }

private:
    EditHandler m_edit;
    EditableRule m_editable;
};
