// The material summary: the main-material and equipment lists and their row commands.
#include "costing/materials/uCJHZ.h"

#include "core/data/uDM.h"
#include "core/gridkit/GridKitWidgets.h"
#include "costing/materials/MainMaterialList.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Choices of the YSFL pick list; the empty first entry lets a row have no transport class at all.
const QStringList TransportClasses = {u""_s, u"砼杆"_s, u"砼预制品"_s, u"塔材"_s, u"线材"_s,
                                      u"金具"_s, u"绝缘子"_s, u"零星钢材"_s, u"建筑骨料"_s};
// Choices of the LY pick list, again starting with an empty entry that stands for no supplier.
const QStringList Suppliers = {u""_s, u"甲供"_s, u"乙供"_s};
// Columns shown on the main-material page only.
const QStringList MainMaterialOnly = {u"DZ"_s, u"BZXS"_s, u"YSFL"_s, u"XHXS"_s};
// Background that listCellRole gives to the SL column on every row, whatever the row's level.
const QColor QuantityTint(0xDB, 0xE1, 0xEC);

// Edits the code and reports every change of the typed text, for the look-up in the library.
class CodeLookupDelegate : public QStyledItemDelegate
{
public:
    // The callback is copied into each editor's connection, so anything it captures must stay
    // valid for as long as the tree can open editors.
    CodeLookupDelegate(QObject *parent, std::function<void(const QString &)> typed)
        : QStyledItemDelegate(parent)
        , m_typed(std::move(typed))
    {
    }

    // Only line-edit editors get the hook. textEdited fires on user typing and not on setText, so
    // loading the cell's current value into the editor does not start a look-up.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            QObject::connect(line, &QLineEdit::textEdited, line, [typed = m_typed](const QString &text) { typed(text); });
        return editor;
    }

private:
    std::function<void(const QString &)> m_typed;
};

} // namespace

// Index 1 of m_lists holds the equipment page (PageSBHZ) and index 0 the main-material page;
// currentListField repeats this mapping because it is const.
TfrmCJHZ::ListPage &TfrmCJHZ::listPage()
{
    return m_lists.at(currentPage() == PageSBHZ ? 1 : 0);
}

MainMaterialList TfrmCJHZ::currentList() const
{
    // The kind passed here has to match the itemKind of the page listPage returns, because rows
    // are editable and commands enabled only where SJLB equals that kind.
    const int kind = currentPage() == PageSBHZ ? 43 : 33;
    return MainMaterialList(m_db, GCID.toInt(), ZLB.toInt(), kind);
}

