// The report window: its layout, the list of reports and the preview of the chosen ones.
#include "costing/print/uPrint.h"

#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "costing/reports/ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A command of the tool bar: a button while the bar has room for it, an entry of the bar's
// overflow menu when it has not. The button carries the command's name too.
QAction *addCommand(QToolBar *bar, const char *name, const QString &text)
{
    QAction *action = bar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    // Naming the bar's button as well as the action lets the button be found by the command's name
    // while it sits on the bar.
    bar->widgetForAction(action)->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TfrmPrint::TfrmPrint(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmPrint"_s);
    setWindowTitle(u"预览打印"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // createToolBar must run before the zoomChanged connection below, because that connection
    // writes into cbZoom.
    layout->addLayout(createToolBar());
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(createListPane());
    // m_preview is created inside createPreviewPane, so the connections to it must come after this
    // call.
    m_splitter->addWidget(createPreviewPane());
    m_splitter->setStretchFactor(1, 1);
    // These are starting widths only; fitListPane widens the list once the report names are known.
    m_splitter->setSizes({ListPaneWidth, 1000});
    layout->addWidget(m_splitter, 1);
    connect(m_preview, &reports::ReportPreview::currentPageChanged, this, &TfrmPrint::pageChanged);
    connect(m_preview, &reports::ReportPreview::zoomChanged, this,
            [this](int percent) { cbZoom->setEditText(QString::number(percent) + u'%'); });
}

TfrmPrint::~TfrmPrint() = default;

// The output and zoom commands across the top; the page commands sit above the preview (see
// createPreviewPane), so that every command is in sight on a 1024-pixel screen.
QHBoxLayout *TfrmPrint::createToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(u"tbPrint"_s);
    sbCBFM = addCommand(bar, "sbCBFM", u"重编封面"_s);
    connect(sbCBFM, &QAction::triggered, this, &TfrmPrint::sbCBFMClick);
    QAction *print = addCommand(bar, "sbPrint", u"打 印"_s);
    connect(print, &QAction::triggered, this, &TfrmPrint::sbPrintClick);
    QAction *excel = addCommand(bar, "sbExcel", u"导出Excel"_s);
    connect(excel, &QAction::triggered, this, &TfrmPrint::exportExcel);
    auto *pmDC = new QMenu(this);
    pmDC->setObjectName(u"pmDC"_s);
    connect(pmDC->addAction(u"导出Excel"_s), &QAction::triggered, this, &TfrmPrint::exportExcel);
    connect(pmDC->addAction(u"导出Word"_s), &QAction::triggered, this, &TfrmPrint::exportWord);
    connect(pmDC->addAction(u"导出PDF"_s), &QAction::triggered, this, &TfrmPrint::exportPdf);
    excel->setMenu(pmDC);
    // In menu-button mode, the main part of the button runs exportExcel and its arrow opens the
    // menu with the Excel, Word and PDF exports.
    qobject_cast<QToolButton *>(bar->widgetForAction(excel))->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addSeparator();
    // Each press changes the zoom by ten points in the given direction.
    connect(addCommand(bar, "RzToolButton1", u"放大"_s), &QAction::triggered, this, [this] { zoomBy(10); });
    connect(addCommand(bar, "RzToolButton2", u"缩小"_s), &QAction::triggered, this, [this] { zoomBy(-10); });
    bar->addWidget(createZoomBox());
    QAction *printPage = addCommand(bar, "RzToolButton7", u"打印当前页"_s);
    connect(printPage, &QAction::triggered, this, &TfrmPrint::printCurrentPage);
    // These commands are enabled or disabled together by showPrepared, according to whether there
    // are pages to output.
    m_outputCommands = {print, excel, printPage};
    tbSaveRep = addCommand(bar, "tbSaveRep", u"保存当前报表"_s);
    // Saving stays off until showPrepared finds a cover or notes shown alone.
    tbSaveRep->setEnabled(false);
    connect(tbSaveRep, &QAction::triggered, this, &TfrmPrint::tbSaveRepClick);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(bar, 1);
    auto *sbClose = new QToolButton(this);
    sbClose->setObjectName(u"sbClose"_s);
    sbClose->setText(u"关 闭"_s);
    sbClose->setAutoRaise(true);
    connect(sbClose, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(sbClose);
    return row;
}

QComboBox *TfrmPrint::createZoomBox()
{
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(u"cbZoom"_s);
    cbZoom->setEditable(true);
    cbZoom->addItems({u"200%"_s, u"150%"_s, u"100%"_s, u"75%"_s, u"50%"_s, u"25%"_s, u"10%"_s, u"页面宽度"_s,
                      u"整页"_s, u"双页"_s});
    // Index 2 is "100%", so the box starts at full size.
    cbZoom->setCurrentIndex(2);
    // A typed zoom is applied, never added to the list, nor completed into another item.
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    cbZoom->setCompleter(nullptr);
    connect(cbZoom, &QComboBox::activated, this, &TfrmPrint::cbZoomChange);
    // Picking an entry goes through activated, while text typed and confirmed with Enter goes
    // through this connection.
    connect(cbZoom->lineEdit(), &QLineEdit::returnPressed, this, [this] { applyZoomText(cbZoom->currentText()); });
    return cbZoom;
}

// The preview with its page commands, the page chooser and the page number above it, level with
// the report list's own bar.
QWidget *TfrmPrint::createPreviewPane()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(pane);
    bar->setObjectName(u"tbPages"_s);
    const std::pair<const char *, QString> moves[] = {{"RzToolButton5", u"第一页"_s},
                                                      {"RzToolButton3", u"上一页"_s},
                                                      {"RzToolButton4", u"下一页"_s},
                                                      {"RzToolButton6", u"最后一页"_s}};
    // The tags 1 to 4 are given to goToPage in the order of moves: first, previous, next and last
    // page.
    int tag = 1;
    for (const auto &[name, text] : moves) {
        connect(addCommand(bar, name, text), &QAction::triggered, this, [this, tag] { goToPage(tag); });
        ++tag;
    }
    cbRepName = new QComboBox(this);
    cbRepName->setObjectName(u"cbRepName"_s);
    cbRepName->setMinimumContentsLength(16);
    cbRepName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbRepName->setStyleSheet(u"QComboBox { color: red; }"_s);
    // An entry's index is used as a page index, so the chooser must hold one name for each page,
    // in page order.
    connect(cbRepName, &QComboBox::activated, this, [this](int index) { m_preview->setCurrentPage(index); });
    lbPageNo = new QLabel(u"第1页 共1页"_s, this);
    lbPageNo->setObjectName(u"lbPageNo"_s);
    bar->addSeparator();
    bar->addWidget(cbRepName);
    bar->addWidget(lbPageNo);
    layout->addWidget(bar);
    m_preview = new reports::ReportPreview(pane);
    m_preview->setObjectName(u"RMPreview"_s);
    layout->addWidget(m_preview, 1);
    return pane;
}

QWidget *TfrmPrint::createListPane()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    sbMultiPreview = new QToolButton(pane);
    sbMultiPreview->setObjectName(u"sbMultiPreview"_s);
    sbMultiPreview->setText(u"多选预览"_s);
    connect(sbMultiPreview, &QToolButton::clicked, this, &TfrmPrint::sbMultiPreviewClick);
    ckSelAll = new QCheckBox(u"全选"_s, pane);
    ckSelAll->setObjectName(u"ckSelAll"_s);
    connect(ckSelAll, &QCheckBox::clicked, this, &TfrmPrint::ckSelAllClick);
    buttons->addWidget(sbMultiPreview);
    buttons->addWidget(ckSelAll);
    buttons->addStretch();
    layout->addLayout(buttons);
    lvRepList = new QTreeWidget(pane);
    lvRepList->setObjectName(u"lvRepList"_s);
    lvRepList->setColumnCount(4);
    lvRepList->setHeaderLabels({u"报表名称"_s, u"工作表名"_s, u"标记"_s, u"编号"_s});
    lvRepList->setHeaderHidden(true);
    lvRepList->setRootIsDecorated(false);
    // The hidden columns still hold the sheet name and kind, which reportOf reads back.
    lvRepList->setColumnHidden(ColSheet, true);
    lvRepList->setColumnHidden(ColKind, true);
    lvRepList->header()->setStretchLastSection(false);
    lvRepList->header()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    lvRepList->header()->setSectionResizeMode(ColNumber, QHeaderView::ResizeToContents);
    // Only the new current item is passed on; the previous one is ignored.
    connect(lvRepList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { lvRepListSelectItem(item); });
    layout->addWidget(lvRepList, 1);
    return pane;
}

