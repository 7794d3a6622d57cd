#include "core/frame/uJDT.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmJDT::TfrmJDT(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
    , Label1(new QLabel(this))
    , RzPB_TS(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmJDT"));
    setWindowTitle(QStringLiteral("进度条"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(381, 69);
    Label1->setObjectName(QStringLiteral("Label1"));
    RzPB_TS->setObjectName(QStringLiteral("RzPB_TS"));
    RzPB_TS->setTextVisible(true);
    RzPB_TS->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #808080; text-align: center; background: white; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #40d040, stop:1 #00b000); }"));
    RzPB_TS->setRange(0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(Label1);
    layout->addWidget(RzPB_TS);
}

void TfrmJDT::setTotalParts(int total)
{
    RzPB_TS->setRange(0, total);
    RzPB_TS->setValue(0);
}

void TfrmJDT::setPartsComplete(int parts)
{
    RzPB_TS->setValue(parts);
}

void TfrmJDT::allowCancel()
{
    auto *cancel = new QPushButton(QStringLiteral("取 消"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    layout()->addWidget(cancel);
    layout()->setAlignment(cancel, Qt::AlignRight);
    setFixedSize(381, 69 + cancel->sizeHint().height() + layout()->spacing());
}
