#pragma once

#include "core/data/SqlStatement.h"
#include "libraries/equipment/EquipmentLibraryGrid.h"
#include "libraries/equipment/EquipmentLibrarySession.h"

#include <QDialog>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class TfrmReadXLS;

// The equipment-material library editor: one library at a time is extracted to a working copy,
// its rows are edited in the grid, and the copy is packed back when another library is chosen
// or the window closes.
class TfrmWHSBCL : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmWHSBCL(QWidget *parent = nullptr);
    ~TfrmWHSBCL() override;

    QComboBox *cbZCBB;
    QComboBox *cbFL;
    QComboBox *cbZL;
    QLineEdit *beSXCL;
    QToolButton *btnClose;
    EquipmentLibraryView *ehSBCL;
    QMenu *pmSBCL;

    const EquipmentLibrarySession &session() const { return m_session; }
    EquipmentLibraryModel *model() const { return m_model; }

    // The commands of the popup menu.
    void insertBlankRow();
    void insertCopiedRow();
    void deleteRow();
    void tidyInitials();
    void setSelectedToCurrentValue();
    // "市场价格清零" and "导出Excel" (uWHSBCLFiles.cpp).
    void clearMarketPrices();
    void exportWorkbook();
    // "删除本期材料库", "导出材料库", "导入材料库" and "生成新材料库-按照当前库" (uWHSBCLFiles.cpp).
    void deleteLibrary();
    void exportLibraryArchive();
    void importLibraryArchive();
    void copyToNewLibrary();
    // "导入Excel" and "导入市场价" through the Excel import window (uWHSBCLExcel.cpp); matchMode 1
    // matches rows by name, model and unit, 2 by code.
    void importWorkbookRows();
    void importMarketPrices(int matchMode, const QString &caption);
    // Moves the selected rows to the place of the row shown at targetRow.
    void moveSelectedRows(int targetRow);
    void search();

    // Packs the library back before closing; stays open when that fails.
    void done(int result) override;

private:
    // Runs an insert that gives the new row's PX and makes that row current.
    void insertRow(const std::function<std::optional<qint64>(QString *error)> &insert);
    void createControls();
    void createMenu();
    QAction *addCommand(const QString &caption, void (TfrmWHSBCL::*slot)(), const QKeySequence &shortcut = {});
    void fillLibraries();
    bool packLibraryBack();
    // Asks for the name of a library to write: trimmed, and asked about when a library of that
    // name exists; empty when the user cancelled.
    QString askNewLibraryName(const QString &title, const QString &label, const QString &proposed);
    // Packs the open library back, writes library name and opens it; the library open before
    // comes back when the write fails (a cancelled write has no error).
    void writeLibraryAndOpen(const QString &name, const std::function<bool(QString *error)> &write);
    // Shows the import window made for this library, the editor blocked while it is open.
    void startImport(TfrmReadXLS *window);
    void libraryRowsImported(qint64 formerLastPx);
    void marketPricesImported();
    // Lists the library files again and opens name (the first library when it is gone).
    void reopenLibraries(const QString &name);
    void chooseLibrary(const QString &name);
    void showLibrary();
    void refillCategories();
    // Every row of the library, with the filter boxes and the search cleared.
    void showAllRows();
    // A category (ZL) or transport class (YSFL) chosen in its box; the other box shows all.
    void filterBy(const QString &field, const QString &text);
    void setFilterBoxes(const QString &category, const QString &transportClass);
    void sortByTitle(int column);
    void readRows(const BoundStatement &statement);
    void reread();
    void makeCurrent(int sourceRow, int column);
    int currentSourceRow() const;
    std::optional<qint64> currentValue(const QString &field) const;
    int sourceRowOfPx(qint64 px) const;
    qint64 pxOfShownRow(int row) const;
    QModelIndex nextCellAfterEnter(const QModelIndex &current) const;
    void reportFailure(bool ok, const QString &error);
    // The IDs of the rows with a selected cell, in the order of the selection.
    QList<qint64> selectedIds() const;

    EquipmentLibrarySession m_session;
    EquipmentLibraryModel *m_model = nullptr;
    EquipmentLibraryProxy *m_proxy;
    BoundStatement m_rows;
};