void TfrmPrint::load(const PageFormInput &input)
{
    m_connection = input.connection;
    FXMC = input.projectKind;
    // Without a list, the single GCID given is used as a one-entry list.
    GCIDList = input.GCIDList != nullptr ? *input.GCIDList : QStringList{input.GCID};
    // The session exists only after load, and LoadRepList and every list or preview action
    // dereference it, so load must run first.
    m_session = std::make_unique<ReportSession>(m_connection, DM->acSys(),
                                                ReportSessionSettings::ofProgram(FXMC, GCIDList));
    LoadRepList();
    lvRepList->setFocus();
}

PageFormChanges TfrmPrint::close()
{
    // Applies an edit still open in the preview before the window closes; the window reports no
    // changes.
    m_preview->commitPendingEdit();
    return {};
}

int TfrmPrint::exec()
{
    fitToScreen(this, PreferredSize);
    return QDialog::exec();
}

void TfrmPrint::LoadRepList()
{
    // Blocking the list's signals keeps the clearing and filling below from raising
    // currentItemChanged, which would prepare a report.
    const QSignalBlocker blocker(lvRepList);
    lvRepList->clear();
    QString error;
    const std::optional<QList<CatalogueReport>> reports = m_session->loadList(&error);
    if (!reports) {
        showError(error);
        return;
    }
    for (const CatalogueReport &report : *reports) {
        auto *item = new QTreeWidgetItem(lvRepList, {report.name, report.sheetName, QString::number(report.kind),
                                                     report.number});
        // The id and required table sit in user roles of the name column. reportOf reads them back
        // from the same roles, so the two places must stay in step.
        item->setData(ColName, Qt::UserRole, report.id);
        item->setData(ColName, Qt::UserRole + 1, report.requiredTable);
        item->setCheckState(ColName, Qt::Unchecked);
    }
    // A report is chosen by the user: the list taking the focus chooses none.
    lvRepList->setCurrentItem(nullptr);
    fitListPane();
}

