#pragma once

// Printing prepared pages on a printer of the system.

#include "costing/reports/PageRenderer.h"

class QPrinter;

namespace reports {

// Prints pages first..last (indexes, inclusive) on the printer, each page in its own size and
// orientation, drawn from the paper's corner; the printer's copies and other settings apply.
ExportOutcome printReport(const PreparedReport &report, QPrinter &printer, int first, int last,
                          const ProgressCallback &progress, QString *error);

} // namespace reports
