#pragma once

#include "workbench/project/ProjectPageForm.h"
#include "workbench/quantity/DivisionTree.h"
#include "workbench/quantity/QuotaRows.h"
#include "workbench/quantity/SheetLibraries.h"

#include <QWidget>

#include <memory>
#include <optional>

class FrozenFirstColumn;
class GridTableModel;
class GridTreeModel;
class SheetGridModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeView;

// The quantity sheet: the page form of the building, installation (or maintenance) and
// demolition pages. On the left the division tree, on the right the quota rows of the chosen
// division over the quota-library panel. The sheet attaches the labour/material/machine
// library, the equipment-material library and the chosen quota book while it lives.
class TfrmGCL : public QWidget, public ProjectPageForm
{
    Q_OBJECT

public:
    // Columns of the quota grid dtDE.
    enum Column { ColBH, ColXM, ColDW, ColJSS, ColSL, ColJJ, ColHJ, ColRG, ColCL, ColJX, ColBeiZhu };
    // Tabs of the lower panel pcDEFS.
    enum Tab { TabTXZM, TabCZSM, TabZMCJ, TabDETZ, TabXMZS };

    explicit TfrmGCL(QWidget *parent = nullptr);
    ~TfrmGCL() override;

    // Handed over by the project window before InitSheet.
    int ZLB = 2;
    int FXMC = 0;
    int GCLX = 0;
    QString GCID;
    QString JYLJ;
    QString SBCLK;
    // Read back when the page is left: 7 when rows changed; main materials or equipment changed.
    int Tag = 0;
    bool ZCSBChanged = false;

    QWidget *widget() override { return this; }
    void load(const PageFormInput &input) override;
    PageFormChanges close() override;

    void InitSheet();
    // Switches to the version at this position of the version box, keeping the chosen division.
    void cbDEBBChange(int index);
    void SetDefaultChapter();
    // Keeps the division flags in step after rows were added or removed under the division
    // (every division when the code is empty).
    void RefreshItemDataFlags(const QString &division);

    const CodePrefix &codePrefix() const { return m_prefix; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Layout (uGCL.cpp).
    QWidget *createDivisionPane();
    QWidget *createQuotaPane();
    QWidget *createLibraryPanel();
    QWidget *createChapterTab();
    QWidget *createChapterNotesTab();
    void createModels();
    void createQuotaModel();
    void createLibraryModels();
    void attachVersion(int index);
    void afterDivisionChange(const DivisionChange &change);
    void readSettings();
    void writeSettings() const;
    void showMessage(const QString &text) const;

    // Division tree (uGCL.cpp).
    void ckShowDEXMClick();
    void dtXMHFChangeNode();
    int currentDivisionId() const;
    void selectDivision(int id);
    void N1Click();
    void N2Click();
    void renameDivision(int id, const QString &name);

    // Quota rows (uGCLRows.cpp).
    void loadGrid();
    void editQuotaCell(const QModelIndex &index, const QVariant &value);
    int currentRowId() const;
    QVariant currentField(const QString &field) const;
    void requeryGrid(int rowId, int column);
    void N15Click(bool lumpSum, bool atEnd);
    void N25Click();
    void updateRowCommands();
    QModelIndex nextCellOnEnter(const QModelIndex &current);
    QVariant quotaCellRole(const QModelIndex &index, int role) const;
    void showOutcome(const RowOutcome &outcome);

    // Library panel (uGCLLibrary.cpp).
    void pcDEFSChange(int tab);
    void loadChapterTab();
    void dtZJMCChangeNode();
    void qrBZDEAfterScroll();
    void listQuotas(const BoundStatement &statement, bool search);
    void beTXBHSearch();
    void beTXXMButtonClick();
    void ehBZDEDblClick();
    void ckAutoGotoDEKClick();
    void showChapterNote();
    void toggleLowerPane();

    QSqlDatabase m_db;
    std::unique_ptr<SheetLibraries> m_libraries;
    std::optional<DivisionTree> m_tree;
    std::optional<QuotaRows> m_rows;
    QList<QuotaVersion> m_versions;
    CodePrefix m_prefix;
    QString m_rememberedChapter;
    bool m_searching = false;
    bool m_loaded = false;

    QTreeView *dtXMHF = nullptr;
    GridTreeModel *qrXMHF = nullptr;
    QCheckBox *ckShowDEXM = nullptr;
    QToolButton *btAddItem = nullptr;
    QToolButton *btDeleteItem = nullptr;

    QTreeView *dtDE = nullptr;
    SheetGridModel *qrDE = nullptr;
    FrozenFirstColumn *m_frozen = nullptr;
    QToolButton *btInsert = nullptr;
    QToolButton *btInsertLumpSum = nullptr;
    QToolButton *btFormula = nullptr;
    QWidget *ehYSB = nullptr;

    QSplitter *RzSplitter1 = nullptr;
    QToolButton *btHotSpot = nullptr;
    QTabWidget *pcDEFS = nullptr;
    QComboBox *cbDEBB = nullptr;
    QCheckBox *ckAutoGotoDEK = nullptr;
    QTreeView *dtZJMC = nullptr;
    GridTreeModel *qrZJMC = nullptr;
    QTableView *ehBZDE = nullptr;
    GridTableModel *qrBZDE = nullptr;
    QPlainTextEdit *rmZSNR = nullptr;
    QSplitter *pnDEZS = nullptr;
    QLineEdit *beTXBH = nullptr;
    QLineEdit *beTXXM = nullptr;
    QTreeView *dtZJZS = nullptr;
    GridTreeModel *qrZJZS = nullptr;
    QPlainTextEdit *rmZJZS = nullptr;
};
