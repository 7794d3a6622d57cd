#pragma once

#include "costing/materials/MaterialSummary.h"
#include "workbench/project/ProjectPageForm.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class AttachedWorkingCopy;
class QAction;
class GridTableModel;
class MainMaterialBulk;
class MainMaterialList;
class PriceList;
class QCheckBox;
class QColor;
class QComboBox;
class QKeyEvent;
class QKeySequence;
class QLineEdit;
class QMenu;
class QModelIndex;
class QTabBar;
class QTabWidget;
class QToolBar;
class QTreeView;
class QTreeWidget;
class SheetGridModel;

// The material summary: the page form of the material page. For one sheet kind at a time it
// shows beside the division tree the main materials and the equipment with an equipment-material
// library below them, and the material and machine price lists. Closing writes prices, names
// and options back and reports which sheet kinds must be recalculated.
class TfrmCJHZ : public QWidget, public ProjectPageForm
{
    Q_OBJECT

public:
    // Pages of pcCJHZ.
    enum Page { PageZCHZ, PageSBHZ, PageCLHZ, PageJXHZ };
    // Sub-pages of the two list pages.
    enum SubPage { SubPageLibrary, SubPageAdjustments };

    explicit TfrmCJHZ(QWidget *parent = nullptr);
    ~TfrmCJHZ() override;

    // Handed over by the project window before InitForm.
    int FXMC = 0;
    QString GCID;
    QString JYLJ;
    QString SBCLK;
    int LastZLB = 0;
    // Read back when the page is left.
    int Tag = 0;
    QStringList ChangedZLB;

    QWidget *widget() override { return this; }
    void load(const PageFormInput &input) override;
    PageFormChanges close() override;
    bool holdsChanges() const override;

    void InitForm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One of the two list pages (main materials, equipment) with its lower pane.
    struct ListPage {
        int itemKind = 33;
        QTreeView *tree = nullptr;
        SheetGridModel *model = nullptr;
        QAction *insert = nullptr;
        QAction *insertSame = nullptr;
        QAction *remove = nullptr;
        QAction *up = nullptr;
        QAction *down = nullptr;
        QAction *replace = nullptr;
        QAction *restoreMenu = nullptr;
        QAction *readExcel = nullptr;
        // The commands whose captions name the item word, each with its caption (%1 the word).
        QList<std::pair<QAction *, QString>> wordCaptions;
        QCheckBox *split = nullptr;
        QCheckBox *feeBase = nullptr;
        QCheckBox *autoFind = nullptr;
        QTabWidget *lower = nullptr;
        QComboBox *library = nullptr;
        QTreeWidget *categories = nullptr;
        QLineEdit *search = nullptr;
        QTreeView *libraryGrid = nullptr;
        GridTableModel *libraryModel = nullptr;
        QTreeView *adjustments = nullptr;
        GridTableModel *adjustmentModel = nullptr;
    };
    // One of the two price pages (materials, machines).
    struct PricePage {
        QTreeView *grid = nullptr;
        SheetGridModel *model = nullptr;
        bool marked = false;
    };

    // Frame (uCJHZ.cpp).
    // A command of a view: an entry of its popup menu and a button on its toolbar (or, on a
    // narrow page, an entry of the toolbar's overflow menu); the button carries objectName too.
    static QAction *addCommand(QWidget *view, QToolBar *bar, const QString &caption, const QString &objectName,
                               const QKeySequence &shortcut = {});
    // The background of a division that is not a bottom division, by its depth.
    static QColor divisionColour(int level);
    QWidget *createDivisionPane();
    void tcGCLXChange();
    int openingSheet() const;
    void pcCJHZChange();
    void pcCJHZChanging(int page);
    void markSheet();
    int currentPage() const;
    void readSettings();
    void writeSettings() const;
    void showMessage(const QString &text) const;

    // Division tree (uCJHZ.cpp).
    void ckShowCJClick();
    void dtXMHFChangeNode();
    QVariant currentDivisionField(const QString &field) const;
    void N1Click();
    void N2Click();
    void editDivision(const QModelIndex &index, const QVariant &value);
    void reloadTreeAt(const QString &field, const QVariant &value);
    void refreshDivisionFlags();

    // Price lists (uCJHZPrices.cpp).
    QWidget *createPricePage(int kind);
    void createPriceModel(int kind);
    PricePage &pricePage(int kind);
    PriceList priceList(int kind) const;
    void openPriceList(int kind);
    void editPrice(int kind, const QModelIndex &index, const QVariant &value);
    void N3Click(int kind);
    void Excel1Click(int kind);
    // "导入市场价": market prices from a workbook, matched by name, model and unit
    // (match mode 1) or by code (2).
    void N5Click(int kind, int matchMode, const QString &itemCaption);
    void pricesImported(int kind);
    void markPrices(int kind);

