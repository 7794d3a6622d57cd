// The material summary: the equipment-material library below the lists, the adjustment lines
// and the supply options.
#include "costing/materials/uCJHZ.h"

#include "core/data/AttachedWorkingCopy.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKitWidgets.h"
#include "costing/materials/LibraryCategories.h"
#include "costing/materials/MainMaterialList.h"
#include "costing/materials/MaterialAdjustments.h"
#include "workbench/pickers/EquipmentSearch.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shown in each search box while it is empty.
const QString SearchHint = u"输入名称或字母关键字"_s;
// Background of a formula that differs from its standard, also used to tell the user that a double
// click restores it.
const QColor ChangedStandard(255, 255, 157);
// Set only on category roots; a child item takes its kind from its root in tlCLFLChangeNode.
constexpr int CategoryKindRole = Qt::UserRole + 1;

// Equipment gets the five common columns plus source and class, 7 in all. Main materials add
// weight, packing factor, transport class and loss, 11 in all.
QList<GridColumn> libraryColumns(bool equipment)
{
    QList<GridColumn> columns = {GridColumn::text(u"DH"_s, u"编号"_s), GridColumn::text(u"MC"_s, u"名称"_s),
                                 GridColumn::text(u"GG"_s, u"规格"_s), GridColumn::text(u"DW"_s, u"单位"_s),
                                 GridColumn::number(u"SCJG"_s, u"市场价格"_s, u"0.00;;  "_s)};
    if (!equipment)
        columns << GridColumn::number(u"DZ"_s, u"单重"_s, u"0.00;;  "_s)
                << GridColumn::number(u"BZXS"_s, u"包装系数"_s, u"0.00;;  "_s) << GridColumn::text(u"YSFL"_s, u"运输分类"_s)
                << GridColumn::number(u"XHXS"_s, u"损耗(%)"_s, u"0.00;;  "_s);
    columns << GridColumn::text(u"LY"_s, u"来源"_s) << GridColumn::text(u"ZL"_s, u"总类"_s);
    return columns;
}

// True only when the line carries the BZTZ flag and its formula text GX differs from the standard
// bzGX.
bool changedStandard(const GridModel *model, const QModelIndex &index)
{
    return storedFlag(model->value(index, u"BZTZ"_s))
           && model->value(index, u"GX"_s).toString() != model->value(index, u"bzGX"_s).toString();
}

} // namespace

// Tab 0 is the library and tab 1 the adjustments, matching SubPageLibrary and SubPageAdjustments.
// The lambdas keep a reference to page, which is an element of m_lists and lives as long as the
// form.
QWidget *TfrmCJHZ::createLowerPane(ListPage &page)
{
    page.lower = new QTabWidget(this);
    page.lower->setObjectName(page.itemKind == 33 ? u"pcZCFS"_s : u"pcSBFS"_s);
    const QString word = page.itemKind == 33 ? u"主材"_s : u"设备"_s;
    page.lower->addTab(createLibraryTab(page), u"挑选"_s + word);
    page.lower->addTab(createAdjustmentTab(page), word + u"调整"_s);
    connect(page.lower, &QTabWidget::currentChanged, this, [this, &page] { pcZCFSChange(page); });
    return page.lower;
}

