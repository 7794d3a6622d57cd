#pragma once

#include "core/settings/ConfigSettings.h"
#include "core/data/SqlTransaction.h"
#include "core/frame/HelpViewer.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QVariant>

#include <memory>

class GridTableModel;
class QCheckBox;
class QComboBox;
class QModelIndex;
class QSpinBox;
class QTabWidget;
class QTableView;
class UserPrompter;

// The settings dialog 参数设置: the general settings of "config.ini", the split-mixes option of
// the active project, the print flags of the report catalogue and the adjustment lines.
// Grid edits go to the system database at once inside a savepoint, so that OK keeps them and
// Cancel takes them all back.
class TfrmConfig : public QDialog, public HelpTopicOwner
{
    Q_OBJECT

public:
    // Pages in tab order.
    enum Page { pgGeneral, pgSummary, pgFees, pgQuantities, pgMaterials, pgOtherCosts, pgPrinting };

    // system: the system database (acSys); project: the active project window's connection;
    // prompter: asks the dialog's questions, and those of the report designer it opens.
    TfrmConfig(QSqlDatabase system, UserPrompter &prompter, QWidget *parent = nullptr);
    ~TfrmConfig() override;

    // Set by the caller before LoadSettings: a project window is active, and its sub-project.
    bool HasItem = false;
    QVariant GCID;
    // Set by the caller before LoadSettings: project windows are open, active or not. The
    // general settings (decimals, region) stay as they are until every project is closed.
    bool ProjectsOpen = false;
    void setProjectConnection(QSqlDatabase project) { m_project = std::move(project); }

    // The page to show first for the project window's current page (0 basic information ... 8 reports).
    static Page PageOfProjectPage(int projectPage);
    void showPage(Page page);

    void LoadSettings();
    // After OK: the split-mixes option of the project's sub-project was written with another value
    // than it had, so that the project's sheets are to be calculated again.
    bool projectOptionChanged() const { return m_projectOptionChanged; }

    void accept() override;
    void reject() override;
    // The page of the tab shown, under "参数设置".
    QString helpTopic() const override;

private:
    QWidget *makeGeneralPage();
    QWidget *makeMaterialsPage();
    QWidget *makePrintingPage();
    void setUpAdjustmentGrid();
    void setUpReportGrid();

    void fillProvinces();
    void fillCities(const QString &province);
    void loadProjectOption();
    ConfigSettings settingsFromControls() const;
    void showMessage(const QString &text);

    void cbSYSFChange();
    void cbFXMCChange();
    void ckdyDLQFClick();
    void ehZSTZTitleClick(int section);
    void ehZSTZDblClick(const QModelIndex &index);
    void ehBGBHDblClick(const QModelIndex &index);
    bool isChangedFormula(int row) const;

    void beginEdits();
    void finishEdits(bool keep);

    QSqlDatabase m_system;
    QSqlDatabase m_project;
    UserPrompter &m_prompter;
    std::unique_ptr<SqlTransaction> m_edits;
    bool m_filling = false;
    bool m_loadedSplitMixes = true; // the option of the project's sub-project as loaded
    bool m_projectOptionChanged = false;

    QTabWidget *tcConfig = nullptr;
    QComboBox *cbSYSF = nullptr;
    QComboBox *cbSYCS = nullptr;
    QCheckBox *ckZDBC = nullptr;
    QCheckBox *ckAuUp = nullptr;
    QSpinBox *neWSJG = nullptr;
    QSpinBox *neWSJE = nullptr;
    QCheckBox *ckcjFJPB = nullptr;
    QTableView *ehZSTZ = nullptr;
    QComboBox *cbdyBBMB = nullptr;
    QCheckBox *ckdyDYWL = nullptr;
    QCheckBox *ckdyDLQF = nullptr;
    QComboBox *cbFXMC = nullptr;
    QTableView *ehBGBH = nullptr;
    GridTableModel *m_adjustments = nullptr;
    GridTableModel *m_reports = nullptr;
};
