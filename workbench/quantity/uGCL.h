#pragma once

#include "workbench/project/ProjectPageForm.h"
#include "workbench/pickers/uTHZS.h"
#include "workbench/quantity/DivisionMaterials.h"
#include "workbench/quantity/DivisionTree.h"
#include "workbench/quantity/QuotaAdjustments.h"
#include "workbench/quantity/QuotaComponents.h"
#include "workbench/quantity/QuotaRows.h"
#include "workbench/quantity/RowOperations.h"
#include "workbench/quantity/SheetLibraries.h"

#include <QPersistentModelIndex>
#include <QWidget>

#include "core/gridkit/GridColumn.h"

#include <functional>
#include <memory>
#include <optional>

class FrozenFirstColumn;
class QAbstractItemDelegate;
class QAction;
class GridTableModel;
class GridTreeModel;
class SheetGridModel;
class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeView;

// The quantity sheet: the page form of the building, installation (or maintenance) and
// demolition pages. On the left the division tree, on the right the quota rows of the chosen
// division over the quota-library panel. The sheet attaches the labour/material/machine
// library, the equipment-material library and the chosen quota book from its load to its close;
// the form is kept between visits of its page.
class TfrmGCL : public QWidget, public ProjectPageForm, public EquipmentPickerOwner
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
    bool holdsChanges() const override;

    void InitSheet();
    // Switches to the version at this position of the version box, keeping the chosen division.
    void cbDEBBChange(int index);
    void SetDefaultChapter();
    // Keeps the division flags in step after rows were added or removed under the division
    // (every division when the code is empty).
    void RefreshItemDataFlags(const QString &division);

    const CodePrefix &codePrefix() const { return m_prefix; }

    // Opens the Excel import of quantities for this sheet ("读入Excel数据"); set by the project
    // window from the registered one, since the import lies above the sheet.
    std::function<void(TfrmGCL &sheet)> openExcelImport;
    // Where an Excel import of quantities writes: the current bottom division, or the division of
    // the current quota row; nothing elsewhere.
    struct ExcelImportPlace {
        QString division;
        QString divisionName;
        int HFPX = 0;
        QString versionKeyword;
    };
    std::optional<ExcelImportPlace> excelImportPlace() const;
    QSqlDatabase connection() const { return m_db; }
    // After an Excel import into division: the sheet is changed, the grid requeried on the first
    // imported row (order firstOrder) and the division flags refreshed.
    void excelRowsImported(qint64 firstOrder, const QString &division);

    // The equipment-material picker adds items to the division shown on the materials tab.
    qint64 subProjectId() const override { return GCID.toLongLong(); }
    void mainMaterialsAdded(const std::optional<AddedMainMaterial> &added) override;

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
    void followDecimals();
    void afterDivisionChange(const DivisionChange &change);
    void readSettings();
    void writeSettings() const;
    void showMessage(const QString &text) const;
    // Tag 7 for a change whose reach is the whole sheet.
    void markSheetChanged();

    // Division tree (uGCL.cpp).
    void ckShowDEXMClick();
    void dtXMHFChangeNode();
    int currentDivisionId() const;
    QVariant divisionCellRole(const QModelIndex &index, int role) const;
    void selectDivision(int id);
    void N1Click();
    void N2Click();
    void renameDivision(int id, const QString &name);

    // Quota rows (uGCLRows.cpp).
    void sizeQuotaColumns();
    void loadGrid();
    void editQuotaCell(const QModelIndex &index, const QVariant &value);
    int currentRowId() const;
    QVariant currentField(const QString &field) const;
    void requeryGrid(int rowId, int column);
    // The edited row read again in place, when the grid shows it (rowId) and its edit can have
    // changed nothing else the grid shows; false when the grid has to be read again.
    bool refreshEditedRow(const QModelIndex &row, int rowId, bool code);
    void refreshDivisionFlags(const QString &division);
    void requeryDivisionTree();
    // The commands, the lower tab and the library list follow the current quota row.
    void followCurrentRow();
    void createRowCommands(QWidget *pane, QVBoxLayout *bar);
    void N15Click(bool lumpSum, bool atEnd);
    void N12Click();
    void N25Click();
    void N16Click();
    void N24Click();
    // The ID of the row shown above (aboveFirst) or below, else on the other side; 0 for none.
    int rowIdBeside(const QModelIndex &current, bool aboveFirst) const;
    void dropUntouchedRow();
    // Escape closing an editor without writing may leave a row nothing was typed into.
    void watchEscapes(QAbstractItemDelegate *frozen);
    void N5Click();
    void N6Click();
    void N8Click();
    void N9Click();
    // "工程合并" (uGCLMerge.cpp).
    void N11Click();
    void moveRow(bool up);
    void dtDEDblClick(const QModelIndex &index);
    void afterRowsChanged(const RowOutcome &outcome, int rowId, int column);
    QList<int> selectedQuotaRows() const;
    void updateRowCommands();
    bool enterStartsEdit();
    QModelIndex nextCellOnEnter(const QModelIndex &current);
    QVariant quotaCellRole(const QModelIndex &index, int role) const;
    bool unknownCode(const QModelIndex &index) const;
    bool priceOnly(const QModelIndex &index) const;
    // A change of the row's quantity or price alone (rowOnly) reaches only that row.
    void showOutcome(const RowOutcome &outcome, bool rowOnly = false);

    // Library panel (uGCLLibrary.cpp).
    void pcDEFSChange(int tab);
    void loadChapterTab();
    void dtZJMCChangeNode();
    void qrBZDEAfterScroll();
    void listQuotas(const BoundStatement &statement, bool search);
    void keepList();
    bool showKeptList();
    // Lists the whole book with the quota of this code current (when the book has it).
    void listBookAt(const QString &code);
    // Makes the listed quota of this code current; false when the list lacks it.
    bool goToListedCode(const QString &code);
    void dtDEBHChange(const QString &typed);
    bool returnToLibraryList();
    bool searchBoxEvent(QLineEdit *box, QEvent *event);
    bool libraryListKey(const QKeyEvent *key);
    void beTXBHSearch();
    void beTXXMButtonClick();
    // True when the quota went in.
    bool ehBZDEDblClick();
    void ckAutoGotoDEKClick();
    void showChapterNote();
    void toggleLowerPane();

    // A flat grid of a lower tab, edited by key presses (a double click is a command there).
    static QColor divisionLevelColour(int level);
    // The background of a price that differs from the book's.
    static QColor changedPriceColour();
    static QTreeView *createTabGrid(QWidget *parent, const QString &name,
                                    std::function<QModelIndex(const QModelIndex &)> enterRule = {});
    SheetGridModel *createTabModel(QTreeView *view, QList<GridColumn> columns, const QString &table);
    // Keeps a tab grid's first column, its kind, in sight while the narrow tab scrolls right,
    // with the tab's menu on it too; once its model is bound.
    static void freezeKindColumn(QTreeView *view);

    // Component lines (uGCLComponents.cpp).
    QWidget *createComponentTab();
    void loadComponents();
    void editComponent(const QModelIndex &index, const QVariant &value);
    void ehZMCJDblClick(const QModelIndex &index);
    // Adds (tag 0) or replaces (tag 2) an item from the labour/material/machine library.
    void MenuItem1Click(int tag);
    void MenuItem2Click();
    void afterComponentChange(const ComponentOutcome &outcome, const QPersistentModelIndex &editedLine = {});
    void updateComponentCommands();
    QVariant componentCellRole(const QModelIndex &index, int role) const;

    // Quota adjustments (uGCLAdjustments.cpp).
    QWidget *createAdjustmentTab();
    void loadAdjustments();
    void N18Click();
    void editAdjustment(const QModelIndex &index, const QVariant &value);
    void ehDETZCellClick(const QModelIndex &index);
    void ehDETZTitleClick(int section);
    void ehDETZDblClick(const QModelIndex &index);
    void afterAdjustmentChange(bool ok, const QString &error, int lineId);
    QVariant adjustmentCellRole(const QModelIndex &index, int role) const;

    // Main materials and equipment (uGCLMaterials.cpp).
    QWidget *createMaterialTab();
    void loadMaterials();
    void editMaterial(const QModelIndex &index, const QVariant &value);
    void MenuItem4Click(int tag);
    void deleteMaterials();
    void N23Click();
    QList<int> selectedMaterials() const;
    void requeryMaterials(int itemId);
    void updateMaterialCommands();

    // The result view (uGCLResults.cpp).
    QWidget *createResultGrid(QWidget *parent);
    void tbCKJGClick();
    void showResults();
    void hideResults();

    QSqlDatabase m_db;
    std::unique_ptr<SheetLibraries> m_libraries;
    std::optional<DivisionTree> m_tree;
    std::optional<QuotaRows> m_rows;
    std::optional<RowOperations> m_operations;
    QList<int> m_clipboard;
    // A quota went in by a key typed in the library list: Enter in the grid goes back there.
    bool m_listInsertion = false;
    QList<QuotaVersion> m_versions;
    // The codes of the attached book, by which rows with a code it lacks are marked.
    std::optional<QSet<QString>> m_bookCodes;
    CodePrefix m_prefix;
    QString m_rememberedChapter;
    bool m_searching = false;
    // The library list as the chapter tab was left (or the lower pane closed), shown again when
    // the tab comes back; the list of another version is not kept.
    struct KeptList {
        BoundStatement statement;
        bool search = false;
        QVariant quotaId;
    };
    std::optional<KeptList> m_keptList;
    int m_shownTab = 0;
    // The library list shows the quotas whose code holds the text typed in the code cell.
    bool m_listFilteredByCode = false;
    bool m_loaded = false;

    QTreeView *dtXMHF = nullptr;
    GridTreeModel *qrXMHF = nullptr;
    QCheckBox *ckShowDEXM = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;

    QTreeView *dtDE = nullptr;
    SheetGridModel *qrDE = nullptr;
    FrozenFirstColumn *m_frozen = nullptr;
    QAction *N15 = nullptr;
    QAction *N17 = nullptr;
    QAction *N11 = nullptr;
    QAction *N25 = nullptr;
    QAction *N16 = nullptr;
    QAction *N24 = nullptr;
    QAction *N5 = nullptr;
    QAction *N6 = nullptr;
    QAction *N8 = nullptr;
    QAction *N9 = nullptr;
    QAction *N21 = nullptr;
    QAction *acMoveUp = nullptr;
    QAction *acMoveDown = nullptr;
    QAction *N18 = nullptr;
    QAction *N12 = nullptr;
    QAction *tbCKJG = nullptr;
    QWidget *m_quotaBar = nullptr;
    QTreeView *ehYSB = nullptr;
    GridTreeModel *mt_YSB = nullptr;
    QStackedWidget *m_upperStack = nullptr;
    bool m_resultsClosedPane = false;
    QList<int> m_openPaneSizes;

    std::optional<QuotaComponents> m_components;
    std::optional<QuotaAdjustment> m_adjustment;
    std::optional<ConditionAdjustments> m_conditions;
    std::optional<DivisionMaterials> m_materials;
    std::function<void(const PageFormChanges &)> m_runLeavingSteps;
    // What the changes behind Tag 7 reached: a few rows' quantities, or more.
    SheetEdits m_edits;
    QTreeView *ehZMCJ = nullptr;
    SheetGridModel *qrZMCJ = nullptr;
    int m_componentQuota = 0;
    QAction *MenuItem1 = nullptr;
    QAction *MenuItem2 = nullptr;
    QAction *MenuItem3 = nullptr;
    QTreeView *ehDETZ = nullptr;
    SheetGridModel *qrDETZ = nullptr;
    QLabel *lzsFLMC = nullptr;
    QTreeView *ehXMZS = nullptr;
    SheetGridModel *qrXMZS = nullptr;
    QString m_materialDivision;
    QAction *MenuItem4 = nullptr;
    QAction *MenuItem5 = nullptr;
    QAction *MenuItem6 = nullptr;
    QAction *N23 = nullptr;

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

// The Excel import of quantities that every quantity sheet opens; the import window, in a folder
// above the sheet, registers it at the start.
void registerQuantityExcelImport(std::function<void(TfrmGCL &sheet)> opener);
const std::function<void(TfrmGCL &sheet)> &registeredQuantityExcelImport();
