// The editing half of the grid kit's widgets: upper-case code editors, Enter moving on to the
// next editable cell and a first column that stays in place.
#include "core/gridkit/GridKitWidgets.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

QWidget *UpperCaseDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        connect(line, &QLineEdit::textEdited, line, [line](const QString &text) {
            const QString upper = text.toUpper();
            if (upper == text)
                return;
            const int cursor = line->cursorPosition();
            line->setText(upper);
            line->setCursorPosition(cursor);
        });
    }
    return editor;
}

ButtonLineDelegate::ButtonLineDelegate(const QString &buttonHint, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_buttonHint(buttonHint)
{
}

QWidget *ButtonLineDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (line == nullptr)
        return editor;
    QAction *button = line->addAction(line->style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                      QLineEdit::TrailingPosition);
    button->setObjectName(u"cellButton"_s);
    button->setToolTip(m_buttonHint);
    auto *self = const_cast<ButtonLineDelegate *>(this);
    connect(button, &QAction::triggered, self, [self, line] {
        emit self->commitData(line);
        emit self->closeEditor(line, QAbstractItemDelegate::NoHint);
        emit self->buttonClicked();
    });
    return editor;
}

void UpperCaseDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text().toUpper(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

namespace {

bool columnShown(const QAbstractItemView *view, int column)
{
    if (const auto *tree = qobject_cast<const QTreeView *>(view))
        return !tree->isColumnHidden(column);
    if (const auto *table = qobject_cast<const QTableView *>(view))
        return !table->isColumnHidden(column);
    return true;
}

// The first cell of the row shown below, in column 0.
QModelIndex rowBelow(const QAbstractItemView *view, const QModelIndex &index)
{
    if (const auto *tree = qobject_cast<const QTreeView *>(view))
        return tree->indexBelow(index.siblingAtColumn(0));
    return index.sibling(index.row() + 1, 0);
}

bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isSideArrow(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Left || key == Qt::Key_Right;
}

// A viewport's children are its view's editors: the filter sees their keys.
void filterAddedEditor(const QEvent *event, QObject *filter)
{
    if (auto *child = qobject_cast<QWidget *>(static_cast<const QChildEvent *>(event)->child()))
        child->installEventFilter(filter);
}

// Item editors are children of their view's viewport.
bool isItemEditor(const QWidget *widget)
{
    const QWidget *viewport = widget != nullptr ? widget->parentWidget() : nullptr;
    const auto *view =
        viewport != nullptr ? qobject_cast<const QAbstractItemView *>(viewport->parentWidget()) : nullptr;
    return view != nullptr && view->viewport() == viewport;
}

bool isEditable(const QAbstractItemView *view, const QModelIndex &cell)
{
    return columnShown(view, cell.column()) && cell.flags().testFlag(Qt::ItemIsEditable);
}

QModelIndex editableAtOrBelow(const QAbstractItemView *view, const QModelIndex &cell)
{
    for (QModelIndex at = cell; at.isValid(); at = rowBelow(view, at).siblingAtColumn(cell.column())) {
        if (isEditable(view, at))
            return at;
    }
    return {};
}

} // namespace

QModelIndex nextEditableIndex(const QAbstractItemView *view, const QModelIndex &current)
{
    const QAbstractItemModel *model = view->model();
    if (model == nullptr || !current.isValid())
        return {};
    int column = current.column() + 1;
    for (QModelIndex row = current.siblingAtColumn(0); row.isValid(); row = rowBelow(view, row), column = 0) {
        for (; column < model->columnCount(row.parent()); ++column) {
            const QModelIndex cell = row.siblingAtColumn(column);
            if (isEditable(view, cell))
                return cell;
        }
    }
    return {};
}

EnterMovesToNextCell::EnterMovesToNextCell(QAbstractItemView *view, Rule rule)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_rule(std::move(rule))
{
    view->installEventFilter(this);
    m_viewport->installEventFilter(this);
    watchDelegates();
    CellEditGestures::of(view);
}

// Delegates may be installed after this filter (when the view is bound to its model), so they
// are looked for again whenever an editor opens.
void EnterMovesToNextCell::watchDelegates()
{
    QList<QAbstractItemDelegate *> delegates = m_view->findChildren<QAbstractItemDelegate *>(Qt::FindDirectChildrenOnly);
    if (!delegates.contains(m_view->itemDelegate()))
        delegates.append(m_view->itemDelegate());
    // A frozen column's editors are closed by delegates of its own.
    if (const auto *frozen = m_view->findChild<FrozenFirstColumn *>(QString(), Qt::FindDirectChildrenOnly))
        delegates += frozen->findChildren<QAbstractItemDelegate *>(Qt::FindDirectChildrenOnly);
    for (QAbstractItemDelegate *delegate : delegates)
        connect(delegate, &QAbstractItemDelegate::closeEditor, this, &EnterMovesToNextCell::editorClosed,
                Qt::UniqueConnection);
}

bool EnterMovesToNextCell::eventFilter(QObject *watched, QEvent *event)
{
    // Editors are children of the viewport; this filter, installed after the delegate's, sees
    // their keys first.
    if (watched == m_viewport && event->type() == QEvent::ChildAdded) {
        watchDelegates();
        filterAddedEditor(event, this);
        return false;
    }
    if (watched != m_view && isSideArrow(event))
        return leaveAtEdge(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
    if (!isEnter(event))
        return false;
    // An editor opened on a frozen column's view is not a child of this viewport: its delegate is
    // looked for before its close is waited for.
    watchDelegates();
    if (watched != m_view) {
        // The move waits until the delegate has committed and closed this editor.
        m_moveAfterClose = true;
        return false;
    }
    // An editor's Enter reaches the view as well; the editor's close moves then. The editor of
    // a frozen column's view is seen only here: moving at once would commit it, and reload the
    // model, under the move's feet.
    if (!m_moveAfterClose && isItemEditor(QApplication::focusWidget()))
        m_moveAfterClose = true;
    else if (!m_moveAfterClose)
        move();
    return true;
}

void EnterMovesToNextCell::editorClosed()
{
    if (std::exchange(m_moveAfterClose, false))
        moveLater([this] { move(); });
}

void EnterMovesToNextCell::forgetPendingMove()
{
    m_moveAfterClose = false;
    ++m_forgottenMoves;
}

void EnterMovesToNextCell::moveLater(std::function<void()> move)
{
    QMetaObject::invokeMethod(
        this,
        [this, move = std::move(move), forgotten = m_forgottenMoves] {
            if (forgotten == m_forgottenMoves)
                move();
        },
        Qt::QueuedConnection);
}

void EnterMovesToNextCell::move()
{
    // A cell opened since the Enter (clicked and typed into before the move came round) keeps
    // its keys: moving would commit it and take the cursor away from it.
    if (isEditing(m_view))
        return;
    const QModelIndex current = m_view->currentIndex();
    QModelIndex target = m_rule ? m_rule(current) : QModelIndex();
    if (target.isValid() && target == current)
        return;
    // A rule's cell on a row that cannot be edited there (a division between items) gives way to
    // the same column further down; without one the cursor stays.
    target = target.isValid() ? editableAtOrBelow(m_view, target) : nextEditableIndex(m_view, current);
    if (!target.isValid())
        return;
    m_view->setCurrentIndex(target);
    editVisibleCell(m_view, target);
}

// The caret at the end of the text (at its start for Left) leaves the cell: the editor is
// committed and closed by its own view, and the move waits until what the commit set off is over.
bool EnterMovesToNextCell::leaveAtEdge(QWidget *editor, const QKeyEvent *key)
{
    const auto *line = qobject_cast<const QLineEdit *>(editor);
    if (line == nullptr || line->hasSelectedText() || key->modifiers() != Qt::NoModifier)
        return false;
    const bool right = key->key() == Qt::Key_Right;
    if (line->cursorPosition() != (right ? line->text().size() : 0))
        return false;
    QObject *view = editor->parentWidget()->parentWidget();
    QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget *, editor));
    QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget *, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    moveLater([this, right] { moveInRow(right ? 1 : -1); });
    return true;
}

