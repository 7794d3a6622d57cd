// Writing an equipment-material library to one .xlsx workbook, 2,000 rows a sheet.
#include "core/data/SqliteConnection.h"
#include "libraries/equipment/EquipmentLibraryExport.h"

#include "TestRows.h"
#include "TestSupport.h"
#include "WorkbookReadBack.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QList<GridColumn> Columns = {GridColumn::text(u"DH"_s, u"编号"_s), GridColumn::text(u"MC"_s, u"名称"_s),
                                   GridColumn::number(u"SCJG"_s, u"市场价格"_s, u"0.00;;  "_s)};

class EquipmentExportTest : public ::testing::Test
{
protected:
    // A library of rows coded 1, 2, ... named "名" + code, priced at the code; every seventh
    // row has no price (shown blank).
    void makeLibrary(int rows)
    {
        const QString path = m_dir.filePath(u"library%1.db"_s.arg(++m_libraries));
        ASSERT_TRUE(makeDatabase(path, {u"create table SCB(ID integer primary key,PX int,DH text,MC text,SCJG real)"_s,
                                        u"with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                                        "insert into SCB(PX,DH,MC,SCJG) select i,i,'名'||i,iif(i%7=0,0,i) from n"_s
                                            .arg(rows)}));
        QString reason;
        db = openSqliteConnection(u"export-test"_s, path, &reason);
        ASSERT_TRUE(db.isOpen()) << reason.toStdString();
        ids.clear();
        for (const QString &id : readLines(db, u"select ID from SCB order by PX"_s))
            ids << id.toLongLong();
    }

    void TearDown() override
    {
        db = QSqlDatabase();
        closeSqliteConnection(u"export-test"_s);
    }

    QTemporaryDir m_dir;
    QSqlDatabase db;
    QList<qint64> ids; // every row, in library order
    int m_libraries = 0;
};

