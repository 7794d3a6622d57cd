#pragma once

#include "costing/excelimport/ExcelWorkbook.h"

// ".xls" workbooks are read by the helper program (kova-xlsread) in a process of its own, with
// limits on its memory, processor time and running time: a crash, a limit reached or output
// that does not hold together is reported as an unreadable workbook, and the program and its
// open project go on.

// The file name of the helper, laid beside the program's executable by the build.
inline constexpr const char *xlsReaderFileName = "kova-xlsread";

// The sheet names of the workbook at path, read by the helper at reader.
bool listXlsSheets(const QString &reader, const QString &path, QStringList &names, QString *error);
// The sheet at 0-based index into sink, read by the helper read.xlsReader.
bool readXlsSheet(const QString &path, int index, ExcelRowSink &sink, ExcelSheetRead &read, QString *error);