void EnterMovesToNextCell::moveInRow(int step)
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    for (int column = current.column() + step; column >= 0 && column < m_view->model()->columnCount(current.parent());
         column += step) {
        const QModelIndex cell = current.siblingAtColumn(column);
        if (isEditable(m_view, cell)) {
            m_view->setCurrentIndex(cell);
            editVisibleCell(m_view, cell);
            return;
        }
    }
    editVisibleCell(m_view, current);
}

void dropEditorsOnReset(QAbstractItemView *view)
{
    QObject::connect(view->model(), &QAbstractItemModel::modelAboutToBeReset, view, [view] {
        QList<QAbstractItemDelegate *> delegates{view->itemDelegate()};
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            if (QAbstractItemDelegate *delegate = view->itemDelegateForColumn(column))
                delegates.append(delegate);
        }
        for (QWidget *editor : view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            for (QAbstractItemDelegate *delegate : std::as_const(delegates))
                editor->removeEventFilter(delegate);
        }
    });
}

bool isEditing(const QAbstractItemView *view)
{
    const QList<QWidget *> children = view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return std::any_of(children.cbegin(), children.cend(), [](const QWidget *child) { return child->isVisible(); });
}

void editVisibleCell(QAbstractItemView *view, const QModelIndex &index)
{
    const auto *frozen = view->findChild<FrozenFirstColumn *>(QString(), Qt::FindDirectChildrenOnly);
    QAbstractItemView *editing = frozen != nullptr && frozen->isFrozen(index.column()) ? frozen->frozenView() : view;
    editing->setFocus();
    editing->edit(index);
}

