// The material summary: the commands over a whole main-material or equipment list or a selection
// of its items (bulk delete and clear, replace through the picker, uniform settings, restore from
// the library, the Excel imports).
#include "costing/materials/uCJHZ.h"

#include "core/data/SheetStatements.h"
#include "core/data/uDM.h"
#include "costing/excelimport/uReadXLS.h"
#include "costing/materials/MainMaterialBulk.h"
#include "costing/materials/MainMaterialList.h"
#include "workbench/pickers/uTHZS.h"
#include "workbench/quantity/SheetGridModel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

const QStringList TransportClassItems = {u""_s, u"砼杆"_s, u"砼预制品"_s, u"塔材"_s, u"线材"_s,
                                         u"金具"_s, u"绝缘子"_s, u"零星钢材"_s, u"建筑骨料"_s};
const QStringList SupplierItems = {u""_s, u"甲供"_s, u"乙供"_s};

// Builds a popup menu owned by the view and adds the menu's own action to the view's actions.
// Callers reach the menu through the returned action's menu(), and can leave the caption empty and
// set it later.
QAction *addSubmenu(QWidget *view, const QString &caption, const QString &objectName)
{
    auto *menu = new QMenu(caption, view);
    menu->setObjectName(objectName);
    QAction *action = menu->menuAction();
    view->addAction(action);
    return action;
}

} // namespace

// The equipment page has item kind 43; any other kind is treated as main materials. The suffix
// keeps object names apart on the two pages. page.remove must already be set, because
// SetMenuCaptions at the end dereferences it.
void TfrmCJHZ::createListCommands(ListPage &page, QToolBar *bar)
{
    const bool equipment = page.itemKind == 43;
    const QString suffix = equipment ? u"SB"_s : u"ZC"_s;
    QWidget *view = page.tree;
    QMenu *bulk = addSubmenu(view, u"批量删除或清除"_s, u"mnBulk"_s + suffix)->menu();
    const QStringList bulkCaptions = {u"删除全部%1"_s, u"删除数量为零的%1"_s, u"删除价格为零的%1"_s, u"清除所有%1数量"_s,
                                      u"清除所有%1价格"_s};
    // Tags 1 to 5 are cast to MainMaterialBulk::Bulk in N17Click, so the order of bulkCaptions
    // must follow that enum. The entries start without text and get it from SetMenuCaptions.
    for (int tag = 1; tag <= bulkCaptions.size(); ++tag) {
        QAction *item = bulk->addAction(QString());
        page.wordCaptions.append({item, bulkCaptions.at(tag - 1)});
        // The caption is read when the command fires, so the confirmation names the word shown at
        // that moment, e.g. "删除全部设备".
        connect(item, &QAction::triggered, this, [this, item, tag] { N17Click(tag, item->text()); });
    }
    page.replace = addCommand(view, bar, u"替换"_s, u"btReplace"_s + suffix, QKeySequence(u"Ctrl+H"_s));
    connect(page.replace, &QAction::triggered, this, &TfrmCJHZ::N11Click);
    // The transport class is only set for main materials, just as the library shows YSFL only for
    // them.
    if (!equipment)
        addUniformSetting(view, u"运输分类统一设置"_s, u"mnTransport"_s, u"YSFL"_s, TransportClassItems);
    // The supplier submenu is made without a caption. Its text comes later from the "%1供给方统一设置"
    // entry kept in wordCaptions.
    page.wordCaptions.append(
        {addUniformSetting(view, QString(), u"mnSupplier"_s + suffix, u"LY"_s, SupplierItems), u"%1供给方统一设置"_s});
    // This command is added only to the view's actions and gets no toolbar button.
    QAction *current = new QAction(u"多选统一设置成当前值"_s, view);
    current->setObjectName(u"mnSetCurrent"_s + suffix);
    view->addAction(current);
    connect(current, &QAction::triggered, this, &TfrmCJHZ::N29Click);
    createRestoreCommands(page, suffix);
    createExcelCommands(page, bar, suffix);
    // This runs last because createRestoreCommands also appends to wordCaptions; every caption
    // collected here is then filled in at once.
    SetMenuCaptions(page, equipment ? u"设备"_s : u"主材"_s);
}