QWidget *TfrmCJHZ::createLibraryTab(ListPage &page)
{
    const bool equipment = page.itemKind == 43;
    auto *tab = new QWidget(this);
    page.library = new QComboBox(tab);
    page.library->setObjectName(equipment ? u"cbSBK"_s : u"cbCLK"_s);
    page.search = new QLineEdit(tab);
    page.search->setObjectName(equipment ? u"beSXSB"_s : u"beSXCL"_s);
    page.search->setPlaceholderText(SearchHint);
    auto *find = new QToolButton(tab);
    find->setText(u"筛选"_s);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(equipment ? u"设备库"_s : u"主材库"_s, tab));
    bar->addWidget(page.library, 1);
    bar->addWidget(new QLabel(equipment ? u"筛选设备"_s : u"筛选主材"_s, tab));
    bar->addWidget(page.search, 1);
    bar->addWidget(find);

    auto *splitter = new QSplitter(Qt::Horizontal, tab);
    page.categories = new QTreeWidget(splitter);
    page.categories->setObjectName(equipment ? u"tlSBFL"_s : u"tlCLFL"_s);
    page.categories->setHeaderHidden(true);
    page.libraryGrid = new QTreeView(splitter);
    page.libraryGrid->setObjectName(equipment ? u"ehSBK"_s : u"ehCLK"_s);
    page.libraryGrid->setRootIsDecorated(false);
    page.libraryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page.libraryGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    splitter->setStretchFactor(0, 1);
    // The category tree gets one part of the width and the library grid four.
    splitter->setStretchFactor(1, 4);

    // activated fires only on a user choice. Both pages' boxes are set to the same index with
    // signals blocked, so they never differ; cbCLKChange reads only the first page's box.
    connect(page.library, &QComboBox::activated, this, [this](int index) {
        for (ListPage &other : m_lists) {
            const QSignalBlocker blocker(other.library);
            other.library->setCurrentIndex(index);
        }
        cbCLKChange(true);
    });
    connect(page.categories, &QTreeWidget::currentItemChanged, this, [this, &page] { tlCLFLChangeNode(page); });
    connect(page.search, &QLineEdit::returnPressed, this, [this, &page] { beSXCLButtonClick(page); });
    connect(find, &QToolButton::clicked, this, [this, &page] { beSXCLButtonClick(page); });
    connect(page.libraryGrid, &QTreeView::doubleClicked, this, [this, &page] { ehCLKDblClick(page); });
    // Both widgets pass their events through eventFilter for the keys and the double click handled
    // there.
    page.libraryGrid->installEventFilter(this);
    page.search->installEventFilter(this);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(splitter);
    return tab;
}

// A double click restores a changed formula to its standard. A click on the header of the tick
// column toggles every line at once.
QWidget *TfrmCJHZ::createAdjustmentTab(ListPage &page)
{
    page.adjustments = new QTreeView(this);
    page.adjustments->setObjectName(page.itemKind == 33 ? u"ehZCTZ"_s : u"ehSBTZ"_s);
    page.adjustments->setRootIsDecorated(false);
    connect(page.adjustments, &QTreeView::doubleClicked, this,
            [this, &page](const QModelIndex &index) { restoreAdjustment(page, index); });
    page.adjustments->header()->setSectionsClickable(true);
    connect(page.adjustments->header(), &QHeaderView::sectionClicked, this, [this, &page](int section) {
        if (section == 0)
            toggleAdjustments(page);
    });
    return page.adjustments;
}

// The library and adjustment models over the project connection, made when the form is loaded.
void TfrmCJHZ::createLowerModels(ListPage &page)
{
    // The library model starts over table SCB keyed by ID. Its rows are later replaced through
    // select() with the category, search or code statements.
    page.libraryModel = new GridTableModel(m_db, libraryColumns(page.itemKind == 43), u"SCB"_s, u"ID"_s, this);
    page.libraryGrid->setModel(page.libraryModel);
    GridColumn tick = GridColumn::check(u"TZ"_s, u"调"_s);
    tick.alignment = Qt::AlignCenter;
    page.adjustmentModel = new GridTableModel(m_db, {tick, GridColumn::text(u"XM"_s, u"项目"_s, true),
                                                     GridColumn::text(u"GX"_s, u"计算式"_s, true)},
                                              u"ZSTZ"_s, u"ID"_s, this);
    GridTableModel *model = page.adjustmentModel;
    // Only the formula column of a line changed from its standard gets the yellow background and a
    // tooltip giving the standard. Every other role and cell gets an empty QVariant from the hook.
    model->setRoleHook([model](const QModelIndex &index, int role) -> QVariant {
        if (index.column() != 2 || !changedStandard(model, index))
            return {};
        if (role == Qt::BackgroundRole)
            return ChangedStandard;
        if (role == Qt::ToolTipRole)
            return QString(u"标准："_s + model->value(index, u"bzGX"_s).toString() + u"\n提示：双击则还原成标准。"_s);
        return {};
    });
    bindGridView(page.adjustments, model, {.editTriggers = GridEditTriggers});
    connect(model, &GridModel::writeFailed, this, &TfrmCJHZ::showMessage);
    // Every edit of an adjustment line goes to adjustmentEdited with the edited cell.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, &page](const QModelIndex &topLeft) { adjustmentEdited(page, topLeft); });
}