namespace {

// Draws a frozen column and makes, fills and reads its editors through the main view's own
// delegate of that column, but gives each row the height the main view gives it over all its
// columns: a name in another script, or a row grown in another column, would otherwise leave the
// frozen rows shorter than the grid's. The editors' commit and close are its own, told to the
// frozen view alone: a view told of an editor it did not open warns, and on a close ends an edit
// of its own, which let a typed key reach a second editor.
class FrozenRowDelegate : public QStyledItemDelegate
{
public:
    FrozenRowDelegate(QAbstractItemDelegate *delegate, const QTreeView *main, const QAbstractItemView *frozen,
                      QObject *parent)
        : QStyledItemDelegate(parent)
        , m_shared(delegate)
        , m_main(main)
        , m_frozen(frozen)
    {
        // What the shared delegate itself says of an editor of the frozen view (a button in it).
        connect(delegate, &QAbstractItemDelegate::commitData, this, [this](QWidget *editor) {
            if (isOwnEditor(editor))
                emit commitData(editor);
        });
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
                    if (isOwnEditor(editor))
                        emit closeEditor(editor, hint);
                });
        connect(delegate, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
        connect(delegate, &QObject::destroyed, this, [this] { m_shared = nullptr; });
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = shared()->sizeHint(option, index);
        // While the main view is being torn down it is no tree view any more: nothing to follow.
        const auto *main = qobject_cast<const QTreeView *>(m_main.data());
        const int height = main != nullptr ? main->visualRect(index.siblingAtColumn(0)).height() : 0;
        if (height > 0)
            size.setHeight(height);
        return size;
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        shared()->paint(painter, option, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return shared()->createEditor(parent, option, index);
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        shared()->destroyEditor(editor, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        shared()->setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        shared()->setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        shared()->updateEditorGeometry(editor, option, index);
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        return shared()->editorEvent(event, model, option, index);
    }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        return shared()->helpEvent(event, view, option, index);
    }
    QList<int> paintingRoles() const override { return shared()->paintingRoles(); }

private:
    bool isOwnEditor(const QWidget *editor) const
    {
        return editor != nullptr && m_frozen != nullptr && editor->parentWidget() == m_frozen->viewport();
    }
    // The main view's delegate goes first when both views are torn down.
    QAbstractItemDelegate *shared() const { return m_shared != nullptr ? m_shared : &m_gone; }

    QAbstractItemDelegate *m_shared;
    QPointer<const QObject> m_main;
    QPointer<const QAbstractItemView> m_frozen;
    mutable QStyledItemDelegate m_gone;
};

} // namespace

