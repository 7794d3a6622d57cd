// The quantity sheet's component tab: the labour, material and machine lines of the current
// quota row, their consumptions, and items added, replaced and deleted.
#include "workbench/quantity/uGCL.h"

#include "core/data/UserPrompter.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/pickers/uDERCJ.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"

#include <QAction>
#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Column order of the component grid; it must match the order of the GridColumn list in
// loadComponents, because the views, the edit handler and the role hook all pick columns by these
// values.
enum ComponentColumn { LineCJLB, LineDH, LineMC, LineGG, LineDW, LineDWYL, LineJG };

const QColor KindColumn(0xC4, 0xE1, 0xE1);
const QColor Changed(0xFF, 0xFF, 0x9D);
// Appended to the consumption tooltip, which componentCellRole shows only on cells that
// ehZMCJDblClick can restore.
const QString RestoreHint = u"\r\n提示：双击则还原成标准。"_s;

// Lookup choices for the kind column: one entry for each kind from 1 to 6, stored as the int and
// shown under QuotaComponents::categoryName. A stored CJLB outside that range has no entry.
QList<std::pair<QVariant, QString>> categories()
{
    QList<std::pair<QVariant, QString>> items;
    for (int kind = 1; kind <= 6; ++kind)
        items.append({kind, QuotaComponents::categoryName(kind)});
    return items;
}

// The action is owned by the widget and added to its actions, so it shows in the
// ActionsContextMenu that createTabGrid sets, and freezeKindColumn can copy it to the frozen kind
// column.
QAction *menuCommand(QWidget *owner, const QString &text, const QString &name)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(name);
    owner->addAction(action);
    return action;
}

} // namespace

// Editing starts on a key, F2 or a click on a selected cell, never on a double click. That leaves
// doubleClicked free for each tab's own handlers, which replace or restore lines. Enter moves the
// cursor as enterRule decides.
QTreeView *TfrmGCL::createTabGrid(QWidget *parent, const QString &name,
                                  std::function<QModelIndex(const QModelIndex &)> enterRule)
{
    auto *view = new QTreeView(parent);
    view->setObjectName(name);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                          QAbstractItemView::SelectedClicked);
    view->setHeader(new TwoRowHeaderView(view));
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    new EnterMovesToNextCell(view, std::move(enterRule));
    return view;
}

SheetGridModel *TfrmGCL::createTabModel(QTreeView *view, QList<GridColumn> columns, const QString &table)
{
    auto *model = new SheetGridModel(m_db, std::move(columns), table, {u"ID"_s, {}, {}}, this);
    // Only columns built with their editable flag set accept edits. In the component grid that is
    // DWYL alone.
    model->setEditableRule([model](const QModelIndex &index) { return model->column(index.column()).editable; });
    bindGridView(view, model);
    return model;
}

// The frozen view takes the grid's indentation and context menu. addActions copies only the
// actions that exist at this moment, so a tab's commands must be added before this call.
// createComponentTab adds them before loadComponents freezes the column.
void TfrmGCL::freezeKindColumn(QTreeView *view)
{
    QTreeView *kinds = (new FrozenFirstColumn(view))->frozenView();
    kinds->setRootIsDecorated(view->rootIsDecorated());
    kinds->setIndentation(view->indentation());
    kinds->setContextMenuPolicy(Qt::ActionsContextMenu);
    kinds->addActions(view->actions());
}

QWidget *TfrmGCL::createComponentTab()
{
    ehZMCJ = createTabGrid(pcDEFS, u"ehZMCJ"_s);
    MenuItem1 = menuCommand(ehZMCJ, u"添加人材机"_s, u"MenuItem1"_s);
    MenuItem2 = menuCommand(ehZMCJ, u"删除人材机"_s, u"MenuItem2"_s);
    MenuItem3 = menuCommand(ehZMCJ, u"替换人材机"_s, u"MenuItem3"_s);
    // Add and Replace share MenuItem1Click, with tag 0 and tag 2. Delete has its own handler.
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(0); });
    connect(MenuItem2, &QAction::triggered, this, &TfrmGCL::MenuItem2Click);
    connect(MenuItem3, &QAction::triggered, this, [this] { MenuItem1Click(2); });
    connect(ehZMCJ, &QTreeView::doubleClicked, this, &TfrmGCL::ehZMCJDblClick);
    return ehZMCJ;
}

