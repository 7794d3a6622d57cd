/*
 * Builds the about dialog at a fixed 519×336 size. The logo sits on the left; on the right are the
 * product name in a larger bold font, the version and date labels, the support line and the rights
 * notice. An OK button at the bottom right accepts the dialog. The version and date texts come
 * from AppVersion and VersionDate and stay reachable through the public Label1 and Label2.
 */
#include "app/frame/uAbout.h"

#include "core/data/uDM.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget *parent)
    : QDialog(parent)
    , Label1(new QLabel(QStringLiteral("软件版本：Ver") + AppVersion, this))
    , Label2(new QLabel(QStringLiteral("版本日期：") + VersionDate.toString(QStringLiteral("yyyy年MM月dd日")), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于本软件"));
    setFixedSize(519, 336);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));

    auto *picture = new QLabel(this);
    // The logo is read from image/logo.ico under AppPath and scaled to fit 96×96 with its aspect
    // ratio kept. A file that cannot be read leaves the label empty.
    picture->setPixmap(QPixmap(AppPath + QStringLiteral("image/logo.ico")).scaled(96, 96, Qt::KeepAspectRatio,
                                                                                   Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto *name = new QLabel(AppTitle, this);
    QFont large = name->font();
    large.setPointSize(large.pointSize() + 8);
    large.setBold(true);
    name->setFont(large);
    auto *contact = new QLabel(QStringLiteral("技术支持：请联系软件供应商"), this);
    auto *rights = new QLabel(QStringLiteral("本软件受著作权法保护，未经许可不得复制、传播本软件的全部或部分内容。"), this);
    rights->setWordWrap(true);
    auto *ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfrmAbout::accept);

    auto *texts = new QVBoxLayout;
    for (QWidget *widget : {static_cast<QWidget *>(name), static_cast<QWidget *>(Label1),
                            static_cast<QWidget *>(Label2), static_cast<QWidget *>(contact),
                            static_cast<QWidget *>(rights)})
        texts->addWidget(widget);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
}