QWidget *TfrmCJHZ::createListBar(ListPage &page, QWidget *parent)
{
    // The suffix keeps object names apart between the two pages, e.g. btInsertZC on one and
    // btInsertSB on the other.
    const QString suffix = page.itemKind == 33 ? u"ZC"_s : u"SB"_s;
    // The row commands on one bar; replacing and reading prices or rows in on a second one
    // beside the switches, so that every command is a button in sight on a 1024-pixel screen.
    auto *bar = new QWidget(parent);
    auto *rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *commands = new QToolBar(bar);
    rows->addWidget(commands);
    auto *layout = new QHBoxLayout;
    rows->addLayout(layout);
    auto *more = new QToolBar(bar);
    layout->addWidget(more);
    // The actions are kept in the page so that dtZCHZChangeNode can enable or disable each one for
    // the current row.
    page.insert = addCommand(page.tree, commands, u"插入"_s, u"btInsert"_s + suffix, QKeySequence(u"Ctrl+I"_s));
    page.insertSame = addCommand(page.tree, commands, u"插入相同项"_s, u"btInsertSame"_s + suffix);
    page.remove = addCommand(page.tree, commands, u"删除"_s, u"btDelete"_s + suffix, QKeySequence(u"Ctrl+D"_s));
    // The popup menu names the commands short; their buttons say what they do.
    page.insert->setIconText(u"插入空行"_s);
    page.up = addCommand(page.tree, commands, u"上移"_s, u"btUp"_s + suffix);
    page.down = addCommand(page.tree, commands, u"下移"_s, u"btDown"_s + suffix);
    // The second toolbar gets the remaining commands; dtZCHZChangeNode also uses page.readExcel,
    // page.replace and page.restoreMenu, which this method does not set itself.
    createListCommands(page, more);
    page.split = new QCheckBox(u"分甲供乙供"_s, bar);
    // The second page's check boxes get a trailing 2 so that both pages' switches have distinct
    // object names.
    page.split->setObjectName(page.itemKind == 33 ? u"ckJGYG"_s : u"ckJGYG2"_s);
    page.feeBase = new QCheckBox(u"甲供材计入取费"_s, bar);
    page.feeBase->setObjectName(page.itemKind == 33 ? u"ckJQJGC"_s : u"ckJQJGC2"_s);
    page.autoFind = new QCheckBox(u"编号自动检索"_s, bar);
    page.autoFind->setObjectName(page.itemKind == 33 ? u"ckZSAutoFind"_s : u"ckZSAutoFind2"_s);
    page.autoFind->setToolTip(u"输入编号时，在材料库中自动检索。\n注：启用会影响运算速度。"_s);
    layout->addWidget(page.split);
    layout->addWidget(page.feeBase);
    layout->addWidget(page.autoFind);
    layout->addStretch();
    // The toolbar passes true, so on an item the blank row goes in before it and the editor opens
    // at once; see MenuItem3Click.
    connect(page.insert, &QAction::triggered, this, [this] { MenuItem3Click(true); });
    connect(page.insertSame, &QAction::triggered, this, &TfrmCJHZ::N38Click);
    connect(page.remove, &QAction::triggered, this, &TfrmCJHZ::MenuItem4Click);
    // Both directions share moveItem, which keeps the cursor's column after the move.
    connect(page.up, &QAction::triggered, this, [this] { moveItem(true); });
    connect(page.down, &QAction::triggered, this, [this] { moveItem(false); });
    connect(page.split, &QCheckBox::toggled, this, &TfrmCJHZ::ckJGYGClick);
    connect(page.feeBase, &QCheckBox::toggled, this, &TfrmCJHZ::ckJQJGCClick);
    connect(page.autoFind, &QCheckBox::toggled, this, &TfrmCJHZ::ckZSAutoFindClick);
    return bar;
}

QWidget *TfrmCJHZ::createListPage(ListPage &page)
{
    // The upper half holds the bar and the tree, and the lower half holds createLowerPane's
    // widget. Stretch factors 3 and 2 give the tree three fifths of any extra height.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(5);
    auto *upper = new QWidget(splitter);
    page.tree = new QTreeView(upper);
    page.tree->setObjectName(page.itemKind == 33 ? u"dtZCHZ"_s : u"dtSBHZ"_s);
    page.tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // AnyKeyPressed starts an edit as soon as a key is typed, so typing a code on a cell goes
    // straight into CodeLookupDelegate's editor.
    page.tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    // Parented to the tree, so it is deleted together with the tree.
    new RowRangeSelection(page.tree);
    auto *layout = new QVBoxLayout(upper);
    layout->setContentsMargins(0, 0, 0, 0);
    // page.tree already exists at this point, which createListBar needs because it binds every
    // command to page.tree.
    layout->addWidget(createListBar(page, upper));
    layout->addWidget(page.tree);
    splitter->addWidget(upper);
    splitter->addWidget(createLowerPane(page));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    return splitter;
}

