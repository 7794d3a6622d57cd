// Reading workbooks for the Excel import: the sheet list, one chosen sheet streamed as rows of
// text, dates, formula results, and the files and cells that are refused, each with its reason.
#include "costing/excelimport/ExcelDates.h"
#include "costing/excelimport/ExcelWorkbook.h"

#include "ExcelFixture.h"
#include "XlsFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// Path of the external reader program for .xls workbooks, built from a compile-time program
// directory; each listing and read in these tests passes it, through ExcelSheetRead or
// listExcelSheets.
const QString xlsReader = QStringLiteral(KOVA_PROGRAM_DIR "/kova-xlsread");

// A sink that keeps every row handed to it, in order, so a test can compare the streamed rows once
// the read returns, or see how many got through before a refusal.
struct CollectedRows : ExcelRowSink {
    QList<QStringList> rows;
    // It always accepts: returning true lets the reader go on, and the error pointer is never
    // written.
    bool addRow(const QStringList &cells, QString *) override
    {
        rows << cells;
        return true;
    }
};

// What one readExcelSheet call yielded: whether it succeeded, the rows that reached the sink
// before it stopped, its error text, and the cell names of formulas whose result could not be
// read.
struct SheetOutcome {
    bool read = false;
    QList<QStringList> rows;
    QString error;
    QStringList unreadFormulas;
};

// Reads the sheet at a zero-based index (1 picks the second sheet in the listing test). Rows are
// kept even when the read fails, so tests can bound how far a refused read got.
SheetOutcome readSheet(const QString &path, int index)
{
    CollectedRows sink;
    ExcelSheetRead read;
    read.xlsReader = xlsReader;
    SheetOutcome outcome;
    outcome.read = readExcelSheet(path, index, sink, read, &outcome.error);
    outcome.rows = sink.rows;
    // unreadFormulas is filled on the ExcelSheetRead during the read, so it is copied only after
    // the call.
    outcome.unreadFormulas = read.unreadFormulas;
    return outcome;
}

// An ".xlsx" package of the given parts, for sheets no writer would make.
bool writePackage(const QString &path, const QList<std::pair<QString, QByteArray>> &parts)
{
    // zip_open reports its reason through code; on failure no file is made and the caller just
    // sees false.
    int code = 0;
    // ZIP_TRUNCATE empties an existing file, so the loop of crafted cases can reuse one path.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto &[name, bytes] : parts) {
        // With freep 0 libzip neither copies nor frees the bytes and reads them only at zip_close,
        // so the QByteArrays in parts must outlive that call; they do, since parts is held by the
        // caller.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0)
            return false;
    }
    // The archive is written out only when closed, so zip_close's result decides success.
    return zip_close(archive) == 0;
}

// A one-sheet package with the given sheet data and shared strings.
bool writeSheetPackage(const QString &path, const QByteArray &sheetData, const QByteArray &strings = {})
{
    // A minimal workbook: one sheet named 表 tied to relation rId1, which points at the sheet part
    // below. The package holds no other parts.
    const QByteArray workbook = R"(<workbook xmlns:r="r"><sheets><sheet name="表" r:id="rId1"/></sheets></workbook>)";
    const QByteArray relations = R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
    QList<std::pair<QString, QByteArray>> parts = {{u"xl/workbook.xml"_s, workbook},
                                                   {u"xl/_rels/workbook.xml.rels"_s, relations},
                                                   {u"xl/worksheets/sheet1.xml"_s,
                                                    "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}};
    // The shared strings part is added only when strings are given; the empty-cells case passes
    // none.
    if (!strings.isEmpty())
        parts.append({u"xl/sharedStrings.xml"_s, "<sst>" + strings + "</sst>"});
    return writePackage(path, parts);
}

} // namespace

// For each format the same three-sheet book is written. Names come back in workbook order, index 1
// reads the 材料 sheet, the empty sheet reads with no rows, and index 3, one past the last sheet,
// fails.
TEST(ExcelReading, ListsTheSheetsAndReadsTheChosenOneWithCellsAsTextInBothFormats)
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

        QStringList names;
        QString error;
        ASSERT_TRUE(listExcelSheets(path, xlsReader, names, &error)) << error.toStdString();
        EXPECT_EQ(names, (QStringList{u"封面"_s, u"材料"_s, u"空表"_s}));

        const SheetOutcome materials = readSheet(path, 1);
        ASSERT_TRUE(materials.read) << materials.error.toStdString();
        ASSERT_EQ(materials.rows.size(), 4); // the empty third row keeps the row numbers
        EXPECT_EQ(materials.rows.at(0), (QStringList{u"名称"_s, u""_s, u"价格"_s}));
        EXPECT_EQ(materials.rows.at(1), (QStringList{u"水泥"_s, u""_s, u"12.5"_s}));
        EXPECT_TRUE(materials.rows.at(2).isEmpty());
        // The stored double 0.30000000000000004 reads back as 0.3, and an empty cell keeps its
        // place as an empty string, so columns stay aligned.
        EXPECT_EQ(materials.rows.at(3), (QStringList{u"砂"_s, u"0.3"_s, u"3"_s}));

        const SheetOutcome empty = readSheet(path, 2);
        EXPECT_TRUE(empty.read) << empty.error.toStdString();
        EXPECT_TRUE(empty.rows.isEmpty());
        EXPECT_FALSE(readSheet(path, 3).read);
    }
}

