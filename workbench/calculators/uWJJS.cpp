/*
 * A modal dialog for a hardware item's theoretical weight or a value from its model table.
 * Selecting an item in the tree copies it to m_item, reads its parameters into m_parameters and
 * the table, and loads its model rows. Typing a quantity recomputes the weight from m_parameters,
 * writes it to the weight rows, and proposes it as the calculation text. Double-clicking a model
 * row puts its PickColumn value in the calculation text instead. Every change of that text is
 * evaluated into the result box, and OK evaluates it once more into Result. m_parameters rows stay
 * aligned with the table's rows.
 */
#include "workbench/calculators/uWJJS.h"

#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/pickers/CatalogueDialogLayout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Holds an item's index in m_catalogue.items(); category nodes carry none.
constexpr int ItemRole = Qt::UserRole;

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A plain function, so quantityChanged can pass it as the evaluator and the other handlers can
// call it.
double evaluate(const QString &expression)
{
    return DM->JSGS(expression);
}

}  // namespace

TfrmWJJS::TfrmWJJS(QWidget *parent)
    : QDialog(parent)
    , tvItems(new QTreeWidget(this))
    , grParams(new QTableWidget(0, 3, this))
    , grModels(new QTableView(this))
    , lbFormula(new QLabel(this))
    , edJSS(new QLineEdit(this))
    , edResult(new QLineEdit(this))
    , imPicture(new QLabel(this))
    , lbHint(new QLabel(u"钢材理论重量(G)的单位为“kg/m”线材计算重量单位为“kg/km”，可双击主材参数数据选择五金参数。"_s, this))
{
    setObjectName(u"frmWJJS"_s);
    setWindowTitle(u"五金计算"_s);
    resize(820, 560);
    tvItems->setObjectName(u"tvItems"_s);
    tvItems->setHeaderHidden(true);
    grParams->setObjectName(u"grParams"_s);
    grParams->setHorizontalHeaderLabels({u"名称"_s, u"数量"_s, u"说明"_s});
    grParams->horizontalHeader()->setSectionResizeMode(ColMS, QHeaderView::Stretch);
    grModels->setObjectName(u"grModels"_s);
    grModels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grModels->setSelectionBehavior(QAbstractItemView::SelectRows);
    lbFormula->setObjectName(u"lbFormula"_s);
    edJSS->setObjectName(u"edJSS"_s);
    edResult->setObjectName(u"edResult"_s);
    edResult->setReadOnly(true);
    imPicture->setObjectName(u"imPicture"_s);
    imPicture->setMinimumSize(160, 120);
    lbHint->setObjectName(u"lbHint"_s);
    lbHint->setWordWrap(true);
    connect(tvItems, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        itemChanged(current);
    });
    // Fires for every cell change, including changes made in code. This is why fillParameters and
    // quantityChanged block the table's signals while they write cells.
    connect(grParams, &QTableWidget::itemChanged, this, &TfrmWJJS::quantityChanged);
    // Enter posts a quantity and goes on to the next one, where the next is typed.
    new EnterMovesToNextCell(grParams);
    connect(grModels, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { pickModel(index.row()); });
    // Runs on every change of the calculation text, including text set by quantityChanged or
    // pickModel and the clear in itemChanged.
    connect(edJSS, &QLineEdit::textChanged, this, [this](const QString &text) {
        edResult->setText(QString::number(evaluate(text), 'g', 15));
    });

    arrangeWidgets();
}

