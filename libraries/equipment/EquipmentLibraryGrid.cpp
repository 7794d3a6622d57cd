/*
 * Shows the SCB table in an editable grid. The model is the grid kit's table model keyed by ID,
 * with a fixed column list. The proxy filters one column by exact text. The view accepts drops
 * only from itself and onto a row, and reports them as rowsDropped with the target row. The
 * receiver then does the real move in the database. postPendingEdit lets callers write an open
 * editor's value before running a command that rereads the rows.
 */
#include "libraries/equipment/EquipmentLibraryGrid.h"

#include "core/data/uDM.h"

#include <QDropEvent>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The order here is the grid's column order; its 13 entries line up by position with ColumnWidths
// in the dialog.
QList<GridColumn> columns()
{
    GridColumn unit = GridColumn::text(u"DW"_s, u"单位"_s, true);
    unit.alignment = Qt::AlignCenter;
    // The leading empty entry in each pick list lets a cell be set back to blank.
    GridColumn supplier = GridColumn::lookupOf(u"LY"_s, u"供给方"_s, GridColumn::pickList({u""_s, u"甲供"_s, u"乙供"_s}), true);
    supplier.alignment = Qt::AlignCenter;
    return {GridColumn::text(u"DH"_s, u"编号"_s, true),
            GridColumn::text(u"MC"_s, u"名称"_s, true),
            GridColumn::text(u"GG"_s, u"规格"_s, true),
            unit,
            GridColumn::check(u"SB"_s, u"设备"_s, true),
            GridColumn::number(u"SCJG"_s, u"市场价格"_s, amountDisplayFormat(PriceDecimals), true),
            GridColumn::number(u"DZ"_s, u"单重"_s, u"0.00;;  "_s, true),
            GridColumn::number(u"BZXS"_s, u"包装系数"_s, u"0.00;;  "_s, true),
            GridColumn::lookupOf(u"YSFL"_s, u"运输分类"_s,
                                 GridColumn::pickList({u""_s, u"砼杆"_s, u"砼预制品"_s, u"塔材"_s, u"线材"_s, u"金具"_s,
                                           u"绝缘子"_s, u"零星钢材"_s, u"建筑骨料"_s}),
                                 true),
            GridColumn::number(u"XHXS"_s, u"损耗(%)"_s, u"0.00;;  "_s, true),
            supplier,
            GridColumn::text(u"ZL"_s, u"总类"_s, true),
            GridColumn::text(u"BeiZhu"_s, u"备注"_s, true)};
}

} // namespace

EquipmentLibraryModel::EquipmentLibraryModel(const QSqlDatabase &database, QObject *parent)
    : GridTableModel(database, columns(), u"SCB"_s, u"ID"_s, parent)
{
}

Qt::ItemFlags EquipmentLibraryModel::flags(const QModelIndex &index) const
{
    // The root index stays drop-enabled so a drag over empty space is not refused at once;
    // dropEvent still ignores it because the target is invalid.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return GridTableModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void EquipmentLibraryProxy::setExactFilter(int column, const QString &text)
{
    // The anchored, escaped pattern matches the whole cell literally: "a.b" matches only "a.b",
    // not "a.bc" or "axb". An empty text sets an empty expression, which matches every row.
    setFilterKeyColumn(column);
    setFilterRegularExpression(text.isEmpty() ? QRegularExpression()
                                              : QRegularExpression(QRegularExpression::anchoredPattern(
                                                    QRegularExpression::escape(text))));
}

EquipmentLibraryView::EquipmentLibraryView(QWidget *parent)
    : QTableView(parent)
{
    // Extended selection lets several rows be dragged or set in bulk; typing any key starts
    // editing the current cell.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Copy as the default keeps the drag from removing source rows once the drop is done.
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(true);
}

void EquipmentLibraryView::postPendingEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // commitData writes the editor's text into the model first; closing with NoHint alone does not
    // write it.
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void EquipmentLibraryView::dropEvent(QDropEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    // Drags from other widgets and drops below the last row are refused.
    if (event->source() != this || !target.isValid()) {
        event->ignore();
        return;
    }
    // A copy action, so that the drag does not remove the rows from the model afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The base handler is not called, so the view leaves its dragging state here itself.
    setState(QAbstractItemView::NoState);
    // The row is one of the proxy, as shown, not of the source model.
    emit rowsDropped(target.row());
}
