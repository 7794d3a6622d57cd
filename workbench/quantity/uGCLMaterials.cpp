// The quantity sheet's tab of main materials and equipment (spare parts) of the division of the
// current row: adding from the equipment-material library, replacing, deleting and editing.
#include "workbench/quantity/uGCL.h"

#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "core/formula/DisplayFormats.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"

#include <QAction>
#include <QBrush>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Column order of the materials grid; it must match the GridColumn list in loadMaterials.
enum MaterialColumn { ItemSJLB, ItemDH, ItemMC, ItemGG, ItemDW, ItemSL, ItemSCJG, ItemDZ, ItemBZXS, ItemYSFL, ItemXHXS, ItemLY,
                      ItemBeiZhu };

const QColor KindColumn(0xC4, 0xE1, 0xE1);
const QColor QuantityColumn(0xDB, 0xE1, 0xEC);

// Each text is both the stored value and the label. The leading empty QString in each list lets a
// field be cleared.
QList<std::pair<QVariant, QString>> choices(const QStringList &texts)
{
    QList<std::pair<QVariant, QString>> items;
    for (const QString &text : texts)
        items.append({text, text});
    return items;
}

} // namespace

QWidget *TfrmGCL::createMaterialTab()
{
    // Add (tag 3) and replace (tag 4) both go through MenuItem4Click. A double click on the name,
    // spec or unit also replaces.
    auto *tab = new QWidget(pcDEFS);
    lzsFLMC = new QLabel(tab);
    lzsFLMC->setObjectName(u"lzsFLMC"_s);
    // Enter: from the price to the next row's quantity, from the remark to the next row's code.
    ehXMZS = createTabGrid(tab, u"ehXMZS"_s, [this](const QModelIndex &current) {
        const QModelIndex below = ehXMZS->indexBelow(current);
        if (current.column() == ItemSCJG)
            return below.isValid() ? below.siblingAtColumn(ItemSL) : QModelIndex();
        if (current.column() == ItemBeiZhu)
            return below.isValid() ? below.siblingAtColumn(ItemDH) : QModelIndex();
        return current.siblingAtColumn(current.column() + 1);
    });
    // Extended selection lets Delete and N23 act on several rows at once.
    ehXMZS->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MenuItem4 = new QAction(ehXMZS);
    MenuItem5 = new QAction(ehXMZS);
    MenuItem6 = new QAction(ehXMZS);
    N23 = new QAction(u"多选统一设置成当前值"_s, ehXMZS);
    for (QAction *action : {MenuItem4, MenuItem5, MenuItem6, N23})
        ehXMZS->addAction(action);
    MenuItem4->setObjectName(u"MenuItem4"_s);
    MenuItem5->setObjectName(u"MenuItem5"_s);
    MenuItem6->setObjectName(u"MenuItem6"_s);
    N23->setObjectName(u"N23"_s);
    connect(MenuItem4, &QAction::triggered, this, [this] { MenuItem4Click(3); });
    connect(MenuItem5, &QAction::triggered, this, &TfrmGCL::deleteMaterials);
    connect(MenuItem6, &QAction::triggered, this, [this] { MenuItem4Click(4); });
    connect(N23, &QAction::triggered, this, &TfrmGCL::N23Click);
    connect(ehXMZS, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == ItemMC || index.column() == ItemGG || index.column() == ItemDW)
            MenuItem4Click(4);
    });
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lzsFLMC);
    layout->addWidget(ehXMZS);
    return tab;
}

