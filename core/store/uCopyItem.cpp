/*
 * A dialog for copying a project. The user ticks the project or its sub-projects in a
 * ProjectCheckTree and names the copy in a line edit, which starts as the project name with a
 * suffix added. accept() checks the input before it closes the dialog, and it stores the trimmed
 * name. After the dialog closes, the caller reads newName() and chosenSubProjects(). When the
 * dialog is shown, the tree opens fully and OK takes the focus.
 */
#include "core/store/uCopyItem.h"

#include "core/data/uDM.h"
#include "core/store/ProjectCheckTree.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCopyItem::TfrmCopyItem(const StoreProject &project, QWidget *parent)
    : QDialog(parent)
    , ctItem(new ProjectCheckTree(project, this))
    , edName(new QLineEdit(project.name + QStringLiteral(" 复制"), this))
    , btnOK(new QPushButton(QStringLiteral("确 定"), this))
    , btnCancel(new QPushButton(QStringLiteral("取 消"), this))
{
    setObjectName(QStringLiteral("frmCopyItem"));
    setWindowTitle(QStringLiteral("复制工程［%1］").arg(project.number));
    resize(420, 420);
    edName->setObjectName(QStringLiteral("edName"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmCopyItem::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCopyItem::reject);

    auto *source = new QGroupBox(QStringLiteral("复制的工程"), this);
    (new QVBoxLayout(source))->addWidget(ctItem);
    auto *target = new QGroupBox(QStringLiteral("粘贴的工程"), this);
    (new QVBoxLayout(target))->addWidget(edName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(source, 1);
    layout->addWidget(target);
    layout->addLayout(buttons);
}

void TfrmCopyItem::accept()
{
    // The name is stored before any check. So newName() holds the trimmed text even when a check
    // below keeps the dialog open. For example, "  A 复制 " is stored as "A 复制".
    m_newName = edName->text().trimmed();
    // Returning without QDialog::accept() keeps the dialog open so the user can fix the input. The
    // tree is checked before the name, so at most one message shows per press.
    if (!ctItem->anyChosen()) {
        DM->ShowMessage(QStringLiteral("请选择要复制的工程或分项。"));
        return;
    }
    if (m_newName.isEmpty()) {
        DM->ShowMessage(QStringLiteral("粘贴的工程名称不能为空。"));
        return;
    }
    QDialog::accept();
}

QList<int> TfrmCopyItem::chosenSubProjects() const
{
    return ctItem->chosenSubProjects();
}

void TfrmCopyItem::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The tree opens every time the dialog is shown, so each sub-project can be ticked without the
    // user expanding it.
    ctItem->expandAll();
    // OK takes the focus here, while the delete dialog gives it to Cancel.
    btnOK->setFocus();
}
