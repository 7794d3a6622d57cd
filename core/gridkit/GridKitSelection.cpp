// Whole rows selected with the mouse: a drag over rows and a press in the top-left corner.
#include "core/gridkit/GridKitWidgets.h"

#include <QMouseEvent>
#include <QTreeView>

#include <utility>

namespace {

// The corner where the header row meets the rows' left edge.
constexpr int CornerWidth = 25;

} // namespace

// Parented to the view, so the filter is destroyed along with it. The anchor starts invalid, so no
// drag selects anything until a plain press has set it.
RowRangeSelection::RowRangeSelection(QTreeView *view, QTreeView *overlay, SelectAll selectAll)
    : QObject(view)
    , m_view(view)
    , m_overlay(overlay)
    , m_selectAll(std::move(selectAll))
{
    if (!m_selectAll) {
        // The default select-all expands every row first and then selects. A window can pass its
        // own action, for example one that leaves collapsed branches alone.
        m_selectAll = [view] {
            view->expandAll();
            view->selectAll();
        };
    }
    watch(view);
    if (overlay != nullptr)
        watch(overlay);
}

// The cells' viewport drives the drag, and the header's viewport is watched only for the corner
// press.
void RowRangeSelection::watch(QTreeView *view)
{
    view->viewport()->installEventFilter(this);
    view->header()->viewport()->installEventFilter(this);
}

// Maps a watched viewport back to its view, whether that is the main one or the overlay, so a drag
// can start in either.
QTreeView *RowRangeSelection::viewOf(const QObject *viewport) const
{
    for (QTreeView *view : {m_view, m_overlay}) {
        if (view != nullptr && view->viewport() == viewport)
            return view;
    }
    return nullptr;
}

bool RowRangeSelection::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Every non-mouse event passes through untouched. The filter returns true only when it has
    // acted itself: a corner press or a drag step.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint position = mouse->position().toPoint();
    const bool header = watched == m_view->header()->viewport() ||
                        (m_overlay != nullptr && watched == m_overlay->header()->viewport());
    if (header) {
        // Only a left press whose x, relative to the header viewport, is under CornerWidth selects
        // all. Any other header event is left to the header.
        if (type != QEvent::MouseButtonPress || mouse->button() != Qt::LeftButton || position.x() >= CornerWidth)
            return false;
        m_selectAll();
        return true;
    }
    const QTreeView *view = viewOf(watched);
    if (view == nullptr)
        return false;
    // Release returns false so the view still completes its click. Clearing the anchor means a
    // later move without a new press extends nothing.
    if (type == QEvent::MouseButtonRelease) {
        m_anchor = QPersistentModelIndex();
        return false;
    }
    const QModelIndex row = rowAt(view, position);
    // The press is never consumed, so the view still selects the pressed row and sets it current
    // itself.
    if (type == QEvent::MouseButtonPress) {
        // With Shift or Ctrl the view extends or toggles the selection itself.
        const bool plain = mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier;
        m_anchor = plain ? QPersistentModelIndex(row) : QPersistentModelIndex();
        return false;
    }
    // A pointer below the last row gives an invalid row, so the selection made so far stays as it
    // is.
    if (!(mouse->buttons() & Qt::LeftButton) || !m_anchor.isValid() || !row.isValid())
        return false;
    // Consuming the move keeps the view's own drag selection from overriding the range.
    selectRange(row);
    return true;
}

// The first-column index of the row at this height, wherever the pointer is sideways.
QModelIndex RowRangeSelection::rowAt(const QTreeView *view, QPoint position) const
{
    // Clamps x into the part of the viewport that columns cover. For example, with a viewport 400
    // wide, a header length of 300 and an offset of 0, x = 350 becomes 299, so a pointer right of
    // the last column still finds its row.
    const int width = std::min(view->viewport()->width(), view->header()->length() - view->header()->offset());
    const QModelIndex index = view->indexAt(QPoint(std::clamp(position.x(), 0, std::max(width - 1, 0)), position.y()));
    return index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
}

void RowRangeSelection::selectRange(const QModelIndex &to)
{
    QModelIndex first = m_anchor;
    QModelIndex last = to;
    // Ordering by on-screen top lets an upward drag work, because indexBelow only walks downward.
    if (m_view->visualRect(last).top() < m_view->visualRect(first).top())
        std::swap(first, last);
    // The last column is taken from the first row's parent and applied to every row in the range.
    const int lastColumn = m_view->model()->columnCount(first.parent()) - 1;
    QItemSelection rows;
    // Walks the rows the view shows, including expanded children, from first until last is
    // reached. If last is never met, the walk stops at the final shown row.
    for (QModelIndex row = first; row.isValid(); row = m_view->indexBelow(row)) {
        rows.select(row, row.siblingAtColumn(std::max(lastColumn, 0)));
        if (row == last)
            break;
    }
    // ClearAndSelect replaces whatever was selected before, so each drag step shows exactly the
    // anchor-to-pointer range.
    m_view->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
