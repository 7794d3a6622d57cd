// The material summary: the commands over a whole main-material or equipment list or a selection
// of its items (bulk delete and clear, replace through the picker, uniform settings, restore from
// the library).
#include "costing/materials/uCJHZ.h"

#include "core/data/uDM.h"
#include "costing/materials/MainMaterialBulk.h"
#include "costing/materials/MainMaterialList.h"
#include "workbench/pickers/uTHZS.h"
#include "workbench/quantity/SheetGridModel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

const QStringList TransportClassItems = {u""_s, u"砼杆"_s, u"砼预制品"_s, u"塔材"_s, u"线材"_s,
                                         u"金具"_s, u"绝缘子"_s, u"零星钢材"_s, u"建筑骨料"_s};
const QStringList SupplierItems = {u""_s, u"甲供"_s, u"乙供"_s};
const QString ExcelImportPending = u"Excel数据的读入功能尚未提供。"_s;

QAction *addSubmenu(QWidget *view, const QString &caption, const QString &objectName)
{
    auto *menu = new QMenu(caption, view);
    menu->setObjectName(objectName);
    QAction *action = menu->menuAction();
    view->addAction(action);
    return action;
}

} // namespace

void TfrmCJHZ::createListCommands(ListPage &page, QToolBar *bar)
{
    const bool equipment = page.itemKind == 43;
    const QString word = equipment ? u"设备"_s : u"主材"_s;
    const QString suffix = equipment ? u"SB"_s : u"ZC"_s;
    QWidget *view = page.tree;
    QMenu *bulk = addSubmenu(view, u"批量删除或清除"_s, u"mnBulk"_s + suffix)->menu();
    const QStringList bulkCaptions = {u"删除全部%1"_s, u"删除数量为零的%1"_s, u"删除价格为零的%1"_s, u"清除所有%1数量"_s,
                                      u"清除所有%1价格"_s};
    for (int tag = 1; tag <= bulkCaptions.size(); ++tag) {
        QAction *item = bulk->addAction(bulkCaptions.at(tag - 1).arg(word));
        connect(item, &QAction::triggered, this, [this, item, tag] { N17Click(tag, item->text()); });
    }
    page.replace = addCommand(view, bar, u"替换"_s, u"btReplace"_s + suffix, QKeySequence(u"Ctrl+H"_s));
    connect(page.replace, &QAction::triggered, this, &TfrmCJHZ::N11Click);
    if (!equipment)
        addUniformSetting(view, u"运输分类统一设置"_s, u"mnTransport"_s, u"YSFL"_s, TransportClassItems);
    addUniformSetting(view, word + u"供给方统一设置"_s, u"mnSupplier"_s + suffix, u"LY"_s, SupplierItems);
    QAction *current = new QAction(u"多选统一设置成当前值"_s, view);
    current->setObjectName(u"mnSetCurrent"_s + suffix);
    view->addAction(current);
    connect(current, &QAction::triggered, this, &TfrmCJHZ::N29Click);
    createRestoreCommands(page, word, suffix);
    createExcelCommands(page, bar, suffix);
}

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

void TfrmCJHZ::createRestoreCommands(ListPage &page, const QString &word, const QString &suffix)
{
    const QStringList captions = page.itemKind == 43
        ? QStringList{u"供给方"_s, u"市场价格、供给方"_s, u"按编号对应：市场价格、供给方"_s}
        : QStringList{u"单重、包装系数、运输分类、损耗(%)、供给方"_s, u"市场价格、单重、包装系数、运输分类、损耗(%)、供给方"_s,
                      u"按编号对应：市场价格、单重、包装系数、运输分类、损耗(%)、供给方"_s};
    page.restoreMenu = addSubmenu(page.tree, u"根据当前库恢复"_s + word, u"mnRestore"_s + suffix);
    for (int tag = 1; tag <= captions.size(); ++tag) {
        QAction *item = page.restoreMenu->menu()->addAction(captions.at(tag - 1));
        connect(item, &QAction::triggered, this, [this, tag] { N32Click(tag); });
    }
}

// The Excel imports stay visible but disabled until the import window can write into the list.
void TfrmCJHZ::createExcelCommands(ListPage &page, QToolBar *bar, const QString &suffix)
{
    QAction *prices = addSubmenu(page.tree, u"导入市场价"_s, u"mnImportPrices"_s + suffix);
    prices->menu()->addAction(u"按（名称、规格、单位）对应"_s);
    prices->menu()->addAction(u"按（编号）对应"_s);
    bar->addAction(prices);
    bar->widgetForAction(prices)->setObjectName(u"btImportPrices"_s + suffix);
    auto *rows = new QAction(u"读入Excel数据"_s, page.tree);
    rows->setObjectName(u"btReadExcel"_s + suffix);
    page.tree->addAction(rows);
    bar->addAction(rows);
    bar->widgetForAction(rows)->setObjectName(rows->objectName());
    for (QAction *action : {prices, rows}) {
        action->setEnabled(false);
        action->setToolTip(ExcelImportPending);
    }
}

QList<int> TfrmCJHZ::selectedItemIds(const ListPage &page) const
{
    QList<int> ids;
    for (const QModelIndex &index : page.tree->selectionModel()->selectedRows()) {
        if (page.model->value(index, u"SJLB"_s).toInt() == page.itemKind)
            ids.append(page.model->value(index, u"ID"_s).toInt());
    }
    return ids;
}

MainMaterialBulk TfrmCJHZ::currentBulk() const
{
    return MainMaterialBulk(m_db, GCID.toInt(), ZLB.toInt(), currentPage() == PageSBHZ ? 43 : 33);
}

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

void TfrmCJHZ::listDoubleClicked(const QModelIndex &index)
{
    const QString field = listPage().model->column(index.column()).field;
    if (field == u"MC"_s || field == u"GG"_s || field == u"DW"_s)
        N11Click();
}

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
