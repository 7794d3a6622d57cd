/*
 * Runs the formula editor dialog: a three-column table of terms, each with a description, a
 * formula and a read-only value, with the values summed in the label below the table.
 * loadQuantityFormula builds the rows from the Formula and Descriptions fields, and
 * composeQuantityFormula turns them back into fields once OK passes. When the user edits a formula
 * cell, that row is re-evaluated, the sum is refreshed and a parse check is queued that reopens
 * the cell on error; OK runs the same check over every row first. Each change the code itself
 * makes to the table runs under a QSignalBlocker, so only the user's edits reach formulaChanged.
 */
#include "workbench/quantity/uJSS.h"

#include "core/gridkit/GridKitWidgets.h"
#include "core/data/uDM.h"
#include "workbench/quantity/QuotaRows.h"
#include "workbench/calculators/uTXSL.h"
#include "workbench/calculators/uWJJS.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int ValueRole = Qt::UserRole;

// Only the value is kept; acceptsTerm reports parse errors separately.
double evaluate(const QString &expression)
{
    return QuotaRows::evaluateFormula(expression).value;
}

// A zero value shows as a blank cell; other values keep up to 15 significant digits, so 2.5 shows
// as "2.5".
QString cellText(double value)
{
    return value == 0 ? QString() : QString::number(value, 'g', 15);
}

QPushButton *addButton(QLayout *layout, QDialog *dialog, const QString &text, const QString &name)
{
    auto *button = new QPushButton(text, dialog);
    button->setObjectName(name);
    layout->addWidget(button);
    return button;
}

}  // namespace

TfrmJSS::TfrmJSS(QWidget *parent)
    : QDialog(parent)
    , openShapeCalculator(&TfrmTXSL::calculate)
    , openHardwareCalculator(&TfrmWJJS::calculate)
    , grJSS(new QTableWidget(0, 3, this))
    , lbSum(new QLabel(this))
    , lbHint(new QLabel(u"将每条表达式的值，累加作为新表达式，设置到工程量计算式中。"_s, this))
{
    setObjectName(u"frmJSS"_s);
    setWindowTitle(u"编辑计算式"_s);
    lbHint->setObjectName(u"lbHint"_s);
    lbHint->setWordWrap(true);
    resize(640, 420);
    grJSS->setObjectName(u"grJSS"_s);
    grJSS->setHorizontalHeaderLabels({u"说明"_s, u"计算公式"_s, u"值"_s});
    grJSS->horizontalHeader()->setSectionResizeMode(ColSR, QHeaderView::Stretch);
    grJSS->setSelectionMode(QAbstractItemView::SingleSelection);
    CellEditGestures::of(grJSS);
    lbSum->setObjectName(u"lbSum"_s);
    lbSum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // itemChanged also fires for changes made from code, which is why each such change is wrapped
    // in a QSignalBlocker.
    connect(grJSS, &QTableWidget::itemChanged, this, &TfrmJSS::formulaChanged);

    auto *tools = new QToolBar(this);
    tools->addAction(u"添加"_s, this, &TfrmJSS::addTerm)->setObjectName(u"acAdd"_s);
    tools->addAction(u"删除"_s, this, &TfrmJSS::deleteTerm)->setObjectName(u"acDelete"_s);
    tools->addAction(u"图形算量"_s, this, [this] { runCalculator(openShapeCalculator); })
        ->setObjectName(u"acShape"_s);
    tools->addAction(u"五金计算"_s, this, [this] { runCalculator(openHardwareCalculator); })
        ->setObjectName(u"acHardware"_s);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    connect(addButton(buttons, this, u"确 定"_s, u"btnOK"_s), &QPushButton::clicked, this, &TfrmJSS::accept);
    connect(addButton(buttons, this, u"取 消"_s, u"btnCancel"_s), &QPushButton::clicked, this, &TfrmJSS::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbHint);
    layout->addWidget(tools);
    layout->addWidget(grJSS);
    layout->addWidget(lbSum);
    layout->addLayout(buttons);
}

std::optional<ComposedFormula> TfrmJSS::edit(QWidget *parent, const QString &caption, const QString &formula,
                                             const QString &descriptions, const QString &quotaCode)
{
    TfrmJSS editor(parent);
    editor.setWindowTitle(caption);
    editor.Formula = formula;
    editor.Descriptions = descriptions;
    editor.QuotaCode = quotaCode;
    // LoadFormula reads Formula and Descriptions, so it must come after they are set.
    editor.LoadFormula();
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    // Reached only after accept has replaced Formula, Descriptions and Result with the composed
    // terms.
    return ComposedFormula{editor.Formula, editor.Descriptions, editor.Result};
}

void TfrmJSS::LoadFormula()
{
    const QSignalBlocker blocker(grJSS);
    // Without the blocker, clearing and refilling the rows would call formulaChanged once per
    // item.
    grJSS->setRowCount(0);
    for (const FormulaTerm &term : loadQuantityFormula(Formula, Descriptions, &evaluate))
        appendRow(term);
    updateSum();
    fitDescriptions();
}

// A description (a calculator's shape or item name) is read in full; the formula column, which
// stretches, gives up the width.
void TfrmJSS::fitDescriptions()
{
    const QAbstractItemView *cells = grJSS; // where the widest text is public
    // Taking the larger of the current width and the widest content means the column only ever
    // widens.
    grJSS->setColumnWidth(ColSM, std::max(grJSS->columnWidth(ColSM), cells->sizeHintForColumn(ColSM)));
}

