/*
 * Reads Excel workbooks of either format: the file's first bytes pick the format, and sheet
 * listing and reading go to the matching reader, whose reason becomes the caller's error.
 * ExcelRowAssembler receives cells from either reader in sheet order and enforces the cell, row,
 * column and area limits. It turns those cells into whole rows for the sink, sending an empty list
 * for each skipped row. Calls to setCell must come with rows that never go back, and finish must
 * follow the last cell or the last used row is never sent.
 */
#include "costing/excelimport/ExcelWorkbook.h"

#include "costing/excelimport/ColumnRoles.h"
#include "costing/excelimport/XlsReaderProcess.h"
#include "costing/excelimport/XlsxReader.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum class WorkbookFormat { Unreadable, Xls, Xlsx };

WorkbookFormat workbookFormat(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"无法打开文件："_s + path;
        return WorkbookFormat::Unreadable;
    }
    // At most eight bytes are read; a shorter file matches neither test and counts as unreadable.
    const QByteArray start = file.read(8);
    if (start.startsWith("PK"))
        return WorkbookFormat::Xlsx;
    if (start == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return WorkbookFormat::Xls;
    *error = u"不是Excel工作簿："_s + path;
    return WorkbookFormat::Unreadable;
}

} // namespace

bool listExcelSheets(const QString &path, const QString &xlsReader, QStringList &names, QString *error)
{
    names.clear();
    QString reason;
    bool listed = false;
    switch (workbookFormat(path, &reason)) {
    case WorkbookFormat::Xlsx: listed = listXlsxSheets(path, names, &reason); break;
    case WorkbookFormat::Xls: listed = listXlsSheets(xlsReader, path, names, &reason); break;
    case WorkbookFormat::Unreadable: break;
    }
    if (!listed) {
        // Cleared again on failure, so the caller never keeps a partial list of names.
        names.clear();
        if (error)
            *error = reason;
    }
    return listed;
}

bool readExcelSheet(const QString &path, int index, ExcelRowSink &sink, ExcelSheetRead &read, QString *error)
{
    // Reset first, so a cancel or formula list from an earlier read does not carry over.
    read.cancelled = false;
    read.unreadFormulas.clear();
    QString reason;
    bool done = false;
    switch (workbookFormat(path, &reason)) {
    case WorkbookFormat::Xlsx: done = readXlsxSheet(path, index, sink, read, &reason); break;
    case WorkbookFormat::Xls: done = readXlsSheet(path, index, sink, read, &reason); break;
    case WorkbookFormat::Unreadable: break;
    }
    if (!done && error)
        *error = read.cancelled ? u"已取消读取Excel文件。"_s : reason;
    return done;
}

QString excelNumberText(double value)
{
    // 15 significant digits, and 'g' drops trailing zeros: 12.5 gives "12.5", 3.0 gives "3".
    return QString::number(value, 'g', 15);
}

QString excelCellName(int row, int column)
{
    // columnLetters takes a 1-based column; row 2, column 1 gives "B3".
    return columnLetters(column + 1) + QString::number(row + 1);
}

bool ExcelRowAssembler::setCell(qint64 row, qint64 column, const QString &text, QString *error)
{
    // Counted before any other check, empty cells included.
    if (++m_cellsRead > excelMaximumCells) {
        *error = u"工作表[%1]超过%2个单元格的上限，无法读取。"_s.arg(m_sheetName).arg(excelMaximumCells);
        return false;
    }
    if (row < 0 || row >= excelMaximumRows || column < 0 || column >= excelMaximumColumns) {
        *error = u"工作表[%1]有单元格超出%2行×%3列的范围，无法读取。"_s.arg(m_sheetName)
                     .arg(excelMaximumRows)
                     .arg(excelMaximumColumns);
        return false;
    }
    if (row < m_currentRow) {
        *error = u"工作表[%1]的行次序错乱，无法读取。"_s.arg(m_sheetName);
        return false;
    }
    // An empty cell never opens a row, so trailing empty rows are never sent.
    if (text.isEmpty())
        return true;
    // A cell on a later row sends the collected row first.
    if (row > m_currentRow) {
        if (!flush(error))
            return false;
        m_currentRow = row;
    }
    // The width only grows: with a widest row of 2000 columns, a cell in 0-based row 2000 gives
    // 2001 × 2000 > 4,000,000 and stops the read.
    m_width = std::max(m_width, column + 1);
    // Rows are sent padded to no width of their own, so the laid-out area is rows × widest row.
    if ((row + 1) * m_width > excelMaximumCells) {
        *error = u"工作表[%1]的数据区域过大（超过%2个单元格的上限），无法读取。"_s.arg(m_sheetName).arg(excelMaximumCells);
        return false;
    }
    // Resizing fills the gaps with empty strings; a cell set twice keeps its later text.
    if (column >= m_cells.size())
        m_cells.resize(column + 1);
    m_cells[column] = text;
    return true;
}

bool ExcelRowAssembler::finish(QString *error)
{
    return flush(error);
}

bool ExcelRowAssembler::flush(QString *error)
{
    // No cell has been kept yet, so there is nothing to send.
    if (m_currentRow < 0)
        return true;
    // m_rowsSent is the index of the next row to send: with 3 sent and the current row 6, rows 3,
    // 4 and 5 go as empty lists before row 6.
    for (; m_rowsSent < m_currentRow; ++m_rowsSent)
        if (!m_sink.addRow({}, error))
            return false;
    ++m_rowsSent;
    // Leaves m_cells empty for the next row.
    const QStringList cells = std::exchange(m_cells, {});
    return m_sink.addRow(cells, error);
}
