/*
 * A dialog listing the import rows staged in tmpDRXM on the system connection, each with a check
 * column SZ. A GridTableModel loads the rows and writes single ticks back. Any model dataChanged
 * sets m_changed. The all-choice checkbox bypasses the model: it updates SZ with SQL and then
 * reselects. After the dialog ends, the caller reads choiceChanged() and model().
 */
#include "core/store/uDRXM.h"

#include "core/data/SqlStatement.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridTableModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// This uses the same ZLID=FLID filter as the update in chooseAll, so the checkbox and the grid
// cover the same rows.
const QString StagedProjects = QStringLiteral("select * from tmpDRXM where ZLID=FLID order by PX");

} // namespace

TfrmDRXM::TfrmDRXM(QWidget *parent)
    : QDialog(parent)
    , grid(new QTableView(this))
    , cbAll(new QCheckBox(QStringLiteral("全部选择"), this))
    , btnOK(new QPushButton(QStringLiteral("确 定"), this))
    , btnCancel(new QPushButton(QStringLiteral("取 消"), this))
{
    setObjectName(QStringLiteral("frmDRXM"));
    setWindowTitle(QStringLiteral("请选择要导入的工程"));
    resize(560, 400);
    GridColumn order = GridColumn::text(QStringLiteral("PX"), QStringLiteral("序号"));
    order.alignment = Qt::AlignCenter;
    m_model = new GridTableModel(DM->acSys(),
                                 {GridColumn::check(QStringLiteral("SZ"), QStringLiteral("选择")), order,
                                  GridColumn::text(QStringLiteral("GCBH"), QStringLiteral("工程编号")),
                                  GridColumn::text(QStringLiteral("GCMC"), QStringLiteral("工程名称"))},
                                 QStringLiteral("tmpDRXM"), QStringLiteral("ID"), this);
    m_model->select(StagedProjects);
    grid->setObjectName(QStringLiteral("ehDRXM"));
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    // The pairs are column index and width in pixels: choice, order, number, name.
    for (const auto &[column, width] : {std::pair{0, 35}, {1, 40}, {2, 80}, {3, 360}})
        grid->setColumnWidth(column, width);
    cbAll->setObjectName(QStringLiteral("cbAll"));
    // Only QCheckBox::clicked is connected below. It fires on user action alone, so this initial
    // setChecked does not run chooseAll.
    cbAll->setChecked(true);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { m_changed = true; });
    // Write errors from the model are shown to the user, and the grid keeps whatever the model
    // holds.
    connect(m_model, &GridModel::writeFailed, this, [](const QString &error) { DM->ShowMessage(error); });
    connect(cbAll, &QCheckBox::clicked, this, &TfrmDRXM::chooseAll);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDRXM::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDRXM::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbAll);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(buttons);
}

void TfrmDRXM::chooseAll(bool all)
{
    // The table is changed directly rather than through the model, which is why the model is
    // reselected next to show the new SZ values.
    DM->ExecSQL(DM->acSys(), QStringLiteral("update tmpDRXM set SZ=? where ZLID=FLID"), {all ? 1 : 0});
    // The current row is remembered because reselecting resets the model. std::max(row, 0) puts
    // the cursor on row 0 when there was no current index (row -1).
    const int row = grid->currentIndex().row();
    m_model->reselect();
    grid->setCurrentIndex(m_model->index(std::max(row, 0), 0));
    // This is set by hand because the choice was written by SQL, not by a model edit.
    m_changed = true;
}
