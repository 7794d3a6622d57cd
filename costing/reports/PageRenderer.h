#pragma once

// Drawing prepared pages with QPainter, on screen, into PDF files and onto printers.

#include "costing/reports/PreparedReport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QTextLayout;

namespace reports {

// Told how many pages of how many are done; returning false cancels the work.
using ProgressCallback = std::function<bool(int done, int total)>;

enum class ExportOutcome { Done, Cancelled, Failed };

class MemoTextLayout;

// A ruled line of a page: millimetres from the page's top left, its width in points.
struct FrameLine {
    QLineF line;
    double width = 0;
};

// The frame lines of a page, as few as rule the same: a line that neighbouring memos share is
// drawn once, and lines of one width that run on from one another are joined into one (their
// square caps cover the joints as before). Ordered by width.
QList<FrameLine> frameLinesOf(const PreparedPage &page);
// Draws those lines, in black, with the painter's units set to millimetres; one call for each width.
void drawFrameLines(QPainter &painter, const PreparedPage &page);

// Draws a page with the painter's units set to millimetres from the page's top left.
void drawPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page);
// The same, laying texts out with a layout that several pages share (its fonts set up once).
void drawPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page, MemoTextLayout &layout);

// The lines memo texts are printed in, laid out at a fine reference resolution without hinting:
// preparation sizes a row by these lines and drawPage draws exactly these lines, so a row grown
// for its text holds it on screen, on paper and in PDF alike. Needs a GUI application (fonts).
class MemoTextLayout
{
public:
    // The reference resolution: fine enough that no rounding to whole pixels shows.
    static constexpr int ReferenceDpi = 1200;
    static constexpr double PixelsPerMillimetre = ReferenceDpi / 25.4;

    MemoTextLayout();

    // The lines of a text at a width in millimetres: broken at its line breaks and, with word
    // wrap, where the width ends (between words, or inside a word too long for a line).
    QStringList lines(const FontSpec &font, const QString &text, double width, bool wordWrap);
    // Millimetres from one line to the next.
    double lineHeight(const FontSpec &font);
    // The height of those lines. Most texts of a report are one line well inside their memo,
    // which the advances of their characters show without laying them out; for the others the
    // number of lines is kept by text, font, width and wrapping, as columns repeat their texts.
    double height(const FontSpec &font, const QString &text, double width, bool wordWrap);
    // The number of lines, laid out in full whatever is known.
    int lineCount(const FontSpec &font, const QString &text, double width, bool wordWrap);
    // The font texts are laid out in, sized in reference pixels.
    QFont font(const FontSpec &spec);
    // The text laid out in those lines, each placed one line height below the one before and
    // aligned horizontally within the width, in reference pixels from the top left.
    std::unique_ptr<QTextLayout> laidOut(const FontSpec &font, const QString &text, double width, bool wordWrap,
                                         Qt::Alignment horizontal);

private:

    struct KnownFont {
        FontSpec spec;
        QFont font;
        QFontMetricsF metrics;
        double lineHeight = 0; // millimetres
        // Reference pixels: the font's size, and the advances of the characters met, each alone.
        double em = 0;
        QHash<char16_t, double> advances;
    };
    // A text measured: its font by index into m_fonts, the width in millimetres, the wrapping.
    struct MeasuredText {
        QString text;
        qsizetype font = 0;
        double width = 0;
        bool wordWrap = false;

        bool operator==(const MeasuredText &) const = default;
        friend size_t qHash(const MeasuredText &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.width, key.wordWrap);
        }
    };
    qsizetype indexOf(const FontSpec &spec);
    bool surelyOneLine(KnownFont &font, const QString &text, bool wordWrap, double width);
    const KnownFont &known(const FontSpec &spec) { return m_fonts[indexOf(spec)]; }

    QImage m_device;
    QList<KnownFont> m_fonts;
    QHash<MeasuredText, int> m_lineCounts;
};

// Paints pages first..last (indexes, inclusive) onto a paged device, one device page each in
// the page's own size and orientation, without margins.
ExportOutcome paintPages(QPagedPaintDevice &device, const PreparedReport &report, int first, int last,
                         const ProgressCallback &progress, QString *error);

// Writes every page to a PDF file (through a temporary file beside it, renamed when complete).
ExportOutcome exportPdf(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                        QString *error);

} // namespace reports
