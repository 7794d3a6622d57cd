#include "costing/excelimport/ExcelWorkbook.h"

#include "costing/excelimport/XlsxReader.h"

#include <QFile>

#include <freexl.h>

#include <algorithm>
#include <memory>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

struct FreexlCloser {
    void operator()(const void *handle) const { freexl_close(handle); }
};
using FreexlHandle = std::unique_ptr<const void, FreexlCloser>;

QString freexlCellText(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return excelNumberText(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(value.value.text_value);
    default:
        return {};
    }
}

bool readXlsSheet(const void *handle, unsigned short index, ExcelSheet &sheet, QString *error)
{
    const char *name = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_get_worksheet_name(handle, index, &name) != FREEXL_OK
        || freexl_select_active_worksheet(handle, index) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        setError(error, QStringLiteral("无法读取Excel文件的工作表。"));
        return false;
    }
    ExcelSheetBuilder builder(QString::fromUtf8(name));
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK) {
                setError(error, QStringLiteral("无法读取工作表[%1]的单元格。").arg(QString::fromUtf8(name)));
                return false;
            }
            builder.setCell(static_cast<int>(row), column, freexlCellText(value));
        }
    }
    return builder.build(sheet, error);
}

bool readXlsWorkbook(const QString &path, QList<ExcelSheet> &sheets, QString *error)
{
    const void *raw = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &raw);
    FreexlHandle handle(raw);
    unsigned int protection = 0;
    if (opened == FREEXL_OK && freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK
        && protection == FREEXL_BIFF_OBFUSCATED) {
        setError(error, QStringLiteral("工作簿有密码保护，无法读取：") + path);
        return false;
    }
    unsigned int count = 0;
    if (opened != FREEXL_OK || freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        setError(error, QStringLiteral("无法读取Excel文件：") + path);
        return false;
    }
    for (unsigned int index = 0; index < count && index <= 0xFFFF; ++index) {
        ExcelSheet sheet;
        if (!readXlsSheet(raw, static_cast<unsigned short>(index), sheet, error))
            return false;
        sheets << sheet;
    }
    return true;
}

} // namespace

QString ExcelSheet::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size())
        return {};
    return rows.at(row).value(column);
}

void ExcelSheetBuilder::setCell(int row, int column, const QString &text)
{
    if (text.isEmpty() || row < 0 || column < 0)
        return;
    m_cells.insert({row, column}, text);
    m_rows = std::max(m_rows, row + 1);
    m_width = std::max(m_width, column + 1);
}

bool ExcelSheetBuilder::build(ExcelSheet &sheet, QString *error) const
{
    // Enough for any sheet an estimator imports; a few cells far apart must not claim gigabytes.
    constexpr qint64 maximumCells = 4'000'000;
    if (qint64(m_rows) * m_width > maximumCells) {
        setError(error, QStringLiteral("工作表[%1]的数据区域过大，无法读取。").arg(m_name));
        return false;
    }
    sheet.name = m_name;
    sheet.width = m_width;
    sheet.rows = QList<QStringList>(m_rows, QStringList(m_width));
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        sheet.rows[it.key().first][it.key().second] = it.value();
    return true;
}

QString excelNumberText(double value)
{
    return QString::number(value, 'g', 15);
}

bool readExcelWorkbook(const QString &path, QList<ExcelSheet> &sheets, QString *error)
{
    sheets.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法打开文件：") + path);
        return false;
    }
    const QByteArray start = file.read(8);
    file.close();
    bool read = false;
    if (start.startsWith("PK"))
        read = readXlsxWorkbook(path, sheets, error);
    else if (start == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        read = readXlsWorkbook(path, sheets, error);
    else
        setError(error, QStringLiteral("不是Excel工作簿：") + path);
    if (!read)
        sheets.clear();
    return read;
}
