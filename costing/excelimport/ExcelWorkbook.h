#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// One sheet of a workbook as text: rows from the sheet's first row down to its last used row,
// each holding its cells from column A up to the sheet's used width; an empty string is an
// empty cell. Numbers are written with up to 15 significant digits.
struct ExcelSheet {
    QString name;
    int width = 0;
    QList<QStringList> rows;

    QString cell(int row, int column) const; // 0-based; empty outside the sheet
};

// Collects the non-empty cells of one sheet and lays them out as an ExcelSheet.
class ExcelSheetBuilder
{
public:
    explicit ExcelSheetBuilder(QString name) : m_name(std::move(name)) {}
    void setCell(int row, int column, const QString &text); // 0-based; empty text is ignored
    // False when the used area is too large to hold (a damaged or hostile file).
    bool build(ExcelSheet &sheet, QString *error) const;

private:
    QString m_name;
    QHash<std::pair<int, int>, QString> m_cells;
    int m_rows = 0;
    int m_width = 0;
};

// Reads every sheet of an ".xls" (BIFF) or ".xlsx" workbook, told apart by their first bytes,
// in workbook order; false with the reason in error when the file cannot be read.
bool readExcelWorkbook(const QString &path, QList<ExcelSheet> &sheets, QString *error);

// The text a number cell shows in the import: "12.5", "3", "1e-07".
QString excelNumberText(double value);
