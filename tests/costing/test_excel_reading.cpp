// Reading workbooks for the Excel import: sheets in order, cells as text, refused files.
#include "costing/excelimport/ExcelWorkbook.h"

#include "ExcelFixture.h"
#include "XlsFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QList<ExcelSheet> readOrFail(const QString &path)
{
    QList<ExcelSheet> sheets;
    QString error;
    EXPECT_TRUE(readExcelWorkbook(path, sheets, &error)) << error.toStdString();
    return sheets;
}

} // namespace

TEST(ExcelReading, ReadsEverySheetInWorkbookOrderWithCellsAsTextInBothFormats)
{
    const QList<ExcelFixtureSheet> book = {{u"封面"_s, {{u"说明"_s}}},
                                           {u"材料"_s, {{u"名称"_s, u""_s, u"价格"_s},
                                                        {u"水泥"_s, u""_s, u"12.5"_s},
                                                        {},
                                                        {u"砂"_s, u"0.30000000000000004"_s, u"3"_s}}},
                                           {u"空表"_s, {}}};
    using Writer = bool (*)(const QString &, const QList<ExcelFixtureSheet> &);
    const QList<std::pair<QString, Writer>> formats = {{u"book.xlsx"_s, writeExcelFixture},
                                                       {u"book.xls"_s, writeXlsFixture}};
    QTemporaryDir folder;
    for (const auto &[name, write] : formats) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        ASSERT_TRUE(write(path, book));

        const QList<ExcelSheet> sheets = readOrFail(path);
        ASSERT_EQ(sheets.size(), 3);
        EXPECT_EQ(sheets.at(0).name, u"封面"_s);
        EXPECT_EQ(sheets.at(0).cell(0, 0), u"说明"_s);
        EXPECT_EQ(sheets.at(2).name, u"空表"_s);
        EXPECT_EQ(sheets.at(2).width, 0);
        EXPECT_TRUE(sheets.at(2).rows.isEmpty());
        const ExcelSheet &materials = sheets.at(1);
        EXPECT_EQ(materials.name, u"材料"_s);
        EXPECT_EQ(materials.width, 3);
        ASSERT_EQ(materials.rows.size(), 4); // the empty third row keeps the row numbers
        EXPECT_EQ(materials.rows.at(0), (QStringList{u"名称"_s, u""_s, u"价格"_s}));
        EXPECT_EQ(materials.rows.at(2), (QStringList{u""_s, u""_s, u""_s}));
        EXPECT_EQ(materials.cell(1, 2), u"12.5"_s);
        EXPECT_EQ(materials.cell(3, 0), u"砂"_s);
        EXPECT_EQ(materials.cell(3, 1), u"0.3"_s);
        EXPECT_EQ(materials.cell(3, 2), u"3"_s);
        EXPECT_EQ(materials.cell(9, 9), QString());
    }
}

TEST(ExcelReading, JoinsTheRunsOfRichText)
{
    QTemporaryDir folder;
    const QByteArray path = folder.filePath(u"rich.xlsx"_s).toUtf8();
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_rich_string_tuple first = {bold, const_cast<char *>("市场")};
    lxw_rich_string_tuple second = {nullptr, const_cast<char *>("价格")};
    lxw_rich_string_tuple *runs[] = {&first, &second, nullptr};
    worksheet_write_rich_string(sheet, 1, 1, runs, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const QList<ExcelSheet> sheets = readOrFail(QString::fromUtf8(path));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.at(0).width, 2);
    EXPECT_EQ(sheets.at(0).cell(1, 1), u"市场价格"_s);
}

TEST(ExcelReading, RefusesASheetWhoseUsedAreaIsTooLargeToHold)
{
    QTemporaryDir folder;
    const QByteArray path = folder.filePath(u"far.xlsx"_s).toUtf8();
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    worksheet_write_string(sheet, 0, 0, "名称", nullptr);
    worksheet_write_string(sheet, 1048575, 16383, "末", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    QList<ExcelSheet> sheets;
    QString error;
    EXPECT_FALSE(readExcelWorkbook(QString::fromUtf8(path), sheets, &error));
    EXPECT_TRUE(error.contains(u"过大"_s)) << error.toStdString();
}

TEST(ExcelReading, RefusesFilesThatAreNoReadableWorkbook)
{
    QTemporaryDir folder;
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const QList<Case> cases = {
        {"text.xls", "编号,名称\r\n1,水泥\r\n"},
        {"empty.xlsx", {}},
        {"zip-without-workbook.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0')},
        {"broken-container.xls", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(600, '\x7f')},
    };
    for (const Case &test : cases) {
        const QString path = folder.filePath(QString::fromLatin1(test.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test.bytes);
        file.close();
        QList<ExcelSheet> sheets;
        QString error;
        EXPECT_FALSE(readExcelWorkbook(path, sheets, &error)) << test.name;
        EXPECT_FALSE(error.isEmpty()) << test.name;
        EXPECT_TRUE(sheets.isEmpty()) << test.name;
    }
    QList<ExcelSheet> sheets;
    QString error;
    EXPECT_FALSE(readExcelWorkbook(folder.filePath(u"missing.xlsx"_s), sheets, &error));
    EXPECT_FALSE(error.isEmpty());
}