// The cell goes to zero-based row 1, column 1, so the read yields an empty first row and a second
// row whose first cell is empty. The bold and plain runs are joined with nothing between them.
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
    // libxlsxwriter takes the runs as a null-terminated array of pointers.
    lxw_rich_string_tuple *runs[] = {&first, &second, nullptr};
    worksheet_write_rich_string(sheet, 1, 1, runs, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const SheetOutcome outcome = readSheet(QString::fromUtf8(path), 0);
    ASSERT_TRUE(outcome.read) << outcome.error.toStdString();
    ASSERT_EQ(outcome.rows.size(), 2);
    EXPECT_EQ(outcome.rows.at(1), (QStringList{u""_s, u"市场价格"_s}));
}

TEST(ExcelReading, DatesOfAnXlsxArriveAsTextLikeThoseOfAnXls)
{
    QTemporaryDir folder;
    const QByteArray path = folder.filePath(u"dates.xlsx"_s).toUtf8();
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    // The same serial under three date or time formats, a time-only value, and a plain number
    // format. Only 0.00 keeps the serial as digits, and 45296.75 gains 18:00:00, three quarters of
    // a day.
    const QList<std::pair<const char *, double>> cells = {
        {"yyyy-mm-dd", 45296}, {"yyyy\"年\"m\"月\"d\"日\"", 45296}, {"yyyy/m/d h:mm", 45296.75},
        {"h:mm:ss", 0.5},      {"0.00", 45296}};
    for (qsizetype i = 0; i < cells.size(); ++i) {
        lxw_format *format = workbook_add_format(book);
        format_set_num_format(format, cells.at(i).first);
        worksheet_write_number(sheet, 0, static_cast<lxw_col_t>(i), cells.at(i).second, format);
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const SheetOutcome outcome = readSheet(QString::fromUtf8(path), 0);
    ASSERT_TRUE(outcome.read) << outcome.error.toStdString();
    ASSERT_EQ(outcome.rows.size(), 1);
    EXPECT_EQ(outcome.rows.at(0), (QStringList{u"2024-01-05"_s, u"2024-01-05"_s, u"2024-01-05 18:00:00"_s,
                                               u"12:00:00"_s, u"45296"_s}));

    const QString xls = folder.filePath(u"dates.xls"_s);
    // The fixture's @ prefix makes the first cell a date cell; it reads back as the same text the
    // xlsx gives for 45296. The plain second cell stays a number.
    ASSERT_TRUE(writeXlsFixture(xls, {{u"Sheet1"_s, {{u"@45296"_s, u"45296"_s}}}}));
    const SheetOutcome old = readSheet(xls, 0);
    ASSERT_TRUE(old.read) << old.error.toStdString();
    EXPECT_EQ(old.rows, QList<QStringList>{(QStringList{u"2024-01-05"_s, u"45296"_s})});
}

TEST(ExcelReading, SerialsBecomeTheCalendarDatesTheyStandFor)
{
    struct Case {
        double serial;
        ExcelDateKind kind;
        bool from1904;
        QString text;
    };
    // Serials 59 and 61 land on consecutive days, so no serial 60 day exists in the 1900 system.
    // Under the 1904 system serial 0 is its first day. 36526.999999 rounds up to the next
    // midnight. Negative, too large, or kind None give empty text.
    const QList<Case> cases = {
        {1, ExcelDateKind::Date, false, u"1900-01-01"_s},
        {59, ExcelDateKind::Date, false, u"1900-02-28"_s},
        {61, ExcelDateKind::Date, false, u"1900-03-01"_s},
        {36526, ExcelDateKind::Date, false, u"2000-01-01"_s},
        {0, ExcelDateKind::Date, true, u"1904-01-01"_s},
        {36526.999999, ExcelDateKind::DateTime, false, u"2000-01-02 00:00:00"_s},
        {0.75, ExcelDateKind::Time, false, u"18:00:00"_s},
        {-1, ExcelDateKind::Date, false, QString()},
        {3e6, ExcelDateKind::Date, false, QString()},
        {36526, ExcelDateKind::None, false, QString()},
    };
    for (const Case &test : cases)
        EXPECT_EQ(excelDateText(test.serial, test.kind, test.from1904), test.text) << test.serial;

    // Built-in ids 14 and 22 are date and date-time, 2 a plain number. For custom id 164 the
    // format string decides: quoted text and a bracketed colour hold no date letters, while mmm
    // does.
    EXPECT_EQ(excelDateKind(14, {}), ExcelDateKind::Date);
    EXPECT_EQ(excelDateKind(22, {}), ExcelDateKind::DateTime);
    EXPECT_EQ(excelDateKind(2, {}), ExcelDateKind::None);
    EXPECT_EQ(excelDateKind(164, u"\"day\" 0.00"_s), ExcelDateKind::None); // quoted letters are text
    EXPECT_EQ(excelDateKind(164, u"[Red]0.00"_s), ExcelDateKind::None);
    EXPECT_EQ(excelDateKind(164, u"mmm"_s), ExcelDateKind::Date);
}

TEST(ExcelReading, FormulaCellsOfAnXlsGiveTheirLastResultsAndTheUnreadOnesAreNamed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"formulas.xls"_s);
    // A leading = marks a formula cell with its cached result in the fixture. ='钢材 yields the
    // text, and =? has no readable result, so its cell reads empty and B3 is reported.
    ASSERT_TRUE(writeXlsFixture(path, {{u"表"_s, {{u"数量"_s, u"单价"_s, u"合价"_s},
                                                  {u"2"_s, u"3.5"_s, u"=7"_s},
                                                  {u"='钢材"_s, u"=?"_s, u"=0.1"_s}}}}));
    const SheetOutcome outcome = readSheet(path, 0);
    ASSERT_TRUE(outcome.read) << outcome.error.toStdString();
    ASSERT_EQ(outcome.rows.size(), 3);
    EXPECT_EQ(outcome.rows.at(1), (QStringList{u"2"_s, u"3.5"_s, u"7"_s}));
    EXPECT_EQ(outcome.rows.at(2), (QStringList{u"钢材"_s, u""_s, u"0.1"_s}));
    EXPECT_EQ(outcome.unreadFormulas, QStringList{u"B3"_s});
}

