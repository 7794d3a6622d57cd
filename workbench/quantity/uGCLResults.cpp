// The quantity sheet's result view: the computed budget table of the sheet as a tree, in place
// of the quota grid, computed first when the sheet changed.
#include "workbench/quantity/uGCL.h"

#include "core/data/uDM.h"
#include "core/formula/DisplayFormats.h"
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/quantity/ResultTable.h"

#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Column positions of the result view, in the order of the columns given to mt_YSB in showResults.
// setColumnHidden and the role hook index by these, so the two lists must change together.
enum ResultColumn { ResultXH, ResultBZYJ, ResultXMMC, ResultDW, ResultSL, ResultSBJG, ResultZCJG, ResultDEJJ, ResultQZGZ, ResultHJ_SB, ResultHJ_ZC,
                    ResultHJ_FYJE, ResultHJ_QZGZ };

} // namespace

// The view is read-only, and only the header is set up here; its model is built on the first
// showResults.
QWidget *TfrmGCL::createResultGrid(QWidget *parent)
{
    ehYSB = new QTreeView(parent);
    ehYSB->setObjectName(u"ehYSB"_s);
    ehYSB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ehYSB->setUniformRowHeights(true);
    ehYSB->setHeader(new TwoRowHeaderView(ehYSB));
    return ehYSB;
}

void TfrmGCL::tbCKJGClick()
{
    // The button's own caption records which view is shown, so a click toggles between results and
    // editing.
    if (tbCKJG->text() == u"恢复编辑"_s)
        hideResults();
    else
        showResults();
}

void TfrmGCL::showResults()
{
    // Row and division commands stay disabled while the result table is shown; hideResults turns
    // only dtXMHF back on directly.
    for (QAction *action : {N15, N17, N16, N24, N5, N6, N8, N9, N11, N18, N25, N12, acMoveUp, acMoveDown})
        action->setEnabled(false);
    N1->setEnabled(false);
    N2->setEnabled(false);
    dtXMHF->setEnabled(false);
    m_upperStack->setCurrentWidget(ehYSB);
    tbCKJG->setText(u"恢复编辑"_s);
    // The lower pane is closed only if it was open, and the flag remembers this so hideResults
    // reopens it only then.
    m_resultsClosedPane = !pcDEFS->isHidden();
    if (m_resultsClosedPane)
        toggleLowerPane();

    // A sheet never computed in full is computed now, as leaving the page would. Changed
    // materials are computed in full too: the budget table's material rows and the division
    // totals come from the later steps, and the view must not show them stale.
    if (PageDispatch::sheetNeedsFullRecalculation(m_db, GCID.toInt(), ZLB))
        ZCSBChanged = true;
    if (ZCSBChanged)
        Tag = 7;
    // Tag 7 asks for the leaving steps with the recorded edits. Afterwards the change state is
    // cleared, so showing the results again without new edits does not compute again.
    if (Tag == 7 && m_runLeavingSteps)
        m_runLeavingSteps({Tag, ZCSBChanged, {}, 0, false, m_edits});
    ZCSBChanged = false;
    Tag = 0;
    m_edits.clear();

    // FXMC and ZLB choose the captions and hidden columns only here, when the model is first
    // built.
    if (mt_YSB == nullptr) {
        const QString price = blankZeroFormat(PriceDecimals);
        const QString amount = blankZeroFormat(AmountDecimals);
        // FXMC == 1 takes precedence over ZLB; otherwise ZLB 1, 3 and any other value each give
        // their own caption prefix.
        const QString part = FXMC == 1 ? u"检修"_s : ZLB == 1 ? u"建筑"_s : ZLB == 3 ? u"拆除"_s : u"安装"_s;
        mt_YSB = new GridTreeModel(
            m_db,
            {GridColumn::text(u"XH"_s, u"序号"_s), GridColumn::text(u"BZYJ"_s, u"编制依据"_s),
             GridColumn::text(u"XMMC"_s, u"项目名称"_s), GridColumn::text(u"DW"_s, u"单位"_s),
             GridColumn::number(u"SL"_s, u"数量"_s, u"0.000;;  "_s),
             GridColumn::number(u"SBJG"_s, FXMC == 1 ? u"配件单价"_s : u"设备单价"_s, price),
             GridColumn::number(u"ZCJG"_s, u"主要材料单价"_s, price),
             GridColumn::number(u"DEJJ"_s, part + u"单价|定额基价"_s, u"0.00;;  "_s),
             GridColumn::number(u"QZGZ"_s, part + u"单价|其中工资"_s, u"0.00;;  "_s),
             GridColumn::number(u"HJ_SB"_s, FXMC == 1 ? u"配件合价"_s : u"设备合价"_s, amount),
             GridColumn::number(u"HJ_ZC"_s, u"主要材料合价"_s, amount),
             GridColumn::number(u"HJ_FYJE"_s, part + u"合价|费用金额"_s, amount),
             GridColumn::number(u"HJ_QZGZ"_s, part + u"合价|其中工资"_s, amount)},
            u"pYSB"_s, {u"ZLID"_s, u"FLID"_s, {}}, this);
        mt_YSB->setRoleHook([this](const QModelIndex &index, int role) -> QVariant {
            const int kind = mt_YSB->value(index, u"SJLB"_s).toInt();
            // Rows of kind 78 are drawn red. Kinds 0 to 9 colour the name cell by level, and
            // divisionLevelColour clamps the level, so kind 5 takes the fourth colour.
            if (role == Qt::ForegroundRole && kind == 78)
                return QBrush(Qt::red);
            if (role == Qt::BackgroundRole && index.column() == ResultXMMC && kind >= 0 && kind <= 9)
                return QBrush(divisionLevelColour(kind));
            return {};
        });
        ehYSB->setModel(mt_YSB);
        // For example, FXMC 0 with ZLB 3 hides both the equipment and the material columns, while
        // FXMC 1 shows the equipment columns only.
        const bool equipment = (FXMC == 0 && ZLB != 3) || FXMC == 1;
        const bool materials = FXMC == 0 && ZLB != 3;
        ehYSB->setColumnHidden(ResultSBJG, !equipment);
        ehYSB->setColumnHidden(ResultHJ_SB, !equipment);
        ehYSB->setColumnHidden(ResultZCJG, !materials);
        ehYSB->setColumnHidden(ResultHJ_ZC, !materials);
        ehYSB->setColumnWidth(ResultXMMC, 220);
    }
    const BoundStatement statement = ResultTable::statement(GCID.toInt(), ZLB);
    if (!mt_YSB->select(statement.sql, statement.values))
        showMessage(mt_YSB->lastError());
    ehYSB->expandAll();
}

void TfrmGCL::hideResults()
{
    dtXMHF->setEnabled(true);
    m_upperStack->setCurrentIndex(0);
    tbCKJG->setText(u"查阅结果"_s);
    if (mt_YSB != nullptr)
        mt_YSB->select(u"select * from pYSB where 0"_s);
    dtXMHFChangeNode();
    // std::exchange reads and clears the flag at once, so the pane is reopened at most once.
    if (std::exchange(m_resultsClosedPane, false))
        toggleLowerPane();
}
