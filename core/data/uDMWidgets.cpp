/*
 * Helpers for widgets: an integer "Tag" property, update locking, reloading a tree while keeping
 * its scroll position and the current row, grey hint text in line edits marked by tag 9, and
 * sizing a window to fit its screen.
 */
#include "core/data/uDMWidgets.h"

#include "core/gridkit/GridKit.h"

#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <QPalette>
#include <QVariant>

namespace {

// Marks a line edit that is showing its grey hint rather than user text; EnterEditText clears only
// an edit marked with it.
constexpr int HintTag = 9;
// Until a window is shown its frame is not known; room is kept for a common title bar and border.
const QMargins AssumedFrame(8, 32, 8, 8);
const char *const TagProperty = "Tag";

} // namespace

int widgetTag(const QWidget *widget)
{
    // A widget without the property reads as 0.
    return widget->property(TagProperty).toInt();
}

void setWidgetTag(QWidget *widget, int tag)
{
    widget->setProperty(TagProperty, tag);
}

void LockUpdate(QWidget *widget)
{
    widget->setUpdatesEnabled(false);
}

void unLockUpdate(QWidget *widget)
{
    widget->setUpdatesEnabled(true);
    widget->update();
}

void RefGridAndQuery(QTreeView *view, GridTreeModel *model, const QString &keyField, int scrollAdjust,
                     const QVariant &keyValue)
{
    QScrollBar *scroll = view->verticalScrollBar();
    // The scroll value counts rows or pixels depending on the scroll mode. Example: per pixel,
    // with rows 20 high and scrollAdjust 2, the position moves by 40.
    const int line = view->verticalScrollMode() == QAbstractItemView::ScrollPerItem
        ? 1
        : std::max(1, view->sizeHintForRow(0));
    int position = scroll->value();
    // A view scrolled to the top stays at the top.
    if (position > 0)
        position += scrollAdjust * line;
    view->setUpdatesEnabled(false);
    model->reselect();
    view->expandAll();
    const QModelIndex found = model->indexOfValue(keyField, keyValue);
    if (found.isValid())
        view->setCurrentIndex(found);
    // The position is restored after the reload and the expansion, which can change the range;
    // QScrollBar clamps it to its maximum.
    scroll->setValue(position > 0 ? position : 0);
    view->setUpdatesEnabled(true);
}

void EnterEditText(QLineEdit *edit)
{
    if (widgetTag(edit) != HintTag)
        return;
    edit->clear();
    edit->setPalette(QPalette());
    setWidgetTag(edit, 0);
}

void ExitEditText(QLineEdit *edit, const QString &hint)
{
    // An edit with non-blank text keeps it; only a blank one gets the hint.
    if (!edit->text().trimmed().isEmpty())
        return;
    edit->setText(hint);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, QColor(0x99, 0x99, 0x99));
    edit->setPalette(palette);
    setWidgetTag(edit, HintTag);
}

void fitToScreen(QWidget *window, QSize preferred)
{
    const QWidget *owner = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    const QRect available = (owner != nullptr ? owner->screen() : window->screen())->availableGeometry();
    const QMargins known = window->windowHandle() != nullptr ? window->windowHandle()->frameMargins() : QMargins();
    // Before the window is shown its frame margins are null, so the assumed frame is used instead.
    const QMargins frame = known.isNull() ? AssumedFrame : known;
    const QSize room = available.size().shrunkBy(frame);
    window->resize(preferred.boundedTo(room));
    // A window too big in either dimension is maximized instead of centred.
    if (preferred.width() > room.width() || preferred.height() > room.height()) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(owner != nullptr && owner->isVisible() ? owner->frameGeometry().center() : available.center());
    // Keeps the whole frame inside the available area. Example: an area 0–1919 wide and an outer
    // width of 800 clamp the left edge to 0..1120.
    outer.moveLeft(std::clamp(outer.left(), available.left(), available.right() + 1 - outer.width()));
    outer.moveTop(std::clamp(outer.top(), available.top(), available.bottom() + 1 - outer.height()));
    window->move(outer.topLeft());
}