void TfrmWJJS::arrangeWidgets()
{
    auto *ok = new QPushButton(u"确 定"_s, this);
    ok->setObjectName(u"btnOK"_s);
    auto *cancel = new QPushButton(u"取 消"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    connect(ok, &QPushButton::clicked, this, &TfrmWJJS::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmWJJS::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(grParams, 2);
    top->addWidget(imPicture, 1);
    auto *formulaRow = new QHBoxLayout;
    formulaRow->addWidget(lbFormula, 1);
    formulaRow->addWidget(new QLabel(u"计算式"_s, this));
    formulaRow->addWidget(edJSS, 1);
    formulaRow->addWidget(new QLabel(u"＝"_s, this));
    formulaRow->addWidget(edResult);
    auto *right = new QVBoxLayout;
    right->addLayout(top, 1);
    right->addLayout(formulaRow);
    right->addWidget(grModels, 1);
    layOutCatalogueDialog(this, lbHint, tvItems, right, 3, ok, cancel);
}

std::optional<CalculatedTerm> TfrmWJJS::calculate(QWidget *parent, const QString &quotaCode)
{
    TfrmWJJS calculator(parent);
    calculator.QuotaCode = quotaCode;
    // A catalogue that cannot be read ends the call before the dialog shows.
    if (!calculator.LoadItems() || calculator.exec() != QDialog::Accepted)
        return std::nullopt;
    return CalculatedTerm{calculator.ItemName, calculator.Formula, calculator.Result};
}

bool TfrmWJJS::LoadItems()
{
    QString error;
    if (!m_catalogue.load(DM->acSys(), &error)) {
        DM->ShowMessage(error);
        return false;
    }
    // Blocks currentItemChanged during the rebuild, so itemChanged runs once, explicitly, at the
    // end.
    const QSignalBlocker blocker(tvItems);
    tvItems->clear();
    QTreeWidgetItem *preselected = nullptr;
    const QString wanted = preselectedHardwareName(QuotaCode);
    for (qsizetype i = 0; i < m_catalogue.items().size(); ++i) {
        const HardwareItem &item = m_catalogue.items().at(i);
        // Without Qt::MatchRecursive only top-level nodes are searched. An item therefore joins
        // its category's node wherever it stands in the list, and an item named like a category is
        // not taken for it.
        const QList<QTreeWidgetItem *> found = tvItems->findItems(item.category, Qt::MatchExactly);
        QTreeWidgetItem *category = found.isEmpty() ? new QTreeWidgetItem(tvItems, {item.category}) : found.first();
        auto *node = new QTreeWidgetItem(category, {item.name});
        node->setData(0, ItemRole, static_cast<int>(i));
        if (preselected == nullptr && !wanted.isEmpty() && item.name == wanted)
            preselected = node;
    }
    tvItems->expandAll();
    // Without a match the first category node becomes current, which shows an empty item. An empty
    // catalogue leaves no current item.
    tvItems->setCurrentItem(preselected != nullptr ? preselected : tvItems->topLevelItem(0));
    itemChanged(tvItems->currentItem());
    return true;
}

void TfrmWJJS::itemChanged(QTreeWidgetItem *current)
{
    const QVariant index = current != nullptr ? current->data(0, ItemRole) : QVariant();
    // The item is copied so later handlers keep it. Null and category nodes give an empty item.
    m_item = index.isValid() ? m_catalogue.items().at(index.toInt()) : HardwareItem{};
    QPixmap picture;
    picture.loadFromData(m_item.picture);
    imPicture->setPixmap(picture);
    // The quantity column shows only for items whose quantities are entered.
    grParams->setColumnHidden(ColCSZ, !m_item.enterQuantities);
    fillParameters(m_item);
    fillModels(m_item);
    lbFormula->setText(m_item.formula);
    // Drops the previous item's calculation. Through textChanged this also resets the result box.
    edJSS->clear();
}

void TfrmWJJS::fillParameters(const HardwareItem &item)
{
    // Blocked so that inserting the "0" cells does not reach quantityChanged.
    const QSignalBlocker blocker(grParams);
    grParams->setRowCount(0);
    QString error;
    // A failed read is reported, and the rows are still built from m_parameters.
    if (!HardwareCatalogue::loadParameters(DM->acSys(), item, &m_parameters, &error))
        DM->ShowMessage(error);
    for (const HardwareParameter &parameter : std::as_const(m_parameters)) {
        const int row = grParams->rowCount();
        grParams->insertRow(row);
        grParams->setItem(row, ColCSM, readOnlyItem(parameter.name));
        // The weight row is read-only because quantityChanged writes it.
        auto *quantity = parameter.isWeight() ? readOnlyItem(u"0"_s) : new QTableWidgetItem(u"0"_s);
        grParams->setItem(row, ColCSZ, quantity);
        grParams->setItem(row, ColMS, readOnlyItem(parameter.description));
    }
    if (grParams->rowCount() > 0 && item.enterQuantities) {
        // The quantities are typed next: a key left to the tree would search it, and Enter would
        // close the calculator before the weight is computed.
        grParams->setCurrentCell(0, ColCSZ);
        grParams->setFocus();
    }
}

void TfrmWJJS::fillModels(const HardwareItem &item)
{
    QList<GridColumn> columns;
    // Column n of the titles becomes model column "Ln", so three titles give L1 to L3.
    for (qsizetype column = 0; column < item.columnTitles.size(); ++column)
        columns.append(GridColumn::text(u"L"_s + QString::number(column + 1), item.columnTitles.at(column)));
    auto *models = new GridTableModel(DM->acSys(), columns, u"glWJJS"_s, u"ID"_s, this);
    const BoundStatement statement = HardwareCatalogue::modelRowsStatement(item);
    if (!models->select(statement.sql, statement.values))
        DM->ShowMessage(models->lastError());
    grModels->setModel(models);
    // The old model is deleted only after the view holds the new one, so the view never points at
    // a deleted model.
    delete m_models;
    m_models = models;
    // Depends on the rows just selected, so an item without model rows gets an empty pick column.
    PickColumn = hardwarePickColumn(item, models->rowCount());
}

void TfrmWJJS::quantityChanged(QTableWidgetItem *cell)
{
    // Only quantity cells of rows backed by a parameter count.
    if (cell->column() != ColCSZ || cell->row() >= m_parameters.size())
        return;
    // Blocks only the table, so writing the weight cell below does not re-enter this method, while
    // edJSS still signals.
    const QSignalBlocker blocker(grParams);
    m_parameters[cell->row()].quantity = QLocale::c().toDouble(cell->text().trimmed());
    // The weight is recomputed from all current quantities on every edit, not only the changed
    // one.
    const double weight = theoreticalWeight(m_item.formula, m_parameters, &evaluate);
    for (int row = 0; row < m_parameters.size(); ++row) {
        if (m_parameters.at(row).isWeight()) {
            m_parameters[row].quantity = weight;
            grParams->item(row, ColCSZ)->setText(QString::number(weight, 'g', 15));
        }
    }
    // A weight of 0 clears the text, so nothing is proposed until the quantities give a weight.
    edJSS->setText(weight == 0 ? QString() : QString::number(weight, 'g', 15));
}

void TfrmWJJS::pickModel(int row)
{
    const QVariant picked = m_models->value(row, PickColumn);
    // An invalid value leaves the calculation text as it was.
    if (picked.isValid())
        edJSS->setText(picked.toString());
}

void TfrmWJJS::accept()
{
    const QTreeWidgetItem *current = tvItems->currentItem();
    // Evaluated from the text again rather than read from the result box, so Result and Formula
    // come from the same text.
    Result = evaluate(edJSS->text());
    Formula = edJSS->text();
    // For a category node this is the category's name.
    ItemName = current != nullptr ? current->text(0) : QString();
    QDialog::accept();
}
