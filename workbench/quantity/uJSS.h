#pragma once

#include "workbench/quantity/QuantityFormula.h"
#include "workbench/calculators/ShapeCalculator.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

// The formula editor: the quantity formula of a quota row as a list of terms, each with a
// description, a formula and its value; the row's quantity is the sum of the values.
// The caller sets Formula, Descriptions and QuotaCode, calls LoadFormula and runs the dialog;
// after OK the same fields and Result hold what goes back into the row.
class TfrmJSS : public QDialog
{
    Q_OBJECT

public:
    enum Column { ColSM, ColSR, ColSZ };

    // Opens a calculator for a quota code and gives its term, or nothing when cancelled.
    using CalculatorOpener = std::function<std::optional<CalculatedTerm>(QWidget *parent, const QString &quotaCode)>;

    explicit TfrmJSS(QWidget *parent = nullptr);

    QString Formula;
    QString Descriptions;
    QString QuotaCode;
    double Result = 0;

    void LoadFormula();
    void accept() override;

    // Runs the editor modally over a formula; the composed formula after OK, else nothing.
    static std::optional<ComposedFormula> edit(QWidget *parent, const QString &caption, const QString &formula,
                                               const QString &descriptions, const QString &quotaCode);

    // The calculators the tool bar opens; the shape and hardware windows unless replaced.
    CalculatorOpener openShapeCalculator;
    CalculatorOpener openHardwareCalculator;

    QTableWidget *grJSS;
    QLabel *lbSum;
    QLabel *lbHint;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addTerm();
    void deleteTerm();
    void runCalculator(const CalculatorOpener &opener);
    void appendRow(const FormulaTerm &term);
    void setValue(int row, double value);
    void formulaChanged(QTableWidgetItem *item);
    bool acceptsTerm(int row);
    void updateSum();
    void fitDescriptions();
    QList<FormulaTerm> terms() const;
    void editFormulaOf(int row);

    int m_uncheckedRow = -1; // a term posted but not yet checked
};
