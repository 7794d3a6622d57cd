#include "costing/reports/ReportPrinting.h"

#include <QPrinter>

namespace reports {

ExportOutcome printReport(const PreparedReport &report, QPrinter &printer, int first, int last,
                          const ProgressCallback &progress, QString *error)
{
    // The pages place their memos from the paper's corner; the printer's own margins would
    // shift them.
    printer.setFullPage(true);
    return paintPages(printer, report, first, last, progress, error);
}

} // namespace reports
