#pragma once

#include "costing/excelimport/ExcelWorkbook.h"

#include <QByteArray>

#include <zip.h>

#include <utility>

// One part of an open package; false when it is missing or too large to be a sheet.
bool readXlsxPart(zip_t *archive, const QString &name, QByteArray &bytes);
// The sheet names with the package paths of their parts, in workbook order, from the
// workbook part and its relationships.
QList<std::pair<QString, QString>> xlsxSheetParts(const QByteArray &workbookXml, const QByteArray &relationsXml);

// Reads the sheets of an ".xlsx" package (its workbook, shared strings and sheet parts) as text.
bool readXlsxWorkbook(const QString &path, QList<ExcelSheet> &sheets, QString *error);
