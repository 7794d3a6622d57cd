// The quantity sheet's row commands: the tool bar and popup menu of the quota grid, deleting,
// copying, pasting, replacing, restoring and moving rows, and their enabled states.
#include "workbench/quantity/uGCL.h"

#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/pickers/uTHDE.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QItemSelectionModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

QAction *addCommand(QWidget *owner, const QString &text, const QString &name, const QKeySequence &shortcut = {})
{
    auto *action = new QAction(text, owner);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(action);
    return action;
}

} // namespace

void TfrmGCL::createRowCommands(QWidget *pane, QVBoxLayout *bar)
{
    dtDE->setContextMenuPolicy(Qt::ActionsContextMenu);
    N15 = addCommand(dtDE, u"插入"_s, u"N15"_s, QKeySequence(u"Ctrl+I"_s));
    N17 = addCommand(dtDE, u"插入一笔性费用"_s, u"N17"_s);
    N16 = addCommand(dtDE, u"删除"_s, u"N16"_s, QKeySequence(u"Ctrl+D"_s));
    N24 = addCommand(dtDE, u"删除数量为零的定额"_s, u"N24"_s);
    N5 = addCommand(dtDE, u"复制"_s, u"N5"_s, QKeySequence(u"Alt+C"_s));
    N6 = addCommand(dtDE, u"粘贴"_s, u"N6"_s, QKeySequence(u"Alt+V"_s));
    N8 = addCommand(dtDE, u"替换"_s, u"N8"_s, QKeySequence(u"Ctrl+H"_s));
    N9 = addCommand(dtDE, u"还原"_s, u"N9"_s, QKeySequence(u"Ctrl+R"_s));
    N18 = addCommand(dtDE, u"调整定额"_s, u"N18"_s, QKeySequence(u"Ctrl+T"_s));
    N25 = addCommand(dtDE, u"编辑计算式"_s, u"N25"_s, QKeySequence(u"Ctrl+E"_s));
    N11 = addCommand(dtDE, u"工程合并"_s, u"N11"_s);
    N12 = addCommand(dtDE, u"读入Excel数据"_s, u"N12"_s);
    // Select-all works by its shortcut; the menu does not list it.
    N21 = new QAction(u"全选"_s, dtDE);
    N21->setObjectName(u"N21"_s);
    N21->setShortcut(QKeySequence(u"Ctrl+A"_s));
    N21->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pane->addAction(N21);
    acMoveUp = new QAction(u"上移"_s, pane);
    acMoveUp->setObjectName(u"RzToolButton8"_s);
    acMoveDown = new QAction(u"下移"_s, pane);
    acMoveDown->setObjectName(u"RzToolButton9"_s);
    tbCKJG = new QAction(u"查阅结果"_s, pane);
    tbCKJG->setObjectName(u"tbCKJG"_s);
    connect(N12, &QAction::triggered, this, &TfrmGCL::N12Click);

    // The row commands on one bar, those that bring rows in or edit a row's formula on a second
    // one beside the result view's switch: every command is a button in sight on a 1024-pixel
    // screen rather than an entry behind a bar's overflow button.
    auto *commands = new QToolBar(pane);
    commands->setObjectName(u"tbDE"_s);
    N15->setToolTip(u"插入空行"_s);
    N16->setToolTip(u"删除当前子目"_s);
    N25->setToolTip(u"编辑当前定额行的计算式"_s);
    for (QAction *action : {N15, N16, N5, N6, N8, N9, acMoveUp, acMoveDown})
        commands->addAction(action);
    auto *more = new QToolBar(pane);
    more->setObjectName(u"tbDE2"_s);
    for (QAction *action : {N18, N25, N11, N12})
        more->addAction(action);
    auto *results = new QToolButton(pane);
    results->setDefaultAction(tbCKJG);
    auto *second = new QHBoxLayout;
    second->addWidget(more, 1);
    second->addWidget(results);
    bar->addWidget(commands);
    bar->addLayout(second);

    connect(N15, &QAction::triggered, this, [this] { N15Click(false, false); });
    connect(N17, &QAction::triggered, this, [this] { N15Click(true, false); });
    connect(N25, &QAction::triggered, this, &TfrmGCL::N25Click);
    connect(N16, &QAction::triggered, this, &TfrmGCL::N16Click);
    connect(N24, &QAction::triggered, this, &TfrmGCL::N24Click);
    connect(N5, &QAction::triggered, this, &TfrmGCL::N5Click);
    connect(N6, &QAction::triggered, this, &TfrmGCL::N6Click);
    connect(N8, &QAction::triggered, this, &TfrmGCL::N8Click);
    connect(N9, &QAction::triggered, this, &TfrmGCL::N9Click);
    connect(N11, &QAction::triggered, this, &TfrmGCL::N11Click);
    connect(N18, &QAction::triggered, this, &TfrmGCL::N18Click);
    connect(tbCKJG, &QAction::triggered, this, &TfrmGCL::tbCKJGClick);
    connect(dtDE, &QTreeView::doubleClicked, this, &TfrmGCL::dtDEDblClick);
    connect(N21, &QAction::triggered, this, [this] {
        dtDE->expandAll();
        if (m_frozen != nullptr)
            m_frozen->refresh();
        dtDE->selectAll();
    });
    connect(acMoveUp, &QAction::triggered, this, [this] { moveRow(true); });
    connect(acMoveDown, &QAction::triggered, this, [this] { moveRow(false); });
}