// Each stored caption has its %1 replaced by the word. For example, "删除数量为零的%1" with "设备" gives
// "删除数量为零的设备". The remove command's icon text becomes "删除当前" plus the word.
void TfrmCJHZ::SetMenuCaptions(ListPage &page, const QString &word)
{
    for (const auto &[action, caption] : std::as_const(page.wordCaptions))
        action->setText(caption.arg(word));
    page.remove->setIconText(u"删除当前"_s + word);
}

// Each value becomes an entry of the submenu, and choosing it writes that value into the field of
// every selected item through d1Click. The submenu action is returned so the caller can name it.
QAction *TfrmCJHZ::addUniformSetting(QWidget *view, const QString &caption, const QString &objectName,
                                     const QString &field, const QStringList &values)
{
    QAction *submenu = addSubmenu(view, caption, objectName);
    for (const QString &value : values) {
        QAction *item = submenu->menu()->addAction(value);
        connect(item, &QAction::triggered, this, [this, field, value] { d1Click(field, value); });
    }
    return submenu;
}

// Tags 1 to 3 are cast to MainMaterialBulk::Restore in N32Click. Equipment restores only price and
// supplier, so its captions leave out weight, packing, transport class and loss.
void TfrmCJHZ::createRestoreCommands(ListPage &page, const QString &suffix)
{
    const QStringList captions = page.itemKind == 43
        ? QStringList{u"供给方"_s, u"市场价格、供给方"_s, u"按编号对应：市场价格、供给方"_s}
        : QStringList{u"单重、包装系数、运输分类、损耗(%)、供给方"_s, u"市场价格、单重、包装系数、运输分类、损耗(%)、供给方"_s,
                      u"按编号对应：市场价格、单重、包装系数、运输分类、损耗(%)、供给方"_s};
    // The submenu has no caption of its own; "根据当前库恢复%1" is filled in by SetMenuCaptions.
    page.restoreMenu = addSubmenu(page.tree, QString(), u"mnRestore"_s + suffix);
    page.wordCaptions.append({page.restoreMenu, u"根据当前库恢复%1"_s});
    for (int tag = 1; tag <= captions.size(); ++tag) {
        QAction *item = page.restoreMenu->menu()->addAction(captions.at(tag - 1));
        connect(item, &QAction::triggered, this, [this, tag] { N32Click(tag); });
    }
}

// Match mode 1 pairs workbook rows by name, model and unit, and mode 2 by code. The mode's caption
// is passed on to the import window's title.
void TfrmCJHZ::createExcelCommands(ListPage &page, QToolBar *bar, const QString &suffix)
{
    QAction *prices = addSubmenu(page.tree, u"导入市场价"_s, u"mnImportPrices"_s + suffix);
    const int kind = page.itemKind;
    for (const auto &[caption, mode] : {std::pair{u"按（名称、规格、单位）对应"_s, 1}, std::pair{u"按（编号）对应"_s, 2}})
        connect(prices->menu()->addAction(caption), &QAction::triggered, this,
                [this, kind, mode, caption] { N36Click(kind, mode, caption); });
    // The same submenu action sits in the view's menu and on the toolbar. InstantPopup makes the
    // toolbar button open the menu on a plain click.
    bar->addAction(prices);
    auto *pricesButton = qobject_cast<QToolButton *>(bar->widgetForAction(prices));
    pricesButton->setObjectName(u"btImportPrices"_s + suffix);
    pricesButton->setPopupMode(QToolButton::InstantPopup);
    page.readExcel = new QAction(u"读入Excel数据"_s, page.tree);
    page.readExcel->setObjectName(u"btReadExcel"_s + suffix);
    page.tree->addAction(page.readExcel);
    bar->addAction(page.readExcel);
    // The toolbar button made for the action is given the action's object name.
    bar->widgetForAction(page.readExcel)->setObjectName(page.readExcel->objectName());
    connect(page.readExcel, &QAction::triggered, this, &TfrmCJHZ::N12Click);
}

// Only selected rows whose SJLB equals the page's item kind count. Division rows caught in the
// selection are skipped, so a selection of divisions only yields an empty list.
QList<int> TfrmCJHZ::selectedItemIds(const ListPage &page) const
{
    QList<int> ids;
    for (const QModelIndex &index : page.tree->selectionModel()->selectedRows()) {
        if (page.model->value(index, u"SJLB"_s).toInt() == page.itemKind)
            ids.append(page.model->value(index, u"ID"_s).toInt());
    }
    return ids;
}