void TfrmGCL::loadComponents()
{
    // The model and its hooks are built once, when the tab is first entered. Later calls only
    // select again.
    if (qrZMCJ == nullptr) {
        qrZMCJ = createTabModel(ehZMCJ,
                                {GridColumn::lookupOf(u"CJLB"_s, u"类型"_s, categories()),
                                 GridColumn::text(u"DH"_s, u"编号"_s), GridColumn::text(u"MC"_s, u"名称"_s),
                                 GridColumn::text(u"GG"_s, u"规格"_s), GridColumn::text(u"DW"_s, u"单位"_s),
                                 GridColumn::number(u"DWYL"_s, u"单位用量"_s, u"0.0000;;  "_s, true),
                                 GridColumn::number(u"JG"_s, u"预算价"_s, u"0.00;;  "_s)},
                                u"ZMCJ"_s);
        qrZMCJ->setEditHandler([this](const QModelIndex &index, const QVariant &value) { editComponent(index, value); });
        qrZMCJ->setRoleHook([this](const QModelIndex &index, int role) { return componentCellRole(index, role); });
        ehZMCJ->setColumnWidth(LineMC, 200);
        freezeKindColumn(ehZMCJ);
    }
    // Only a row with SJLB 33, no YCFY flag and a ZLID not starting with "LS" lists lines. Any
    // other row selects with quota 0.
    const bool priced = currentField(u"SJLB"_s).toInt() == 33 && !storedFlag(currentField(u"YCFY"_s)) &&
                        !currentField(u"ZLID"_s).toString().startsWith(u"LS"_s);
    // A zero m_componentQuota means there is no quota. updateComponentCommands then disables Add,
    // and MenuItem1Click returns early.
    m_componentQuota = priced ? currentRowId() : 0;
    const BoundStatement statement = QuotaComponents::listStatement(m_componentQuota);
    // A failed select shows the error but goes on, so the column sizes and commands still follow
    // whatever rows the model holds.
    if (!qrZMCJ->select(statement.sql, statement.values))
        showMessage(qrZMCJ->lastError());
    for (const int column : {LineCJLB, LineDH, LineGG, LineDW, LineDWYL, LineJG})
        ehZMCJ->resizeColumnToContents(column);
    // The cursor goes to the consumption of the first line, the only editable cell. On an empty
    // list the index is invalid.
    ehZMCJ->setCurrentIndex(qrZMCJ->index(0, LineDWYL));
    updateComponentCommands();
}

// Adding needs only a priced quota row, so that a row whose last line was deleted can get
// lines again; deleting and replacing need a line.
void TfrmGCL::updateComponentCommands()
{
    // Before the tab is first entered the model does not exist, and that counts as no lines.
    const bool lines = qrZMCJ != nullptr && qrZMCJ->rowCount() > 0;
    MenuItem1->setEnabled(m_componentQuota != 0);
    MenuItem2->setEnabled(lines);
    MenuItem3->setEnabled(lines);
}

void TfrmGCL::editComponent(const QModelIndex &index, const QVariant &value)
{
    // Only the consumption is stored. Other columns are not editable anyway, so any other edit is
    // dropped.
    if (index.column() != LineDWYL)
        return;
    // The edited index is passed on as persistent, so afterComponentChange can read that one row
    // again instead of reloading the list.
    afterComponentChange(m_components->setConsumption(qrZMCJ->value(index, u"ID"_s).toInt(), value.toDouble()),
                         QPersistentModelIndex(index));
}

void TfrmGCL::ehZMCJDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // A double click on the name or the spec replaces the line, the same as the Replace command.
    if (index.column() == LineMC || index.column() == LineGG) {
        MenuItem1Click(2);
        return;
    }
    // A restore is offered under the same test componentCellRole uses for colouring: a standard
    // line whose DWYL differs from bzDWYL.
    if (index.column() == LineDWYL && storedFlag(qrZMCJ->value(index, u"BZ"_s)) &&
        qrZMCJ->value(index, u"DWYL"_s).toDouble() != qrZMCJ->value(index, u"bzDWYL"_s).toDouble())
        afterComponentChange(m_components->restoreConsumption(qrZMCJ->value(index, u"ID"_s).toInt()));
}