TEST(ExcelReading, RefusesASheetWhoseUsedAreaIsTooLargeToHoldBeforeLayingItOut)
{
    QTemporaryDir folder;
    const QByteArray path = folder.filePath(u"far.xlsx"_s).toUtf8();
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    worksheet_write_string(sheet, 0, 0, "名称", nullptr);
    // One cell at the last row and column of the grid makes the used area 1048576 by 16384. The
    // read is refused naming the 4000000 limit, after at most the first row has reached the sink.
    worksheet_write_string(sheet, 1048575, 16383, "末", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const SheetOutcome outcome = readSheet(QString::fromUtf8(path), 0);
    EXPECT_FALSE(outcome.read);
    EXPECT_TRUE(outcome.error.contains(u"过大"_s)) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains(u"4000000"_s)) << outcome.error.toStdString();
    EXPECT_LE(outcome.rows.size(), 1);
}

TEST(ExcelReading, RefusesCellsAndRowsBeyondTheFormatsLimitsAndBrokenStringReferences)
{
    struct Case {
        const char *name;
        QByteArray sheetData;
        QString reason; // part of the message
    };
    // One shared string, so index 0 is valid and index 1 is already past the list.
    const QByteArray strings = "<si><t>名称</t></si>";
    // Each sheet breaks one rule: a row number past the grid, past 32 bits, following row 1048576
    // unnumbered, or zero; a cell reference beyond the last row or column; or a shared string
    // index that is not a number, negative, past 32 bits or past the list. The message must quote
    // the offending value.
    const QList<Case> cases = {
        {"row beyond the last", R"(<row r="2147483647"><c t="s"><v>0</v></c></row>)", u"2147483647"_s},
        {"row past 32 bits", R"(<row r="4294967297"><c t="s"><v>0</v></c></row>)", u"4294967297"_s},
        {"unnumbered row after the last", R"(<row r="1048576"/><row><c t="s"><v>0</v></c></row>)", u"1048576"_s},
        {"row zero", R"(<row r="0"><c t="s"><v>0</v></c></row>)", u"行号"_s},
        {"cell row beyond the last", R"(<row><c r="A2147483648" t="s"><v>0</v></c></row>)", u"A2147483648"_s},
        {"column beyond the last", R"(<row><c r="XFE1" t="s"><v>0</v></c></row>)", u"XFE1"_s},
        {"string index not a number", R"(<row><c r="B2" t="s"><v>x1</v></c></row>)", u"B2"_s},
        {"string index past the list", R"(<row><c r="C3" t="s"><v>1</v></c></row>)", u"“1”"_s},
        {"string index past 32 bits", R"(<row><c r="A1" t="s"><v>4294967296</v></c></row>)", u"4294967296"_s},
        {"negative string index", R"(<row><c r="A1" t="s"><v>-1</v></c></row>)", u"“-1”"_s},
    };
    QTemporaryDir folder;
    for (const Case &test : cases) {
        const QString path = folder.filePath(u"crafted.xlsx"_s);
        ASSERT_TRUE(writeSheetPackage(path, test.sheetData, strings)) << test.name;
        const SheetOutcome outcome = readSheet(path, 0);
        EXPECT_FALSE(outcome.read) << test.name;
        EXPECT_TRUE(outcome.error.contains(test.reason)) << test.name << ": " << outcome.error.toStdString();
    }
}