void TfrmGCL::loadMaterials()
{
    if (qrXMZS == nullptr) {
        const QString price = blankZeroFormat(PriceDecimals);
        qrXMZS = createTabModel(
            ehXMZS,
            {GridColumn::text(u"SJLB"_s, u"类型"_s), GridColumn::text(u"DH"_s, u"编号"_s, true),
             GridColumn::text(u"MC"_s, u"名称"_s, true), GridColumn::text(u"GG"_s, u"规格"_s, true),
             GridColumn::text(u"DW"_s, u"单位"_s, true), GridColumn::number(u"SL"_s, u"数量"_s, u"0.000;;  "_s, true),
             GridColumn::number(u"SCJG"_s, u"市场价格"_s, price, true),
             GridColumn::number(u"DZ"_s, u"单重"_s, u"0.00;;  "_s, true),
             GridColumn::number(u"BZXS"_s, u"包装系数"_s, u"0.00;;  "_s, true),
             GridColumn::lookupOf(u"YSFL"_s, u"运输分类"_s,
                                  choices({QString(), u"砼杆"_s, u"砼预制品"_s, u"塔材"_s, u"线材"_s, u"金具"_s,
                                           u"绝缘子"_s, u"零星钢材"_s, u"建筑骨料"_s}),
                                  true),
             GridColumn::number(u"XHXS"_s, u"损耗(%)"_s, u"0.00;;  "_s, true),
             GridColumn::lookupOf(u"LY"_s, u"来源"_s, choices({QString(), u"甲供"_s, u"乙供"_s}), true),
             GridColumn::text(u"BeiZhu"_s, u"备注"_s, true)},
            u"ZCSB"_s);
        qrXMZS->setEditHandler([this](const QModelIndex &index, const QVariant &value) { editMaterial(index, value); });
        // The quantity column is tinted. The kind column is tinted and names its kind only on the
        // first row of a run, as in the component grid.
        qrXMZS->setRoleHook([this](const QModelIndex &index, int role) -> QVariant {
            if (index.column() == ItemSL && role == Qt::BackgroundRole)
                return QBrush(QuantityColumn);
            if (index.column() != ItemSJLB)
                return {};
            if (role == Qt::BackgroundRole)
                return QBrush(KindColumn);
            const QVariant kind = qrXMZS->value(index, u"SJLB"_s);
            if (role != Qt::DisplayRole)
                return {};
            if (index.row() > 0 && qrXMZS->value(qrXMZS->index(index.row() - 1, 0), u"SJLB"_s) == kind)
                return QString();
            return DivisionMaterials::kindName(kind.toInt(), FXMC == 1);
        });
        ehXMZS->setColumnWidth(ItemMC, 160);
        freezeKindColumn(ehXMZS);
    }
    QString division;
    // With N15 disabled there is no division. Otherwise a row with SJLB 33 uses its FLID, and any
    // other row uses its ZLID.
    if (N15->isEnabled())
        division = currentField(u"SJLB"_s).toInt() == 33 ? currentField(u"FLID"_s).toString()
                                                           : currentField(u"ZLID"_s).toString();
    // The same division is not read again. pcDEFSChange clears m_materialDivision to force a read
    // on tab entry.
    if (!division.isEmpty() && division == m_materialDivision)
        return;
    m_materialDivision = division;
    QString error;
    lzsFLMC->setText(division.isEmpty() ? QString() : m_materials->label(division, FXMC == 1, &error));
    showMessage(error);
    // With no division, the list is emptied and updateMaterialCommands disables every command.
    const BoundStatement statement =
        division.isEmpty() ? BoundStatement{u"select * from ZCSB where 0"_s, {}} : m_materials->listStatement(division);
    if (!qrXMZS->select(statement.sql, statement.values))
        showMessage(qrXMZS->lastError());
    // On the code, the first column beside the frozen kinds: a current quantity would scroll the
    // codes and names away on a narrow screen.
    ehXMZS->setCurrentIndex(qrXMZS->index(0, ItemDH));
    updateMaterialCommands();
}

void TfrmGCL::updateMaterialCommands()
{
    // Add needs an open division. Delete, replace and set-all also need rows.
    const bool open = !m_materialDivision.isEmpty();
    const bool rows = open && qrXMZS->rowCount() > 0;
    MenuItem4->setEnabled(open);
    for (QAction *action : {MenuItem5, MenuItem6, N23})
        action->setEnabled(rows);
}

void TfrmGCL::requeryMaterials(int itemId)
{
    // The current column is kept, or column 0 when nothing is current.
    const int column = std::max(ehXMZS->currentIndex().column(), 0);
    qrXMZS->reselect();
    QModelIndex item = qrXMZS->indexOfValue(u"ID"_s, itemId);
    // When the item is gone, as after a delete, the cursor goes to the last row. On an empty list
    // that index is invalid.
    if (!item.isValid())
        item = qrXMZS->index(qrXMZS->rowCount() - 1, 0);
    ehXMZS->setCurrentIndex(item.siblingAtColumn(column));
    updateMaterialCommands();
}

void TfrmGCL::editMaterial(const QModelIndex &index, const QVariant &value)
{
    const int id = qrXMZS->value(index, u"ID"_s).toInt();
    // Only this row's ID is written, with the field of the edited column. ZCSBChanged is set only
    // when the write succeeds.
    const MaterialOutcome outcome = m_materials->setField({id}, qrXMZS->column(index.column()).field, value);
    showMessage(outcome.message);
    if (outcome.ok)
        ZCSBChanged = true;
    // The row alone is read again: reading the list again would take away the editor that is
    // being committed, and with it where the edit goes on.
    if (!qrXMZS->rereadRows({index.siblingAtColumn(0)}, u"ID"_s))
        requeryMaterials(id);
}

void TfrmGCL::mainMaterialsAdded(const std::optional<AddedMainMaterial> &added)
{
    qrXMZS->reselect();
    if (added) {
        ZCSBChanged = true;
        // The loop does not stop at a match, so the cursor ends on the last row with the added
        // kind and PX.
        for (int row = 0; row < qrXMZS->rowCount(); ++row) {
            const QModelIndex index = qrXMZS->index(row, ItemDH);
            if (qrXMZS->value(index, u"SJLB"_s).toInt() == added->sjlb && qrXMZS->value(index, u"PX"_s).toInt() == added->px)
                ehXMZS->setCurrentIndex(index);
        }
    }
    updateMaterialCommands();
}

