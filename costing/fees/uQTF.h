#pragma once

#include "costing/fees/CostLines.h"
#include "workbench/project/ProjectPageForm.h"

#include <QWidget>

#include <optional>

class CostTreePage;
class QAction;
class QLabel;
class QTabWidget;
class QToolButton;

// The other costs of the current sub-project (page 6 of the project window) and, on its second
// page, the year price-difference sheet. Formula edits, restored standards, deletions, imports
// and refreshes recompute at once; Tag 7 tells the project window to recompute the summary.
class TfrmQTF : public QWidget, public ProjectPageForm
{
    Q_OBJECT

public:
    enum Page { PageQTF, PageBZJC };

    explicit TfrmQTF(QWidget *parent = nullptr);
    ~TfrmQTF() override;

    int FXMC = 0;
    QString GCID;
    bool Busy = false;
    int Tag = 0;

    QWidget *widget() override { return this; }
    void load(const PageFormInput &input) override;
    PageFormChanges close() override;
    bool holdsChanges() const override { return Tag == 7; }

    void InitForm();
    void pcQTFChange();
    QTabWidget *pages() const { return m_pcQTF; }
    CostTreePage *otherCosts() const { return m_qtf; }
    CostTreePage *priceDifference() const { return m_bzjc; }

private:
    void createOtherCostPage();
    void createPriceDifferencePage();
    void pcQTFChanging(int left);
    void calculate(const StepList &steps);
    void CalcOtherFees();
    void refreshCommands();
    void insertLine(bool subLine);
    void deleteLine();
    void importTemplate();
    void exportTemplate();
    void showVariables();
    CostLineEditor editor(CostLineScope::Table table) const;
    // Store a typed formula, or restore the standard without one, and recompute.
    void changeOtherCost(int id, const std::optional<QString> &typed);
    void changePriceDifference(int id, const std::optional<QString> &typed);
    void refreshPriceDifference();

    PageFormInput m_input;
    QTabWidget *m_pcQTF = nullptr;
    CostTreePage *m_qtf = nullptr;
    CostTreePage *m_bzjc = nullptr;
    QLabel *m_lbQTFBBM = nullptr;
    QToolButton *m_btExport = nullptr;
    QAction *m_acDelete = nullptr;
    QAction *m_acExport = nullptr;
    int m_shownPage = PageQTF;
};
