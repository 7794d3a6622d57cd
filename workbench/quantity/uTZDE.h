#pragma once

#include "workbench/quantity/QuotaAdjustments.h"

#include <QDialog>

#include <optional>

class QLineEdit;

// Asks for the factors of a quota adjustment: one on the quantity, and one on the whole quota
// or one each on labour, material and machines. Blank means 0, no adjustment of that kind.
class TfrmTZDE : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmTZDE(QWidget *parent = nullptr);

    QLineEdit *tzSL;
    QLineEdit *tzDE;
    QLineEdit *tzRG;
    QLineEdit *tzCL;
    QLineEdit *tzJX;

    AdjustmentFactors factors() const;
    // Closes with OK only when some factor is given.
    void accept() override;

    // The factors after OK, nothing after Cancel.
    static std::optional<AdjustmentFactors> ask(QWidget *parent, const QString &caption);

protected:
    // Entering an edit that holds 0 empties it, so that the user types afresh.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tzDEChange();
};
