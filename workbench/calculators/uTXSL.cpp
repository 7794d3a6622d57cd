/*
 * A modal dialog that lists the shape catalogue as a category tree and shows the selected shape's
 * picture and formula. The user edits its parameter values, which start at the defaults read from
 * the descriptions. On OK the formula is filled with the values and the shape count through
 * calculateShapeTerm, evaluated by DM->JSGS, and the term is kept in ShapeName, Formula and
 * Result. calculate sets QuotaCode before LoadShapes because the preselection reads it, and
 * LoadShapes runs before exec.
 */
#include "workbench/calculators/uTXSL.h"

#include "core/data/uDM.h"
#include "core/gridkit/GridKitWidgets.h"
#include "workbench/pickers/CatalogueDialogLayout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Holds a shape's index in m_catalogue.shapes(); category nodes carry none.
constexpr int ShapeRole = Qt::UserRole;

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Name and description cells are for display; only the value column can be edited.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

TfrmTXSL::TfrmTXSL(QWidget *parent)
    : QDialog(parent)
    , tvShapes(new QTreeWidget(this))
    , grParams(new QTableWidget(0, 3, this))
    , edFormula(new QLineEdit(this))
    , seCount(new QSpinBox(this))
    , imPicture(new QLabel(this))
    , lbHint(new QLabel(u"请选择相应公式，填写相关参数信息。"_s, this))
{
    setObjectName(u"frmTXSL"_s);
    setWindowTitle(u"图形算量"_s);
    resize(760, 480);
    tvShapes->setObjectName(u"tvShapes"_s);
    tvShapes->setHeaderHidden(true);
    grParams->setObjectName(u"grParams"_s);
    grParams->setHorizontalHeaderLabels({u"参数名"_s, u"参数值"_s, u"描述"_s});
    grParams->horizontalHeader()->setSectionResizeMode(ColMS, QHeaderView::Stretch);
    // Enter posts a value and goes on to the next one, instead of closing the calculator.
    new EnterMovesToNextCell(grParams);
    edFormula->setObjectName(u"edFormula"_s);
    edFormula->setReadOnly(true);
    seCount->setObjectName(u"seCount"_s);
    // The count starts at 1 and cannot go below it, so a term is never multiplied by 0.
    seCount->setRange(1, 999);
    seCount->setValue(1);
    imPicture->setObjectName(u"imPicture"_s);
    imPicture->setMinimumSize(200, 160);
    lbHint->setObjectName(u"lbHint"_s);
    lbHint->setWordWrap(true);
    connect(tvShapes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        shapeChanged(current);
    });

    auto *ok = new QPushButton(u"确 定"_s, this);
    ok->setObjectName(u"btnOK"_s);
    auto *cancel = new QPushButton(u"取 消"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    connect(ok, &QPushButton::clicked, this, &TfrmTXSL::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmTXSL::reject);

    auto *formulaRow = new QHBoxLayout;
    formulaRow->addWidget(new QLabel(u"公  式"_s, this));
    formulaRow->addWidget(edFormula, 1);
    formulaRow->addWidget(new QLabel(u"图形数"_s, this));
    formulaRow->addWidget(seCount);
    auto *right = new QVBoxLayout;
    right->addWidget(imPicture);
    right->addWidget(grParams, 1);
    right->addLayout(formulaRow);
    layOutCatalogueDialog(this, lbHint, tvShapes, right, 2, ok, cancel);
}

std::optional<CalculatedTerm> TfrmTXSL::calculate(QWidget *parent, const QString &quotaCode)
{
    // The dialog lives on the stack, and its public fields are read after exec returns.
    TfrmTXSL calculator(parent);
    calculator.QuotaCode = quotaCode;
    // A catalogue that cannot be read ends the call before the dialog shows.
    if (!calculator.LoadShapes() || calculator.exec() != QDialog::Accepted)
        return std::nullopt;
    return CalculatedTerm{calculator.ShapeName, calculator.Formula, calculator.Result};
}

