/*
 * Shows the summary rows of one sub-project from table HZB in a read-only grid. The constructor
 * only builds the view. Each load takes the project kind and sub-project ID, builds a fresh model
 * whose column titles depend on the kind, hides the building and demolition columns as the input
 * asks, then selects the rows. A role hook on the model paints rows of the sub-project cost kind
 * red and gives the total column a light background.
 */
#include "costing/summary/uGCHZ.h"

#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "workbench/engine/CalculationEngine.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmGCHZ::TfrmGCHZ(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"frmGCHZ"_s);
    setWindowTitle(u"工程汇总"_s);
    m_ehGCHZ = new QTableView(this);
    m_ehGCHZ->setObjectName(u"ehGCHZ"_s);
    // Cells cannot be edited, and a click selects the whole row.
    m_ehGCHZ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ehGCHZ->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ehGCHZ->verticalHeader()->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ehGCHZ);
}

TfrmGCHZ::~TfrmGCHZ() = default;

void TfrmGCHZ::createModel(const QSqlDatabase &project)
{
    const QString amount = amountDisplayFormat(AmountDecimals);
    GridColumn number = GridColumn::text(u"XH"_s, u"序号"_s);
    number.alignment = Qt::AlignCenter;
    // With project kind 1 the installation and equipment columns take the maintenance and
    // spare-part titles; any other kind keeps the default titles.
    const bool maintenance = FXMC == 1;
    m_model = new GridTableModel(
        project,
        {number, GridColumn::text(u"GCMC"_s, u"工程或费用名称"_s), GridColumn::number(u"CCGCF"_s, u"拆除工程费"_s, amount),
         GridColumn::number(u"JZGCF"_s, u"建筑工程费"_s, amount),
         GridColumn::number(u"AZGCF"_s, maintenance ? u"检修工程费"_s : u"安装工程费"_s, amount),
         GridColumn::number(u"SBGZF"_s, maintenance ? u"配件购置费"_s : u"设备购置费"_s, amount),
         GridColumn::number(u"QTFY"_s, u"其他费用"_s, amount), GridColumn::number(u"HJ"_s, u"合计"_s, amount),
         GridColumn::number(u"BL"_s, u"各占合计总费用的比例(%)"_s, u"0.00;;  "_s)},
        u"HZB"_s, u"ID"_s, this);
    // The hook reads SJLB through the current model, so a row of the sub-project cost kind is red
    // in every column; an empty return leaves the role to the model.
    m_model->setRoleHook([this](const QModelIndex &index, int role) -> QVariant {
        if (role == Qt::ForegroundRole && m_model->value(index.row(), u"SJLB"_s).toInt() == RowKind::SubProjectCost)
            return QBrush(QColor(255, 0, 0));
        if (role == Qt::BackgroundRole && index.column() == ColHJ)
            return QBrush(QColor(0xDB, 0xE3, 0xEC)); // the stored colour value 15524315
        return {};
    });
    m_ehGCHZ->setModel(m_model);
    // Narrow enough that the total is in sight on a small screen; the ratio shows its title whole.
    m_ehGCHZ->setColumnWidth(ColXH, 40);
    m_ehGCHZ->setColumnWidth(ColGCMC, 200);
    for (int column = ColCCGCF; column <= ColHJ; ++column)
        m_ehGCHZ->setColumnWidth(column, 90);
    m_ehGCHZ->resizeColumnToContents(ColBL);
}

void TfrmGCHZ::load(const PageFormInput &input)
{
    FXMC = input.projectKind;
    GCID = input.GCID;
    // The titles depend on the project kind, so the model is made for each showing.
    GridTableModel *shown = m_model;
    createModel(input.connection);
    delete shown;
    m_ehGCHZ->setColumnHidden(ColJZGCF, !input.buildingShown);
    m_ehGCHZ->setColumnHidden(ColCCGCF, !input.demolitionShown);
    InitForm();
    m_ehGCHZ->setFocus();
}

void TfrmGCHZ::InitForm()
{
    // Only rows whose SJLB lies from 1 to 49 are shown, grouped by SJLB and then ordered by PX; a
    // GCID that is not a number is passed as 0.
    if (!m_model->select(u"select * from HZB where GCID=? and SJLB between 1 and 49 order by SJLB,PX"_s,
                         {GCID.toInt()}))
        DM->ShowMessage(m_model->lastError());
}

PageFormChanges TfrmGCHZ::close()
{
    // Nothing on this page can be edited, so there are no changes to hand back.
    return {};
}
