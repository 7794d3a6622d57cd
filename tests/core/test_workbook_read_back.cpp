// The workbook reader that export tests rely on, checked on a workbook written directly.
#include "WorkbookReadBack.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

TEST(WorkbookReadBack, ReadsValuesFormatsMergesAndWidths)
{
    QTemporaryDir folder;
    const QByteArray path = folder.filePath(QStringLiteral("book.xlsx")).toUtf8();
    // The workbook is written straight through libxlsxwriter rather than by the export code, so
    // each value the reader returns can be matched against exactly what was put in, including a
    // non-ASCII sheet name that must be found again under the same name.
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "材料");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *twoDecimals = workbook_add_format(book);
    format_set_num_format(twoDecimals, "0.00");
    worksheet_write_string(sheet, 0, 0, "名称", bold);
    worksheet_write_number(sheet, 1, 1, 12.5, twoDecimals);
    // Merging A3:C3 puts 小计 only in A3 and leaves B3 and C3 blank; the reader must report the
    // whole block as the single range "A3:C3".
    worksheet_merge_range(sheet, 2, 0, 2, 2, "小计", bold);
    // Column index 1 here is column B, set to 14 characters; libxlsxwriter stores the width with
    // cell padding added, so the reader sees more than 14.
    worksheet_set_column(sheet, 1, 1, 14.0, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    Workbook workbook;
    QString error;
    ASSERT_TRUE(readWorkbook(QString::fromUtf8(path), workbook, &error)) << error.toStdString();
    const WorkbookSheet *read = workbook.sheet(QStringLiteral("材料"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->cells.value(QStringLiteral("A1")).value, QStringLiteral("名称"));
    EXPECT_TRUE(read->cells.value(QStringLiteral("A1")).bold);
    EXPECT_TRUE(read->cells.value(QStringLiteral("B2")).isNumber);
    EXPECT_EQ(read->cells.value(QStringLiteral("B2")).value.toDouble(), 12.5);
    EXPECT_EQ(read->cells.value(QStringLiteral("B2")).numberFormat, QStringLiteral("0.00"));
    EXPECT_FALSE(read->cells.value(QStringLiteral("B2")).bold);
    EXPECT_EQ(read->mergedRanges, QStringList{QStringLiteral("A3:C3")});
    // The reader keys column widths from 1, so column B written at index 1 above is read at key 2.
    EXPECT_GT(read->columnWidths.value(2), 14.0);
}

TEST(WorkbookReadBack, RefusesAFileThatIsNoWorkbook)
{
    QTemporaryDir folder;
    Workbook workbook;
    QString error;
    // The file was never created in the new temporary folder, so reading must fail and still leave
    // a message in error.
    EXPECT_FALSE(readWorkbook(folder.filePath(QStringLiteral("missing.xlsx")), workbook, &error));
    EXPECT_FALSE(error.isEmpty());
}
