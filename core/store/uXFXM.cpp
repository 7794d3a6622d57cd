/*
 * A dialog that repairs one project file. The path is typed in beXMWJ or picked through DM's file
 * prompt. repair() passes the path to ProjectRepair::repairProjectFile while a wait scope is
 * active, then shows the text built from the outcome. The dialog stays open after each repair so
 * more files can be handled, and Close rejects it.
 */
#include "core/store/uXFXM.h"

#include "core/data/uDM.h"
#include "core/store/ProjectRepair.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmXFXM::TfrmXFXM(QWidget *parent)
    : QDialog(parent)
    , beXMWJ(new QLineEdit(this))
    , btnChoose(new QToolButton(this))
    , btnRepair(new QPushButton(QStringLiteral("修 复"), this))
    , btnClose(new QPushButton(QStringLiteral("关 闭"), this))
{
    setObjectName(QStringLiteral("frmXFXM"));
    setWindowTitle(QStringLiteral("修复工程文件"));
    setFixedSize(460, 110);
    beXMWJ->setObjectName(QStringLiteral("beXMWJ"));
    btnChoose->setText(QStringLiteral("..."));
    connect(btnChoose, &QToolButton::clicked, this, &TfrmXFXM::chooseFile);
    connect(btnRepair, &QPushButton::clicked, this, &TfrmXFXM::repair);
    connect(btnClose, &QPushButton::clicked, this, &TfrmXFXM::reject);

    auto *file = new QHBoxLayout;
    file->addWidget(beXMWJ);
    file->addWidget(btnChoose);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRepair);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addLayout(buttons);
}

void TfrmXFXM::chooseFile()
{
    // The prompt opens in DefWorkPath after TDM::XDToZD has converted it.
    const QString folder = TDM::XDToZD(DefWorkPath);
    const QString chosen = DM->prompter().chooseFileToOpen(QStringLiteral("选择要修复的项目"), folder,
                                                           QStringLiteral("Ostrel技改检修工程文件(*.kova)"));
    // A cancelled prompt gives an empty string, which leaves the typed path as it was.
    if (!chosen.isEmpty())
        beXMWJ->setText(chosen);
    // The cursor goes to the end, even after a cancel, so a long path shows its file name rather
    // than its start.
    beXMWJ->setCursorPosition(static_cast<int>(beXMWJ->text().size()));
}

void TfrmXFXM::repair()
{
    ProjectRepair::RepairOutcome outcome = ProjectRepair::RepairOutcome::Missing;
    QString reason;
    {
        // WaitScope lives only in this inner block, so the wait lasts through the repair alone and
        // has ended before the message below is shown.
        const WaitScope wait(*DM, QStringLiteral("正在修复工程，请稍候..."));
        // The field text is passed as it is, with no check here, so an empty or missing path goes
        // to repairProjectFile, which reports it through outcome and reason.
        outcome = ProjectRepair::repairProjectFile(*DM, beXMWJ->text(), &reason);
    }
    // The outcome and reason become one message. The dialog is not closed afterwards.
    DM->ShowMessage(ProjectRepair::repairMessage(outcome, reason));
}

void TfrmXFXM::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    beXMWJ->setFocus();
}
