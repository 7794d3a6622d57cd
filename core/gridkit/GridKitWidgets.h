#pragma once

// The widget half of the grid kit (see GridKit.h for the models).

#include <QAbstractItemView>
#include <QHeaderView>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <utility>

// A horizontal header whose titles "A|B" draw group A over sub-title B; neighbouring sections
// of the same group share one group cell; titles without "|" fill both rows.
class TwoRowHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit TwoRowHeaderView(QWidget *parent = nullptr);

    // The first and last visual positions of the group cell over this section; the section's
    // own visual position twice when its title has no group.
    std::pair<int, int> groupSpan(int logicalIndex) const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QString titleOf(int logicalIndex) const;
    bool hasGroups() const;
    void paintCell(QPainter *painter, const QRect &rect, const QString &text, int logicalIndex) const;
};

// Edits a column with a lookup or pick list in a combo box of its texts; the stored value of
// the chosen text is written.
class PickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Draws a check column as a centred check box and toggles it with a click or the space key.
class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QTimer;
class QTreeView;

// Edits a code column in upper case: every letter typed appears capitalised.
class UpperCaseDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Edits a column in a line whose button at its end commits the text, closes the editor and
// reports the click (a formula cell's button opens the formula editor).
class ButtonLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ButtonLineDelegate(const QString &buttonHint, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

signals:
    void buttonClicked();

private:
    QString m_buttonHint;
};

// The cell after this one that can be edited: on in the row, then the rows below in the order a
// tree view shows them (expanded children first); invalid when there is none.
QModelIndex nextEditableIndex(const QAbstractItemView *view, const QModelIndex &current);

// Enter (and Return) in a view commits the open editor and moves to the next editable cell,
// opening its editor. A rule may choose another cell, or the current one to end the move there
// without an editor (when it moved the focus elsewhere); an invalid answer falls back to the next
// editable one. Right with the caret at the end of an editor's text (Left at its start) commits
// it and opens the next (previous) editable cell of the row. Installed on the view, which owns
// it, after the view's delegates were set.
class EnterMovesToNextCell : public QObject
{
    Q_OBJECT

public:
    using Rule = std::function<QModelIndex(const QModelIndex &current)>;

    explicit EnterMovesToNextCell(QAbstractItemView *view, Rule rule = {});

    // Left or Right in an editor of this view, or of a view frozen over it: true when the key
    // left the cell.
    bool leaveAtEdge(QWidget *editor, const QKeyEvent *key);
    // Enter in the editor of a frozen column's view: the move waits until that editor has
    // committed, which may reload the model.
    void moveAfterEditorCloses() { m_moveAfterClose = true; }
    // Drops the move an Enter or an arrow key left waiting: the form holding the view is closed,
    // and the view may come back on a later visit, where the move has no place.
    void forgetPendingMove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchDelegates();
    void editorClosed();
    // Runs the move once what the current event set off is over, unless forgotten by then.
    void moveLater(std::function<void()> move);
    void move();
    void moveInRow(int step);

    QAbstractItemView *m_view;
    // Kept apart: the viewport's events reach the filter while the view is being destroyed,
    // when the view may no longer be asked for it.
    QWidget *m_viewport;
    Rule m_rule;
    bool m_moveAfterClose = false; // Enter was pressed in an editor
    unsigned m_forgottenMoves = 0;
};

// Left and Right in a tree grid edited cell by cell move one cell, as in a table; only on the
// first shown column do they act as a tree's (Left goes to the parent or collapses, Right expands).
class ArrowsMoveByCell : public QObject
{
public:
    explicit ArrowsMoveByCell(QTreeView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeView *m_view;
};

// Sizes every column of the view to its widest value and its title, also while the view is not
// shown yet (when a view's own fitting leaves out the title, and an empty list squeezes it).
void fitColumnsToContents(QTreeView *view);

// A reset of the view's model lets its editors go without a word: Qt takes off an editor only the
// filter of the view's own delegate, and a column's delegate would commit the editor, on the
// focus it loses, into a model that no longer knows its cell. Made once for each model bound.
void dropEditorsOnReset(QAbstractItemView *view);

// An editor of the view is open (shown among its viewport's children, where the view keeps them).
bool isEditing(const QAbstractItemView *view);

// Opens the editor of a cell where it can be seen: a cell of a column frozen in place is edited in
// the frozen view, which covers the main view's one; the view editing takes the focus.
void editVisibleCell(QAbstractItemView *view, const QModelIndex &index);

// Keeps the first column (or the first few) of a tree view in place while the others scroll
// sideways: a second view over the same model and selection shows only those columns on top of
// the main view's. Its rows take the main view's heights, which the other columns may make taller.
// Keys that start an edit on a frozen column are handed to the second view, so that its editor
// shows. A current cell that the main view scrolls to is shown beside the frozen columns, not
// beneath them.
class FrozenFirstColumn : public QObject
{
    Q_OBJECT

public:
    explicit FrozenFirstColumn(QTreeView *view, int columns = 1);

