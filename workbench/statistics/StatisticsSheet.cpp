/*
 * Places cells on a Sheet and writes a list of Sheets either as an xlsx workbook through
 * libxlsxwriter or as one HTML page. A Sheet keeps its cells as a list, each with a style and an
 * optional formula, plus the ranges to merge; both writers put a merged range's value in its
 * top-left cell. Column widths and row heights are given in inches, converted to character widths
 * and points for the workbook and kept in inches in HTML. Each distinct style becomes one workbook
 * format through a cache shared by all sheets of a workbook.
 */
#include "workbench/statistics/StatisticsSheet.h"

#include "core/data/SafeFileWrite.h"
#include "core/data/XlsxFile.h"
#include "core/gridkit/GridColumn.h"

#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace statistics {

void Sheet::put(const CellRange &range, const QVariant &value, const CellStyle &style, const QString &formula)
{
    // The value sits at the range's top-left cell.
    cells.push_back({range.firstRow, range.firstColumn, value, style, formula});
    // Only ranges wider or taller than one cell become merges.
    if (range.lastRow > range.firstRow || range.lastColumn > range.firstColumn)
        merges.append(range);
}

void Sheet::putTitle(const QString &title)
{
    // The title fills row 0 across every column the sheet counts.
    put(CellRange{0, 0, 0, columnCount() - 1}, title, CellStyle{.title = true});
}

QString shownText(const SheetCell &cell)
{
    // Doubles go through their number format unless it is "@", the text format; any other empty
    // value becomes a single space.
    if (cell.value.typeId() == QMetaType::Double && cell.style.numberFormat != u"@")
        return formatDisplayNumber(cell.value.toDouble(), cell.style.numberFormat);
    const QString text = cell.value.toString();
    return text.isEmpty() ? u" "_s : text;
}

QString columnLetters(int column)
{
    QString letters;
    // Column 0 gives "A" and 25 gives "Z"; for 27, rest 28 gives the last letter B, then rest 1
    // gives A, so "AB".
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.prepend(QChar(u'A' + (rest - 1) % 26));
    return letters;
}

namespace {

// The width in characters of the default font that a column of this many inches has.
double characterWidth(double inches)
{
    // At 96 pixels per inch, 0.8 in is 76.8 px and (76.8 − 5) / 7 ≈ 10.26 characters; below 12 px
    // the scale is 12 px per character.
    const double pixels = inches * 96.0;
    return pixels < 12.0 ? pixels / 12.0 : (pixels - 5.0) / 7.0;
}

lxw_format_alignments horizontalAlignment(Align align)
{
    switch (align) {
    case Align::Left:
        return LXW_ALIGN_LEFT;
    case Align::Right:
        return LXW_ALIGN_RIGHT;
    case Align::Centre:
        // Centre, and any value not listed, falls through to the centred return.
        break;
    }
    return LXW_ALIGN_CENTER;
}

// One workbook format per cell style, made on first use.
class FormatCache
{
public:
    explicit FormatCache(lxw_workbook *workbook) : m_workbook(workbook) {}

    lxw_format *operator()(const CellStyle &style)
    {
        // Styles that are equal under the map's ordering share one format.
        auto found = m_formats.find(style);
        if (found != m_formats.end())
            return found->second;
        lxw_format *format = workbook_add_format(m_workbook);
        format_set_num_format(format, workbookNumberFormat(style.numberFormat).toUtf8().constData());
        format_set_align(format, horizontalAlignment(style.align));
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        // Title cells are large, bold and borderless; all others are 10 pt, bordered and wrapped.
        if (style.title) {
            format_set_font_name(format, "黑体");
            format_set_font_size(format, 18);
            format_set_bold(format);
        } else {
            format_set_font_name(format, "宋体");
            format_set_font_size(format, 10);
            format_set_border(format, LXW_BORDER_THIN);
            format_set_text_wrap(format);
        }
        m_formats.emplace(style, format);
        return format;
    }

private:
    lxw_workbook *m_workbook;
    std::map<CellStyle, lxw_format *> m_formats;
};

void setUpPage(lxw_worksheet *worksheet, const Sheet &sheet)
{
    worksheet_set_paper(worksheet, 9);
    worksheet_set_landscape(worksheet);
    worksheet_center_horizontally(worksheet);
    // Margins in inches: left, right, top, bottom.
    worksheet_set_margins(worksheet, 0.001, 0.2, 0.8, 0.5);
    if (sheet.nameColumns == 0) {
        // With no name columns the sheet is scaled to one page wide and as many pages tall as
        // needed.
        worksheet_fit_to_pages(worksheet, 1, 0);
        return;
    }
    // Otherwise the first nameColumns columns, and rows 1 to headerRows below the title, repeat on
    // every printed page.
    worksheet_repeat_columns(worksheet, 0, lxw_col_t(sheet.nameColumns - 1));
    if (sheet.headerRows > 0)
        worksheet_repeat_rows(worksheet, 1, lxw_row_t(sheet.headerRows));
}

void writeCell(lxw_worksheet *worksheet, const SheetCell &cell, lxw_format *format)
{
    const auto row = lxw_row_t(cell.row);
    const auto column = lxw_col_t(cell.column);
    // A formula is written with a cached result from shownValue, so a value shows before the
    // workbook recalculates.
    if (!cell.formula.isEmpty())
        worksheet_write_formula_num(worksheet, row, column, cell.formula.toUtf8().constData(), format,
                                    shownValue(cell.value.toDouble(), cell.style.numberFormat));
    else if (cell.value.typeId() == QMetaType::Double)
        writeShownNumber(worksheet, row, column, cell.value.toDouble(), cell.style.numberFormat, format);
    else
        worksheet_write_string(worksheet, row, column, shownText(cell).toUtf8().constData(), format);
}

void writeSheet(lxw_workbook *workbook, const Sheet &sheet, FormatCache &formats)
{
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheet.name.toUtf8().constData());
    setUpPage(worksheet, sheet);
    for (int column = 0; column < sheet.columnCount(); ++column)
        worksheet_set_column(worksheet, lxw_col_t(column), lxw_col_t(column),
                             characterWidth(sheet.columnWidths.at(column)), nullptr);
    for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend(); ++it)
        worksheet_set_row(worksheet, lxw_row_t(it.key()), it.value() * 72.0, nullptr);
    for (const SheetCell &cell : sheet.cells) {
        lxw_format *format = formats(cell.style);
        // A merge starting at this cell is written first, blank, and writeCell then writes the
        // value into its top-left cell.
        for (const CellRange &range : sheet.merges) {
            if (range.firstRow == cell.row && range.firstColumn == cell.column)
                worksheet_merge_range(worksheet, lxw_row_t(range.firstRow), lxw_col_t(range.firstColumn),
                                      lxw_row_t(range.lastRow), lxw_col_t(range.lastColumn), "", format);
        }
        writeCell(worksheet, cell, format);
    }
}