TEST(ExcelReading, RefusesMillionsOfEmptyCellsOrStringsWhileReadingAndNamesTheLimit)
{
    QByteArray emptyCells;
    // 4001 rows of 1000 empty cells come to 4001000 cells, 1000 over the limit, so empty cells
    // count too. 4000001 empty shared strings exceed their limit by one.
    const QByteArray row = "<row>" + QByteArray("<c/>").repeated(1000) + "</row>";
    emptyCells.reserve(row.size() * 4001);
    for (int i = 0; i <= 4000; ++i)
        emptyCells += row;
    const QByteArray emptyStrings = QByteArray("<si/>").repeated(4'000'001);

    QTemporaryDir folder;
    const QString cellsPath = folder.filePath(u"cells.xlsx"_s);
    const QString stringsPath = folder.filePath(u"strings.xlsx"_s);
    ASSERT_TRUE(writeSheetPackage(cellsPath, emptyCells));
    ASSERT_TRUE(writeSheetPackage(stringsPath, {}, emptyStrings));

    const SheetOutcome cells = readSheet(cellsPath, 0);
    EXPECT_FALSE(cells.read);
    EXPECT_TRUE(cells.error.contains(u"超过4000000个单元格"_s)) << cells.error.toStdString();
    const SheetOutcome strings = readSheet(stringsPath, 0);
    EXPECT_FALSE(strings.read);
    EXPECT_TRUE(strings.error.contains(u"共享字符串超过4000000个"_s)) << strings.error.toStdString();
}

