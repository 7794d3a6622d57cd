#include "costing/reports/WorkbookExport.h"

#include "core/data/XlsxFile.h"

#include <QHash>
#include <QSet>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace reports {

namespace {

// Edges closer than this are one cell boundary.
constexpr double EdgeTolerance = 0.5;
// Excel measures column widths in digits of the workbook's default font, Calibri 11, 7 pixels
// at 96 dots per inch, and stores a column 5 pixels wider than its digits.
constexpr double DigitPixels = 7;
constexpr double ColumnPaddingPixels = 5;
constexpr double CharactersPerMillimetre = 96 / 25.4 / DigitPixels;
// Where Calibri is not installed, another suite measures those widths in digits of the font that
// stands in for it: 9.33 pixels for DejaVu Sans, the widest met. The scale leaves room for that.
constexpr double SubstituteDigitPixels = 9.5;
constexpr double MillimetresPerPixel = 25.4 / 96;
constexpr double PointsPerMillimetre = 72 / 25.4;
constexpr double MillimetresPerInch = 25.4;
// A worksheet holds at most this many manual page breaks.
constexpr std::size_t MaxPageBreaks = 1023;
// Excel's limit on worksheet names.
constexpr qsizetype MaxSheetName = 31;

struct SheetPages {
    QString name;
    int first = 0;
    int last = 0;
};

QList<SheetPages> sheetsOf(const PreparedReport &report)
{
    QList<SheetPages> sheets;
    int start = 0;
    for (int i = 0; i < report.pageCount(); ++i) {
        const QString &worksheetName = report.pageOutline(i).worksheetName;
        if (!worksheetName.isEmpty()) {
            sheets.append({worksheetName, start, i});
            start = i + 1;
        }
    }
    if (start < report.pageCount())
        sheets.append({report.pageOutline(start).name, start, report.pageCount() - 1});
    return sheets;
}

// A name Excel accepts, different from those already used.
QString sheetName(QString name, QSet<QString> &used)
{
    for (const QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(c, u'_');
    name = name.trimmed();
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.endsWith(u'\''))
        name[name.size() - 1] = u'_';
    if (name.isEmpty())
        name = QStringLiteral("报表");
    QString candidate = name.left(MaxSheetName);
    for (int n = 2; used.contains(candidate.toLower()); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        candidate = name.left(MaxSheetName - suffix.size()) + suffix;
    }
    used.insert(candidate.toLower());
    return candidate;
}

// Cell boundaries along one direction: the memo edges, edges closer than EdgeTolerance taken as
// one, and the stretches that no memo covers (margins, the gap above a page footer) left out.
class Axis
{
public:
    explicit Axis(const QList<std::pair<double, double>> &spans)
    {
        QList<double> values;
        for (const auto &[from, to] : spans)
            values << from << to;
        std::sort(values.begin(), values.end());
        for (const double value : values) {
            if (m_edges.isEmpty() || value - m_edges.last() > EdgeTolerance)
                m_edges.append(value);
        }
        QList<bool> covered(std::max<qsizetype>(0, m_edges.size() - 1), false);
        for (const auto &[from, to] : spans) {
            for (int i = nearestEdge(from); i < nearestEdge(to); ++i)
                covered[i] = true;
        }
        m_cellOfEdge.append(0);
        for (qsizetype i = 0; i < covered.size(); ++i) {
            if (covered[i])
                m_sizes.append(m_edges[i + 1] - m_edges[i]);
            m_cellOfEdge.append(static_cast<int>(m_sizes.size()));
        }
    }

    // The first and last cell of a span; last < first when the span covers no cell.
    std::pair<int, int> cells(double from, double to) const
    {
        return {m_cellOfEdge.value(nearestEdge(from)), m_cellOfEdge.value(nearestEdge(to)) - 1};
    }
    // The sizes of the cells in millimetres.
    const QList<double> &sizes() const { return m_sizes; }

private:
    int nearestEdge(double value) const
    {
        const auto above = std::lower_bound(m_edges.cbegin(), m_edges.cend(), value);
        if (above == m_edges.cbegin())
            return 0;
        if (above == m_edges.cend() || value - *(above - 1) < *above - value)
            return static_cast<int>(above - m_edges.cbegin() - 1);
        return static_cast<int>(above - m_edges.cbegin());
    }

