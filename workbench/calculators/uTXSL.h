#pragma once

#include "workbench/calculators/ShapeCalculator.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The shape-quantity calculator: the volume or area of a standard shape from its formula and
// the values of its named dimensions, times the number of shapes.
class TfrmTXSL : public QDialog
{
    Q_OBJECT

public:
    enum Column { ColCSM, ColCSZ, ColMS };

    explicit TfrmTXSL(QWidget *parent = nullptr);

    QString QuotaCode;
    QString ShapeName;
    QString Formula;
    double Result = 0;

    // Reads the catalogue and selects the shape the quota code asks for; false with the
    // reason shown when the catalogue cannot be read.
    bool LoadShapes();
    void accept() override;

    // Runs the calculator modally; its term after OK, else nothing.
    static std::optional<CalculatedTerm> calculate(QWidget *parent, const QString &quotaCode);

    QTreeWidget *tvShapes;
    QTableWidget *grParams;
    QLineEdit *edFormula;
    QSpinBox *seCount;
    QLabel *imPicture;
    QLabel *lbHint;

private:
    void shapeChanged(QTreeWidgetItem *current);
    QList<ShapeParameter> parameters() const;

    ShapeCatalogue m_catalogue;
};
