#pragma once

#include "costing/excelimport/ExcelWorkbook.h"

// Reads the sheets of an ".xlsx" package (its workbook, shared strings and sheet parts) as text.
bool readXlsxWorkbook(const QString &path, QList<ExcelSheet> &sheets, QString *error);