    // Main-material and equipment lists (uCJHZLists.cpp).
    QWidget *createListPage(ListPage &page);
    QWidget *createListBar(ListPage &page, QWidget *parent);
    void createListModels(ListPage &page);
    ListPage &listPage();
    MainMaterialList currentList() const;
    void openList();
    void dtZCHZChangeNode();
    void editListCell(const QModelIndex &index, const QVariant &value);
    QModelIndex nextListCell(const ListPage &page, const QModelIndex &current);
    int currentListId() const;
    QVariant currentListField(const QString &field) const;
    void requeryList(int rowId, int column);
    void MenuItem3Click(bool asCommand);
    void N38Click();
    void MenuItem4Click();
    void moveItem(bool up);
    static QVariant listCellRole(const SheetGridModel *model, const QModelIndex &index, int role);

    // Commands over the whole list or a selection (uCJHZCommands.cpp).
    void createListCommands(ListPage &page, QToolBar *bar);
    // Names the item word ("主材", "设备", "配件") in the captions of the page's commands.
    static void SetMenuCaptions(ListPage &page, const QString &word);
    QAction *addUniformSetting(QWidget *view, const QString &caption, const QString &objectName, const QString &field,
                               const QStringList &values);
    void createRestoreCommands(ListPage &page, const QString &suffix);
    void createExcelCommands(ListPage &page, QToolBar *bar, const QString &suffix);
    QList<int> selectedItemIds(const ListPage &page) const;
    MainMaterialBulk currentBulk() const;
    void N17Click(int tag, const QString &caption);
    void N11Click();
    void listDoubleClicked(const QModelIndex &index);
    void d1Click(const QString &field, const QString &value);
    void N29Click();
    void N32Click(int tag);
    // "导入市场价" of a list page: market prices from a workbook, matched by name, model and unit
    // (match mode 1) or by code (2).
    void N36Click(int itemKind, int matchMode, const QString &itemCaption);
    // "读入Excel数据": new items of the list page from a workbook, into the focused division.
    void N12Click();
    // After an Excel import into the list of sheet kind zlb: the sheet kind is marked, and the
    // list shown again when it is the one on screen, on the first new row when rows were added
    // (their division flags refreshed first) or else on the row it showed.
    void listImported(int zlb, int itemKind, std::optional<qint64> firstNewOrder);

    // Library browser, adjustments and supply options (uCJHZLibrary.cpp).
    QWidget *createLowerPane(ListPage &page);
    QWidget *createLibraryTab(ListPage &page);
    QWidget *createAdjustmentTab(ListPage &page);
    void createLowerModels(ListPage &page);
    void cbCLKChange(bool fromUser);
    void fillCategories();
    void tlCLFLChangeNode(ListPage &page);
    void beSXCLButtonClick(ListPage &page);
    void resetLibrary(ListPage &page);
    void pcZCFSChange(ListPage &page);
    // True when the library row went into the list.
    bool ehCLKDblClick(ListPage &page);
    bool libraryKeyPressed(ListPage &page, const QKeyEvent *event);
    void openAdjustments(ListPage &page);
    void adjustmentEdited(ListPage &page, const QModelIndex &index);
    void restoreAdjustment(ListPage &page, const QModelIndex &index);
    void toggleAdjustments(ListPage &page);
    void ckJGYGClick(bool checked);
    void ckJQJGCClick(bool checked);
    void ckZSAutoFindClick(bool checked);
    void dtZCHZDHChange(ListPage &page, const QString &typed);
    bool takeLookedUpCode(ListPage &page, int rowId);
    SupplyOptions supplyOptions() const;

    QSqlDatabase m_db;
    bool Busy = false;
    QString ZLB = QStringLiteral("2");
    QString ItemWord = QStringLiteral("主材");
    MaterialSummaryMarks m_marks;
    std::unique_ptr<AttachedWorkingCopy> m_library;
    // A library row was taken by typing its quantity: Enter in the list goes back to the library.
    bool m_takenByTyping = false;

    QTabBar *tcGCLX = nullptr;
    QTreeView *dtXMHF = nullptr;
    SheetGridModel *qrXMHF = nullptr;
    QAction *btAddItem = nullptr;
    QAction *btDeleteItem = nullptr;
    QCheckBox *ckShowCJ = nullptr;
    QTabWidget *pcCJHZ = nullptr;
    int m_shownPage = PageZCHZ;
    // Set while the division tree is read again for its flags: the list keeps its rows.
    bool m_refreshingDivisions = false;
    std::array<ListPage, 2> m_lists;
    std::array<PricePage, 2> m_prices;
};
