// The quantity sheet's quota adjustments: "调整定额" on chosen rows, and the tab of the sheet's
// condition adjustments switched on and off with their factors.
#include "workbench/quantity/uGCL.h"

#include "core/data/uDM.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/quantity/SheetGridModel.h"
#include "core/data/SheetStatements.h"
#include "workbench/quantity/uTZDE.h"

#include <QBrush>
#include <QHeaderView>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// The order must match the column list given to createTabModel in loadAdjustments, because the
// columns are found by these positions.
enum AdjustmentColumn { ConditionTZ, ConditionLX, ConditionXM2, ConditionXM, ConditionRGHJ, ConditionCLHJ, ConditionJXHJ, ConditionBZ };

// The background of a factor that differs from its standard value.
const QColor Changed(0xFF, 0xFF, 0x9D);

// Edits to these three columns go through m_conditions->setFactor. Every other column is written
// straight to the DETZ table.
bool factorColumn(int column)
{
    return column == ConditionRGHJ || column == ConditionCLHJ || column == ConditionJXHJ;
}

} // namespace

// Word wrap with uneven row heights lets long descriptions take several lines. A click in the TZ
// column switches one line, a click on its header switches all lines, and a double click on a
// factor restores it.
QWidget *TfrmGCL::createAdjustmentTab()
{
    ehDETZ = createTabGrid(pcDEFS, u"ehDETZ"_s);
    ehDETZ->setWordWrap(true);
    ehDETZ->setUniformRowHeights(false);
    connect(ehDETZ, &QTreeView::clicked, this, &TfrmGCL::ehDETZCellClick);
    connect(ehDETZ, &QTreeView::doubleClicked, this, &TfrmGCL::ehDETZDblClick);
    ehDETZ->header()->setSectionsClickable(true);
    connect(ehDETZ->header(), &QHeaderView::sectionClicked, this, &TfrmGCL::ehDETZTitleClick);
    return ehDETZ;
}

// The model is built on the first load only. Later loads just select again with the statement from
// m_conditions, so m_conditions must be set before this runs.
void TfrmGCL::loadAdjustments()
{
    if (qrDETZ == nullptr) {
        qrDETZ = createTabModel(ehDETZ,
                                {GridColumn::check(u"TZ"_s, u"调"_s, false), GridColumn::text(u"LX"_s, u"类型"_s),
                                 GridColumn::text(u"XM2"_s, u"说明"_s), GridColumn::text(u"XM"_s, u"项目"_s),
                                 GridColumn::text(u"RGHJ"_s, u"人工合价"_s, true),
                                 GridColumn::text(u"CLHJ"_s, u"材料合价"_s, true),
                                 GridColumn::text(u"JXHJ"_s, u"机械合价"_s, true),
                                 GridColumn::text(u"BZ"_s, u"备注"_s, true)},
                                u"DETZ"_s);
        qrDETZ->setEditHandler([this](const QModelIndex &index, const QVariant &value) { editAdjustment(index, value); });
        qrDETZ->setRoleHook([this](const QModelIndex &index, int role) { return adjustmentCellRole(index, role); });
        ehDETZ->setColumnWidth(ConditionTZ, 36);
        ehDETZ->setColumnWidth(ConditionXM2, 220);
    }
    const BoundStatement statement = m_conditions->listStatement();
    if (!qrDETZ->select(statement.sql, statement.values))
        showMessage(qrDETZ->lastError());
}

// Called on success and on failure. The error text is shown either way, then nothing more happens
// on failure. On success the sheet is marked changed, the whole list is read again, and the cursor
// goes back to line lineId if it is still listed.
void TfrmGCL::afterAdjustmentChange(bool ok, const QString &error, int lineId)
{
    showMessage(error);
    if (!ok)
        return;
    markSheetChanged();
    // The column is taken before the list is read again. When no cell is current it is -1, and the
    // clamp below turns it into column 0.
    const int column = ehDETZ->currentIndex().column();
    qrDETZ->reselect();
    const QModelIndex line = qrDETZ->indexOfValue(u"ID"_s, lineId);
    if (line.isValid())
        ehDETZ->setCurrentIndex(line.siblingAtColumn(std::max(column, 0)));
}

// Factor columns pass the value as text to setFactor. Other columns are written by the line's ID.
void TfrmGCL::editAdjustment(const QModelIndex &index, const QVariant &value)
{
    const int id = qrDETZ->value(index, u"ID"_s).toInt();
    const QString field = qrDETZ->column(index.column()).field;
    QString error;
    const bool ok = factorColumn(index.column())
                        ? m_conditions->setFactor(id, field, value.toString(), &error)
                        : writeGridField(m_db, u"DETZ"_s, u"ID"_s, id, field, value, &error);
    // The line alone is read again: reading the list again would take away the editor that is
    // being committed.
    if (ok && qrDETZ->rereadRows({index.siblingAtColumn(0)}, u"ID"_s)) {
        markSheetChanged();
        return;
    }
    // Reached on failure, or when the line could not be read again in place; the whole list is
    // then read again.
    afterAdjustmentChange(ok, error, id);
}

