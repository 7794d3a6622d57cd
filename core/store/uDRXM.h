#pragma once

#include <QDialog>

class GridTableModel;
class QCheckBox;
class QPushButton;
class QTableView;

// "请选择要导入的工程": the staged projects of an import (tmpDRXM) with their choice.
class TfrmDRXM : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDRXM(QWidget *parent = nullptr);

    // Whether the user changed a choice, so the sub-projects must follow their projects.
    bool choiceChanged() const { return m_changed; }

    QTableView *grid;
    QCheckBox *cbAll;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    GridTableModel *model() const { return m_model; }

private:
    void chooseAll(bool all);

    GridTableModel *m_model;
    bool m_changed = false;
};
