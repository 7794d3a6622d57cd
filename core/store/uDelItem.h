#pragma once

#include "core/store/ProjectStore.h"

#include <QDialog>

class ProjectCheckTree;
class QPushButton;

// "删除工程": the project and its sub-projects to tick for deletion.
class TfrmDelItem : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDelItem(const StoreProject &project, QWidget *parent = nullptr);

    void accept() override;
    // The register IDs of the ticked sub-projects.
    QList<int> chosenSubProjects() const;

    ProjectCheckTree *ctItem;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
};
