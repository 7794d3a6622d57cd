// The material summary: the material and machine price lists and their workbook export.
#include "costing/materials/uCJHZ.h"

#include "core/data/ExportedMessage.h"
#include "core/data/uDM.h"
#include "core/frame/DialogFolders.h"
#include "core/formula/DisplayFormats.h"
#include "core/gridkit/GridKitWidgets.h"
#include "costing/excelimport/uReadXLS.h"
#include "costing/materials/PriceList.h"
#include "costing/materials/PriceListExport.h"
#include "workbench/quantity/SheetGridModel.h"

#include <QAction>
#include <QDate>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The tint of the column the estimator types into ($ECE1DB).
const QColor TypedColumnTint(0xDB, 0xE1, 0xEC);
// Background of subtotal rows, which the editable rule also keeps read-only.
const QColor SubtotalBackground(255, 217, 217);

QString pageName(int kind)
{
    // Any kind other than Materials gets the machine page's name.
    return kind == PriceList::Materials ? u"材料汇总"_s : u"机械汇总"_s;
}

} // namespace

TfrmCJHZ::PricePage &TfrmCJHZ::pricePage(int kind)
{
    // Index 0 holds the material page and index 1 the machine page.
    return m_prices.at(kind == PriceList::Materials ? 0 : 1);
}

PriceList TfrmCJHZ::priceList(int kind) const
{
    // Any kind other than Materials is passed as Machines, so PriceList only ever sees one of
    // these two kinds.
    return PriceList(m_db, GCID.toInt(), ZLB.toInt(), kind == PriceList::Materials ? PriceList::Materials : PriceList::Machines,
                     {PriceDecimals, AmountDecimals});
}

QWidget *TfrmCJHZ::createPricePage(int kind)
{
    PricePage &page = pricePage(kind);
    auto *widget = new QWidget(this);
    const QString suffix = kind == PriceList::Materials ? u"CLHZ"_s : u"JXHZ"_s;
    page.grid = new QTreeView(widget);
    // Gives ehCLHZ for materials and ehJXHZ for machines.
    page.grid->setObjectName(u"eh"_s + suffix);
    page.grid->setRootIsDecorated(false);
    auto *bar = new QToolBar(widget);
    QAction *restore = addCommand(page.grid, bar, u"恢复预算价"_s, u"btRestore"_s + suffix);
    restore->setToolTip(u"恢复市场价"_s);
    QAction *importPrices = addCommand(page.grid, bar, u"导入市场价"_s, u"btImport"_s + suffix);
    auto *importMenu = new QMenu(widget);
    // Each menu entry passes its own caption, which N5Click puts into the import window's title.
    // Mode 1 is the name, spec and unit match, and mode 2 is the code match.
    for (const auto &[caption, mode] : {std::pair{u"按（名称、规格、单位）对应"_s, 1}, std::pair{u"按（编号）对应"_s, 2}})
        connect(importMenu->addAction(caption), &QAction::triggered, this,
                [this, kind, mode, caption] { N5Click(kind, mode, caption); });
    importPrices->setMenu(importMenu);
    // InstantPopup opens the menu as soon as the button is pressed, instead of only from its
    // arrow.
    qobject_cast<QToolButton *>(bar->widgetForAction(importPrices))->setPopupMode(QToolButton::InstantPopup);
    QAction *exportList = addCommand(page.grid, bar, u"导出Excel"_s, u"btExport"_s + suffix);
    connect(restore, &QAction::triggered, this, [this, kind] { N3Click(kind); });
    connect(exportList, &QAction::triggered, this, [this, kind] { Excel1Click(kind); });
    // A double-click on the market-price column restores the budget price; double-clicks on other
    // columns do nothing here.
    connect(page.grid, &QTreeView::doubleClicked, this, [this, kind](const QModelIndex &index) {
        if (pricePage(kind).model->column(index.column()).field == u"SCJG"_s)
            N3Click(kind);
    });
    // Enter on SCJG moves straight down the column, e.g. from row 4 to row 5. Past the last row
    // the index is invalid, so the default move applies.
    new EnterMovesToNextCell(page.grid, [this, kind](const QModelIndex &current) {
        const PricePage &p = pricePage(kind);
        if (p.model->column(current.column()).field == u"SCJG"_s)
            return p.model->index(current.row() + 1, current.column());
        return QModelIndex();
    });
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(page.grid);
    return widget;
}