// A double click on a quota row: the code restores it from the book, the name replaces its quota,
// the quantity and cost columns adjust it. A lump-sum row has no quota to restore, replace or
// adjust.
void TfrmGCL::dtDEDblClick(const QModelIndex &index)
{
    if (qrDE->value(index, u"SJLB"_s).toInt() != 33 || storedFlag(qrDE->value(index, u"YCFY"_s)))
        return;
    QAction *command = nullptr;
    if (index.column() == ColBH)
        command = N9;
    else if (index.column() == ColXM)
        command = N8;
    else if (index.column() >= ColSL && index.column() <= ColJX)
        command = N18;
    if (command != nullptr && command->isEnabled())
        command->trigger();
}

// The selected quota rows in the order they were selected; the current one when at most one
// row is selected.
QList<int> TfrmGCL::selectedQuotaRows() const
{
    const QModelIndexList selected = dtDE->selectionModel()->selectedRows();
    QList<int> ids;
    if (selected.size() < 2) {
        if (currentField(u"SJLB"_s).toInt() == 33)
            ids.append(currentRowId());
        return ids;
    }
    for (const QModelIndex &index : selected) {
        if (qrDE->value(index, u"SJLB"_s).toInt() == 33)
            ids.append(qrDE->value(index, u"ID"_s).toInt());
    }
    return ids;
}

void TfrmGCL::afterRowsChanged(const RowOutcome &outcome, int rowId, int column)
{
    showOutcome(outcome);
    if (outcome.ok)
        requeryGrid(rowId, column);
}

void TfrmGCL::N16Click()
{
    const bool several = dtDE->selectionModel()->selectedRows().size() > 1;
    const QList<int> ids = selectedQuotaRows();
    if (ids.isEmpty() || (several && !DM->prompter().askYesNo(u"确实要删除选择的定额吗？"_s)))
        return;
    // The row after the deleted one takes the cursor, else the one before.
    const QModelIndex current = dtDE->currentIndex();
    const int nextId = rowIdBeside(current, false);
    std::optional<WaitScope> wait;
    if (several)
        wait.emplace(*DM, u"正在删除选择的定额，请稍候..."_s);
    const RowOutcome outcome = m_operations->deleteRows(ids);
    wait.reset();
    afterRowsChanged(outcome, nextId, current.column());
}