ArrowsMoveByCell::ArrowsMoveByCell(QTreeView *view) : QObject(view), m_view(view)
{
    view->installEventFilter(this);
}

bool ArrowsMoveByCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view || !isSideArrow(event)
        || static_cast<const QKeyEvent *>(event)->modifiers() != Qt::NoModifier)
        return false;
    const QModelIndex current = m_view->currentIndex();
    const QHeaderView *header = m_view->header();
    const int step = static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Left ? -1 : 1;
    int first = 0;
    while (first < header->count() && header->isSectionHidden(header->logicalIndex(first)))
        ++first;
    const int from = current.isValid() ? header->visualIndex(current.column()) : first;
    if (from <= first)
        return false; // the tree's own move
    for (int visual = from + step; visual >= first && visual < header->count(); visual += step) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column)) {
            m_view->setCurrentIndex(current.siblingAtColumn(column));
            break;
        }
    }
    return true;
}

FrozenFirstColumn::FrozenFirstColumn(QTreeView *view, int columns)
    : QObject(view)
    , m_view(view)
    , m_header(view->header())
    , m_frozen(new QTreeView(view))
    , m_columns(columns)
{
    m_frozen->setModel(view->model());
    m_frozen->setSelectionModel(view->selectionModel());
    dropEditorsOnReset(m_frozen);
    // One for each delegate of the frozen columns, so that an editor is closed once.
    QHash<QAbstractItemDelegate *, FrozenRowDelegate *> frozenDelegates;
    for (int column = 0; column < columns; ++column) {
        QAbstractItemDelegate *shared = view->itemDelegateForColumn(column);
        if (shared == nullptr)
            shared = view->itemDelegate();
        FrozenRowDelegate *&frozen = frozenDelegates[shared];
        if (frozen == nullptr)
            frozen = new FrozenRowDelegate(shared, view, m_frozen, this);
        m_frozen->setItemDelegateForColumn(column, frozen);
    }
    const bool clickEdits = CellEditGestures::of(view)->editsOnClick();
    m_frozen->setEditTriggers(view->editTriggers() | (clickEdits ? QAbstractItemView::SelectedClicked
                                                                 : QAbstractItemView::NoEditTriggers));
    CellEditGestures::of(m_frozen);
    m_frozen->setSelectionBehavior(view->selectionBehavior());
    m_frozen->setUniformRowHeights(view->uniformRowHeights());
    // A flat list's codes stand where the main view would show them.
    m_frozen->setRootIsDecorated(view->rootIsDecorated());
    m_frozen->setIndentation(view->indentation());
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->header()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->header()->setStretchLastSection(false);

    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, view->verticalScrollBar(), &QScrollBar::setValue);
    connect(view, &QTreeView::expanded, m_frozen, &QTreeView::expand);
    connect(view, &QTreeView::collapsed, m_frozen, &QTreeView::collapse);
    connect(m_frozen, &QTreeView::expanded, view, &QTreeView::expand);
    connect(m_frozen, &QTreeView::collapsed, view, &QTreeView::collapse);
    connect(view->header(), &QHeaderView::sectionResized, this, &FrozenFirstColumn::place);
    connect(view->model(), &QAbstractItemModel::modelReset, this, &FrozenFirstColumn::refresh);
    connect(view->model(), &QAbstractItemModel::layoutChanged, this, &FrozenFirstColumn::refresh);
    // After the main view's own scroll to the new current cell, which both views' connections
    // made before this one run.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &FrozenFirstColumn::uncoverCurrent);
    view->installEventFilter(this);
    m_header->installEventFilter(this);
    m_frozen->viewport()->installEventFilter(this);
    refresh();
    // A child made after its parent was shown stays hidden until shown itself.
    m_frozen->show();
}