// A new bulk object is made on every call, for the project, the shown sheet kind and item kind 43
// on the equipment page (otherwise 33).
MainMaterialBulk TfrmCJHZ::currentBulk() const
{
    return MainMaterialBulk(m_db, GCID.toInt(), ZLB.toInt(), currentPage() == PageSBHZ ? 43 : 33);
}

// The question is built from the caption, e.g. "确实要删除全部主材吗？". After a failed run the sheet is
// still marked and the list read again. Tags 1 to 3 remove rows, so the division tree is also
// reloaded at the current division; tags 4 and 5 only clear quantities or prices.
void TfrmCJHZ::N17Click(int tag, const QString &caption)
{
    if (!DM->prompter().askYesNo(u"确实要"_s + caption + u"吗？"_s))
        return;
    QString error;
    if (!currentBulk().run(static_cast<MainMaterialBulk::Bulk>(tag), &error))
        showMessage(error);
    markSheet();
    requeryList(currentListId(), 0);
    if (tag <= 3)
        reloadTreeAt(u"ID"_s, currentDivisionField(u"ID"_s));
}

// Nothing happens without an attached library or when the focused row is not an item of this page.
// The picker opens near the item's name and model, uses mode 2 for equipment and 1 otherwise, and
// the picked library ID replaces the item. The list is read again on the same row and column.
void TfrmCJHZ::N11Click()
{
    ListPage &page = listPage();
    const QModelIndex current = page.tree->currentIndex();
    if (!m_library || !current.isValid() || page.model->value(current, u"SJLB"_s).toInt() != page.itemKind)
        return;
    TfrmTHZS picker(m_db, this);
    picker.lbHint->setText(u"从当前选择的材料库［"_s + page.library->currentText() + u"］中，找到材料进行相应操作。"_s);
    picker.Mode = page.itemKind == 43 ? 2 : 1;
    picker.ItemWord = ItemWord;
    picker.setWindowTitle(u"替换"_s + ItemWord + u"［"_s + page.model->value(current, u"DH"_s).toString() + u"］"_s);
    picker.LocateMC = page.model->value(current, u"MC"_s).toString();
    picker.LocateGG = page.model->value(current, u"GG"_s).toString();
    if (picker.exec() != QDialog::Accepted || picker.pickedRow().isEmpty())
        return;
    const int id = page.model->value(current, u"ID"_s).toInt();
    QString error;
    if (!currentList().take(id, ItemSource::Library, picker.pickedRow().value(u"ID"_s).toLongLong(), &error)) {
        showMessage(error);
        return;
    }
    markSheet();
    requeryList(id, current.column());
}

// Only the name, model and unit columns open the replacement on a double click.
void TfrmCJHZ::listDoubleClicked(const QModelIndex &index)
{
    const QString field = listPage().model->column(index.column()).field;
    if (field == u"MC"_s || field == u"GG"_s || field == u"DW"_s)
        N11Click();
}

// Does nothing when no item is selected. The list is read again with the focused column kept.
void TfrmCJHZ::d1Click(const QString &field, const QString &value)
{
    const QList<int> ids = selectedItemIds(listPage());
    if (ids.isEmpty())
        return;
    QString error;
    if (!currentBulk().setForItems(field, value, ids, &error)) {
        showMessage(error);
        return;
    }
    markSheet();
    requeryList(currentListId(), listPage().tree->currentIndex().column());
}

// Copies the focused cell's value into the same field of every selected item. When the focused row
// is a division, the selection is dropped instead, so the copy cannot start from a division.
void TfrmCJHZ::N29Click()
{
    ListPage &page = listPage();
    const QModelIndex current = page.tree->currentIndex();
    if (!current.isValid())
        return;
    if (page.model->value(current, u"SJLB"_s).toInt() != page.itemKind) {
        page.tree->clearSelection();
        return;
    }
    const GridColumn &column = page.model->column(current.column());
    const QVariant value = page.model->value(current, column.field);
    if (!DM->prompter().askYesNo(u"是否把选中"_s + ItemWord + u"的「"_s + column.title + u"」按〖"_s + value.toString()
                                 + u"〗全部替换？"_s))
        return;
    QString error;
    if (!currentBulk().setForItems(column.field, value, selectedItemIds(page), &error)) {
        showMessage(error);
        return;
    }
    markSheet();
    requeryList(currentListId(), current.column());
}