// Attaches the library the boxes show, replacing the one attached before.
void TfrmCJHZ::cbCLKChange(bool fromUser)
{
    // The old library is released first. An empty name, or an attach that fails, therefore leaves
    // no library at all; the categories are refilled either way.
    m_library.reset();
    const QString name = m_lists[0].library->currentText();
    if (!name.isEmpty()) {
        m_library = std::make_unique<AttachedWorkingCopy>(*DM, m_db, AppPath + u"设备材料库/"_s + name + u".jgsc"_s,
                                                          u"sclib"_s);
        if (!m_library->attached()) {
            showMessage(m_library->error());
            m_library.reset();
        }
    }
    fillCategories();
    if (fromUser)
        tcGCLXChange();
}

void TfrmCJHZ::fillCategories()
{
    QList<LibraryCategory> categories;
    QString error;
    // Without a library no categories are read, so both trees are simply emptied.
    if (m_library && !readLibraryCategories(m_db, &categories, &error))
        showMessage(error);
    for (ListPage &page : m_lists) {
        // Signals are blocked so clearing and refilling does not fire tlCLFLChangeNode.
        const QSignalBlocker blocker(page.categories);
        page.categories->clear();
        for (const LibraryCategory &category : categories) {
            auto *root = new QTreeWidgetItem(page.categories, {category.title});
            root->setData(0, CategoryKindRole, static_cast<int>(category.kind));
            for (const QString &value : category.values)
                new QTreeWidgetItem(root, {value});
        }
        page.categories->expandAll();
    }
}

// Choosing a root lists its whole category with an empty value; choosing a child narrows to the
// child's text. The search box is cleared so it does not suggest a filter that no longer applies.
void TfrmCJHZ::tlCLFLChangeNode(ListPage &page)
{
    QTreeWidgetItem *node = page.categories->currentItem();
    if (node == nullptr || !m_library)
        return;
    page.search->clear();
    QTreeWidgetItem *root = node->parent() != nullptr ? node->parent() : node;
    const auto kind = static_cast<LibraryCategory::Kind>(root->data(0, CategoryKindRole).toInt());
    const QString value = node->parent() != nullptr ? node->text(0) : QString();
    const BoundStatement statement = categoryStatement(kind, value, page.itemKind == 43);
    if (!page.libraryModel->select(statement.sql, statement.values))
        showMessage(page.libraryModel->lastError());
}

// A blank search lists the whole library again. Otherwise the rows come from the search, the
// category selection is dropped since it no longer matches the rows, and focus moves to the grid
// so a row can be taken with the keys.
void TfrmCJHZ::beSXCLButtonClick(ListPage &page)
{
    if (page.search->text().trimmed().isEmpty()) {
        resetLibrary(page);
        return;
    }
    if (!m_library)
        return;
    EquipmentFilter filter;
    filter.equipmentOnly = page.itemKind == 43;
    filter.words = page.search->text();
    const BoundStatement statement = EquipmentSearch::rowsStatement(filter);
    if (!page.libraryModel->select(statement.sql, statement.values))
        showMessage(page.libraryModel->lastError());
    page.categories->clearSelection();
    page.libraryGrid->setFocus();
}

void TfrmCJHZ::resetLibrary(ListPage &page)
{
    page.search->clear();
    page.categories->clearSelection();
    if (!m_library) {
        // Without a library the browser shows no rows.
        page.libraryModel->select(u"select * from ZCSB where 0"_s);
        return;
    }
    EquipmentFilter filter;
    filter.equipmentOnly = page.itemKind == 43;
    const BoundStatement statement = EquipmentSearch::rowsStatement(filter);
    if (!page.libraryModel->select(statement.sql, statement.values))
        showMessage(page.libraryModel->lastError());
    // Columns are fitted only after the full list is loaded.
    for (int column = 0; column < page.libraryModel->columnCount(); ++column)
        page.libraryGrid->resizeColumnToContents(column);
}

void TfrmCJHZ::pcZCFSChange(ListPage &page)
{
    // While Busy, changing the tab reads nothing.
    if (Busy)
        return;
    if (page.lower->currentIndex() == SubPageLibrary)
        resetLibrary(page);
    else
        openAdjustments(page);
}