    QTreeView *frozenView() const { return m_frozen; }
    bool isFrozen(int column) const { return column >= 0 && column < m_columns; }
    // Takes over the main view's expanded rows and columns; to be called after the main view
    // was expanded or collapsed as a whole (expandAll and collapseAll send no signals).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void copyExpanded(const QModelIndex &parent);
    void place();
    int frozenWidth() const;
    void uncoverCurrent();
    bool startsEdit(const QKeyEvent *key) const;

    QTreeView *m_view;
    // Kept apart: its events reach the filter while the view is being destroyed.
    QHeaderView *m_header;
    QTreeView *m_frozen;
    int m_columns;
};

// How an editable grid takes clicks and keys, as a spreadsheet does, whatever their timing: a key
// typed on a cell that is not being edited replaces its value (the AnyKeyPressed trigger, which
// this adds to a view that edits at all); F2 and a double click (with the DoubleClicked trigger)
// edit it with the caret at the end; an editor opened with its text selected, by Enter or by a
// click on the selected cell, keeps the selection on the first click into it, so that what is
// typed then replaces the value. A click on the selected cell (the SelectedClicked trigger, which
// this takes over from the view, also when the window sets the triggers again) opens its editor
// once no double click follows; a key typed meanwhile opens it at once with itself, where the
// view's own waiting edit would send the key to a search, or into the editor opened after it.
// Made once for each view: every editable view of the program is given it, by binding, by the
// Enter move or by a call of its own.
class CellEditGestures : public QObject
{
    Q_OBJECT

public:
    // The view's gestures, made on the first call.
    static CellEditGestures *of(QAbstractItemView *view);
    // A click on the selected cell opens its editor.
    bool editsOnClick() const { return m_clickEdits; }
    // Opens the cell's editor with the caret at the end, as F2 does: for a window whose double
    // click edits only some cells.
    void editInPlace(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CellEditGestures(QAbstractItemView *view);

    void takeClickTrigger();
    QPersistentModelIndex selectedCellUnder(const QMouseEvent *mouse) const;
    void openClickedCell();
    void openWithCaretAtEnd();
    void editorShown(QWidget *editor);
    bool swallowClick(QObject *watched, const QEvent *event);

    QAbstractItemView *m_view;
    // Kept apart: the viewport's events reach the filter while the view is being destroyed.
    QWidget *m_viewport;
    QTimer *m_wait;
    bool m_clickEdits = false;
    QAbstractItemView::EditTriggers m_triggers;
    QPersistentModelIndex m_pressed;
    QPersistentModelIndex m_clicked;
    bool m_caretAtEnd = false; // F2 or a double click is opening an editor
    QPointer<QLineEdit> m_keepsSelection; // the editor whose first click keeps the selection
    bool m_swallowing = false;            // that click, until its button is released
};

// The edit triggers of an editable grid: a typed key, F2 or a click on the selected cell.
inline constexpr QAbstractItemView::EditTriggers GridEditTriggers =
    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked;

// What binding a grid view sets besides its model and delegates; what is left unset stays as
// the view has it.
struct GridViewSetup {
    // Draws "A|B" titles; it replaces the header, so connect to the header after binding.
    bool twoRowHeader = false;
    std::optional<QAbstractItemView::EditTriggers> editTriggers = std::nullopt;
    std::optional<QAbstractItemView::SelectionMode> selectionMode = std::nullopt;
    bool selectRows = false;
    QList<int> columnWidths = {}; // in column order; 0 keeps the column's width
};

// Binds a view to its model and installs the delegates the column specs ask for: a check box
// on check columns, a combo box on editable pick-list columns, capitals on code columns. The
// model may be a proxy that keeps the columns of the grid model behind it. Bound again (to a
// new model, or after the proxy got its source), the view keeps one delegate of each kind;
// a delegate the window installed itself on a column stays.
void bindGridView(QAbstractItemView *view, QAbstractItemModel *model, const GridViewSetup &setup = {});

// Whole rows selected by the mouse in a tree view: a press of the left button on a row and a drag
// select the rows from that one to the one under the pointer; a press in the top-left corner (the
// first 25 pixels of the header) selects every row. A view drawn over part of the view (a frozen
// column) shares the behaviour when it is named as well.
class RowRangeSelection : public QObject
{
    Q_OBJECT

public:
    using SelectAll = std::function<void()>;

    // Selecting all expands the tree and selects its rows unless told otherwise.
    explicit RowRangeSelection(QTreeView *view, QTreeView *overlay = nullptr, SelectAll selectAll = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QTreeView *view);
    QTreeView *viewOf(const QObject *viewport) const;
    QModelIndex rowAt(const QTreeView *view, QPoint position) const;
    void selectRange(const QModelIndex &to);

    QTreeView *m_view;
    QTreeView *m_overlay;
    SelectAll m_selectAll;
    QPersistentModelIndex m_anchor;
};