void TfrmJSS::appendRow(const FormulaTerm &term)
{
    const QSignalBlocker blocker(grJSS);
    const int row = grJSS->rowCount();
    grJSS->insertRow(row);
    grJSS->setItem(row, ColSM, new QTableWidgetItem(term.description));
    grJSS->setItem(row, ColSR, new QTableWidgetItem(term.formula));
    auto *value = new QTableWidgetItem;
    // The value is computed, so its item is not editable.
    value->setFlags(value->flags() & ~Qt::ItemIsEditable);
    value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grJSS->setItem(row, ColSZ, value);
    // setValue comes after setItem because it looks up the item it fills.
    setValue(row, term.value);
}

void TfrmJSS::setValue(int row, double value)
{
    const QSignalBlocker blocker(grJSS);
    QTableWidgetItem *item = grJSS->item(row, ColSZ);
    // terms and the sum read the exact double kept in ValueRole; the text is only for display.
    item->setData(ValueRole, value);
    item->setText(cellText(value));
}

void TfrmJSS::formulaChanged(QTableWidgetItem *item)
{
    // Only formula cells hold something to evaluate.
    if (item->column() != ColSR)
        return;
    setValue(item->row(), evaluate(item->text()));
    updateSum();
    // Checked after the editor that posted it has closed, unless OK checks every term first.
    m_uncheckedRow = item->row();
    // The lambda takes the row with std::exchange, so a check that accept has cancelled by setting
    // -1 does nothing, and when several edits post before it runs, only the last row posted is
    // checked.
    QMetaObject::invokeMethod(this, [this] {
        if (const int row = std::exchange(m_uncheckedRow, -1); row >= 0)
            acceptsTerm(row);
    }, Qt::QueuedConnection);
}

// A term the parser rejects is said to be wrong and edited again, so that it does not go into the
// quantity as a blank.
bool TfrmJSS::acceptsTerm(int row)
{
    // A row deleted after its check was queued counts as accepted.
    if (row >= grJSS->rowCount())
        return true;
    const QString term = grJSS->item(row, ColSR)->text();
    const FormulaResult result = QuotaRows::evaluateFormula(term);
    if (result.error.isEmpty())
        return true;
    // Without DM no message is shown, but the cell is still reopened for editing.
    if (DM != nullptr)
        DM->ShowMessage(QuotaRows::formulaErrorText(term, result.error));
    editFormulaOf(row);
    return false;
}

void TfrmJSS::updateSum()
{
    double sum = 0;
    for (const FormulaTerm &term : terms())
        sum += term.value;
    // The sum shows three decimals, so terms 1.5 and 2.25 show "3.750"; a zero sum shows blank.
    lbSum->setText(sum == 0 ? QString() : QString::number(sum, 'f', 3));
}

QList<FormulaTerm> TfrmJSS::terms() const
{
    QList<FormulaTerm> list;
    for (int row = 0; row < grJSS->rowCount(); ++row) {
        // Each row has all three items, because appendRow is where rows are inserted.
        list.append({grJSS->item(row, ColSM)->text(), grJSS->item(row, ColSR)->text(),
                     grJSS->item(row, ColSZ)->data(ValueRole).toDouble()});
    }
    return list;
}

void TfrmJSS::editFormulaOf(int row)
{
    // Out-of-range rows are ignored, such as -1 after the last remaining row is deleted.
    if (row < 0 || row >= grJSS->rowCount())
        return;
    grJSS->setCurrentCell(row, ColSR);
    grJSS->setFocus();
    // The term's editor may still be open (OK pressed while it was typed): it is the one kept.
    if (!isEditing(grJSS))
        grJSS->editItem(grJSS->item(row, ColSR));
}

void TfrmJSS::addTerm()
{
    appendRow({});
    editFormulaOf(grJSS->rowCount() - 1);
}

void TfrmJSS::deleteTerm()
{
    const int row = grJSS->currentRow();
    if (grJSS->rowCount() == 0 || row < 0)
        return;
    grJSS->removeRow(row);
    updateSum();
    // Focus moves to the row that took the deleted one's place, or to the new last row: deleting
    // row 2 of 3 selects min(2, 1) = 1.
    editFormulaOf(std::min(row, grJSS->rowCount() - 1));
}

void TfrmJSS::runCalculator(const CalculatorOpener &opener)
{
    // A cancelled calculator leaves the table unchanged.
    const std::optional<CalculatedTerm> term = opener(this, QuotaCode);
    if (!term)
        return;
    int row = grJSS->currentRow();
    // With no current row the calculator's term goes into a new row; otherwise it overwrites the
    // current row's description, formula and value.
    if (row < 0 || row >= grJSS->rowCount()) {
        appendRow({});
        row = grJSS->rowCount() - 1;
    }
    // The value comes from the calculator, not from evaluating the formula, and the blocker keeps
    // formulaChanged from re-evaluating or queueing a check.
    const QSignalBlocker blocker(grJSS);
    grJSS->item(row, ColSM)->setText(term->name);
    grJSS->item(row, ColSR)->setText(term->formula);
    setValue(row, term->result);
    grJSS->setCurrentCell(row, ColSR);
    updateSum();
    fitDescriptions();
}

void TfrmJSS::accept()
{
    // Clears any pending queued check, since every row is checked here.
    m_uncheckedRow = -1;
    for (int row = 0; row < grJSS->rowCount(); ++row) {
        // Stops at the first row the parser rejects; acceptsTerm has already reopened it for
        // editing, and the dialog stays open.
        if (!acceptsTerm(row))
            return;
    }
    const ComposedFormula composed = composeQuantityFormula(terms());
    Formula = composed.formula;
    Descriptions = composed.descriptions;
    Result = composed.result;
    QDialog::accept();
}

void TfrmJSS::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first formula opens for editing once the dialog is shown; an empty table gets no editor.
    if (grJSS->rowCount() > 0)
        editFormulaOf(0);
}
