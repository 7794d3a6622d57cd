#pragma once

#include "costing/excelimport/ExcelWorkbook.h"

#include <QByteArray>

#include <zip.h>

#include <utility>

// One part of an open package; false when it is missing or inflates beyond what a sheet needs.
bool readXlsxPart(zip_t *archive, const QString &name, QByteArray &bytes);
// The sheet names with the package paths of their parts, in workbook order, from the
// workbook part and its relationships.
QList<std::pair<QString, QString>> xlsxSheetParts(const QByteArray &workbookXml, const QByteArray &relationsXml);

// The sheet names of an ".xlsx" package from its workbook part.
bool listXlsxSheets(const QString &path, QStringList &names, QString *error);
// Streams the sheet at 0-based index into sink, reading the workbook, shared strings, styles
// and that sheet's part once each, within the limits of cells, strings and inflated bytes.
bool readXlsxSheet(const QString &path, int index, ExcelRowSink &sink, ExcelSheetRead &read, QString *error);

