#pragma once

#include "costing/fees/CostLines.h"
#include "workbench/project/ProjectPageForm.h"

#include <QWidget>

#include <optional>

class CostTreePage;
class QAction;
class QLabel;
class QTabBar;
class QToolButton;

// The fee table of the current sub-project, one sheet kind at a time (page 5 of the project
// window): editing formulas, inserting and deleting lines, restoring standard formulas,
// importing and exporting fee templates and the variables viewer. Every change but an insertion
// recomputes the sheet kind's fees at once; the sheet kinds changed are handed back.
class TfrmQF : public QWidget, public ProjectPageForm
{
    Q_OBJECT

public:
    explicit TfrmQF(QWidget *parent = nullptr);
    ~TfrmQF() override;

    int FXMC = 0;
    QString GCID;
    QString JYLJ;
    int LastZLB = 0;
    QString ZLB = QStringLiteral("2"); // the sheet kind shown
    QStringList ChangedZLB;
    bool Busy = false;

    QWidget *widget() override { return this; }
    void load(const PageFormInput &input) override;
    PageFormChanges close() override;
    bool holdsChanges() const override { return !ChangedZLB.isEmpty(); }

    void InitForm();
    void tcQFChange();
    CostTreePage *page() const { return m_page; }

private:
    void markChanged();
    void CalcFees();
    void refreshCommands();
    void insertLine();
    void deleteLine();
    void importTemplate();
    void exportTemplate();
    void showVariables();
    CostLineScope scope() const;
    CostLineEditor editor() const;
    // Stores a typed formula, or restores the standard without one, and recomputes.
    void changeFormula(int id, const std::optional<QString> &typed);
    void refreshAmounts();

    PageFormInput m_input;
    QTabBar *m_tcQF = nullptr;
    CostTreePage *m_page = nullptr;
    QLabel *m_lbQFBBM = nullptr;
    QToolButton *m_btImport = nullptr;
    QToolButton *m_btExport = nullptr;
    QAction *m_acDelete = nullptr;
    QAction *m_acExport = nullptr;
};