    QList<double> m_edges;
    QList<int> m_cellOfEdge;
    QList<double> m_sizes;
};

// What decides a cell's workbook format: cells alike in all of it share one format.
struct CellStyle {
    QString family;
    double pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    HorizontalAlign align = HorizontalAlign::Left;
    VerticalAlign valign = VerticalAlign::Middle;
    unsigned frames = FrameNone;
    bool wordWrap = false;
    // The display notation of a number cell; empty for text.
    QString notation;

    explicit CellStyle(const PreparedObject &object)
        : family(object.style().font.family), pointSize(object.style().font.pointSize), bold(object.style().font.bold),
          italic(object.style().font.italic), underline(object.style().font.underline), align(object.style().align), valign(object.style().valign),
          frames(object.style().frames), wordWrap(object.style().wordWrap),
          notation(object.number ? object.style().format.notation() : QString())
    {
    }
    bool operator==(const CellStyle &) const = default;
};

size_t qHash(const CellStyle &style, size_t seed = 0)
{
    const unsigned flags = unsigned(style.bold) | unsigned(style.italic) << 1 | unsigned(style.underline) << 2
                           | unsigned(style.wordWrap) << 3 | unsigned(style.align) << 4 | unsigned(style.valign) << 6
                           | style.frames << 8;
    return qHashMulti(seed, style.family, style.pointSize, flags, style.notation);
}

// The workbook's formats, one for each cell style met.
class FormatTable
{
public:
    explicit FormatTable(lxw_workbook *workbook) : m_workbook(workbook) {}

    lxw_format *formatOf(const PreparedObject &object)
    {
        const CellStyle style(object);
        const auto known = m_formats.constFind(style);
        if (known != m_formats.cend())
            return *known;
        lxw_format *format = addFormat(style, object.style().format);
        m_formats.insert(style, format);
        return format;
    }

private:
    lxw_format *addFormat(const CellStyle &style, const DisplayFormat &display)
    {
        lxw_format *format = workbook_add_format(m_workbook);
        format_set_font_name(format, style.family.toUtf8().constData());
        format_set_font_size(format, style.pointSize);
        if (style.bold)
            format_set_bold(format);
        if (style.italic)
            format_set_italic(format);
        if (style.underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        static const uint8_t horizontal[] = {LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
        static const uint8_t vertical[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER, LXW_ALIGN_VERTICAL_BOTTOM};
        format_set_align(format, horizontal[static_cast<int>(style.align)]);
        format_set_align(format, vertical[static_cast<int>(style.valign)]);
        if (style.frames & FrameLeft)
            format_set_left(format, LXW_BORDER_THIN);
        if (style.frames & FrameTop)
            format_set_top(format, LXW_BORDER_THIN);
        if (style.frames & FrameRight)
            format_set_right(format, LXW_BORDER_THIN);
        if (style.frames & FrameBottom)
            format_set_bottom(format, LXW_BORDER_THIN);
        if (style.wordWrap)
            format_set_text_wrap(format);
        if (!style.notation.isEmpty())
            format_set_num_format(format, display.workbookFormat().toUtf8().constData());
        return format;
    }

    lxw_workbook *m_workbook;
    QHash<CellStyle, lxw_format *> m_formats;
};

// The cells of one page already written: a later object overlapping them keeps only its first
// cell, if that is free. Pages never share rows, so the grid is the page's own.
class PageCells
{
public:
    PageCells(qsizetype rows, qsizetype columns) : m_columns(columns), m_used(rows * columns, false) {}

    bool claim(int r0, int c0, int r1, int c1)
    {
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                if (m_used[index(r, c)])
                    return false;
            }
        }
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c)
                m_used[index(r, c)] = true;
        }
        return true;
    }

private:
    std::size_t index(int r, int c) const { return std::size_t(r * m_columns + c); }

    qsizetype m_columns;
    std::vector<bool> m_used;
};

