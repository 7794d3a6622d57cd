#pragma once

#include "workbench/calculators/HardwareCalculator.h"

#include <QDialog>

#include <optional>

class GridTableModel;
class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

// The hardware-weight calculator: the theoretical weight of steel or conductors from their
// dimensions, or a value picked from the item's model table.
class TfrmWJJS : public QDialog
{
    Q_OBJECT

public:
    enum Column { ColCSM, ColCSZ, ColMS };

    explicit TfrmWJJS(QWidget *parent = nullptr);

    QString QuotaCode;
    QString ItemName;
    QString Formula;
    double Result = 0;
    QString PickColumn;

    // Reads the catalogue and selects the item the quota code asks for; false with the
    // reason shown when the catalogue cannot be read.
    bool LoadItems();
    void accept() override;

    // Runs the calculator modally; its term after OK, else nothing.
    static std::optional<CalculatedTerm> calculate(QWidget *parent, const QString &quotaCode);

    QTreeWidget *tvItems;
    QTableWidget *grParams;
    QTableView *grModels;
    QLabel *lbFormula;
    QLineEdit *edJSS;
    QLineEdit *edResult;
    QLabel *imPicture;
    QLabel *lbHint;

private:
    void arrangeWidgets();
    void itemChanged(QTreeWidgetItem *current);
    void fillParameters(const HardwareItem &item);
    void fillModels(const HardwareItem &item);
    void quantityChanged(QTableWidgetItem *cell);
    void pickModel(int row);

    HardwareCatalogue m_catalogue;
    GridTableModel *m_models = nullptr; // the model table of the current item
    HardwareItem m_item;
    QList<HardwareParameter> m_parameters;
};