// A library row goes into the blank row in focus, or into a new row at the end of the focused
// division (the division of the focused item).
bool TfrmCJHZ::ehCLKDblClick(ListPage &page)
{
    const QModelIndex source = page.libraryGrid->currentIndex();
    if (!source.isValid() || !page.insert->isEnabled())
        return false;
    const int libraryId = page.libraryModel->key(source.row()).toInt();
    MainMaterialList list = currentList();
    QString error;
    int rowId = currentListId();
    if (!currentListField(u"ZLID"_s).toString().startsWith(u"LS"_s)) {
        const bool item = currentListField(u"SJLB"_s).toInt() > 9;
        const std::optional<int> added = list.appendTo(currentListField(item ? u"FLID"_s : u"ZLID"_s).toString(),
                                                       currentListField(u"HFPX"_s).toInt(), &error);
        if (!added) {
            showMessage(error);
            return false;
        }
        rowId = *added;
    }
    if (!list.take(rowId, ItemSource::Library, libraryId, &error)) {
        showMessage(error);
        return false;
    }
    markSheet();
    requeryList(rowId, page.model->columnOf(u"SL"_s));
    page.tree->setFocus();
    page.tree->edit(page.tree->currentIndex());
    return true;
}

// The search box: a double click lists the whole library again, Tab goes to the library.
bool TfrmCJHZ::eventFilter(QObject *watched, QEvent *event)
{
    for (ListPage &page : m_lists) {
        if (watched == page.search && event->type() == QEvent::MouseButtonDblClick) {
            resetLibrary(page);
            return true;
        }
        if (watched == page.search && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
            page.libraryGrid->setFocus();
            return true;
        }
        if (watched == page.libraryGrid && event->type() == QEvent::KeyPress
            && libraryKeyPressed(page, static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// In the library: Tab goes to the search box, Enter to the next row; a digit, "." or "-" takes the
// row into the list and starts its quantity with the character typed.
bool TfrmCJHZ::libraryKeyPressed(ListPage &page, const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab) {
        page.search->setFocus();
        return true;
    }
    // Enter stays on the last row when there is no row below.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QModelIndex next = page.libraryGrid->indexBelow(page.libraryGrid->currentIndex());
        if (next.isValid())
            page.libraryGrid->setCurrentIndex(next);
        return true;
    }
    const QString typed = event->text();
    // A single digit, "." or "-" counts as the start of a quantity. For example, typing "5" takes
    // the row and puts "5" into the quantity editor, and m_takenByTyping records that Enter in the
    // list should return to the library.
    const bool startsNumber = typed.size() == 1 && (typed.at(0).isDigit() || typed == u"."_s || typed == u"-"_s);
    if (!startsNumber || page.libraryModel->rowCount() == 0)
        return false;
    if (ehCLKDblClick(page)) {
        m_takenByTyping = true;
        if (auto *editor = qobject_cast<QLineEdit *>(page.tree->indexWidget(page.tree->currentIndex())))
            editor->setText(typed);
    }
    // The character is consumed even when taking the row failed, so it never reaches the grid.
    return true;
}

// The lines come from the project, the shown sheet kind and the page's item kind. Only the item
// column is fitted.
void TfrmCJHZ::openAdjustments(ListPage &page)
{
    const BoundStatement statement =
        MaterialAdjustments(m_db, GCID.toInt(), ZLB.toInt(), page.itemKind).rowsStatement();
    if (!page.adjustmentModel->select(statement.sql, statement.values))
        showMessage(page.adjustmentModel->lastError());
    page.adjustments->resizeColumnToContents(1);
}

// Any edit of a line marks the sheet; a formula typed with "*" is stored with "×".
void TfrmCJHZ::adjustmentEdited(ListPage &page, const QModelIndex &index)
{
    // The sheet is marked for every edit, including the tick and the item column. Only a formula
    // whose stored form differs is written again.
    markSheet();
    const QString formula = page.adjustmentModel->value(index, u"GX"_s).toString();
    if (MaterialAdjustments::storedFormula(formula) == formula)
        return;
    const int id = page.adjustmentModel->key(index.row()).toInt();
    QString error;
    if (!MaterialAdjustments(m_db, GCID.toInt(), ZLB.toInt(), page.itemKind).setFormula(id, formula, &error))
        showMessage(error);
    // The reload is queued so the model is not reselected while it is still sending dataChanged.
    // page stays valid because it is a member array element.
    QMetaObject::invokeMethod(this, [this, &page] { openAdjustments(page); }, Qt::QueuedConnection);
}

void TfrmCJHZ::restoreAdjustment(ListPage &page, const QModelIndex &index)
{
    // Only the formula column of a changed line reacts to a double click.
    if (index.column() != 2 || !changedStandard(page.adjustmentModel, index))
        return;
    QString error;
    if (!MaterialAdjustments(m_db, GCID.toInt(), ZLB.toInt(), page.itemKind)
             .restoreStandard(page.adjustmentModel->key(index.row()).toInt(), &error)) {
        showMessage(error);
        return;
    }
    markSheet();
    openAdjustments(page);
}

void TfrmCJHZ::toggleAdjustments(ListPage &page)
{
    // With no lines there is nothing to toggle and nothing is marked.
    if (page.adjustmentModel->rowCount() == 0)
        return;
    QString error;
    if (!MaterialAdjustments(m_db, GCID.toInt(), ZLB.toInt(), page.itemKind).toggleAll(&error)) {
        showMessage(error);
        return;
    }
    markSheet();
    openAdjustments(page);
}

// With the look-up on, the library lists the rows whose code holds what is typed.
void TfrmCJHZ::dtZCHZDHChange(ListPage &page, const QString &typed)
{
    if (!page.autoFind->isChecked() || !m_library)
        return;
    // Clearing the code lists the whole library again.
    if (typed.trimmed().isEmpty()) {
        resetLibrary(page);
        return;
    }
    const BoundStatement statement = codeStatement(typed, page.itemKind == 43);
    if (!page.libraryModel->select(statement.sql, statement.values))
        showMessage(page.libraryModel->lastError());
}

// A code accepted while the look-up leaves exactly one library row takes that row; the library
// then lists all rows again. True when the row was taken.
bool TfrmCJHZ::takeLookedUpCode(ListPage &page, int rowId)
{
    if (!page.autoFind->isChecked() || !m_library)
        return false;
    // The single row's key is read before resetLibrary reselects the model. The library is listed
    // in full again whether or not a row is taken.
    const bool single = page.libraryModel->rowCount() == 1;
    const qint64 libraryId = single ? page.libraryModel->key(0).toLongLong() : 0;
    resetLibrary(page);
    if (!single)
        return false;
    MainMaterialList list = currentList();
    QString error;
    if (!list.take(rowId, ItemSource::Library, libraryId, &error)) {
        showMessage(error);
        return false;
    }
    // The caller marks the sheet and reads the list again; nothing here does.
    return true;
}

void TfrmCJHZ::ckZSAutoFindClick(bool checked)
{
    // The twin boxes on both pages are kept equal with signals blocked, so setting one does not
    // call back.
    for (ListPage &page : m_lists) {
        const QSignalBlocker blocker(page.autoFind);
        page.autoFind->setChecked(checked);
    }
}

SupplyOptions TfrmCJHZ::supplyOptions() const
{
    // Only the first page's boxes are read, which is enough because the click handlers keep the
    // twins equal.
    return {m_lists[0].split->isChecked(), m_lists[0].feeBase->isChecked()};
}

// The twins on both list pages show the same options; a change marks every sheet kind.
void TfrmCJHZ::ckJGYGClick(bool checked)
{
    // The fee-base option can be used only while the split option is checked.
    for (ListPage &page : m_lists) {
        const QSignalBlocker blocker(page.split);
        page.split->setChecked(checked);
        page.feeBase->setEnabled(checked);
    }
    // All three sheet kinds are marked for recalculation, but not while Busy.
    if (!Busy)
        m_marks.sheets = {true, true, true};
}

void TfrmCJHZ::ckJQJGCClick(bool checked)
{
    for (ListPage &page : m_lists) {
        const QSignalBlocker blocker(page.feeBase);
        page.feeBase->setChecked(checked);
    }
    // As with the split option, every sheet kind is marked unless Busy.
    if (!Busy)
        m_marks.sheets = {true, true, true};
}