void TfrmGCL::MenuItem1Click(int tag)
{
    // Tag 0 adds and tag 2 replaces. Replace checks MenuItem3 itself because a double click
    // bypasses the menu, so an empty list never opens a replace picker.
    if (m_componentQuota == 0 || (tag == 2 && !MenuItem3->isEnabled()))
        return;
    const QModelIndex current = ehZMCJ->currentIndex();
    const QString code = qrZMCJ->value(current, u"DH"_s).toString();
    QString caption = tag == 0 ? u"添加人材机"_s : u"替换人材机"_s;
    // Only a replace names the current code in the caption. Both modes pass the current line's
    // kind and code to the picker.
    if (tag == 2)
        caption += u"  ［"_s + code + u"］"_s;
    const int version = cbDEBB->currentIndex();
    // The version keyword is taken only when the combo index lies inside m_versions. An index of
    // -1, or index 2 with two versions, gives an empty keyword.
    const QString keyword = version >= 0 && version < m_versions.size() ? m_versions.at(version).keyword : QString();
    const std::optional<QString> chosen =
        TfrmDERCJ::pick(this, caption, cbDEBB->currentText(), m_libraries->resourcesCopy(), keyword,
                        qrZMCJ->value(current, u"CJLB"_s).toString(), code);
    // A cancelled picker, or an empty choice, changes nothing.
    if (!chosen || chosen->isEmpty())
        return;
    afterComponentChange(tag == 0 ? m_components->addItem(m_componentQuota, *chosen, keyword)
                                  : m_components->replaceItem(qrZMCJ->value(current, u"ID"_s).toInt(), *chosen,
                                                              keyword));
}

void TfrmGCL::MenuItem2Click()
{
    const QModelIndex current = ehZMCJ->currentIndex();
    // The confirmation names the line's code. With no current line, nothing is asked and nothing
    // is deleted.
    if (!current.isValid() ||
        !DM->prompter().askYesNo(u"确实要删除该材机［"_s + qrZMCJ->value(current, u"DH"_s).toString() + u"］吗？"_s))
        return;
    afterComponentChange(m_components->removeLine(qrZMCJ->value(current, u"ID"_s).toInt()));
}

// The quota row's prices in the grid and the list follow the change; the list keeps its line.
// An edited line is read again alone: reading the list again would take away the editor that is
// being committed.
void TfrmGCL::afterComponentChange(const ComponentOutcome &outcome, const QPersistentModelIndex &editedLine)
{
    // The message shows whether the change succeeded or failed. On failure, nothing is refreshed.
    showMessage(outcome.message);
    if (!outcome.ok)
        return;
    if (outcome.sheetChanged)
        markSheetChanged();
    // The column is taken before any reload, so the cursor returns to it. With no current cell it
    // falls back to the consumption column.
    const int column = ehZMCJ->currentIndex().isValid() ? ehZMCJ->currentIndex().column() : int(LineDWYL);
    // The quota row of the sheet grid is read again alone. If that fails, the whole grid is
    // requeried onto the quota, keeping the grid's current column.
    if (!refreshEditedRow(dtDE->currentIndex().siblingAtColumn(0), m_componentQuota, false))
        requeryGrid(m_componentQuota, dtDE->currentIndex().column());
    // Only an edit passes editedLine. If rereading that row fails, the code falls through to a
    // full reload.
    if (editedLine.isValid() && qrZMCJ->rereadRows({QModelIndex(editedLine).siblingAtColumn(0)}, u"ID"_s))
        return;
    loadComponents();
    // After a full reload the cursor moves to the changed line. If that line is gone, as after a
    // delete, it stays where loadComponents put it: the first line's consumption.
    const QModelIndex line = qrZMCJ->indexOfValue(u"ID"_s, outcome.lineId);
    if (line.isValid())
        ehZMCJ->setCurrentIndex(line.siblingAtColumn(column));
}

QVariant TfrmGCL::componentCellRole(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // The kind column is always tinted. An empty QVariant returned from this hook leaves the
    // model's own data for that role.
    if (index.column() == LineCJLB) {
        if (role == Qt::BackgroundRole)
            return QBrush(KindColumn);
        // A kind is named on its first line only.
        if (role == Qt::DisplayRole && row > 0 &&
            qrZMCJ->value(qrZMCJ->index(row - 1, 0), u"CJLB"_s) == qrZMCJ->value(index, u"CJLB"_s))
            return QString();
        return {};
    }
    // BZ marks a standard line. A non-standard line has its name tinted and a tooltip saying so.
    const bool standard = storedFlag(qrZMCJ->value(index, u"BZ"_s));
    if (index.column() == LineMC && !standard) {
        if (role == Qt::BackgroundRole)
            return QBrush(Changed);
        if (role == Qt::ToolTipRole)
            return u"非标准材机"_s;
    }
    const double standardValue = qrZMCJ->value(index, u"bzDWYL"_s).toDouble();
    // The comparison is exact, so any difference counts. Example: DWYL 1.2 against bzDWYL 1 tints
    // the cell, and its tooltip shows "标准：1.0000" followed by the restore hint.
    if (index.column() == LineDWYL && standard && qrZMCJ->value(index, u"DWYL"_s).toDouble() != standardValue) {
        if (role == Qt::BackgroundRole)
            return QBrush(Changed);
        if (role == Qt::ToolTipRole)
            return QString(u"标准："_s + formatDisplayNumber(standardValue, u"0.0000"_s) + RestoreHint);
    }
    return {};
}