// The list is at least as wide as its longest report name with its number, so that no caption
// is cut off.
void TfrmPrint::fitListPane()
{
    const QAbstractItemView *view = lvRepList;
    // For example, a name column of 200 pixels, a number column of 40, a frame of 1 pixel on each
    // side and a 17-pixel scroll bar need 259 pixels. ListPaneWidth is used when it is wider.
    const int needed = view->sizeHintForColumn(ColName) + view->sizeHintForColumn(ColNumber) +
                       2 * lvRepList->frameWidth() + lvRepList->verticalScrollBar()->sizeHint().width();
    m_splitter->setSizes({std::max(ListPaneWidth, needed), 1000});
}

CatalogueReport TfrmPrint::reportOf(const QTreeWidgetItem *item) const
{
    // The values are given in the field order of CatalogueReport: id, name, required table, sheet
    // name, kind and number.
    return {item->data(ColName, Qt::UserRole).toInt(), item->text(ColName),
            item->data(ColName, Qt::UserRole + 1).toString(), item->text(ColSheet), item->text(ColKind).toInt(),
            item->text(ColNumber)};
}

QList<CatalogueReport> TfrmPrint::checkedReports() const
{
    QList<CatalogueReport> reports;
    for (int i = 0; i < lvRepList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvRepList->topLevelItem(i);
        // Checked reports keep the list's order, which is the order in which the merged preview
        // prepares them.
        if (item->checkState(ColName) == Qt::Checked)
            reports.append(reportOf(item));
    }
    return reports;
}

void TfrmPrint::lvRepListSelectItem(QTreeWidgetItem *item)
{
    // A null item, for example when no item is current, prepares nothing.
    if (item == nullptr)
        return;
    const CatalogueReport report = reportOf(item);
    QString error;
    if (!m_session->choose(report, &error))
        showError(error);
    // The pages are shown even after a failure, so the preview shows whatever pages the session
    // now holds.
    showPrepared();
}

void TfrmPrint::sbMultiPreviewClick()
{
    previewChecked(true);
}

// A batch shows no progress of its own preparation: the batch's progress is in sight.
const reports::PreparedReport &TfrmPrint::prepareEveryReport()
{
    // setChecked does not emit clicked, so every item is checked by calling ckSelAllClick
    // directly.
    ckSelAll->setChecked(true);
    ckSelAllClick(true);
    previewChecked(false);
    return m_preview->report();
}

void TfrmPrint::ckSelAllClick(bool checked)
{
    // Every top-level item is set, whatever its state before.
    for (int i = 0; i < lvRepList->topLevelItemCount(); ++i)
        lvRepList->topLevelItem(i)->setCheckState(ColName, checked ? Qt::Checked : Qt::Unchecked);
}

// Shows the session's pages from the first one; only a cover or notes shown alone can be
// edited in place and saved.
void TfrmPrint::showPrepared()
{
    const bool editable = m_session->canSaveCurrent();
    tbSaveRep->setEnabled(editable);
    cbRepName->clear();
    cbRepName->addItems(m_session->pageNames());
    m_preview->setReport(m_session->shownPages());
    // Pages are made editable only for a cover or notes shown alone, matching the save command's
    // state.
    for (int page = 0; editable && page < m_preview->pageCount(); ++page)
        m_preview->setPageEditable(page, true);
    // A report without pages has nothing to print or export.
    const bool hasPages = m_preview->pageCount() > 0;
    for (QAction *command : std::as_const(m_outputCommands)) {
        command->setEnabled(hasPages);
        // A disabled command's tooltip says there are no pages to output.
        command->setToolTip(hasPages ? command->text() : u"没有可输出的页"_s);
    }
    // Refreshes the page label and the chooser for the new pages, since setting a report need not
    // raise currentPageChanged.
    pageChanged(m_preview->currentPage(), m_preview->pageCount());
}

void TfrmPrint::pageChanged(int page, int pageCount)
{
    // Page numbers are zero-based inside and shown from one: page 0 of 3 reads "第1页 共3页".
    lbPageNo->setText(u"第%1页 共%2页"_s.arg(page + 1).arg(pageCount));
    // A page with no matching entry leaves the chooser where it was.
    if (page >= 0 && page < cbRepName->count())
        cbRepName->setCurrentIndex(page);
}

void TfrmPrint::showError(const QString &text)
{
    // Every error shown by this window goes through the data module's message box, titled "提示".
    DM->ShowMessage(text, u"提示"_s);
}
