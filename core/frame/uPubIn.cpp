#include "core/frame/uPubIn.h"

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

bool TfrmPubIn::isPlainFileName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('/')) && !trimmed.contains(QLatin1Char('\\'))
        && !trimmed.contains(QStringLiteral("..")) && trimmed != QStringLiteral(".");
}

void TfrmPubIn::accept()
{
    if (m_checkFileName && !isPlainFileName(edIn->text())) {
        if (DM != nullptr)
            DM->ShowMessage(QStringLiteral("名称不能为空，也不能含有“/”、“\\”或“..”。"));
        edIn->setFocus();
        return;
    }
    QDialog::accept();
}
