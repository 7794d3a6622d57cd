#pragma once

#include "workbench/project/ProjectPageForm.h"

#include <QWidget>

class GridTableModel;
class QTableView;

// The cost summary of the current sub-project as the summary step left it (page 7 of the
// project window), read-only; the total row in red.
class TfrmGCHZ : public QWidget, public ProjectPageForm
{
    Q_OBJECT

public:
    enum Column { ColXH, ColGCMC, ColCCGCF, ColJZGCF, ColAZGCF, ColSBGZF, ColQTFY, ColHJ, ColBL };

    explicit TfrmGCHZ(QWidget *parent = nullptr);
    ~TfrmGCHZ() override;

    int FXMC = 0;
    QString GCID;

    QWidget *widget() override { return this; }
    void load(const PageFormInput &input) override;
    PageFormChanges close() override;

    void InitForm();
    QTableView *grid() const { return m_ehGCHZ; }
    GridTableModel *model() const { return m_model; }

private:
    void createModel(const QSqlDatabase &project);

    QTableView *m_ehGCHZ = nullptr;
    GridTableModel *m_model = nullptr;
};
