// Numbers in written workbooks: the number formats taken from the grids, the values stored as
// they show, and the stored text without the noise of binary fractions.
#include "core/data/XlsxFile.h"

#include "WorkbookReadBack.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cmath>

using namespace Qt::StringLiterals;

TEST(XlsxNumbers, AnEmptyNegativeSectionShowsTheSign)
{
    const struct {
        QString display;
        QString workbook;
    } cases[] = {
        {u"0.00;;  "_s, u"0.00;-0.00;  "_s},
        {u"0;;"_s, u"0;-0;"_s},
        {u"0.000"_s, u"0.000"_s},
        {u"0.00;(0.00);"_s, u"0.00;(0.00);"_s},
        {u"0.0\"元;\";;"_s, u"0.0\"元;\";-0.0\"元;\";"_s},
    };
    // An empty negative section gets the positive section with a "-" in front, as in "0;;" to
    // "0;-0;"; formats with no empty negative section come back unchanged, and a ";" inside quoted
    // text is not a section separator.
    for (const auto &c : cases)
        EXPECT_EQ(workbookNumberFormat(c.display), c.workbook) << c.display.toStdString();
}

TEST(XlsxNumbers, ValuesAreRoundedToTheDecimalsShown)
{
    const struct {
        double value;
        QString format;
        double shown;
    } cases[] = {
        {90.73999999999999, u"0.00"_s, 90.74},
        {2.345, u"0.00;-0.00;  "_s, 2.35},
        {-2.5, u"0"_s, -3},
        {0.12345, u"0.0%"_s, 0.123},
        {1.25, u"#,##0.0\"kg\""_s, 1.3},
        {0.1 + 0.2, u"General"_s, 0.3},
        {1234.5678, QString(), 1234.5678},
    };
    // The value is rounded to the decimals the format shows: -2.5 under "0" gives -3, "0.0%" shows
    // 12.3% so 0.12345 becomes 0.123, "General" gives 0.3 for 0.1 + 0.2, and an empty format
    // leaves the value as it is.
    for (const auto &c : cases)
        EXPECT_EQ(shownValue(c.value, c.format), c.shown) << c.value << " " << c.format.toStdString();
    // -0.001 rounds to zero under "0.00", and the result must be a positive zero rather than a
    // negative one.
    EXPECT_FALSE(std::signbit(shownValue(-0.001, u"0.00"_s)));
}

// Each number is stored in the shortest text that reads back as the same value, in a cell with a
// format or without, and as a formula's result: 90.74 as "90.74", never "90.73999999999999";
// a value that needs every digit keeps them.
TEST(XlsxNumbers, StoredTextIsTheShortestThatReadsBackExactly)
{
    const struct {
        double value;
        QString text;
    } cases[] = {
        {90.74, u"90.74"_s},
        {0.1 + 0.2, u"0.30000000000000004"_s},
        {1.0 / 3.0, u"0.3333333333333333"_s},
        {-1234.5, u"-1234.5"_s},
        {42, u"42"_s},
        {1e6, u"1000000"_s},
        {0.00025, u"0.00025"_s},
        {1e20, u"1e+20"_s},
        {1.5e-7, u"1.5e-07"_s},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(u"book.xlsx"_s);
    QString error;
    ASSERT_TRUE(writeXlsxFile(
        path,
        [&cases](lxw_workbook *workbook) {
            lxw_worksheet *sheet = workbook_add_worksheet(workbook, "表");
            lxw_format *format = workbook_add_format(workbook);
            format_set_bold(format);
            for (lxw_row_t row = 0; row < std::size(cases); ++row) {
                worksheet_write_number(sheet, row, 0, cases[row].value, nullptr);
                worksheet_write_number(sheet, row, 1, cases[row].value, format);
                // A formula cell carries the value as its stored result, and the reader returns
                // that stored result as the cell's value.
                worksheet_write_formula_num(sheet, row, 2, "=A1", nullptr, cases[row].value);
            }
            // A shown number is rounded to the format's one decimal first, so 0.1 + 0.2 is stored
            // as "0.3".
            writeShownNumber(sheet, 0, 3, 0.1 + 0.2, u"0.0"_s, nullptr);
            // Seventeen digits written as a string stay text: the reader must return the digits
            // unchanged and not mark the cell as a number.
            worksheet_write_string(sheet, 0, 4, "12345678901234567", nullptr);
        },
        &error))
        << error.toStdString();
    Workbook workbook;
    ASSERT_TRUE(readWorkbook(path, workbook, &error)) << error.toStdString();
    const WorkbookSheet &sheet = workbook.sheets.first();
    for (int row = 0; row < int(std::size(cases)); ++row) {
        for (const QChar column : {u'A', u'B', u'C'}) {
            const WorkbookCell cell = sheet.cells.value(column + QString::number(row + 1));
            EXPECT_EQ(cell.value, cases[row].text) << column.toLatin1() << row + 1;
            // Each stored text, read as a double, gives back exactly the value that was written.
            EXPECT_EQ(cell.value.toDouble(), cases[row].value) << column.toLatin1() << row + 1;
        }
    }
    EXPECT_TRUE(sheet.cells.value(u"B1"_s).bold);
    EXPECT_EQ(sheet.cells.value(u"D1"_s).value, u"0.3"_s);
    EXPECT_EQ(sheet.cells.value(u"E1"_s).value, u"12345678901234567"_s);
    EXPECT_FALSE(sheet.cells.value(u"E1"_s).isNumber);
}
