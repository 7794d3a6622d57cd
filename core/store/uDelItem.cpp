/*
 * A dialog for deleting parts of a project. It shows a ProjectCheckTree inside a group box.
 * accept() refuses to close until ctItem reports something chosen, and the caller then reads
 * chosenSubProjects().
 */
#include "core/store/uDelItem.h"

#include "core/data/uDM.h"
#include "core/store/ProjectCheckTree.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDelItem::TfrmDelItem(const StoreProject &project, QWidget *parent)
    : QDialog(parent)
    , ctItem(new ProjectCheckTree(project, this))
    , btnOK(new QPushButton(QStringLiteral("确 定"), this))
    , btnCancel(new QPushButton(QStringLiteral("取 消"), this))
{
    setObjectName(QStringLiteral("frmDelItem"));
    setWindowTitle(QStringLiteral("删除工程［%1］").arg(project.number));
    resize(420, 360);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmDelItem::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDelItem::reject);

    auto *panel = new QGroupBox(QStringLiteral("工程名称"), this);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(ctItem);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);
}

void TfrmDelItem::accept()
{
    // Returning here keeps the dialog open with a message, so an empty choice is never accepted.
    if (!ctItem->anyChosen()) {
        DM->ShowMessage(QStringLiteral("请选择要删除的工程或分项。"));
        return;
    }
    QDialog::accept();
}

QList<int> TfrmDelItem::chosenSubProjects() const
{
    return ctItem->chosenSubProjects();
}

void TfrmDelItem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The tree is expanded on each show, so every sub-project is visible for ticking.
    ctItem->expandAll();
    // Cancel takes the focus, not OK as in the copy dialog, so the focused default button cancels
    // the deletion instead of confirming it.
    btnCancel->setFocus();
}
