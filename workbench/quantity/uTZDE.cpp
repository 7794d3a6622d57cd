/*
 * Builds the quota adjustment dialog: one edit for the quantity factor and four for the quota,
 * labour, material and machine factors, each accepting 0 to 999. A positive quota factor is copied
 * into the three part edits, which are then disabled; a zero or blank quota factor empties them
 * and enables them again. factors reads all five edits, counting blank as 0, and accept keeps the
 * dialog open while they add up to 0.
 */
#include "workbench/quantity/uTZDE.h"

#include "core/data/uDM.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLineEdit *factorEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    auto *validator = new QDoubleValidator(0, 999, 6, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

double valueOf(const QLineEdit *edit)
{
    // Blank or unparsable text gives 0.
    return edit->text().trimmed().toDouble();
}

} // namespace

TfrmTZDE::TfrmTZDE(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmTZDE"_s);
    setWindowTitle(u"调整定额"_s);
    auto *quantity = new QGroupBox(u" 调整数量 "_s, this);
    auto *quantityForm = new QFormLayout(quantity);
    tzSL = factorEdit(quantity, u"tzSL"_s);
    quantityForm->addRow(u"定额数量×"_s, tzSL);
    auto *costs = new QGroupBox(u" 调整系数 "_s, this);
    auto *costForm = new QFormLayout(costs);
    tzDE = factorEdit(costs, u"tzDE"_s);
    tzRG = factorEdit(costs, u"tzRG"_s);
    tzCL = factorEdit(costs, u"tzCL"_s);
    tzJX = factorEdit(costs, u"tzJX"_s);
    costForm->addRow(u"定额×"_s, tzDE);
    costForm->addRow(u"人工×"_s, tzRG);
    costForm->addRow(u"材料×"_s, tzCL);
    costForm->addRow(u"机械×"_s, tzJX);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(u"确 定"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"btOK"_s);
    buttons->addButton(u"取 消"_s, QDialogButtonBox::RejectRole)->setObjectName(u"btCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmTZDE::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmTZDE::reject);
    // textChanged also fires for text set from code, so the part edits follow every change to the
    // quota edit.
    connect(tzDE, &QLineEdit::textChanged, this, &TfrmTZDE::tzDEChange);
    for (QLineEdit *edit : {tzSL, tzDE, tzRG, tzCL, tzJX})
        edit->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"输入要进行调整项目的系数。"_s, this));
    layout->addWidget(quantity);
    layout->addWidget(costs);
    layout->addWidget(buttons);
}

// A quota factor stands for the three part factors.
void TfrmTZDE::tzDEChange()
{
    const double quota = valueOf(tzDE);
    for (QLineEdit *edit : {tzRG, tzCL, tzJX}) {
        // A quota of "1.2" puts "1.2" in labour, material and machine; a quota of 0 or blank
        // clears them.
        edit->setText(quota > 0 ? tzDE->text().trimmed() : QString());
        edit->setEnabled(quota <= 0);
    }
}

bool TfrmTZDE::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // On focus-in, an edit reading "0" or "0.00" is cleared, and the event still passes on to the
    // edit.
    if (edit != nullptr && event->type() == QEvent::FocusIn && valueOf(edit) == 0)
        edit->clear();
    return QDialog::eventFilter(watched, event);
}

AdjustmentFactors TfrmTZDE::factors() const
{
    return {valueOf(tzSL), valueOf(tzDE), valueOf(tzRG), valueOf(tzCL), valueOf(tzJX)};
}

void TfrmTZDE::accept()
{
    const AdjustmentFactors f = factors();
    // Blank edits count as 0, so a dialog left entirely blank is refused.
    if (f.quantity + f.quota + f.labour + f.material + f.machine == 0) {
        DM->ShowMessage(u"输入相应调整系数。"_s);
        return;
    }
    QDialog::accept();
}

std::optional<AdjustmentFactors> TfrmTZDE::ask(QWidget *parent, const QString &caption)
{
    TfrmTZDE dialog(parent);
    dialog.setWindowTitle(caption);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The factors are read while the dialog, which lives in this stack frame, still exists.
    return dialog.factors();
}