// Needs an attached library. As in N17Click, the sheet is marked and the list read again even when
// the restore reports an error.
void TfrmCJHZ::N32Click(int tag)
{
    if (!m_library)
        return;
    QString error;
    if (!currentBulk().restoreFromLibrary(static_cast<MainMaterialBulk::Restore>(tag), &error))
        showMessage(error);
    markSheet();
    requeryList(currentListId(), listPage().tree->currentIndex().column());
}

void TfrmCJHZ::N36Click(int itemKind, int matchMode, const QString &itemCaption)
{
    // The import window is not modal. Its callback holds a QPointer, so a result that arrives
    // after the summary is gone is dropped. The sheet kind is captured now, so the result goes to
    // the kind shown when the import began.
    TfrmReadXLS *window = createExcelImport(this, m_db, 2);
    window->setWindowTitle(u"导入市场价(维护设备材料库)_"_s + itemCaption);
    window->DataKind = itemKind;
    window->MatchMode = matchMode;
    window->Target.GCID = GCID;
    window->Target.ZLB = ZLB.toInt();
    const QPointer<TfrmCJHZ> summary(this);
    const int zlb = ZLB.toInt();
    window->imported = [summary, zlb, itemKind](const ExcelImportOutcome &) {
        if (summary)
            summary->listImported(zlb, itemKind, std::nullopt);
    };
    startExcelImport(*window);
}

// Rows from the workbook go into a division. When the focused row is an item, that is its parent
// division (FLID, parent's name). When it is a bottom division (HFDC set), that is the division
// itself (ZLID, own name). Higher divisions are refused.
void TfrmCJHZ::N12Click()
{
    ListPage &page = listPage();
    const QModelIndex current = page.tree->currentIndex();
    if (!current.isValid())
        return;
    const bool item = page.model->value(current, u"SJLB"_s).toInt() == page.itemKind;
    const bool bottom = !item && storedFlag(page.model->value(current, u"HFDC"_s));
    if (!item && !bottom)
        return;
    TfrmReadXLS *window = createExcelImport(this, m_db, 6);
    window->DataKind = page.itemKind;
    window->Target.GCID = GCID;
    window->Target.ZLB = ZLB.toInt();
    window->Target.ParentID = page.model->value(current, bottom ? u"ZLID"_s : u"FLID"_s).toString();
    window->ParentName = page.model->value(bottom ? current : current.parent(), u"MC"_s).toString();
    window->Target.HFPX = page.model->value(current, u"HFPX"_s).toInt();
    const QPointer<TfrmCJHZ> summary(this);
    const int zlb = ZLB.toInt();
    const int kind = page.itemKind;
    window->imported = [summary, zlb, kind](const ExcelImportOutcome &outcome) {
        if (summary)
            summary->listImported(zlb, kind, outcome.position);
    };
    startExcelImport(*window);
}

// The mark uses index zlb − 1, e.g. zlb 2 marks sheets[1]. Division flags are refreshed only when
// rows were added. If the user has moved on, e.g. to the price pages, the sheet is only marked.
// Otherwise the tree is reloaded and the list opens on the first new row, or on the current row
// when itemAt finds none.
void TfrmCJHZ::listImported(int zlb, int itemKind, std::optional<qint64> firstNewOrder)
{
    // The window is not modal: the page may show another sheet kind or list by now.
    m_marks.sheets.at(static_cast<std::size_t>(zlb - 1)) = true;
    MainMaterialList list(m_db, GCID.toInt(), zlb, itemKind);
    QString error;
    if (firstNewOrder && !list.refreshFlags(&error))
        showMessage(error);
    const bool shown = ZLB.toInt() == zlb && (currentPage() == PageSBHZ ? 43 : 33) == itemKind
                       && (currentPage() == PageZCHZ || currentPage() == PageSBHZ);
    if (!shown)
        return;
    const int column = listPage().tree->currentIndex().column();
    if (!firstNewOrder) {
        requeryList(currentListId(), column);
        return;
    }
    reloadTreeAt(u"ID"_s, currentDivisionField(u"ID"_s));
    requeryList(list.itemAt(*firstNewOrder).value_or(currentListId()), 0);
}