// 4,500 rows give three sheets (2,000, 2,000, 500 rows) named after the library; 22,000 give
// twelve, the last one full and no empty sheet after it.
TEST_F(EquipmentExportTest, SheetsOfTwoThousandRows)
{
    const struct {
        int rows;
        QStringList names;
        int lastSheetRows;
    } cases[] = {
        {4500, {u"样本库"_s, u"样本库 2"_s, u"样本库 3"_s}, 500},
        {22000, {}, 2000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        makeLibrary(c.rows);
        const QString target = m_dir.filePath(u"out.xlsx"_s);
        QString error;
        ASSERT_TRUE(EquipmentLibraryExport::write(db, Columns, u"样本库"_s, ids, target, {}, &error)) << error.toStdString();
        Workbook book;
        ASSERT_TRUE(readWorkbook(target, book, &error)) << error.toStdString();
        const int sheets = (c.rows + EquipmentLibraryExport::RowsPerSheet - 1) / EquipmentLibraryExport::RowsPerSheet;
        ASSERT_EQ(book.sheets.size(), sheets);
        if (!c.names.isEmpty()) {
            QStringList names;
            for (const WorkbookSheet &sheet : book.sheets)
                names << sheet.name;
            EXPECT_EQ(names, c.names);
        }
        EXPECT_EQ(book.sheets.last().name, u"样本库 %1"_s.arg(sheets));
        const WorkbookSheet &first = book.sheets.first();
        EXPECT_EQ(first.cells.value(u"A1"_s).value, u"编号"_s);
        EXPECT_EQ(first.cells.value(u"C1"_s).value, u"市场价格"_s);
        EXPECT_EQ(first.cells.value(u"B2"_s).value, u"名1"_s);
        EXPECT_EQ(first.cells.value(u"C2"_s).value, u"1"_s);
        EXPECT_TRUE(first.cells.value(u"C2"_s).isNumber);
        EXPECT_EQ(first.cells.value(u"C2"_s).numberFormat, u"0.00;-0.00;  "_s);
        EXPECT_EQ(first.cells.value(u"C8"_s).value, u"0"_s); // row 7, no price: shown blank
        // Sheet 2 starts with row 2,001; the last sheet ends with the last row.
        EXPECT_EQ(book.sheets.at(1).cells.value(u"A2"_s).value, u"2001"_s);
        const QString lastRow = u"A%1"_s.arg(c.lastSheetRows + 1);
        EXPECT_EQ(book.sheets.last().cells.value(lastRow).value, QString::number(c.rows));
        EXPECT_FALSE(book.sheets.last().cells.contains(u"A%1"_s.arg(c.lastSheetRows + 2)));
        // Every sheet prints as the price lists do: A4 across, all its columns on one page
        // width, the titles on every page.
        const QStringList titles = book.definedNames.values(u"_xlnm.Print_Titles"_s);
        for (const WorkbookSheet &sheet : book.sheets) {
            EXPECT_EQ(sheet.pageSetup.value(u"orientation"_s), u"landscape"_s) << qPrintable(sheet.name);
            EXPECT_EQ(sheet.pageSetup.value(u"paperSize"_s), u"9"_s) << qPrintable(sheet.name);
            EXPECT_EQ(sheet.pageSetup.value(u"fitToPage"_s), u"1"_s) << qPrintable(sheet.name);
            EXPECT_EQ(sheet.pageSetup.value(u"fitToWidth"_s, u"1"_s), u"1"_s) << qPrintable(sheet.name);
            EXPECT_EQ(sheet.pageSetup.value(u"fitToHeight"_s), u"0"_s) << qPrintable(sheet.name);
            EXPECT_TRUE(titles.contains(u"'%1'!$1:$1"_s.arg(sheet.name))) << qPrintable(titles.join(u' '));
        }
        TearDown();
    }
}

// Only the rows asked for are written, in the order asked, a row no longer there left out; a
// ticked 设备 box is written as "是", which the Excel import reads as ticked, an empty one as a
// blank; a number as a number rounded as shown, a negative one with its sign, and an empty one,
// or one of spaces, as a blank.
TEST_F(EquipmentExportTest, TheRowsAskedForWithFlagsAndNumbers)
{
    const QString path = m_dir.filePath(u"flags.db"_s);
    ASSERT_TRUE(makeDatabase(path, {u"create table SCB(ID integer primary key,PX int,DH text,SB int,SCJG real)"_s,
                                    u"insert into SCB values(1,1,'A',0,2.5),(2,2,'B',1,null),(3,3,'C',1,1e6),"
                                    "(4,4,'D',0,3),(5,5,'E',0,'  '),(6,6,'F',0,-12.3449),(7,7,'G',0,90.73999999999999)"_s}));
    QString error;
    db = openSqliteConnection(u"export-test"_s, path, &error);
    ASSERT_TRUE(db.isOpen()) << error.toStdString();
    const QList<GridColumn> columns = {GridColumn::text(u"DH"_s, u"编号"_s), GridColumn::check(u"SB"_s, u"设备"_s),
                                       GridColumn::number(u"SCJG"_s, u"市场价格"_s, u"0.00;;  "_s)};
    const QString target = m_dir.filePath(u"out.xlsx"_s);
    ASSERT_TRUE(EquipmentLibraryExport::write(db, columns, u"库"_s, {3, 1, 99, 2, 5, 6, 7}, target, {}, &error))
        << error.toStdString();
    Workbook book;
    ASSERT_TRUE(readWorkbook(target, book, &error)) << error.toStdString();
    const WorkbookSheet &sheet = book.sheets.first();
    const struct {
        int row;
        QString code, flag, price;
        bool priceIsNumber;
    } rows[] = {{2, u"C"_s, u"是"_s, u"1000000"_s, true}, {3, u"A"_s, QString(), u"2.5"_s, true},
                {4, u"B"_s, u"是"_s, QString(), false},    {5, u"E"_s, QString(), QString(), false},
                {6, u"F"_s, QString(), u"-12.34"_s, true}, {7, u"G"_s, QString(), u"90.74"_s, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(sheet.cells.value(u"A%1"_s.arg(row.row)).value, row.code);
        EXPECT_EQ(sheet.cells.value(u"B%1"_s.arg(row.row)).value, row.flag);
        EXPECT_EQ(sheet.cells.value(u"C%1"_s.arg(row.row)).value.trimmed(), row.price);
        EXPECT_EQ(sheet.cells.value(u"C%1"_s.arg(row.row)).isNumber, row.priceIsNumber);
    }
    EXPECT_EQ(sheet.cells.value(u"C6"_s).numberFormat, u"0.00;-0.00;  "_s);
    EXPECT_FALSE(sheet.cells.contains(u"A8"_s));
}

// Stopping the export leaves no workbook; a library name with characters a sheet name may not
// hold, or too long for one, still names the sheets.
TEST_F(EquipmentExportTest, StoppedExportAndAwkwardNames)
{
    makeLibrary(1200);
    const QString target = m_dir.filePath(u"out.xlsx"_s);
    QString error;
    EXPECT_FALSE(EquipmentLibraryExport::write(db, Columns, u"库"_s, ids, target, [](qint64, qint64) { return false; },
                                               &error));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(EquipmentLibraryExport::sheetName(u"a[1]:b"_s, 1), u"a_1__b"_s);
    EXPECT_EQ(EquipmentLibraryExport::sheetName(QString(40, u'x'), 12), QString(28, u'x') + u" 12"_s);
}

} // namespace
