#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// The largest sheet either format can hold, and the most cells one import reads: enough for
// any sheet an estimator imports, while a few cells far apart or millions of empty ones cannot
// claim the memory or the scratch table.
constexpr int excelMaximumRows = 1048576;
constexpr int excelMaximumColumns = 16384;
constexpr qint64 excelMaximumCells = 4'000'000;

// Where the rows of a sheet go as they are read, top to bottom.
class ExcelRowSink
{
public:
    virtual ~ExcelRowSink() = default;
    // The cells of one row from column A on, rows in sheet order from the first row down to the
    // last used one (an empty row between used ones comes as an empty list); an empty string is
    // an empty cell. False stops the read with the reason in error.
    virtual bool addRow(const QStringList &cells, QString *error) = 0;
};

// Told how far a read has come, done of total in any unit; false cancels the read.
using ExcelProgress = std::function<bool(qint64 done, qint64 total)>;

// How to read a sheet, and what the read found besides its rows.
struct ExcelSheetRead {
    QString xlsReader;      // the helper program that reads ".xls" workbooks apart from ours
    ExcelProgress progress; // may be empty
    bool cancelled = false; // set when progress cancelled the read
    // Formula cells ("B3") whose results the reader cannot give: they reach the sink empty.
    QStringList unreadFormulas;
};

// The sheet names of an ".xls" or ".xlsx" workbook (told apart by their first bytes), in
// workbook order, from the workbook's index alone; false with the reason in error.
bool listExcelSheets(const QString &path, const QString &xlsReader, QStringList &names, QString *error);
// Reads the sheet at 0-based index into sink; false with the reason in error when the file
// cannot be read or the read was cancelled (read.cancelled set then).
bool readExcelSheet(const QString &path, int index, ExcelRowSink &sink, ExcelSheetRead &read, QString *error);

// The text a number cell shows in the import: "12.5", "3", "1e-07".
QString excelNumberText(double value);
// "B3" for 0-based row 2 and column 1.
QString excelCellName(int row, int column);

// Lays cells given in sheet order out as rows for a sink, keeping to the limits: cells are
// counted as they come (empty ones too), rows beyond the last used one are never sent.
class ExcelRowAssembler
{
public:
    ExcelRowAssembler(QString sheetName, ExcelRowSink &sink) : m_sheetName(std::move(sheetName)), m_sink(sink) {}
    // 0-based; rows must not go back. False with the reason when a limit is passed, the cell
    // lies before the current row or the sink refuses.
    bool setCell(qint64 row, qint64 column, const QString &text, QString *error);
    // Sends the last used row.
    bool finish(QString *error);

private:
    bool flush(QString *error);

    QString m_sheetName;
    ExcelRowSink &m_sink;
    QStringList m_cells;
    qint64 m_currentRow = -1; // the row m_cells belongs to
    qint64 m_rowsSent = 0;
    qint64 m_cellsRead = 0;
    qint64 m_width = 0;
};
