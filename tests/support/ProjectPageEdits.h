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

// The market price of a main material on the material summary.
inline bool editMarketPrice(TfrmDGXM &window, const QString &code, double price)
{
    auto *form = window.findChild<TfrmCJHZ *>();
    if (form == nullptr)
        return false;
    form->findChild<QTabWidget *>(QStringLiteral("pcCJHZ"))->setCurrentIndex(TfrmCJHZ::PageZCHZ);
    auto *list = form->findChild<QTreeView *>(QStringLiteral("dtZCHZ"));
    auto *model = qobject_cast<GridModel *>(list->model());
    const QModelIndex cell =
        gridRowWith(list, QStringLiteral("DH"), code).siblingAtColumn(model->columnOf(QStringLiteral("SCJG")));
    return cell.isValid() && model->setData(cell, QString::number(price));
}

// The quantity of a quota row typed on the quantity page shown, its division chosen first.
inline bool editRowQuantity(TfrmDGXM &window, int rowId, double quantity)
{
    auto *sheet = window.findChild<TfrmGCL *>();
    if (sheet == nullptr)
        return false;
    auto *tree = sheet->findChild<QTreeView *>(QStringLiteral("dtXMHF"));
    const QModelIndex division = gridRowWith(
        tree, QStringLiteral("ZLID"), readValue(window.acPub(), QStringLiteral("select FLID from GCL where ID=?"), {rowId}));
    if (!division.isValid())
        return false;
    tree->setCurrentIndex(division);
    auto *grid = sheet->findChild<QTreeView *>(QStringLiteral("dtDE"));
    auto *model = qobject_cast<GridModel *>(grid->model());
    const QModelIndex cell = gridRowWith(grid, QStringLiteral("ID"), rowId).siblingAtColumn(model->columnOf(QStringLiteral("SL")));
    return cell.isValid() && model->setData(cell, quantity);
}
