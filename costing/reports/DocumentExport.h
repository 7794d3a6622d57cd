#pragma once

// Prepared pages as a word-processor document.

#include "costing/reports/PageRenderer.h"

namespace reports {

// Writes every page as a section of its size into a Rich Text file, which word processors open
// to edit: each memo's text in a frame at its place on the page, with its font and ruled sides.
// Through a temporary file beside path, renamed when complete.
ExportOutcome exportDocument(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                             QString *error);

} // namespace reports