// The workbook paper code of a page size, whichever way round; 0 (the printer's own) for another size.
uint8_t paperCode(const QSizeF &size)
{
    struct Paper {
        double shortSide, longSide;
        uint8_t code;
    };
    static const Paper papers[] = {{210, 297, 9}, {297, 420, 8}, {148, 210, 11}, {257, 364, 12},
                                   {182, 257, 13}, {215.9, 279.4, 1}, {215.9, 355.6, 5}};
    const double shortSide = std::min(size.width(), size.height());
    const double longSide = std::max(size.width(), size.height());
    for (const Paper &paper : papers) {
        if (std::abs(paper.shortSide - shortSide) < 2 && std::abs(paper.longSide - longSide) < 2)
            return paper.code;
    }
    return 0;
}

// What the memos of the sheet's pages cover: the page inside its margins.
QRectF printedArea(const QList<PreparedPage> &pages)
{
    QRectF used;
    for (const PreparedPage &page : pages) {
        for (const PreparedObject &object : page.objects)
            used = used.isNull() ? object.rect : used.united(object.rect);
    }
    return used;
}

// The report's orientation, paper and margins; returns the size inside the margins.
QSizeF setUpPage(lxw_worksheet *sheet, const QSizeF &size, const QRectF &printed)
{
    if (size.width() > size.height())
        worksheet_set_landscape(sheet);
    else
        worksheet_set_portrait(sheet);
    worksheet_set_paper(sheet, paperCode(size));
    const auto inches = [](double millimetres) { return std::max(0.0, millimetres) / MillimetresPerInch; };
    // Memos narrower than the page leave more room on the right than the report's margin: the
    // right margin is taken as no wider than the left one.
    const double right = std::min(size.width() - printed.right(), printed.left());
    worksheet_set_margins(sheet, inches(printed.left()), inches(right),
                          inches(printed.top()), inches(size.height() - printed.bottom()));
    return {size.width() - printed.left() - right, printed.height()};
}

class SheetWriter
{
public:
    SheetWriter(lxw_worksheet *sheet, FormatTable &formats) : m_sheet(sheet), m_formats(formats) {}

    void setColumns(const QList<PreparedPage> &pages)
    {
        QList<std::pair<double, double>> spans;
        for (const PreparedPage &page : pages) {
            for (const PreparedObject &object : page.objects)
                spans.append({object.rect.left(), object.rect.right()});
        }
        m_columns = Axis(spans);
        for (qsizetype c = 0; c < m_columns.sizes().size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            worksheet_set_column(m_sheet, column, column, m_columns.sizes()[c] * CharactersPerMillimetre, nullptr);
        }
    }

    void writePage(const PreparedReport &report, const PreparedPage &page)
    {
        QList<std::pair<double, double>> spans;
        spans.reserve(page.objects.size());
        for (const PreparedObject &object : page.objects)
            spans.append({object.rect.top(), object.rect.bottom()});
        const Axis rows(spans);
        for (qsizetype r = 0; r < rows.sizes().size(); ++r)
            worksheet_set_row(m_sheet, static_cast<lxw_row_t>(m_rowBase + r), rows.sizes()[r] * PointsPerMillimetre,
                              nullptr);
        PageCells used(rows.sizes().size(), m_columns.sizes().size());
        for (const PreparedObject &object : page.objects) {
            auto [c0, c1] = m_columns.cells(object.rect.left(), object.rect.right());
            auto [r0, r1] = rows.cells(object.rect.top(), object.rect.bottom());
            if (c1 < c0 || r1 < r0)
                continue;
            if (!used.claim(r0, c0, r1, c1)) {
                if (!used.claim(r0, c0, r0, c0))
                    continue;
                r1 = r0;
                c1 = c0;
            }
            writeObject(report, object, m_rowBase + r0, c0, m_rowBase + r1, c1);
        }
        double height = 0;
        for (const double row : rows.sizes())
            height += row;
        m_tallestPage = std::max(m_tallestPage, height);
        if (m_rowBase > 0 && m_pageStarts.size() < MaxPageBreaks)
            m_pageStarts.push_back(static_cast<lxw_row_t>(m_rowBase));
        m_rowBase += static_cast<int>(rows.sizes().size());
    }

