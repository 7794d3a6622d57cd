/*
 * Shows a project and its sub-projects as a check tree and reads the ticks back. m_ids keeps each
 * sub-project's register ID at the index of its child item, so chosenSubProjects maps ticked
 * children to IDs by position.
 */
#include "core/store/ProjectCheckTree.h"

#include <QHeaderView>

ProjectCheckTree::ProjectCheckTree(const StoreProject &project, QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ctItem"));
    setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(this, {project.name});
    // Auto-tristate makes the root follow its children; with no children it stays Checked, so
    // anyChosen is true.
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    root->setCheckState(0, Qt::Checked);
    for (const StoreProject::SubProject &sub : project.subProjects) {
        auto *child = new QTreeWidgetItem(root, {sub.caption});
        child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
        child->setCheckState(0, Qt::Checked);
        m_ids.append(sub.registerId);
    }
}

bool ProjectCheckTree::anyChosen() const
{
    return topLevelItem(0)->checkState(0) != Qt::Unchecked;
}

QList<int> ProjectCheckTree::chosenSubProjects() const
{
    QList<int> chosen;
    const QTreeWidgetItem *root = topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->checkState(0) == Qt::Checked)
            chosen.append(m_ids.at(i));
    }
    return chosen;
}
