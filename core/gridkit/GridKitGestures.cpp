// How an editable grid takes clicks and keys: typing replaces, F2 and a double click append.
#include "core/gridkit/GridKitWidgets.h"

#include <QApplication>
#include <QChildEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <utility>

namespace {

// The line an editor is typed into: the editor itself, or the one it hands its focus to (a spin
// box's).
QLineEdit *lineOf(QWidget *editor)
{
    QWidget *focus = editor;
    while (focus->focusProxy() != nullptr)
        focus = focus->focusProxy();
    return qobject_cast<QLineEdit *>(focus);
}

bool wholeTextSelected(const QLineEdit *line)
{
    return !line->text().isEmpty() && line->selectedText() == line->text();
}

} // namespace

CellEditGestures *CellEditGestures::of(QAbstractItemView *view)
{
    auto *gestures = view->findChild<CellEditGestures *>(QString(), Qt::FindDirectChildrenOnly);
    if (gestures == nullptr)
        return new CellEditGestures(view);
    gestures->takeClickTrigger();
    return gestures;
}

CellEditGestures::CellEditGestures(QAbstractItemView *view)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_wait(new QTimer(this))
{
    m_wait->setSingleShot(true);
    m_wait->setInterval(QApplication::doubleClickInterval());
    connect(m_wait, &QTimer::timeout, this, &CellEditGestures::openClickedCell);
    takeClickTrigger();
    view->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

// The view's own click-to-edit is taken over, and a view that edits at all takes a typed key as
// a new value; a window that sets its triggers again (to allow editing or not) is followed at the
// next press.
void CellEditGestures::takeClickTrigger()
{
    const QAbstractItemView::EditTriggers triggers = m_view->editTriggers();
    if (triggers == m_triggers && !triggers.testFlag(QAbstractItemView::SelectedClicked))
        return;
    m_clickEdits = triggers.testFlag(QAbstractItemView::SelectedClicked);
    m_triggers = triggers & ~QAbstractItemView::SelectedClicked;
    if (m_triggers != QAbstractItemView::NoEditTriggers || m_clickEdits)
        m_triggers |= QAbstractItemView::AnyKeyPressed;
    m_view->setEditTriggers(m_triggers);
}

QPersistentModelIndex CellEditGestures::selectedCellUnder(const QMouseEvent *mouse) const
{
    const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
    const bool plain = mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier;
    return plain && index.isValid() && m_view->selectionModel()->isSelected(index) ? index : QModelIndex();
}

void CellEditGestures::openClickedCell()
{
    if (m_clicked.isValid() && m_clicked == m_view->currentIndex() && !isEditing(m_view))
        m_view->edit(m_clicked);
}

void CellEditGestures::editInPlace(const QModelIndex &index)
{
    openWithCaretAtEnd();
    m_view->edit(index);
}

// Marks the editor the event being handled opens; an event that opens none leaves no mark.
void CellEditGestures::openWithCaretAtEnd()
{
    m_caretAtEnd = true;
    QMetaObject::invokeMethod(this, [this] { m_caretAtEnd = false; }, Qt::QueuedConnection);
}

// An editor is shown once it holds the cell's text, all of it selected.
void CellEditGestures::editorShown(QWidget *editor)
{
    QLineEdit *line = lineOf(editor);
    if (line == nullptr)
        return;
    if (std::exchange(m_caretAtEnd, false)) {
        line->deselect();
        line->end(false);
        return;
    }
    if (!wholeTextSelected(line))
        return;
    m_keepsSelection = line;
    if (line != editor)
        line->installEventFilter(this);
}

// The first click into an editor that shows its whole text selected keeps it so, press to release.
bool CellEditGestures::swallowClick(QObject *watched, const QEvent *event)
{
    if (m_keepsSelection == nullptr || watched != m_keepsSelection.data())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!wholeTextSelected(m_keepsSelection) || static_cast<const QMouseEvent *>(event)->button() != Qt::LeftButton) {
            m_keepsSelection.clear();
            return false;
        }
        m_swallowing = true;
        return true;
    case QEvent::MouseMove:
        return m_swallowing;
    case QEvent::MouseButtonRelease:
        if (!m_swallowing)
            return false;
        m_swallowing = false;
        m_keepsSelection.clear();
        return true;
    case QEvent::KeyPress:
        m_keepsSelection.clear();
        return false;
    default:
        return false;
    }
}

bool CellEditGestures::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view && watched != m_viewport) {
        if (event->type() == QEvent::Show && watched->parent() == m_viewport)
            editorShown(static_cast<QWidget *>(watched));
        return swallowClick(watched, event);
    }
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A viewport's children are its view's editors.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()); child != nullptr && watched == m_viewport)
            child->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
        m_wait->stop();
        if (watched == m_viewport) {
            takeClickTrigger();
            m_pressed = m_clickEdits ? selectedCellUnder(static_cast<const QMouseEvent *>(event)) : QPersistentModelIndex();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_viewport && m_pressed.isValid() &&
            m_pressed == m_view->indexAt(static_cast<const QMouseEvent *>(event)->position().toPoint())) {
            m_clicked = m_pressed;
            m_wait->start();
        }
        m_pressed = QPersistentModelIndex();
        break;
    case QEvent::MouseButtonDblClick:
        // Its release does not open the editor a click's would.
        m_wait->stop();
        m_pressed = QPersistentModelIndex();
        if (watched == m_viewport)
            openWithCaretAtEnd();
        break;
    case QEvent::KeyPress:
        m_wait->stop();
        // A mark that opened no editor (a double click where that does not edit) is not the key's.
        m_caretAtEnd = watched == m_view && static_cast<const QKeyEvent *>(event)->key() == Qt::Key_F2;
        if (m_caretAtEnd)
            openWithCaretAtEnd();
        break;
    default:
        break;
    }
    return false;
}