    // Page breaks where the report's pages start, the written cells as the print area, and the
    // scale that puts the widest and the tallest page inside the printed area. A workbook that
    // fits to the page width ignores its page breaks, so the scale is set instead.
    void finishPrinting(const QSizeF &printed)
    {
        // The stored widths, padding included, as the substitute's digits measure them.
        double width = 0;
        for (const double column : m_columns.sizes())
            width += (column * CharactersPerMillimetre + ColumnPaddingPixels / DigitPixels) * SubstituteDigitPixels
                     * MillimetresPerPixel;
        double fit = 1;
        if (width > printed.width())
            fit = printed.width() / width;
        if (m_tallestPage > printed.height())
            fit = std::min(fit, printed.height() / m_tallestPage);
        worksheet_set_print_scale(m_sheet, static_cast<uint16_t>(std::clamp(std::floor(fit * 100), 10.0, 100.0)));
        if (!m_pageStarts.empty()) {
            m_pageStarts.push_back(0);
            worksheet_set_h_pagebreaks(m_sheet, m_pageStarts.data());
        }
        if (m_rowBase > 0 && !m_columns.sizes().isEmpty())
            worksheet_print_area(m_sheet, 0, 0, static_cast<lxw_row_t>(m_rowBase - 1),
                                 static_cast<lxw_col_t>(m_columns.sizes().size() - 1));
    }

private:
    void writeObject(const PreparedReport &report, const PreparedObject &object, int r0, int c0, int r1, int c1)
    {
        lxw_format *format = m_formats.formatOf(object);
        const auto row = static_cast<lxw_row_t>(r0);
        const auto column = static_cast<lxw_col_t>(c0);
        const bool merged = r1 > r0 || c1 > c0;
        if (object.number) {
            if (merged)
                worksheet_merge_range(m_sheet, row, column, static_cast<lxw_row_t>(r1), static_cast<lxw_col_t>(c1), "",
                                      format);
            writeShownNumber(m_sheet, row, column, *object.number, object.style().format.workbookFormat(), format);
            return;
        }
        const QByteArray text = report.displayText(object).toUtf8();
        if (merged)
            worksheet_merge_range(m_sheet, row, column, static_cast<lxw_row_t>(r1), static_cast<lxw_col_t>(c1),
                                  text.constData(), format);
        else
            worksheet_write_string(m_sheet, row, column, text.constData(), format);
    }

    lxw_worksheet *m_sheet;
    FormatTable &m_formats;
    Axis m_columns{{}};
    int m_rowBase = 0;
    std::vector<lxw_row_t> m_pageStarts;
    double m_tallestPage = 0;
};

ExportOutcome fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return ExportOutcome::Failed;
}

// Thrown out of the workbook's filling when the user stops the export: the unfinished
// temporary file goes and the target stays as it was.
struct ExportCancelled {
};

void writeSheets(lxw_workbook *workbook, const PreparedReport &report, const ProgressCallback &progress)
{
    FormatTable formats(workbook);
    QSet<QString> usedNames;
    for (const SheetPages &sheetPages : sheetsOf(report)) {
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName(sheetPages.name, usedNames).toUtf8().constData());
        // The sheet's pages, read back once for the passes over them.
        QList<PreparedPage> pages;
        for (int p = sheetPages.first; p <= sheetPages.last; ++p)
            pages.append(report.page(p));
        const QRectF printed = printedArea(pages);
        const QSizeF printable = setUpPage(sheet, pages.first().size, printed);
        SheetWriter writer(sheet, formats);
        writer.setColumns(pages);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (progress && !progress(sheetPages.first + static_cast<int>(i), report.pageCount()))
                throw ExportCancelled();
            writer.writePage(report, pages[i]);
        }
        writer.finishPrinting(printable);
    }
}

} // namespace

ExportOutcome exportWorkbook(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                             QString *error)
{
    if (report.pageCount() == 0)
        return fail(error, QStringLiteral("没有可输出的页"));
    QString reason;
    try {
        if (!writeXlsxFile(path, [&](lxw_workbook *workbook) { writeSheets(workbook, report, progress); }, &reason))
            return fail(error, reason);
    } catch (const ExportCancelled &) {
        return ExportOutcome::Cancelled;
    }
    if (progress)
        progress(report.pageCount(), report.pageCount());
    return ExportOutcome::Done;
}

} // namespace reports