QString htmlStyle(const SheetCell &cell)
{
    static const char *const Alignments[] = {"left", "center", "right"};
    // The array's order requires Align to list Left, Centre and Right as 0, 1 and 2.
    return u"text-align:%1"_s.arg(QLatin1String(Alignments[int(cell.style.align)]));
}

QString htmlTable(const Sheet &sheet)
{
    std::map<std::pair<int, int>, const SheetCell *> byPlace;
    int rowCount = 0;
    for (const SheetCell &cell : sheet.cells) {
        // A later cell at the same place replaces an earlier one; the table runs down to the
        // highest row that holds a cell.
        byPlace[{cell.row, cell.column}] = &cell;
        rowCount = std::max(rowCount, cell.row + 1);
    }
    QString html = u"<h2>%1</h2>\n<table>\n"_s.arg(sheet.name.toHtmlEscaped());
    for (double width : sheet.columnWidths)
        html += u"<col style=\"width:%1in\">"_s.arg(width);
    html += u'\n';
    for (int row = 0; row < rowCount; ++row) {
        // Rows without a set height default to 0.25 in.
        html += u"<tr style=\"height:%1in\">"_s.arg(sheet.rowHeights.value(row, 0.25));
        for (int column = 0; column < sheet.columnCount(); ++column) {
            const auto found = byPlace.find({row, column});
            CellRange span{row, column, row, column};
            bool covered = false;
            // A merge starting here sets the spans; a place inside any other merge is left out,
            // because that merge's top-left td covers it.
            for (const CellRange &range : sheet.merges) {
                if (range.firstRow == row && range.firstColumn == column)
                    span = range;
                else if (range.contains(row, column))
                    covered = true;
            }
            if (covered)
                continue;
            const SheetCell *cell = found != byPlace.end() ? found->second : nullptr;
            html += u"<td rowspan=\"%1\" colspan=\"%2\""_s.arg(span.lastRow - span.firstRow + 1)
                        .arg(span.lastColumn - span.firstColumn + 1);
            if (cell != nullptr && cell->style.title)
                html += u" class=\"title\""_s;
            // Places with no cell still get an empty td, so the columns stay aligned.
            if (cell != nullptr)
                html += u" style=\"%1\">%2</td>"_s.arg(htmlStyle(*cell), shownText(*cell).toHtmlEscaped());
            else
                html += u"></td>"_s;
        }
        html += u"</tr>\n"_s;
    }
    return html + u"</table>\n"_s;
}

} // namespace

bool writeWorkbook(const QList<Sheet> &sheets, const QString &path, QString *error)
{
    return writeXlsxFile(
        path,
        [&sheets](lxw_workbook *workbook) {
            // One cache serves every sheet, because formats belong to the workbook.
            FormatCache formats(workbook);
            for (const Sheet &sheet : sheets)
                writeSheet(workbook, sheet, formats);
        },
        error);
}

bool writeHtml(const QList<Sheet> &sheets, const QString &path, QString *error)
{
    QString html = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                   "<style>table{border-collapse:collapse;table-layout:fixed}"
                   "td{border:1px solid #000;font:10pt 宋体,serif;vertical-align:middle;white-space:pre-wrap}"
                   "td.title{border:none;font:bold 18pt 黑体,sans-serif}</style></head>\n<body>\n"_s
                       .arg(QFileInfo(path).completeBaseName().toHtmlEscaped());
    for (const Sheet &sheet : sheets)
        html += htmlTable(sheet);
    html += u"</body></html>\n"_s;
    // On failure the error message is set and false is returned.
    if (!writeFileAtomically(path, html.toUtf8())) {
        *error = u"无法写入文件［%1］。"_s.arg(path);
        return false;
    }
    return true;
}

} // namespace statistics
