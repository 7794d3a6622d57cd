#pragma once

#include "core/gridkit/GridTableModel.h"

#include <QSortFilterProxyModel>
#include <QTableView>

#include <functional>

// The rows of SCB in the editor: editable by the grid kit, and draggable within the grid.
class EquipmentLibraryModel : public GridTableModel
{
    Q_OBJECT

public:
    EquipmentLibraryModel(const QSqlDatabase &database, QObject *parent);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Dropping rows only reports where; the editor moves them in the library.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
};

// Local sorting by a clicked title and the filter of one column by an exact text.
class EquipmentLibraryProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Shows only the rows whose column shows text; an empty text shows every row.
    void setExactFilter(int column, const QString &text);
};

// The grid: posts a pending edit on request and reports rows dropped on a row of its own.
class EquipmentLibraryView : public QTableView
{
    Q_OBJECT

public:
    explicit EquipmentLibraryView(QWidget *parent);

    // Writes the cell being edited, if any, and closes its editor.
    void postPendingEdit();

signals:
    // The selected rows were dropped on row targetRow of the view's model.
    void rowsDropped(int targetRow);

protected:
    void dropEvent(QDropEvent *event) override;
};
