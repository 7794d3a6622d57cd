#pragma once

#include <QSqlDatabase>
#include <QString>

class PriceList;

// Writes the rows of a price list into a workbook at path: one sheet named sheetName with the
// list's two-row titles, its columns with their number formats and the subtotal row in bold.
// The workbook is built in a temporary file beside path and renamed over it only when complete;
// false with the reason, the file at path then unchanged.
bool exportPriceList(const QSqlDatabase &database, const PriceList &list, const QString &sheetName,
                     const QString &path, QString *error);