void TfrmGCL::MenuItem4Click(int tag)
{
    // Tag 3 adds through a non-modal picker and returns at once. Tag 4 replaces through a modal
    // one and needs a row.
    if (m_materialDivision.isEmpty() || (tag == 4 && qrXMZS->rowCount() == 0))
        return;
    auto *picker = new TfrmTHZS(m_db, this);
    picker->lbHint->setText(u"从当前选择的材料库［"_s + SBCLK + u"］中，找到材料进行相应操作。"_s);
    picker->ItemWord = FXMC == 1 ? u"配件"_s : u"主材或设备"_s;
    picker->Mode = tag;
    if (tag == 3) {
        picker->setWindowTitle(MenuItem4->text());
        picker->ZLB = ZLB;
        picker->ParentID = m_materialDivision;
        picker->Owner = this;
        // Beside the division tree, clear of the lower tab strip; on a small screen it moves left
        // so that its quantity column and buttons stay reachable.
        // The picker's frame is taken to be the main window's: asking the window system for the
        // picker's own would make every widget of the main window a native window.
        const QRect available = screen()->availableGeometry();
        // The frame size is the main window's outer size minus its inner size.
        const QSize frame = window()->frameGeometry().size() - window()->size();
        // The picker is shrunk to fit the available area, less the frame.
        picker->resize(picker->size().boundedTo(available.size() - frame));
        const QSize outer = picker->size() + frame;
        // The left edge sits 12 pixels into the splitter, but no further right than lets the whole
        // frame fit. Example: available 0 to 1919, outer width 800, splitter at 1500 gives
        // min(1512, 1120) = 1120.
        const int left = std::min(RzSplitter1->mapToGlobal(QPoint(12, 0)).x(), available.right() + 1 - outer.width());
        // The picker's bottom sits 10 pixels above a tab strip's height from the bottom of the
        // available area, and its top is never above 0.
        picker->move(std::max(available.left(), left),
                     std::max(0, available.height() - (outer.height() + pcDEFS->tabBar()->height() + 10)));
        picker->show();
        return;
    }
    const QModelIndex current = ehXMZS->currentIndex();
    picker->setWindowTitle(MenuItem6->text() + u"［"_s + qrXMZS->value(current, u"DH"_s).toString() + u"］"_s);
    picker->LocateMC = qrXMZS->value(current, u"MC"_s).toString();
    picker->LocateGG = qrXMZS->value(current, u"GG"_s).toString();
    const bool chosen = picker->exec() == QDialog::Accepted;
    // The picked row is read before the picker is deleted.
    const QSqlRecord row = picker->pickedRow();
    delete picker;
    if (!chosen || row.isEmpty())
        return;
    const int id = qrXMZS->value(current, u"ID"_s).toInt();
    const MaterialOutcome outcome = m_materials->replace(id, row);
    showMessage(outcome.message);
    if (outcome.ok)
        ZCSBChanged = true;
    requeryMaterials(id);
}

QList<int> TfrmGCL::selectedMaterials() const
{
    QList<int> ids;
    // selectedIndexes gives one index per cell, so the IDs are deduplicated, keeping the order of
    // first appearance.
    for (const QModelIndex &index : ehXMZS->selectionModel()->selectedIndexes()) {
        const int id = qrXMZS->value(index, u"ID"_s).toInt();
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

void TfrmGCL::deleteMaterials()
{
    QList<int> ids = selectedMaterials();
    // Only a selection of two or more rows asks first. Fewer than two deletes the current row
    // without asking.
    if (ids.size() >= 2 && !DM->prompter().askYesNo(u"确实要删除选择的材料吗？"_s))
        return;
    if (ids.size() < 2)
        ids = {qrXMZS->value(ehXMZS->currentIndex(), u"ID"_s).toInt()};
    const MaterialOutcome outcome = m_materials->remove(ids);
    showMessage(outcome.message);
    if (outcome.ok)
        ZCSBChanged = true;
    // The cursor goes to the item the outcome names.
    requeryMaterials(outcome.itemId);
}

// Only columns an estimator edits take the value: never the kind or the keys.
void TfrmGCL::N23Click()
{
    const QModelIndex current = ehXMZS->currentIndex();
    // std::max guards column -1 here. An invalid current index is rejected just below.
    const GridColumn &column = qrXMZS->column(std::max(current.column(), 0));
    if (!current.isValid() || !DivisionMaterials::settableField(column.field)) {
        showMessage(u"该列不能统一设置。"_s);
        return;
    }
    // The stored value of the current cell is written, while the question shows its displayed
    // text.
    const QVariant value = qrXMZS->value(current, column.field);
    if (!DM->prompter().askYesNo(u"是否把选中材料的「"_s + column.title + u"」设置成〖"_s +
                                 current.data(Qt::DisplayRole).toString() + u"〗吗？"_s))
        return;
    const MaterialOutcome outcome = m_materials->setField(selectedMaterials(), column.field, value);
    showMessage(outcome.message);
    if (outcome.ok)
        ZCSBChanged = true;
    // The cursor goes back to the row that supplied the value.
    requeryMaterials(qrXMZS->value(current, u"ID"_s).toInt());
}
