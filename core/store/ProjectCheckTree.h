#pragma once

#include "core/store/ProjectStore.h"

#include <QTreeWidget>

// The check tree of the delete and copy dialogs: the project's name as the root, one child per
// sub-project ("name-kind"), all ticked; the root shows whether all, some or none are ticked.
class ProjectCheckTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ProjectCheckTree(const StoreProject &project, QWidget *parent = nullptr);

    // Whether the root is ticked or partly ticked.
    bool anyChosen() const;
    // The register IDs of the ticked sub-projects, in register order.
    QList<int> chosenSubProjects() const;

private:
    QList<int> m_ids;
};