// Listing needs only workbook.xml and its relations. sheet2.xml is cut off mid-row, so reading it
// fails with a message naming the sheet 坏, while sheet 0 reads normally.
TEST(ExcelReading, ReadsOnlyTheChosenSheetAndListsSheetsFromTheIndex)
{
    // The second sheet's part is broken: listing and reading the first never touch it.
    const QByteArray workbook = R"(<workbook xmlns:r="r"><sheets><sheet name="好" r:id="rId1"/>)"
                                R"(<sheet name="坏" r:id="rId2"/></sheets></workbook>)";
    const QByteArray relations = R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>)"
                                 R"(<Relationship Id="rId2" Target="worksheets/sheet2.xml"/></Relationships>)";
    QTemporaryDir folder;
    const QString path = folder.filePath(u"two.xlsx"_s);
    ASSERT_TRUE(writePackage(path, {{u"xl/workbook.xml"_s, workbook},
                                    {u"xl/_rels/workbook.xml.rels"_s, relations},
                                    {u"xl/worksheets/sheet1.xml"_s,
                                     R"(<worksheet><sheetData><row><c r="A1" t="inlineStr"><is><t>编号</t></is></c></row></sheetData></worksheet>)"},
                                    {u"xl/worksheets/sheet2.xml"_s, "<worksheet><sheetData><row>"}}));
    QStringList names;
    QString error;
    ASSERT_TRUE(listExcelSheets(path, xlsReader, names, &error)) << error.toStdString();
    EXPECT_EQ(names, (QStringList{u"好"_s, u"坏"_s}));
    const SheetOutcome good = readSheet(path, 0);
    ASSERT_TRUE(good.read) << good.error.toStdString();
    EXPECT_EQ(good.rows, QList<QStringList>{QStringList{u"编号"_s}});
    const SheetOutcome broken = readSheet(path, 1);
    EXPECT_FALSE(broken.read);
    EXPECT_TRUE(broken.error.contains(u"坏"_s)) << broken.error.toStdString();
}

TEST(ExcelReading, CancellingStopsTheRead)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"rows.xlsx"_s);
    QList<QStringList> rows;
    for (int i = 0; i < 2000; ++i)
        rows << QStringList{QString::number(i)};
    ASSERT_TRUE(writeExcelFixture(path, {{u"表"_s, rows}}));
    CollectedRows sink;
    // No xlsReader is set because the file is an xlsx.
    ExcelSheetRead read;
    int calls = 0;
    // The callback returns false on its tenth call, which cancels. The read then fails and sets
    // cancelled, and fewer than 20 of the 2000 rows have reached the sink. done may never exceed
    // total.
    read.progress = [&calls](qint64 done, qint64 total) {
        EXPECT_LE(done, total);
        return ++calls < 10;
    };
    QString error;
    EXPECT_FALSE(readExcelSheet(path, 0, sink, read, &error));
    EXPECT_TRUE(read.cancelled);
    EXPECT_EQ(calls, 10);
    EXPECT_LT(sink.rows.size(), 20);
}

TEST(ExcelReading, RefusesFilesThatAreNoReadableWorkbook)
{
    QTemporaryDir folder;
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Contents that do not form a workbook: comma-separated text named .xls, an empty file, a zip
    // local header followed by zeros, and eight fixed header bytes followed by 600 filler bytes.
    // Both listing and reading must fail with a non-empty error and no sheet names.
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
        QStringList names;
        QString error;
        EXPECT_FALSE(listExcelSheets(path, xlsReader, names, &error)) << test.name;
        EXPECT_FALSE(error.isEmpty()) << test.name;
        EXPECT_TRUE(names.isEmpty()) << test.name;
        const SheetOutcome outcome = readSheet(path, 0);
        EXPECT_FALSE(outcome.read) << test.name;
        EXPECT_FALSE(outcome.error.isEmpty()) << test.name;
    }
    // A path that does not exist also fails, with an error.
    QStringList names;
    QString error;
    EXPECT_FALSE(listExcelSheets(folder.filePath(u"missing.xlsx"_s), xlsReader, names, &error));
    EXPECT_FALSE(error.isEmpty());
}