bool FrozenFirstColumn::eventFilter(QObject *watched, QEvent *event)
{
    // The header takes its height only once laid out, which a view bound while shown is after
    // this column was placed.
    if ((watched == m_view || watched == m_header) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    // A view shown scrolls to the cell made current while it was hidden only after this filter.
    if (watched == m_view && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, &FrozenFirstColumn::uncoverCurrent, Qt::QueuedConnection);
    if (watched == m_frozen->viewport() && event->type() == QEvent::ChildAdded) {
        filterAddedEditor(event, this);
        return false;
    }
    // Enter in the frozen view's editor, which the frozen view keeps, ends the edit as in the
    // main view, whose Enter handling moves on; so may an arrow key at the end of the text.
    if (watched->parent() == m_frozen->viewport() && isEnter(event)) {
        if (auto *moves = m_view->findChild<EnterMovesToNextCell *>(QString(), Qt::FindDirectChildrenOnly))
            moves->moveAfterEditorCloses();
        QCoreApplication::sendEvent(m_view, event);
        return false;
    }
    if (watched->parent() == m_frozen->viewport() && isSideArrow(event)) {
        auto *moves = m_view->findChild<EnterMovesToNextCell *>(QString(), Qt::FindDirectChildrenOnly);
        return moves != nullptr && moves->leaveAtEdge(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
    }
    // A key the frozen view passed on after opening its editor would open a second one on the
    // same cell in the main view, whose focus commits the first after one letter. Enter goes on
    // to the main view's Enter handling.
    if (watched == m_view && event->type() == QEvent::KeyPress && !isEnter(event)) {
        const QWidget *focus = QApplication::focusWidget();
        if (focus != nullptr && (focus == m_frozen || m_frozen->isAncestorOf(focus)))
            return true;
        // The main view's editor of a first-column cell would open beneath the frozen view.
        if (isFrozen(m_view->currentIndex().column()) && startsEdit(static_cast<QKeyEvent *>(event))) {
            m_frozen->setFocus();
            QCoreApplication::sendEvent(m_frozen, event);
            return true;
        }
    }
    return false;
}

// The key opens the current cell's editor by the view's edit triggers.
bool FrozenFirstColumn::startsEdit(const QKeyEvent *key) const
{
    if (!(m_view->model()->flags(m_view->currentIndex()) & Qt::ItemIsEditable))
        return false;
    const QAbstractItemView::EditTriggers triggers = m_view->editTriggers();
    if (key->key() == Qt::Key_F2)
        return triggers.testFlag(QAbstractItemView::EditKeyPressed);
    const QString text = key->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return typed && triggers.testFlag(QAbstractItemView::AnyKeyPressed);
}

void FrozenFirstColumn::refresh()
{
    const QAbstractItemModel *model = m_view->model();
    for (int column = 0; column < model->columnCount(); ++column)
        m_frozen->setColumnHidden(column, !isFrozen(column));
    copyExpanded({});
    place();
}

void FrozenFirstColumn::copyExpanded(const QModelIndex &parent)
{
    const QAbstractItemModel *model = m_view->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (model->rowCount(index) == 0)
            continue;
        m_frozen->setExpanded(index, m_view->isExpanded(index));
        copyExpanded(index);
    }
}

int FrozenFirstColumn::frozenWidth() const
{
    int width = 0;
    for (int column = 0; column < m_columns; ++column)
        width += m_view->isColumnHidden(column) ? 0 : m_view->columnWidth(column);
    return width;
}

void FrozenFirstColumn::place()
{
    const int frame = m_view->frameWidth();
    for (int column = 0; column < m_columns; ++column)
        m_frozen->setColumnWidth(column, m_view->columnWidth(column));
    m_frozen->header()->setFixedHeight(m_view->header()->height());
    m_frozen->setGeometry(frame, frame, frozenWidth(), m_view->viewport()->height() + m_view->header()->height());
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
}

// The main view scrolls a cell to the left edge of its viewport, which the frozen columns cover:
// the cell is scrolled on to their right edge, where its start can be read.
void FrozenFirstColumn::uncoverCurrent()
{
    const int column = m_view->currentIndex().column();
    if (column < 0 || isFrozen(column) || m_view->isColumnHidden(column))
        return;
    const int covered = frozenWidth() - m_view->columnViewportPosition(column);
    if (covered > 0)
        m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value() - covered);
}