// The models over the project connection, made when the form is loaded.
void TfrmCJHZ::createListModels(ListPage &page)
{
    // Builds the market-price format from PriceDecimals. For example, 2 gives "0.00;;  " and 0
    // gives "0;;  ", matching the fixed formats of the other number columns.
    const QString price = (PriceDecimals > 0 ? u"0."_s + QString(PriceDecimals, QLatin1Char('0')) : u"0"_s) + u";;  "_s;
    page.model = new SheetGridModel(
        m_db,
        {GridColumn::text(u"DH"_s, u"编号"_s, true), GridColumn::text(u"MC"_s, u"名称"_s, true),
         GridColumn::text(u"GG"_s, u"规格"_s, true), GridColumn::text(u"DW"_s, u"单位"_s, true),
         GridColumn::number(u"SL"_s, u"数量"_s, u"0.000;;  "_s, true),
         GridColumn::number(u"SCJG"_s, u"市场价格"_s, price, true),
         GridColumn::number(u"DZ"_s, u"单重"_s, u"0.00;;  "_s, true),
         GridColumn::number(u"BZXS"_s, u"包装系数"_s, u"0.00;;  "_s, true),
         GridColumn::lookupOf(u"YSFL"_s, u"运输分类"_s, GridColumn::pickList(TransportClasses), true),
         GridColumn::number(u"XHXS"_s, u"损耗(%)"_s, u"0.00;;  "_s, true),
         GridColumn::lookupOf(u"LY"_s, u"供给方"_s, GridColumn::pickList(Suppliers), true), GridColumn::text(u"BeiZhu"_s, u"备注"_s, true)},
        u"ZCSB"_s, {u"ZLID"_s, u"FLID"_s, u"ZPX"_s}, this);
    SheetGridModel *model = page.model;
    const int kind = page.itemKind;
    // Every column is flagged editable, but this rule limits editing to rows whose SJLB equals the
    // page kind, so division rows stay read-only.
    model->setEditableRule([model, kind](const QModelIndex &index) {
        return model->value(index, u"SJLB"_s).toInt() == kind;
    });
    // Edits are written through editListCell and MainMaterialList, which then reload the model,
    // rather than by the model itself.
    model->setEditHandler([this](const QModelIndex &index, const QVariant &value) { editListCell(index, value); });
    model->setRoleHook([model](const QModelIndex &index, int role) { return listCellRole(model, index, role); });
    bindGridView(page.tree, model);
    // The lambda captures page by reference, so each ListPage must keep a fixed address inside
    // m_lists for the whole life of the tree.
    page.tree->setItemDelegateForColumn(model->columnOf(u"DH"_s),
                                        new CodeLookupDelegate(page.tree, [this, &page](const QString &typed) {
                                            dtZCHZDHChange(page, typed);
                                        }));
    // The equipment page hides DZ, BZXS, YSFL and XHXS; the model still carries those columns.
    if (kind == 43) {
        for (const QString &field : MainMaterialOnly)
            page.tree->setColumnHidden(model->columnOf(field), true);
    }
    connect(model, &GridModel::writeFailed, this, &TfrmCJHZ::showMessage);
    connect(page.tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmCJHZ::dtZCHZChangeNode);
    connect(page.tree, &QTreeView::doubleClicked, this, &TfrmCJHZ::listDoubleClicked);
    // Enter navigation comes from nextListCell. An invalid index from it falls back to the plain
    // next column.
    new EnterMovesToNextCell(page.tree, [this, &page](const QModelIndex &current) { return nextListCell(page, current); });
    createLowerModels(page);
}

QVariant TfrmCJHZ::listCellRole(const SheetGridModel *model, const QModelIndex &index, int role)
{
    // SJLB decides the row type: values above 9 are items, and lower values are division levels
    // that choose the colour.
    const int level = model->value(index, u"SJLB"_s).toInt();
    const bool item = level > 9;
    const QString field = model->column(index.column()).field;
    // Only a division's name cell is coloured, and only when HFDC is not set. Divisions with HFDC
    // set count as bottom divisions in dtZCHZChangeNode too.
    if (role == Qt::BackgroundRole && !item && field == u"MC"_s && !storedFlag(model->value(index, u"HFDC"_s)))
        return divisionColour(level);
    if (role == Qt::BackgroundRole && field == u"SL"_s)
        return QuantityTint;
    // An item whose SL is zero or negative, e.g. 0, has every cell drawn in red.
    if (role == Qt::ForegroundRole && item && model->value(index, u"SL"_s).toDouble() <= 0.0)
        return QColor(Qt::red);
    // An empty QVariant leaves the model's own value for this role.
    return {};
}

void TfrmCJHZ::openList()
{
    ListPage &page = listPage();
    // The ID is read before the reload so that the cursor can return to the same row. If that row
    // is gone, the first row becomes current.
    const int keep = currentListId();
    // The rows are filtered by the current division's ZLID and SJLB and by the ckShowCJ switch.
    const BoundStatement statement = currentList().rowsStatement(currentDivisionField(u"ZLID"_s).toString(),
                                                                 currentDivisionField(u"SJLB"_s).toInt(),
                                                                 ckShowCJ->isChecked());
    // When the select fails, the message is shown and the rest still runs on whatever rows the
    // model now holds.
    if (!page.model->select(statement.sql, statement.values))
        showMessage(page.model->lastError());
    page.tree->expandAll();
    fitColumnsToContents(page.tree);
    const QModelIndex at = page.model->indexOfValue(u"ID"_s, keep);
    page.tree->setCurrentIndex(at.isValid() ? at : page.model->index(0, 0));
    // Called directly so that the command states follow the cursor even when setCurrentIndex emits
    // no row change.
    dtZCHZChangeNode();
}

