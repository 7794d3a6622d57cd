#pragma once

// Prepared pages as a word-processor document.

#include "costing/reports/PageRenderer.h"

namespace reports {

// Writes the pages into a Rich Text file, which word processors open to edit: each run of pages
// of one size and orientation a section, a page break before each page after its first; the
// rows of a page's tables as table rows (cells of the memos'
// widths, ruled where the page is, merged down where a memo spans rows, aligned as the memo),
// its lone texts as paragraphs (DocumentLayout.h). Written page by page to a temporary file
// beside path, renamed when complete.
ExportOutcome exportDocument(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                             QString *error);

} // namespace reports