// The model over the project connection, made when the form is loaded.
void TfrmCJHZ::createPriceModel(int kind)
{
    PricePage &page = pricePage(kind);
    const QString price = blankZeroFormat(PriceDecimals);
    const QString amount = blankZeroFormat(AmountDecimals);
    GridColumn unit = GridColumn::text(u"DW"_s, u"单位"_s);
    unit.alignment = Qt::AlignCenter;
    page.model = new SheetGridModel(m_db,
                                    {GridColumn::text(u"DH"_s, u"编号"_s), GridColumn::text(u"MC"_s, u"名称"_s),
                                     GridColumn::text(u"GG"_s, u"规格"_s), unit,
                                     GridColumn::number(u"SL"_s, u"消耗量"_s, u"0.0000;;  "_s),
                                     GridColumn::number(u"JG"_s, u"单价|预算价"_s, u"0.00;;  "_s),
                                     GridColumn::number(u"SCJG"_s, u"单价|市场价"_s, price),
                                     GridColumn::number(u"JDJ"_s, u"单价|价差"_s, price),
                                     GridColumn::number(u"HJG"_s, u"合价|预算价"_s, amount),
                                     GridColumn::number(u"HSCJG"_s, u"合价|市场价"_s, amount),
                                     GridColumn::number(u"JHJ"_s, u"合价|价差"_s, amount),
                                     GridColumn::text(u"BeiZhu"_s, u"备注"_s)},
                                    u"pCLJX"_s, {u"ID"_s, QString(), u"ID"_s}, this);
    SheetGridModel *model = page.model;
    // Subtotal rows carry CJLB equal to kind*10+9; for example, kind 3 gives 39.
    const int subtotal = kind * 10 + 9;
    // Only SCJG and BeiZhu can be edited, and never on a subtotal row.
    model->setEditableRule([model, subtotal](const QModelIndex &index) {
        const QString field = model->column(index.column()).field;
        return model->value(index, u"CJLB"_s).toInt() != subtotal && (field == u"SCJG"_s || field == u"BeiZhu"_s);
    });
    model->setEditHandler([this, kind](const QModelIndex &index, const QVariant &value) { editPrice(kind, index, value); });
    // The subtotal background is tested first, so it wins over the market-column tint.
    model->setRoleHook([model, subtotal](const QModelIndex &index, int role) -> QVariant {
        const bool isSubtotal = model->value(index, u"CJLB"_s).toInt() == subtotal;
        const bool marketColumn = model->column(index.column()).field == u"SCJG"_s;
        if (role == Qt::BackgroundRole && isSubtotal)
            return SubtotalBackground;
        if (role == Qt::BackgroundRole && marketColumn)
            return TypedColumnTint;
        // A market price that differs from the budget price JG is shown in bold, except on
        // subtotal rows.
        if (role == Qt::FontRole && marketColumn && !isSubtotal
            && model->value(index, u"SCJG"_s).toDouble() != model->value(index, u"JG"_s).toDouble()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    });
    bindGridView(page.grid, page.model, {.twoRowHeader = true, .editTriggers = GridEditTriggers});
    connect(page.model, &GridModel::writeFailed, this, &TfrmCJHZ::showMessage);
}

void TfrmCJHZ::openPriceList(int kind)
{
    PricePage &page = pricePage(kind);
    const BoundStatement statement = priceList(kind).rowsStatement();
    if (!page.model->select(statement.sql, statement.values))
        showMessage(page.model->lastError());
    fitColumnsToContents(page.grid);
    // The cursor starts on the market price of the first row.
    page.grid->setCurrentIndex(page.model->index(0, page.model->columnOf(u"SCJG"_s)));
    // Focus is taken only when the form is shown, so that loading a hidden form does not move
    // focus.
    if (isVisible())
        page.grid->setFocus();
}

void TfrmCJHZ::markPrices(int kind)
{
    pricePage(kind).marked = true;
    m_marks.prices = true;
    // ZLB is added at most once, however many prices change.
    if (!ChangedZLB.contains(ZLB))
        ChangedZLB.append(ZLB);
}

void TfrmCJHZ::editPrice(int kind, const QModelIndex &index, const QVariant &value)
{
    PricePage &page = pricePage(kind);
    const int id = page.model->value(index, u"ID"_s).toInt();
    const int column = index.column();
    PriceList list = priceList(kind);
    QString error;
    // The editable rule lets only SCJG and BeiZhu through, so any other field here is written as
    // the remark.
    const bool ok = page.model->column(column).field == u"SCJG"_s ? list.setMarketPrice(id, value.toDouble(), &error)
                                                                  : list.setRemark(id, value, &error);
    if (!ok) {
        showMessage(error);
        return;
    }
    markPrices(kind);
    // The model is read again once the view has finished with the edit.
    QMetaObject::invokeMethod(this, [this, kind, id, column] {
        PricePage &p = pricePage(kind);
        p.model->reselect();
        const QModelIndex at = p.model->indexOfKey(id);
        if (at.isValid())
            p.grid->setCurrentIndex(at.siblingAtColumn(column));
    }, Qt::QueuedConnection);
}

void TfrmCJHZ::N3Click(int kind)
{
    PricePage &page = pricePage(kind);
    const QModelIndex index = page.grid->currentIndex();
    // Does nothing on an empty list or with no current cell.
    if (page.model->rowCount() == 0 || !index.isValid())
        return;
    const int id = page.model->value(index, u"ID"_s).toInt();
    PriceList list = priceList(kind);
    bool changed = false;
    QString error;
    if (!list.restoreBudgetPrice(id, &changed, &error)) {
        showMessage(error);
        return;
    }
    // When the price already equals the budget price, nothing is marked or reloaded.
    if (!changed)
        return;
    markPrices(kind);
    page.model->reselect();
    const QModelIndex at = page.model->indexOfKey(id);
    if (at.isValid())
        page.grid->setCurrentIndex(at.siblingAtColumn(index.column()));
}

void TfrmCJHZ::N5Click(int kind, int matchMode, const QString &itemCaption)
{
    if (pricePage(kind).model->rowCount() == 0)
        return;
    TfrmReadXLS *window = createExcelImport(this, m_db, 3);
    window->setWindowTitle(u"导入市场价("_s + pageName(kind) + u")_"_s + itemCaption);
    window->DataKind = kind;
    window->MatchMode = matchMode;
    window->Target.GCID = GCID;
    window->Target.ZLB = ZLB.toInt();
    // The window can outlive the form; the QPointer turns the callback into a no-op once the form
    // is deleted.
    const QPointer<TfrmCJHZ> summary(this);
    window->imported = [summary, kind](const ExcelImportOutcome &) {
        if (summary)
            summary->pricesImported(kind);
    };
    startExcelImport(*window);
}

void TfrmCJHZ::pricesImported(int kind)
{
    markPrices(kind);
    PricePage &page = pricePage(kind);
    const QModelIndex current = page.grid->currentIndex();
    // The ID is saved before the reselect so that the same row can be found again afterwards.
    const QVariant id = current.isValid() ? page.model->value(current, u"ID"_s) : QVariant();
    page.model->reselect();
    const QModelIndex at = page.model->indexOfKey(id);
    if (at.isValid())
        page.grid->setCurrentIndex(at.siblingAtColumn(current.column()));
}

void TfrmCJHZ::Excel1Click(int kind)
{
    PricePage &page = pricePage(kind);
    if (page.model->rowCount() == 0)
        return;
    // The proposed name is the remembered folder, the page name, a dash and today's date in the
    // pattern given, with an .xlsx extension.
    const QString proposed = DialogFolders::startFolder(u"导出价格表"_s) + u"/"_s + pageName(kind) + u"-"_s
                             + QDate::currentDate().toString(u"yyyy年MM月dd日"_s) + u".xlsx"_s;
    const QString chosen = DM->prompter().chooseFileToSave(u"导出"_s + pageName(kind), proposed,
                                                           u"Microsoft Excel 文件(*.xlsx)"_s, UserPrompter::Overwrite::Confirm);
    DialogFolders::remember(u"导出价格表"_s, chosen);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    QString error;
    // On success the exported file's message is shown; on failure the error is shown instead.
    if (!exportPriceList(m_db, priceList(kind), pageName(kind), chosen, &error))
        showMessage(error);
    else
        DM->ShowMessage(exportedMessage(chosen));
}
