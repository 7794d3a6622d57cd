#pragma once

// The edits a user makes on the pages of the project window, through the pages' own grids, without
// leaving the page; each is false when it could not be made. Header only: the logic tests'
// support library has no windows.
#include "core/gridkit/GridKit.h"
#include "costing/fees/CostTreePage.h"
#include "costing/fees/uQF.h"
#include "costing/fees/uQTF.h"
#include "costing/materials/uCJHZ.h"
#include "workbench/project/uDGXM.h"
#include "workbench/quantity/SheetGridModel.h"
#include "workbench/quantity/uGCL.h"

#include "GridRows.h"
#include "TestRows.h"

#include <QTabWidget>
#include <QTreeView>

// The formula cell of the cost line of this name.
inline QModelIndex lineCell(const CostTreePage *page, const QString &name)
{
    return page->model()->indexOfValue(QStringLiteral("XM"), name).siblingAtColumn(2);
}

// The formula of the fee table's 冬雨季施工增加费.
inline bool editFeeLine(TfrmDGXM &window, const QString &formula)
{
    auto *form = window.findChild<TfrmQF *>();
    return form != nullptr
           && form->page()->model()->setData(lineCell(form->page(), QStringLiteral("冬雨季施工增加费")), formula);
}

// The formula of the other cost 线路检修施工赔偿费.
inline bool editOtherCostLine(TfrmDGXM &window, const QString &formula)
{
    auto *form = window.findChild<TfrmQTF *>();
    return form != nullptr
           && form->otherCosts()->model()->setData(lineCell(form->otherCosts(), QStringLiteral("线路检修施工赔偿费")),
                                                   formula);
}

// A cell of a main material's row on the material summary, given as typed.
inline bool editMainMaterial(TfrmDGXM &window, const QString &code, const QString &field, const QString &value)
{
    auto *form = window.findChild<TfrmCJHZ *>();
    if (form == nullptr)
        return false;
    form->findChild<QTabWidget *>(QStringLiteral("pcCJHZ"))->setCurrentIndex(TfrmCJHZ::PageZCHZ);
    auto *list = form->findChild<QTreeView *>(QStringLiteral("dtZCHZ"));
    auto *model = qobject_cast<GridModel *>(list->model());
    const QModelIndex cell = gridRowWith(list, QStringLiteral("DH"), code).siblingAtColumn(model->columnOf(field));
    return cell.isValid() && model->setData(cell, value);
}

// The market price of a main material on the material summary.
inline bool editMarketPrice(TfrmDGXM &window, const QString &code, double price)
{
    return editMainMaterial(window, code, QStringLiteral("SCJG"), QString::number(price));
}

// The form of the quantity page current in a project window; the sheets of quantity pages left
// stay on their pages. A window without pages holds one sheet.
inline TfrmGCL *shownSheet(const QWidget &window)
{
    const auto *pages = window.findChild<QTabWidget *>(QStringLiteral("pcDGXM"));
    const QWidget *page = pages != nullptr ? pages->currentWidget() : &window;
    return page != nullptr ? page->findChild<TfrmGCL *>() : nullptr;
}

// The quantity page shown with the division of a quota row chosen in its tree and the row
// current in its grid; the grid, or null when the row is not shown.
inline QTreeView *showQuotaRow(TfrmDGXM &window, int rowId)
{
    TfrmGCL *sheet = shownSheet(window);
    if (sheet == nullptr)
        return nullptr;
    auto *tree = sheet->findChild<QTreeView *>(QStringLiteral("dtXMHF"));
    const QModelIndex division = gridRowWith(
        tree, QStringLiteral("ZLID"), readValue(window.acPub(), QStringLiteral("select FLID from GCL where ID=?"), {rowId}));
    if (!division.isValid())
        return nullptr;
    tree->setCurrentIndex(division);
    auto *grid = sheet->findChild<QTreeView *>(QStringLiteral("dtDE"));
    const QModelIndex row = gridRowWith(grid, QStringLiteral("ID"), rowId);
    if (!row.isValid())
        return nullptr;
    grid->setCurrentIndex(row);
    return grid;
}

// A cell of a quota row typed on the quantity page shown, its division chosen first.
inline bool editRowCell(TfrmDGXM &window, int rowId, const QString &field, const QVariant &value)
{
    QTreeView *grid = showQuotaRow(window, rowId);
    if (grid == nullptr)
        return false;
    auto *model = qobject_cast<GridModel *>(grid->model());
    return model->setData(grid->currentIndex().siblingAtColumn(model->columnOf(field)), value);
}

// The quantity of a quota row typed on the quantity page shown, its division chosen first.
inline bool editRowQuantity(TfrmDGXM &window, int rowId, double quantity)
{
    return editRowCell(window, rowId, QStringLiteral("SL"), quantity);
}
