#pragma once

// Prepared pages as a word-processor document.

#include "costing/reports/PageRenderer.h"

namespace reports {

// Writes every page as a picture of its own on a page of its size into a Rich Text file, which
// word processors open; through a temporary file beside path, renamed when complete.
ExportOutcome exportDocument(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                             QString *error);

} // namespace reports
