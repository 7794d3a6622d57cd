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
    }

    void TearDown() override
    {
        db = QSqlDatabase();
        closeSqliteConnection(u"export-test"_s);
    }

    QTemporaryDir m_dir;
    QSqlDatabase db;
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
        ASSERT_TRUE(EquipmentLibraryExport::write(db, Columns, u"样本库"_s, target, {}, &error)) << error.toStdString();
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
        EXPECT_EQ(first.cells.value(u"C2"_s).value, u"1.00"_s);
        EXPECT_TRUE(first.cells.value(u"C8"_s).value.trimmed().isEmpty()); // row 7, no price
        // Sheet 2 starts with row 2,001; the last sheet ends with the last row.
        EXPECT_EQ(book.sheets.at(1).cells.value(u"A2"_s).value, u"2001"_s);
        const QString lastRow = u"A%1"_s.arg(c.lastSheetRows + 1);
        EXPECT_EQ(book.sheets.last().cells.value(lastRow).value, QString::number(c.rows));
        EXPECT_FALSE(book.sheets.last().cells.contains(u"A%1"_s.arg(c.lastSheetRows + 2)));
        TearDown();
    }
}

// Stopping the export leaves no workbook; a library name with characters a sheet name may not
// hold, or too long for one, still names the sheets.
TEST_F(EquipmentExportTest, StoppedExportAndAwkwardNames)
{
    makeLibrary(1200);
    const QString target = m_dir.filePath(u"out.xlsx"_s);
    QString error;
    EXPECT_FALSE(EquipmentLibraryExport::write(db, Columns, u"库"_s, target, [](qint64, qint64) { return false; }, &error));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(EquipmentLibraryExport::sheetName(u"a[1]:b"_s, 1), u"a_1__b"_s);
    EXPECT_EQ(EquipmentLibraryExport::sheetName(QString(40, u'x'), 12), QString(28, u'x') + u" 12"_s);
}

} // namespace
