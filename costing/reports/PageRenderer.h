#pragma once

// Drawing prepared pages with QPainter, on screen, into PDF files and onto printers.

#include "costing/reports/PreparedReport.h"

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace reports {

// Told how many pages of how many are done; returning false cancels the work.
using ProgressCallback = std::function<bool(int done, int total)>;

enum class ExportOutcome { Done, Cancelled, Failed };

// Draws a page with the painter's units set to millimetres from the page's top left.
void drawPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page);

// Paints pages first..last (indexes, inclusive) onto a paged device, one device page each in
// the page's own size and orientation, without margins.
ExportOutcome paintPages(QPagedPaintDevice &device, const PreparedReport &report, int first, int last,
                         const ProgressCallback &progress, QString *error);

// Writes every page to a PDF file (through a temporary file beside it, renamed when complete).
ExportOutcome exportPdf(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                        QString *error);

} // namespace reports
