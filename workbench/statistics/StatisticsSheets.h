#pragma once

// The three kinds of sheet of the statistics workbook, built from the gathered tables.

#include "workbench/statistics/StatisticsSheet.h"
#include "workbench/statistics/StatisticsTables.h"

namespace statistics {

// The number formats and the title's place name.
struct SheetOptions {
    QString city;           // UseCity; every "市" is left out of the titles
    int priceDecimals = 2;
    int amountDecimals = 0;
};

// The material sheet: the main materials and equipment of every project side by side, by kind
// and supply with a total each, and the grand total.
Sheet materialSheet(const Tables &tables, const QList<Project> &projects, const SheetOptions &options);

// The cost sheets, the fee sheets (one per batch of each) and the material sheet, in that
// order. Failing statements throw DatabaseError.
QList<Sheet> buildSheets(const Tables &tables, const QList<Project> &projects, const SheetOptions &options);

} // namespace statistics
