/*
 * Builds the one-line input dialog and gates acceptance. accept checks the text only when
 * setFileNameCheck has switched the check on, and otherwise behaves as QDialog::accept.
 */
#include "core/frame/uPubIn.h"

#include "core/data/FileNames.h"
#include "core/data/uDM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPubIn::TfrmPubIn(QWidget *parent)
    : QDialog(parent)
    , lbInfo(new QLabel(this))
    , edIn(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmPubIn"));
    setWindowTitle(QStringLiteral("公共输入窗体"));
    setFixedSize(367, 117);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    edIn->setObjectName(QStringLiteral("edIn"));
    auto *ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TfrmPubIn::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmPubIn::reject);
    // Enter in the box reaches the dialog, which presses the default button: OK runs once.

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbInfo);
    layout->addWidget(edIn);
    layout->addLayout(buttons);
}

void TfrmPubIn::accept()
{
    // Leading and trailing spaces are ignored by the check, so a text of spaces alone counts as
    // empty.
    if (m_checkFileName && !FileNames::isPlainFileName(edIn->text().trimmed())) {
        // With no DM the dialog still refuses the text, only without a message.
        if (DM != nullptr)
            DM->ShowMessage(QStringLiteral("名称不能为空，不能是“.”或“..”，也不能含有“/”或“\\”。"));
        // Focus goes back to the box and the dialog stays open, so the user corrects the text in
        // place.
        edIn->setFocus();
        return;
    }
    QDialog::accept();
}
