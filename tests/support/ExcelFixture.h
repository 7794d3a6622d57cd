#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

// Writes a small ".xlsx" workbook for import tests: each sheet a name and rows of cells; a cell
// that parses as a number is written as a number, an empty cell is left out.
struct ExcelFixtureSheet {
    QString name;
    QList<QStringList> rows;
};

inline bool writeExcelFixture(const QString &path, const QList<ExcelFixtureSheet> &sheets)
{
    const QByteArray file = path.toUtf8();
    lxw_workbook *book = workbook_new(file.constData());
    for (const ExcelFixtureSheet &sheet : sheets) {
        lxw_worksheet *page = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
        for (qsizetype row = 0; row < sheet.rows.size(); ++row) {
            for (qsizetype column = 0; column < sheet.rows.at(row).size(); ++column) {
                const QString text = sheet.rows.at(row).at(column);
                bool isNumber = false;
                const double number = text.toDouble(&isNumber);
                const auto r = static_cast<lxw_row_t>(row);
                const auto c = static_cast<lxw_col_t>(column);
                if (text.isEmpty())
                    continue;
                if (isNumber)
                    worksheet_write_number(page, r, c, number, nullptr);
                else
                    worksheet_write_string(page, r, c, text.toUtf8().constData(), nullptr);
            }
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}
