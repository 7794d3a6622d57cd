#pragma once

// Writing prepared pages into an .xlsx workbook: one worksheet per worksheet name (the pages
// since the previous worksheet mark), the cells laid out from the memo positions, memos
// spanning several cells merged, numbers with their display format, column widths and row
// heights from the page.

#include "costing/reports/PageRenderer.h"
#include "costing/reports/PreparedReport.h"

#include <QString>

namespace reports {

// Writes the workbook through a temporary file beside path, renamed when complete.
ExportOutcome exportWorkbook(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                             QString *error);

} // namespace reports