int TfrmGCL::rowIdBeside(const QModelIndex &current, bool aboveFirst) const
{
    QModelIndex beside = aboveFirst ? dtDE->indexAbove(current) : dtDE->indexBelow(current);
    if (!beside.isValid())
        beside = aboveFirst ? dtDE->indexBelow(current) : dtDE->indexAbove(current);
    return qrDE->value(beside, u"ID"_s).toInt();
}

// Escape on a blank row nothing was typed into takes the row away again; the cursor goes back
// to the row before it, where the user came from.
void TfrmGCL::dropUntouchedRow()
{
    const QModelIndex current = dtDE->currentIndex();
    const int id = currentRowId();
    if (id == 0 || currentField(u"SJLB"_s).toInt() != 33)
        return;
    const int previousId = rowIdBeside(current, true);
    const RowOutcome outcome = m_operations->deleteUntouchedBlankRow(id);
    if (!outcome.ok || outcome.rowId != 0)
        afterRowsChanged(outcome, previousId, current.column());
}

void TfrmGCL::N24Click()
{
    if (!DM->prompter().askYesNo(u"确实要删除数量为零的定额吗？"_s))
        return;
    afterRowsChanged(m_operations->deleteZeroQuantityRows(), currentRowId(), dtDE->currentIndex().column());
}

void TfrmGCL::N5Click()
{
    m_clipboard = selectedQuotaRows();
    updateRowCommands();
}

void TfrmGCL::N6Click()
{
    if (m_clipboard.isEmpty())
        return;
    std::optional<WaitScope> wait(std::in_place, *DM, u"正在粘贴子目，请稍候..."_s);
    const RowOutcome outcome = m_operations->pasteRows(currentRowId(), m_clipboard);
    wait.reset();
    afterRowsChanged(outcome, outcome.rowId, ColBH);
}

void TfrmGCL::N8Click()
{
    const int id = currentRowId();
    const std::optional<QString> code =
        TfrmTHDE::pick(this, m_db, cbDEBB->currentText(), currentField(u"BH"_s).toString());
    if (!code || code->isEmpty())
        return;
    afterRowsChanged(m_rows->enterCode(id, *code, &m_prefix), id, ColBH);
}

void TfrmGCL::N9Click()
{
    const int id = currentRowId();
    afterRowsChanged(m_rows->enterCode(id, currentField(u"BH"_s).toString(), &m_prefix), id, ColBH);
}

void TfrmGCL::moveRow(bool up)
{
    const int id = currentRowId();
    afterRowsChanged(m_operations->moveRow(id, up), id, dtDE->currentIndex().column());
}

// Enabled by the current row: quota row, leaf division, first or last of its division.
void TfrmGCL::updateRowCommands()
{
    const QModelIndex current = dtDE->currentIndex();
    const bool quota = currentField(u"SJLB"_s).toInt() == 33;
    const bool leaf = !quota && storedFlag(currentField(u"HFDC"_s)) && qrDE->rowCount() > 0;
    for (QAction *action : {N15, N17, N18, N12})
        action->setEnabled(quota || leaf);
    // A division has no formula of its own: the editor serves quota rows only.
    for (QAction *action : {N16, N5, N8, N25})
        action->setEnabled(quota);
    // A lump-sum row's price was typed: the book has nothing to restore it to.
    const bool lumpSum = quota && storedFlag(currentField(u"YCFY"_s));
    N9->setEnabled(quota && !lumpSum);
    N9->setToolTip(lumpSum ? u"一笔性费用没有可还原的定额。"_s : u"还原"_s);
    N6->setEnabled(!m_clipboard.isEmpty() && (quota || leaf));
    N11->setEnabled(true);
    acMoveUp->setEnabled(quota && current.row() > 0);
    acMoveDown->setEnabled(quota && current.row() + 1 < qrDE->rowCount(current.parent()));
}
