#pragma once

#include "workbench/pickers/EquipmentSearch.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QSqlRecord>

#include <optional>

class GridTableModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// What the picker needs from the quantity sheet in the add mode.
class EquipmentPickerOwner
{
public:
    virtual ~EquipmentPickerOwner() = default;
    virtual qint64 subProjectId() const = 0;     // GCID
    // Called after every attempt to add: requery the main-material list, go to the added row
    // and mark the materials changed when there is one.
    virtual void mainMaterialsAdded(const std::optional<AddedMainMaterial> &added) = 0;
};

// Picks a row of the equipment-material library SCB (reachable by name on the connection the
// caller gives). Modes 1, 2 (equipment only) and any other value but 3: modal, OK hands back
// pickedRow(). Mode 3: non-modal and on top; OK, a double click or a typed quantity adds the
// row to the owner's main materials and equipment, and the window frees itself on closing.
class TfrmTHZS : public QDialog
{
    Q_OBJECT

public:
    enum Column { ColDH, ColMC, ColGG, ColDW, ColSB, ColSL, ColSCJG, ColDZ, ColBZXS, ColYSFL, ColXHXS, ColLY, ColZL,
                  ColBeiZhu };

    explicit TfrmTHZS(const QSqlDatabase &connection, QWidget *parent = nullptr);

    // Set by the caller before showing.
    int Mode = 1;
    QString ItemWord;
    QString LocateMC;
    QString LocateGG;
    int ZLB = 0;
    QString ParentID;
    EquipmentPickerOwner *Owner = nullptr;

    // The library row current when OK was pressed (every column of SCB); empty if none.
    QSqlRecord pickedRow() const;
    // The number of rows listed now and the current one in the grid's order (-1 for none).
    int rowCount() const;
    int currentRow() const;

    QLabel *lbHint;
    QComboBox *cbFL;
    QComboBox *cbZL;
    QLineEdit *beSXCL;
    QTableView *ehSBCL;     // shows qrSBCL in the order chosen by a title click
    GridTableModel *qrSBCL; // the library rows in PX order
    QPushButton *RzBB_OK;
    QPushButton *RzBB_Cancel;

    // The add mode stays on top and frees itself on closing.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void setUpGrid();
    void FormShow();
    void RzBB_OKClick();
    void cbFLChange();
    void cbZLChange();
    void beSXCLButtonClick();
    void resetSearch();
    void quantityTyped(const QModelIndex &index, double quantity);
    void sortByColumn(int column);
    bool gridKey(int key);
    QModelIndex cellAfterEnter(const QModelIndex &current) const;
    void reload();
    void locate();
    // The row of qrSBCL shown at a row of the grid, or -1.
    int libraryRow(int row) const;
    void addCurrentRow(double quantity);
    void inform(const QString &text);

    QSqlDatabase m_connection;
    QSortFilterProxyModel *m_sorted;
    EquipmentFilter m_filter;
    QSqlRecord m_picked;
    bool m_shown = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
