#pragma once

// The sheets of the statistics workbook, laid out before either writer (workbook or HTML)
// puts them into a file.

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <tuple>
#include <vector>

namespace statistics {

enum class Align { Left, Centre, Right };

// A cell's look: the title's large bold font, or the body's font with borders all round.
struct CellStyle {
    bool title = false;
    QString numberFormat = QStringLiteral("@"); // "@" is the text format
    Align align = Align::Centre;

    bool operator<(const CellStyle &other) const
    {
        return std::tie(title, numberFormat, align) < std::tie(other.title, other.numberFormat, other.align);
    }
};

// One written cell, rows and columns counted from 0. A formula is written with its value as the
// result that readers show before they recalculate.
struct SheetCell {
    int row = 0;
    int column = 0;
    QVariant value; // a QString or a double
    CellStyle style;
    QString formula;
};

struct CellRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
};

// A merged range carries its value and style in its top-left cell.
struct Sheet {
    QString name;
    QList<double> columnWidths;   // inches, one per column
    QMap<int, double> rowHeights; // inches, by row
    std::vector<SheetCell> cells;
    QList<CellRange> merges;
    // The columns from the first that name a row. A sheet with them prints at its own size on as
    // many pages across as it needs, each page with these columns and the header rows under the
    // title; a sheet without them is fitted to one page width.
    int nameColumns = 0;
    int headerRows = 0;

    int columnCount() const { return int(columnWidths.size()); }
    // Writes a cell; a range of more than one cell is merged as well.
    void put(const CellRange &range, const QVariant &value, const CellStyle &style, const QString &formula = {});
    void put(int row, int column, const QVariant &value, const CellStyle &style)
    {
        put(CellRange{row, column, row, column}, value, style);
    }
    // The title in row 1, over every column.
    void putTitle(const QString &title);
};

// The text a cell shows: numbers by their format, an empty text as one blank.
QString shownText(const SheetCell &cell);

// The column's letters: "A" for 0, "AW" for 48.
QString columnLetters(int column);

// Writes the sheets as an .xlsx workbook through a temporary file beside path.
bool writeWorkbook(const QList<Sheet> &sheets, const QString &path, QString *error);
// Writes the sheets as one HTML page, a table per sheet.
bool writeHtml(const QList<Sheet> &sheets, const QString &path, QString *error);

} // namespace statistics
