/*
 * Declares the read-only variables dialog for the sub-project GCID, whose value kinds each have a
 * tab.
 */
#pragma once

#include <QDialog>
#include <QSqlDatabase>

class GridTableModel;
class QTabBar;
class QTableView;

// The named values of a sub-project by kind (汇总类, 取费类, 其他费, 材机类), read-only.
class TfrmCKBL : public QDialog
{
    Q_OBJECT

public:
    // The values are tab indices, so hideTab and showTab pass them straight to the tab bar.
    enum Tab { TabSummary, TabFees, TabOtherCosts, TabMaterials };

    TfrmCKBL(const QSqlDatabase &project, const QString &gcid, QWidget *parent = nullptr);
    ~TfrmCKBL() override;

    QString GCID;

    void hideTab(Tab tab);
    void showTab(Tab tab);
    void tcBLLXChange();
    GridTableModel *model() const { return m_model; }
    QTabBar *tabs() const { return m_tcBLLX; }

private:
    QTabBar *m_tcBLLX = nullptr;
    QTableView *m_ehCKBL = nullptr;
    GridTableModel *m_model = nullptr;
};
