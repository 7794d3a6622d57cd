#pragma once

#include "core/store/ProjectStore.h"

#include <QDialog>

class ProjectCheckTree;
class QLineEdit;
class QPushButton;

// "复制工程": the project and its sub-projects to tick for copying, and the copy's name.
class TfrmCopyItem : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCopyItem(const StoreProject &project, QWidget *parent = nullptr);

    void accept() override;
    QList<int> chosenSubProjects() const;
    // The trimmed name, stored when OK was pressed.
    const QString &newName() const { return m_newName; }

    ProjectCheckTree *ctItem;
    QLineEdit *edName;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_newName;
};
