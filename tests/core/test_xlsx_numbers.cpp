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
    for (const auto &c : cases)
        EXPECT_EQ(shownValue(c.value, c.format), c.shown) << c.value << " " << c.format.toStdString();
    EXPECT_FALSE(std::signbit(shownValue(-0.001, u"0.00"_s)));
}

// 90.74 and 0.1 + 0.2 rounded to one decimal are stored as "90.74" and "0.3", whichever way the
// number reached the sheet; numbers that need every digit keep them.
TEST(XlsxNumbers, StoredTextIsTheShortestThatReadsBackExactly)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"book.xlsx"_s);
    QString error;
    ASSERT_TRUE(writeXlsxFile(
        path,
        [](lxw_workbook *workbook) {
            lxw_worksheet *sheet = workbook_add_worksheet(workbook, "表");
            worksheet_write_number(sheet, 0, 0, 90.74, nullptr);
            writeShownNumber(sheet, 0, 1, 0.1 + 0.2, u"0.0"_s, nullptr);
            worksheet_write_number(sheet, 0, 2, 1.0 / 3.0, nullptr);
            worksheet_write_formula_num(sheet, 0, 3, "=A1", nullptr, 90.74);
            worksheet_write_string(sheet, 0, 4, "12345678901234567", nullptr);
        },
        &error))
        << error.toStdString();
    Workbook workbook;
    ASSERT_TRUE(readWorkbook(path, workbook, &error)) << error.toStdString();
    const WorkbookSheet &sheet = workbook.sheets.first();
    EXPECT_EQ(sheet.cells.value(u"A1"_s).value, u"90.74"_s);
    EXPECT_EQ(sheet.cells.value(u"B1"_s).value, u"0.3"_s);
    EXPECT_EQ(sheet.cells.value(u"C1"_s).value.toDouble(), 1.0 / 3.0);
    EXPECT_EQ(sheet.cells.value(u"D1"_s).value, u"90.74"_s);
    EXPECT_EQ(sheet.cells.value(u"E1"_s).value, u"12345678901234567"_s);
}
