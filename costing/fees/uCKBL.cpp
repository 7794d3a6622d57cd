/*
 * Lists the GCBL values of one sub-project in a read-only two-column table (name, value), one
 * value kind per tab. The constructor builds the tabs, the model and the table. Choosing a tab, or
 * calling showTab, runs tcBLLXChange, which selects the model again with that tab's condition from
 * TabConditions. Callers hide the tabs they do not want and then call showTab to pick the first
 * one shown.
 */
#include "costing/fees/uCKBL.h"

#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The value kinds of GCBL shown on each tab.
const char *const TabConditions[] = {"blType=1", "blType=2", "blType in (51,52)", "blType in (41,42)"};

} // namespace

TfrmCKBL::TfrmCKBL(const QSqlDatabase &project, const QString &gcid, QWidget *parent)
    : QDialog(parent)
    , GCID(gcid)
{
    setObjectName(u"frmCKBL"_s);
    setWindowTitle(u"查看变量"_s);
    m_tcBLLX = new QTabBar(this);
    m_tcBLLX->setObjectName(u"tcBLLX"_s);
    for (const QString &caption : {u"汇总类变量"_s, u"取费类变量"_s, u"其他费变量"_s, u"材机类变量"_s})
        m_tcBLLX->addTab(caption);
    // Values are shown with the amount format, to AmountDecimals places.
    const QString format = amountDisplayFormat(AmountDecimals);
    m_model = new GridTableModel(project,
                                 {GridColumn::text(u"blName"_s, u"变量名"_s),
                                  GridColumn::number(u"blValue"_s, u"变量值"_s, format)},
                                 u"GCBL"_s, u"ID"_s, this);
    m_ehCKBL = new QTableView(this);
    m_ehCKBL->setObjectName(u"ehCKBL"_s);
    m_ehCKBL->setModel(m_model);
    m_ehCKBL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ehCKBL->horizontalHeader()->setStretchLastSection(true);
    m_ehCKBL->setColumnWidth(0, 260);
    auto *close = new QPushButton(u"关 闭"_s, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tcBLLX);
    layout->addWidget(m_ehCKBL);
    layout->addLayout(buttons);
    setFixedSize(520, 480);
    // The signal is connected after the tabs exist, so adding the first tab, which makes it
    // current, runs no query before the caller picks a tab.
    connect(m_tcBLLX, &QTabBar::currentChanged, this, &TfrmCKBL::tcBLLXChange);
}

TfrmCKBL::~TfrmCKBL() = default;

void TfrmCKBL::hideTab(Tab tab)
{
    m_tcBLLX->setTabVisible(tab, false);
}

void TfrmCKBL::showTab(Tab tab)
{
    m_tcBLLX->setCurrentIndex(tab);
    // setCurrentIndex emits only when the index changes, so this direct call still reads the lines
    // when the tab asked for is already current.
    tcBLLXChange();
}

void TfrmCKBL::tcBLLXChange()
{
    const int tab = m_tcBLLX->currentIndex();
    // The tab index also indexes TabConditions, so tabs 0 to 3 must stay in the same order as its
    // four conditions.
    if (tab < 0)
        return;
    // For example, tab 2 runs "select * from GCBL where GCID=? and blType in (51,52) order by
    // blType,ID" with GCID as an integer; a failure is only shown.
    if (!m_model->select(u"select * from GCBL where GCID=? and "_s
                             + QLatin1String(TabConditions[static_cast<std::size_t>(tab)])
                             + u" order by blType,ID"_s,
                         {GCID.toInt()}))
        DM->ShowMessage(m_model->lastError());
    m_ehCKBL->setFocus();
}
