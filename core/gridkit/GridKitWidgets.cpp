/*
 * Fits grid views to their models. It can swap in a header that splits "Group|Title" captions into
 * a shared group cell over per-section sub-titles, and it picks a per-column delegate: a check
 * box, a combo box that maps shown texts to stored values, or capitals. bindGridView is the entry
 * point: it replaces the header, sets the model, looks through proxies to the GridModel to install
 * delegates, then applies triggers, gestures, selection settings and widths. Kit delegates are
 * found by object name, which keeps rebinding from stacking duplicates and leaves a window's own
 * delegates in place. fitColumnsToContents sizes tree columns by their cells and titles.
 */
#include "core/gridkit/GridKitWidgets.h"

#include "core/gridkit/GridKit.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace {

// Returns the text before the first bar, for example "Sales|Q1" gives "Sales". A title without a
// bar gives an empty group.
QString groupOf(const QString &title)
{
    const qsizetype bar = title.indexOf(u'|');
    return bar < 0 ? QString() : title.left(bar);
}

// Returns the text after the first bar, for example "Sales|Q1" gives "Q1". A title without a bar
// is returned whole.
QString subTitleOf(const QString &title)
{
    const qsizetype bar = title.indexOf(u'|');
    return bar < 0 ? title : title.mid(bar + 1);
}

} // namespace

TwoRowHeaderView::TwoRowHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
}

QString TwoRowHeaderView::titleOf(int logicalIndex) const
{
    return model() == nullptr ? QString() : model()->headerData(logicalIndex, orientation()).toString();
}

// Scans every section on each call. One grouped title is enough to double the header's height.
bool TwoRowHeaderView::hasGroups() const
{
    for (int i = 0; i < count(); ++i) {
        if (titleOf(i).contains(u'|'))
            return true;
    }
    return false;
}

// Grows outward over visual positions while the neighbouring sections carry the same group text.
// For example, with "A|x", "A|y", "B|z" in that order, section 0 spans 0 to 1 and section 2 spans
// 2 to 2.
std::pair<int, int> TwoRowHeaderView::groupSpan(int logicalIndex) const
{
    const int position = visualIndex(logicalIndex);
    const QString group = groupOf(titleOf(logicalIndex));
    if (group.isEmpty())
        return {position, position};
    const auto sameGroup = [&](int visual) {
        return visual >= 0 && visual < count() && groupOf(titleOf(this->logicalIndex(visual))) == group;
    };
    int first = position;
    while (sameGroup(first - 1))
        --first;
    int last = position;
    while (sameGroup(last + 1))
        ++last;
    return {first, last};
}

void TwoRowHeaderView::paintCell(QPainter *painter, const QRect &rect, const QString &text, int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text = text;
    option.textAlignment = Qt::AlignCenter;
    // Middle is used for every cell so that no section gets end-of-row styling.
    option.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
}

void TwoRowHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QString title = titleOf(logicalIndex);
    const QString group = groupOf(title);
    if (group.isEmpty()) {
        paintCell(painter, rect, title, logicalIndex);
        return;
    }
    // The upper half holds the group and the lower half the sub-title. With an odd height, for
    // example 41, the halves are 20 and 21.
    const int half = rect.height() / 2;
    const auto [first, last] = groupSpan(logicalIndex);
    const int left = sectionViewportPosition(this->logicalIndex(first));
    // The group cell runs from the first section's left edge to the last section's right edge, in
    // viewport coordinates.
    const int right = sectionViewportPosition(this->logicalIndex(last)) + sectionSize(this->logicalIndex(last));
    const QRect groupRect(left, rect.top(), right - left, half);
    // Each section paints its slice of the shared group cell, so the cell reads as one.
    painter->save();
    // Clipping to this section's upper half lets each section draw the whole group cell while only
    // its own slice lands.
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half));
    paintCell(painter, groupRect, group, logicalIndex);
    painter->restore();
    paintCell(painter, QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half),
              subTitleOf(title), logicalIndex);
}

QSize TwoRowHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (hasGroups())
        size.setHeight(size.height() * 2);
    return size;
}

QWidget *PickListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const QStringList texts = index.data(GridRole::PickTextsRole).toStringList();
    // A cell without pick texts gets the default editor, and both setEditorData and setModelData
    // then fall back too, since the editor is not a combo box.
    if (texts.isEmpty())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new QComboBox(parent);
    combo->addItems(texts);
    return combo;
}

void PickListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (combo == nullptr) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariantList values = index.data(GridRole::PickValuesRole).toList();
    const QVariant current = index.data(Qt::EditRole);
    // Picks the first value whose string equals the cell's edit value. When none matches, the
    // index stays -1 and the combo shows no current item.
    int found = -1;
    for (int i = 0; i < values.size() && found < 0; ++i) {
        if (values.at(i).toString() == current.toString())
            found = i;
    }
    combo->setCurrentIndex(found);
}

void PickListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (combo == nullptr) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QVariantList values = index.data(GridRole::PickValuesRole).toList();
    // Writes only when a chosen text has a stored value at the same position. With no selection,
    // or more texts than values, nothing is written.
    if (combo->currentIndex() >= 0 && combo->currentIndex() < values.size())
        model->setData(index, values.at(combo->currentIndex()), Qt::EditRole);
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle *style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
    // The style sizes the indicator only while the option says the cell has one.
    const QSize indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, cell.widget).size();
    // Draws the cell's background and selection without the text or the style's own indicator, so
    // the box can be drawn centred afterwards.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    QStyleOptionViewItem box = option;
    box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator, option.rect);
    // The box is drawn without the focus state.
    box.state = option.state & ~QStyle::State_HasFocus;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, cell.widget);
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // Cells that are not both checkable and enabled get no toggling.
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left release inside the cell toggles the box.
        toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress) {
        // Reports presses and double clicks inside the cell as handled, so the click that ends in
        // a release toggles without the view handling them as well.
        return option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The result is whatever the model's setData returns, so a model that refuses the change
    // leaves the box as it was.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

namespace {

const GridModel *gridModelBehind(const QAbstractItemModel *model)
{
    // Unwraps nested proxies down to the innermost source. The result is null when that source is
    // not a GridModel.
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        model = proxy->sourceModel();
    return qobject_cast<const GridModel *>(model);
}

// The view's one delegate of this kind, made on first use; the name marks it as the kit's.
template <typename Delegate>
Delegate *kitDelegate(QAbstractItemView *view, const QString &name)
{
    // Searches only the view's direct children by name, so each view reuses one delegate of each
    // kind across binds.
    auto *delegate = view->findChild<Delegate *>(name, Qt::FindDirectChildrenOnly);
    if (delegate == nullptr) {
        delegate = new Delegate(view);
        delegate->setObjectName(name);
    }
    return delegate;
}

bool isKitDelegate(const QAbstractItemDelegate *delegate)
{
    // The "gridKit" prefix is what sets the kit's delegates apart from ones a window installed
    // itself.
    return delegate != nullptr && delegate->objectName().startsWith(u"gridKit");
}

QAbstractItemDelegate *delegateFor(QAbstractItemView *view, const GridColumn &column)
{
    // Precedence is check column, then editable pick list, then capitals. Null clears the column
    // back to the view's general delegate.
    if (column.checkColumn)
        return kitDelegate<CheckBoxDelegate>(view, QStringLiteral("gridKitCheckBox"));
    if (column.editable && !column.lookup.isEmpty())
        return kitDelegate<PickListDelegate>(view, QStringLiteral("gridKitPickList"));
    if (column.capitals)
        return kitDelegate<UpperCaseDelegate>(view, QStringLiteral("gridKitCapitals"));
    return nullptr;
}

void installDelegates(QAbstractItemView *view, const GridModel &model)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        const QAbstractItemDelegate *current = view->itemDelegateForColumn(column);
        // A column with no delegate, or one of the kit's, is reassigned; a delegate the window
        // installed stays.
        if (current == nullptr || isKitDelegate(current))
            view->setItemDelegateForColumn(column, delegateFor(view, model.column(column)));
    }
}

void installTwoRowHeader(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view)) {
        // The header is replaced only when it is not already a two-row header, so rebinding keeps
        // the existing one.
        if (qobject_cast<TwoRowHeaderView *>(table->horizontalHeader()) == nullptr)
            table->setHorizontalHeader(new TwoRowHeaderView(table));
    } else if (auto *tree = qobject_cast<QTreeView *>(view)) {
        if (qobject_cast<TwoRowHeaderView *>(tree->header()) == nullptr)
            tree->setHeader(new TwoRowHeaderView(tree));
    }
}

void setColumnWidths(QAbstractItemView *view, const QList<int> &widths)
{
    for (int column = 0; column < widths.size(); ++column) {
        // Non-positive widths keep the column's current width. Entries beyond the model's columns
        // are passed to the view as they are.
        if (widths.at(column) <= 0)
            continue;
        if (auto *table = qobject_cast<QTableView *>(view))
            table->setColumnWidth(column, widths.at(column));
        else if (auto *tree = qobject_cast<QTreeView *>(view))
            tree->setColumnWidth(column, widths.at(column));
    }
}

} // namespace

void fitColumnsToContents(QTreeView *view)
{
    const QHeaderView *header = view->header();
    const QAbstractItemView *cells = view; // where the widest value is public
    for (int column = 0; column < header->count(); ++column)
        view->setColumnWidth(column, std::max(cells->sizeHintForColumn(column), header->sectionSizeHint(column)));
}

void bindGridView(QAbstractItemView *view, QAbstractItemModel *model, const GridViewSetup &setup)
{
    // The header is swapped before the model is set.
    if (setup.twoRowHeader)
        installTwoRowHeader(view);
    // dropEditorsOnReset runs only when the model actually changes, which keeps it to once per
    // model bound.
    if (view->model() != model) {
        view->setModel(model);
        dropEditorsOnReset(view);
    }
    // Delegates follow the model because the column count and specs come from the GridModel.
    if (const GridModel *grid = gridModelBehind(model))
        installDelegates(view, *grid);
    if (setup.editTriggers)
        view->setEditTriggers(*setup.editTriggers);
    // Created after any new edit triggers are applied, and only once per view.
    CellEditGestures::of(view);
    if (setup.selectionMode)
        view->setSelectionMode(*setup.selectionMode);
    if (setup.selectRows)
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Widths come last, once the model has supplied the columns.
    setColumnWidths(view, setup.columnWidths);
}