// Enter goes back to the library after a row was taken there by typing; otherwise from the code
// to the quantity, from the quantity to the price, from the price or the remark to the next row
// (its quantity or its code), elsewhere to the next column.
QModelIndex TfrmCJHZ::nextListCell(const ListPage &page, const QModelIndex &current)
{
    // std::exchange clears m_takenByTyping in every case, so Enter jumps back to the library only
    // once after each row taken by typing.
    if (std::exchange(m_takenByTyping, false) && page.lower->currentIndex() == SubPageLibrary) {
        page.libraryGrid->setFocus();
        const QModelIndex next = page.libraryGrid->indexBelow(page.libraryGrid->currentIndex());
        if (next.isValid())
            page.libraryGrid->setCurrentIndex(next);
        // Returning current leaves the list cursor where it is while focus moves to the library
        // grid.
        return current;
    }
    const QString field = page.model->column(current.column()).field;
    if (field == u"DH"_s)
        return current.siblingAtColumn(page.model->columnOf(u"SL"_s));
    if (field == u"SL"_s)
        return current.siblingAtColumn(page.model->columnOf(u"SCJG"_s));
    if (field != u"SCJG"_s && field != u"BeiZhu"_s)
        return {};
    const QModelIndex below = page.tree->indexBelow(current);
    // On the last row Enter stays on the same cell.
    if (!below.isValid())
        return current;
    // For example, Enter on SCJG in one row moves to SL in the row below, and Enter on BeiZhu
    // moves to DH in the row below.
    return below.siblingAtColumn(page.model->columnOf(field == u"SCJG"_s ? u"SL"_s : u"DH"_s));
}

int TfrmCJHZ::currentListId() const
{
    // Returns 0 when no row is current, since toInt on an invalid QVariant gives 0.
    return currentListField(u"ID"_s).toInt();
}

QVariant TfrmCJHZ::currentListField(const QString &field) const
{
    const ListPage &page = m_lists.at(currentPage() == PageSBHZ ? 1 : 0);
    const QModelIndex index = page.tree->currentIndex();
    return index.isValid() ? page.model->value(index, field) : QVariant();
}

void TfrmCJHZ::dtZCHZChangeNode()
{
    ListPage &page = listPage();
    const QModelIndex index = page.tree->currentIndex();
    // item means a row of the page's own kind. bottom means a division whose HFDC flag is set.
    const bool item = index.isValid() && page.model->value(index, u"SJLB"_s).toInt() == page.itemKind;
    const bool bottom = index.isValid() && !item && storedFlag(page.model->value(index, u"HFDC"_s));
    // Inserting and reading rows from Excel work on items and bottom divisions, which matches
    // MenuItem3Click appending to a division.
    page.insert->setEnabled(item || bottom);
    page.readExcel->setEnabled(item || bottom);
    page.insertSame->setEnabled(item);
    page.remove->setEnabled(item);
    // Moves stay inside one parent: up is disabled on a first child and down on a last child.
    page.up->setEnabled(item && index.row() > 0);
    page.down->setEnabled(item && index.row() + 1 < page.model->rowCount(index.parent()));
    // Replacing needs an item and an open library (m_library); the restore menu needs only the
    // library.
    page.replace->setEnabled(item && m_library);
    page.restoreMenu->setEnabled(m_library != nullptr);
}

void TfrmCJHZ::requeryList(int rowId, int column)
{
    refreshDivisionFlags();
    ListPage &page = listPage();
    if (!page.model->reselect())
        showMessage(page.model->lastError());
    page.tree->expandAll();
    fitColumnsToContents(page.tree);
    const QModelIndex at = page.model->indexOfValue(u"ID"_s, rowId);
    // When no row carries rowId any longer, no current index is set here.
    if (at.isValid())
        page.tree->setCurrentIndex(at.siblingAtColumn(column));
    dtZCHZChangeNode();
}