bool TfrmTXSL::LoadShapes()
{
    QString error;
    if (!m_catalogue.load(DM->acSys(), &error)) {
        DM->ShowMessage(error);
        return false;
    }
    // Blocks currentItemChanged while the tree is rebuilt, so shapeChanged runs once, explicitly,
    // at the end.
    const QSignalBlocker blocker(tvShapes);
    tvShapes->clear();
    QTreeWidgetItem *category = nullptr;
    QTreeWidgetItem *preselected = nullptr;
    const QString wanted = preselectedShapeName(QuotaCode);
    for (qsizetype i = 0; i < m_catalogue.shapes().size(); ++i) {
        const ShapeEntry &shape = m_catalogue.shapes().at(i);
        // A new category node starts only when the category differs from the previous shape's,
        // which relies on load keeping each category's shapes together.
        if (category == nullptr || category->text(0) != shape.category)
            category = new QTreeWidgetItem(tvShapes, {shape.category});
        auto *item = new QTreeWidgetItem(category, {shape.name});
        item->setData(0, ShapeRole, static_cast<int>(i));
        // The first shape with the wanted name wins; an empty name preselects nothing.
        if (preselected == nullptr && !wanted.isEmpty() && shape.name == wanted)
            preselected = item;
    }
    tvShapes->expandAll();
    // Without a match the first category node becomes current, which shows an empty shape. An
    // empty catalogue leaves no current item, and shapeChanged gets null.
    tvShapes->setCurrentItem(preselected != nullptr ? preselected : tvShapes->topLevelItem(0));
    shapeChanged(tvShapes->currentItem());
    return true;
}

void TfrmTXSL::shapeChanged(QTreeWidgetItem *current)
{
    const QVariant index = current != nullptr ? current->data(0, ShapeRole) : QVariant();
    // Null and category nodes select an empty entry: no picture, no formula and no rows.
    const ShapeEntry shape = index.isValid() ? m_catalogue.shapes().at(index.toInt()) : ShapeEntry{};
    QPixmap picture;
    // Empty or unreadable data gives a null pixmap, which clears the label.
    picture.loadFromData(shape.picture);
    imPicture->setPixmap(picture);
    edFormula->setText(shape.formula);
    // The rows are rebuilt on every selection, so values typed for another shape are dropped.
    grParams->setRowCount(0);
    for (const ShapeParameter &parameter : shapeParameters(shape)) {
        const int row = grParams->rowCount();
        grParams->insertRow(row);
        grParams->setItem(row, ColCSM, readOnlyItem(parameter.name));
        grParams->setItem(row, ColCSZ, new QTableWidgetItem(QString::number(parameter.value, 'g', 15)));
        grParams->setItem(row, ColMS, readOnlyItem(parameter.description));
    }
    if (grParams->rowCount() > 0) {
        grParams->setCurrentCell(0, ColCSZ);
        // Opens the first value for editing so typing starts there.
        grParams->editItem(grParams->item(0, ColCSZ));
    }
}

QList<ShapeParameter> TfrmTXSL::parameters() const
{
    QList<ShapeParameter> list;
    for (int row = 0; row < grParams->rowCount(); ++row) {
        // Read with the C locale, so the decimal separator is "."; text that is not a number gives
        // 0.
        const double value = QLocale::c().toDouble(grParams->item(row, ColCSZ)->text().trimmed());
        list.append({grParams->item(row, ColCSM)->text(), value, grParams->item(row, ColMS)->text()});
    }
    return list;
}

void TfrmTXSL::accept()
{
    const QTreeWidgetItem *current = tvShapes->currentItem();
    // For a category node this is the category's name.
    const QString name = current != nullptr ? current->text(0) : QString();
    // The formula comes from the read-only edit, which holds the selected shape's formula as
    // stored.
    const CalculatedTerm term = calculateShapeTerm(name, edFormula->text(), parameters(), seCount->value(),
                                                   [](const QString &expression) { return DM->JSGS(expression); });
    ShapeName = term.name;
    Formula = term.formula;
    Result = term.result;
    QDialog::accept();
}