// The stored flag is inverted: a switched-on line is switched off, and the reverse.
void TfrmGCL::ehDETZCellClick(const QModelIndex &index)
{
    if (!index.isValid() || index.column() != ConditionTZ)
        return;
    const int id = qrDETZ->value(index, u"ID"_s).toInt();
    QString error;
    const bool ok = m_conditions->switchLine(id, !storedFlag(qrDETZ->value(index, u"TZ"_s)), &error);
    afterAdjustmentChange(ok, error, id);
}

// On an empty list the header click does nothing. After switching all lines, the cursor goes to
// the first line.
void TfrmGCL::ehDETZTitleClick(int section)
{
    if (section != ConditionTZ || qrDETZ == nullptr || qrDETZ->rowCount() == 0)
        return;
    QString error;
    const bool ok = m_conditions->switchAll(&error);
    afterAdjustmentChange(ok, error, qrDETZ->value(qrDETZ->index(0, 0), u"ID"_s).toInt());
}

// A factor is restored only on lines with BZTZ set, and only when it differs from its standard.
// The standard sits in the field named with a "bz" prefix, for example RGHJ against bzRGHJ.
void TfrmGCL::ehDETZDblClick(const QModelIndex &index)
{
    if (!index.isValid() || !factorColumn(index.column()) || !storedFlag(qrDETZ->value(index, u"BZTZ"_s)))
        return;
    const QString field = qrDETZ->column(index.column()).field;
    if (qrDETZ->value(index, field).toString() == qrDETZ->value(index, u"bz"_s + field).toString())
        return;
    const int id = qrDETZ->value(index, u"ID"_s).toInt();
    QString error;
    const bool ok = m_conditions->restoreFactor(id, field, &error);
    afterAdjustmentChange(ok, error, id);
}

// An empty QVariant leaves the model's own data in place, while an empty QString blanks the cell.
// For example, if rows 0 and 1 both hold LX "A", row 1 shows nothing in that column.
QVariant TfrmGCL::adjustmentCellRole(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // Type and item are named on the first of their lines only.
    if ((index.column() == ConditionLX || index.column() == ConditionXM) && role == Qt::DisplayRole && row > 0) {
        const QString field = qrDETZ->column(index.column()).field;
        if (qrDETZ->value(qrDETZ->index(row - 1, 0), field) == qrDETZ->value(index, field))
            return QString();
        return {};
    }
    // Value and standard are compared as text. For example, RGHJ "1.2" against bzRGHJ "1" gets the
    // yellow background and a tooltip naming the standard.
    if (!factorColumn(index.column()) || !storedFlag(qrDETZ->value(index, u"BZTZ"_s)))
        return {};
    const QString field = qrDETZ->column(index.column()).field;
    const QString standard = qrDETZ->value(index, u"bz"_s + field).toString();
    if (qrDETZ->value(index, field).toString() == standard)
        return {};
    if (role == Qt::BackgroundRole)
        return QBrush(Changed);
    if (role == Qt::ToolTipRole)
        return QString(u"标准："_s + standard + u"\r\n提示：双击则还原成标准。"_s);
    return {};
}

// The rows are chosen in one of three ways. Two or more selected rows give all their IDs. A
// current division row with HFDC set gives every row of that division, found by ZLID. A current
// quota row (SJLB 33) gives itself. Anything else does nothing.
void TfrmGCL::N18Click()
{
    const QModelIndexList selected = dtDE->selectionModel()->selectedRows();
    QList<int> ids;
    QString caption;
    const bool quota = currentField(u"SJLB"_s).toInt() == 33;
    if (selected.size() >= 2) {
        caption = u"调整定额(选择的定额)"_s;
        for (const QModelIndex &index : selected)
            ids.append(qrDE->value(index, u"ID"_s).toInt());
    } else if (!quota && storedFlag(currentField(u"HFDC"_s))) {
        caption = u"调整定额［"_s + currentField(u"XM"_s).toString() + u"］"_s;
        ids = m_adjustment->divisionRows(currentField(u"ZLID"_s).toString());
    } else if (quota) {
        caption = u"调整定额［"_s + currentField(u"BH"_s).toString() + u"］"_s;
        ids.append(currentRowId());
    } else {
        return;
    }
    // No factors back from the dialog means it was cancelled, so nothing is adjusted.
    const std::optional<AdjustmentFactors> factors = TfrmTZDE::ask(this, caption);
    if (!factors)
        return;
    // The current row and column are taken before adjusting, so the grid can be read again with
    // the cursor in the same place.
    const int current = currentRowId();
    const int column = dtDE->currentIndex().column();
    RowOutcome outcome;
    {
        // The wait notice lasts only for this block, so it is gone before the outcome is shown.
        const WaitScope wait(*DM, u"正在调整定额，请稍候..."_s);
        outcome = m_adjustment->adjust(ids, *factors);
    }
    showOutcome(outcome);
    if (outcome.ok)
        requeryGrid(current, column);
}