void TfrmCJHZ::editListCell(const QModelIndex &index, const QVariant &value)
{
    ListPage &page = listPage();
    const QString field = page.model->column(index.column()).field;
    const int id = page.model->value(index, u"ID"_s).toInt();
    QString error;
    // The value goes to the database first. If that fails, nothing is marked or reloaded and the
    // view keeps its old data.
    if (!currentList().setValue(id, field, value, &error)) {
        showMessage(error);
        return;
    }
    // Read before anything reloads the model. A ZLID starting with LS marks a blank row that is
    // still unconfirmed.
    const bool blank = page.model->value(index, u"ZLID"_s).toString().startsWith(u"LS"_s);
    // When the typed code took a row found in the library, the cursor is moved to SL so that the
    // quantity can be typed next.
    if (field == u"DH"_s && takeLookedUpCode(page, id)) {
        markSheet();
        // Queued so that the reload runs after the view has finished with the editor. Reselecting
        // inside the edit handler would replace the index still being edited.
        QMetaObject::invokeMethod(this, [this, id] { requeryList(id, listPage().model->columnOf(u"SL"_s)); },
                                  Qt::QueuedConnection);
        return;
    }
    // A blank row is confirmed once any non-blank value is written. A failed confirm is only
    // reported; the written value and the reload still go ahead.
    if (blank && !value.toString().trimmed().isEmpty()) {
        MainMaterialList list = currentList();
        if (!list.confirm(id, &error))
            showMessage(error);
    }
    markSheet();
    const int column = index.column();
    QMetaObject::invokeMethod(this, [this, id, column] { requeryList(id, column); }, Qt::QueuedConnection);
}

// A blank row: on an item in its place, on a bottom division (or, without a command, on an item)
// at the end of the division.
void TfrmCJHZ::MenuItem3Click(bool asCommand)
{
    // Returns an invalid value when no row is current, in which case nothing is inserted.
    const QVariant level = currentListField(u"SJLB"_s);
    if (!level.isValid())
        return;
    const bool item = level.toInt() > 9;
    MainMaterialList list = currentList();
    QString error;
    std::optional<int> id;
    // Only a command on an item inserts before that item. Otherwise the row is appended at HFPX:
    // an item appends to its FLID, and a division appends to its own ZLID.
    if (item && asCommand)
        id = list.insertBefore(currentListId(), &error);
    else
        id = list.appendTo(currentListField(item ? u"FLID"_s : u"ZLID"_s).toString(),
                           currentListField(u"HFPX"_s).toInt(), &error);
    if (!id) {
        showMessage(error);
        return;
    }
    markSheet();
    ListPage &page = listPage();
    // Cleared so that the extended selection does not still cover the old rows after the reload.
    page.tree->clearSelection();
    // Not queued, because this runs outside an edit. Column 0 puts the new row's first cell under
    // the cursor.
    requeryList(*id, 0);
    if (asCommand) {
        page.tree->setFocus();
        page.tree->edit(page.tree->currentIndex());
    }
}

void TfrmCJHZ::N38Click()
{
    MainMaterialList list = currentList();
    QString error;
    // With no current row, the ID passed is 0, and MainMaterialList decides what happens.
    const std::optional<int> id = list.insertSame(currentListId(), &error);
    if (!id) {
        showMessage(error);
        return;
    }
    markSheet();
    // The copy is selected on its GG column.
    requeryList(*id, listPage().model->columnOf(u"GG"_s));
}

void TfrmCJHZ::MenuItem4Click()
{
    ListPage &page = listPage();
    QList<int> ids;
    // Only rows of the page's own kind are counted; division rows in the selection are skipped.
    for (const QModelIndex &index : page.tree->selectionModel()->selectedRows()) {
        if (page.model->value(index, u"SJLB"_s).toInt() == page.itemKind)
            ids.append(page.model->value(index, u"ID"_s).toInt());
    }
    // With fewer than two such rows only the current row is removed, without a prompt. Two or more
    // rows need a yes first.
    if (ids.size() < 2) {
        ids = {currentListId()};
    } else if (!DM->prompter().askYesNo(u"确实要删除选择的%1吗？"_s.arg(ItemWord))) {
        return;
    }
    // The row after the current one keeps the cursor.
    const QModelIndex next = page.tree->indexBelow(page.tree->currentIndex());
    // 0 when the current row is the last one; requeryList then finds no row with that ID.
    const int keep = next.isValid() ? page.model->value(next, u"ID"_s).toInt() : 0;
    MainMaterialList list = currentList();
    QString error;
    if (!list.remove(ids, &error)) {
        showMessage(error);
        return;
    }
    markSheet();
    requeryList(keep, 0);
}

void TfrmCJHZ::moveItem(bool up)
{
    const int id = currentListId();
    MainMaterialList list = currentList();
    QString error;
    if (!list.move(id, up, &error)) {
        showMessage(error);
        return;
    }
    markSheet();
    // The cursor follows the moved row and stays in the column it was in.
    requeryList(id, listPage().tree->currentIndex().column());
}
