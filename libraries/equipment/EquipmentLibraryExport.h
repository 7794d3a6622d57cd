#pragma once

#include "core/gridkit/GridColumn.h"
#include "core/jobs/JobProgress.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Writing the rows of an equipment-material library that the grid shows, in its order, to one
// .xlsx workbook: a sheet per 2,000 rows, each with the columns' titles in its first row, numbers
// as numbers in the column's format, the 设备 flag as "是" or blank (as the Excel import reads
// it) and other cells as the grid shows them. The first sheet carries the library's name, sheet k the name + " " + k.
namespace EquipmentLibraryExport {

inline constexpr int RowsPerSheet = 2000;

// The name of sheet k (from 1), made a valid sheet name: the characters a sheet name may not
// hold become "_" and the library's name is shortened so that the whole fits 31 characters.
QString sheetName(const QString &library, int k);

// Writes the rows of SCB with these IDs, in this order, through a temporary file beside path;
// false with the reason (also when progress asks to stop), path then as it was.
bool write(const QSqlDatabase &database, const QList<GridColumn> &columns, const QString &library,
           const QList<qint64> &ids, const QString &path, const JobProgress &progress, QString *error);

} // namespace EquipmentLibraryExport
