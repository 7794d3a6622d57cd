// The scratch table of an Excel import, its column roles and the scheme files that remember them.
#include "costing/excelimport/ExcelImportSession.h"

#include "core/data/SqliteConnection.h"

#include "ExcelFixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own temporary folder holding an empty project.db, opened as the named
// connection "excel-import"; the session is given that connection and the folder for both of its
// paths, so scheme files and the scratch database land beside the project.
class ExcelImportSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // The empty file is written and closed before the connection opens it by name.
        QFile database(m_folder.filePath(u"project.db"_s));
        ASSERT_TRUE(database.open(QIODevice::WriteOnly));
        database.close();
        m_connection = openSqliteConnection(u"excel-import"_s, database.fileName(), &error);
        ASSERT_TRUE(m_connection.isOpen()) << error.toStdString();
    }
    void TearDown() override
    {
        // The fixture's handle is dropped before the connection is closed by name, so no copy of
        // it is still held at that point.
        m_connection = {};
        closeSqliteConnection(u"excel-import"_s);
    }

    // The default kind {1, 0, 1} is the one writeScheme names its file after, so a session built
    // here finds a scheme written by that helper.
    std::unique_ptr<ExcelImportSession> session(ImportKind kind = {1, 0, 1})
    {
        return std::make_unique<ExcelImportSession>(m_connection, kind, m_folder.path(), m_folder.path());
    }

    // Queries run against the session's scratch database, not the project connection; a null reads
    // as "<null>" so an empty cell can be told from an empty string.
    static QStringList column(const ExcelImportSession &import, const QString &sql)
    {
        return column(import.scratch(), sql);
    }
    static QStringList column(const QSqlDatabase &connection, const QString &sql)
    {
        QSqlQuery query(connection);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        QStringList values;
        while (query.next())
            values << (query.isNull(0) ? u"<null>"_s : query.value(0).toString());
        return values;
    }

    QString writeScheme(const QByteArray &text)
    {
        const QString path = QDir(m_folder.path()).filePath(schemeFileName({1, 0, 1}));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // A quantity sheet with three header rows above its data.
    static QList<QStringList> quantities()
    {
        // Five rows: a title, a blank row, the header in row 3 and two data rows, the second with
        // an empty unit cell.
        return {{u"某工程工程量"_s, u""_s, u""_s, u""_s},
                {u""_s, u""_s, u""_s, u""_s},
                {u"编号"_s, u"项目名称"_s, u"单位"_s, u"数量"_s},
                {u"YX1-1"_s, u"立杆"_s, u"基"_s, u"2"_s},
                {u"YX1-2"_s, u"拉线"_s, u""_s, u"3.5"_s}};
    }

    // Loads rows as the one sheet of a workbook file.
    bool load(ExcelImportSession &import, const QList<QStringList> &rows, QString *error,
              const ExcelProgress &progress = {})
    {
        // The workbook is rewritten on every call, so a second load in one test reads the new
        // rows; sheet 0 is read, with any progress callback handed on through ExcelSheetRead.
        const QString path = m_folder.filePath(u"sheet.xlsx"_s);
        EXPECT_TRUE(writeExcelFixture(path, {{u"工程量"_s, rows}}));
        ExcelSheetRead read;
        read.progress = progress;
        return import.load(path, 0, read, error);
    }

    // The files in the test's folder, the scratch database (a hidden file) among them.
    QStringList files() const
    {
        // Hidden files are listed so the scratch database shows up while it exists and its removal
        // can be checked.
        return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_folder;
    QSqlDatabase m_connection;
};

} // namespace

TEST_F(ExcelImportSessionTest, CopiesTheSheetWithItsRowNumbersAndNullForEmptyCells)
{
    auto import = session();
    QString error;
    ASSERT_TRUE(load(*import, quantities(), &error)) << error.toStdString();
    EXPECT_EQ(column(*import, u"select ID from temReadXLS order by ID"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    EXPECT_EQ(column(*import, u"select XH from temReadXLS order by ID"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    EXPECT_EQ(column(*import, u"select C from temReadXLS order by ID"_s),
              (QStringList{u"<null>"_s, u"<null>"_s, u"单位"_s, u"基"_s, u"<null>"_s}));
    // Before detection every title is the column letter, a bar, no role and the arrow.
    EXPECT_EQ(import->titles(), (QStringList{u"A|↓"_s, u"B|↓"_s, u"C|↓"_s, u"D|↓"_s}));

    import->detectRoles();
    // Detection only names roles from the header texts; the row count stays at five, so no header
    // rows are removed.
    EXPECT_EQ(import->titles(), (QStringList{u"A|编号↓"_s, u"B|项目↓"_s, u"C|单位↓"_s, u"D|数量↓"_s}));
    EXPECT_EQ(column(*import, u"select count(*) from temReadXLS"_s), QStringList{u"5"_s});
}

TEST_F(ExcelImportSessionTest, ASheetWideEnoughForColumnsNamedLikeSqlWordsIsReadInBatches)
{
    // Columns 45 (AS) and 77 (BY) are SQL words; 150 rows of 237 cells take more than one
    // insert batch. Column 238 would be named ID, like the table's own field.
    QList<QStringList> rows;
    for (int row = 1; row <= 150; ++row) {
        QStringList cells;
        for (int column = 1; column <= 237; ++column)
            cells << u"%1-%2"_s.arg(row).arg(column);
        rows << cells;
    }
    auto import = session();
    QString error;
    ASSERT_TRUE(load(*import, rows, &error)) << error.toStdString();
    QSqlQuery query(import->scratch());
    ASSERT_TRUE(query.exec(u"select * from temReadXLS"_s));
    const QSqlRecord record = query.record();
    query.finish();
    // ID and XH come first, then 237 sheet columns: 2 + 237 = 239 fields, so field 2 is A and
    // field 28 is sheet column 27, AA.
    ASSERT_EQ(record.count(), 239);
    EXPECT_EQ(record.fieldName(2), u"A"_s);
    EXPECT_EQ(record.fieldName(28), u"AA"_s);
    EXPECT_EQ(record.fieldName(46), u"AS"_s);
    EXPECT_EQ(import->letters().last(), u"IC"_s);
    // "AS" and "BY" are quoted here because they are SQL words.
    EXPECT_EQ(column(*import, u"select \"AS\" from temReadXLS where XH in (1, 150) order by ID"_s),
              (QStringList{u"1-45"_s, u"150-45"_s}));
    EXPECT_EQ(column(*import, u"select \"BY\" from temReadXLS where XH=137"_s), QStringList{u"137-77"_s});
    EXPECT_EQ(column(*import, u"select count(*) from temReadXLS"_s), QStringList{u"150"_s});

    // A 238th cell in the first row would make a column named ID; the load fails, its message
    // names the 237-column limit, and the earlier table does not survive.
    rows.first() << u"ID"_s;
    EXPECT_FALSE(load(*import, rows, &error));
    EXPECT_TRUE(error.contains(u"237"_s)) << error.toStdString();
    EXPECT_FALSE(import->hasTable());
}

TEST_F(ExcelImportSessionTest, DetectsEveryColumnFromAnyOfItsRows)
{
    auto import = session();
    QString error;
    ASSERT_TRUE(load(*import,
                     {{u"工程量清单"_s},
                      {u"编号"_s, u"项目名称"_s, u"定额基价"_s, u"单价"_s, u"说明"_s},
                      {u"YX1-1"_s, u"立杆"_s, u"12"_s, u"13"_s}},
                     &error))
        << error.toStdString();
    import->detectRoles();
    // Both C and D name a price; the import reads the later, so the title shows it there alone.
    EXPECT_EQ(import->titles(), (QStringList{u"A|编号↓"_s, u"B|项目↓"_s, u"C|↓"_s, u"D|单价↓"_s, u"E|↓"_s}));
}

// Under a two-row title the 市场价 of the amounts (合价, merged over its columns and so written
// in the first) is no price: only the unit price's column gets the role.
TEST_F(ExcelImportSessionTest, AnAmountColumnUnderATwoRowTitleIsNoPrice)
{
    // Each case gives sheet rows and the titles expected once roles are detected for the price
    // kind {3, 3, 2}.
    const struct {
        const char *name;
        QList<QStringList> rows;
        QStringList titles;
    } cases[] = {
        {"unit price first",
         {{u"编号"_s, u"单价"_s, u""_s, u"合价"_s, u""_s}, {u""_s, u"预算价"_s, u"市场价"_s, u"预算价"_s, u"市场价"_s},
          {u"C01"_s, u"6"_s, u"6.8"_s, u"9000"_s, u"10200"_s}},
         {u"A|编号↓"_s, u"B|↓"_s, u"C|价格↓"_s, u"D|↓"_s, u"E|↓"_s}},
        {"amounts first",
         {{u"编号"_s, u"合价"_s, u"单价"_s}, {u""_s, u"市场价"_s, u"市场价"_s}, {u"C01"_s, u"10200"_s, u"6.8"_s}},
         {u"A|编号↓"_s, u"B|↓"_s, u"C|价格↓"_s}},
        {"a title row above a one-row header", {{u"材料价格表"_s}, {u"编号"_s, u"市场价"_s}, {u"C01"_s, u"6.8"_s}},
         {u"A|编号↓"_s, u"B|价格↓"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto import = session(ImportKind{3, 3, 2});
        QString error;
        ASSERT_TRUE(load(*import, c.rows, &error)) << error.toStdString();
        import->detectRoles();
        EXPECT_EQ(import->titles(), c.titles);
    }
}

// A role chosen by hand moves to the column chosen.
TEST_F(ExcelImportSessionTest, ARoleChosenByHandLeavesTheColumnThatHadIt)
{
    auto import = session(ImportKind{3, 3, 2});
    QString error;
    ASSERT_TRUE(load(*import, {{u"编号"_s, u"市场价"_s, u"新价"_s}, {u"C01"_s, u"6.8"_s, u"7"_s}}, &error));
    import->detectRoles();
    import->setRole(2, u"价格"_s);
    EXPECT_EQ(import->titles(), (QStringList{u"A|编号↓"_s, u"B|↓"_s, u"C|价格↓"_s}));
    import->setRole(1, {});
    EXPECT_EQ(import->titles(), (QStringList{u"A|编号↓"_s, u"B|↓"_s, u"C|价格↓"_s}));
}

TEST_F(ExcelImportSessionTest, ACancelledReadLeavesNoScratchTable)
{
    QList<QStringList> rows;
    for (int row = 0; row < 3000; ++row)
        rows << QStringList{QString::number(row)};
    auto import = session();
    QString error;
    int calls = 0;
    // 3000 rows keep the read going long enough for the callback to stop it on its hundredth call.
    EXPECT_FALSE(load(*import, rows, &error, [&calls](qint64, qint64) { return ++calls < 100; }));
    EXPECT_FALSE(import->hasTable());
    EXPECT_FALSE(import->scratch().isOpen());
    // Only the project file and the workbook remain: the cancelled read removed its scratch
    // database file as well as closing it.
    EXPECT_EQ(files(), (QStringList{u"project.db"_s, u"sheet.xlsx"_s}));
}

TEST_F(ExcelImportSessionTest, LoadingAgainReplacesTheTableAndClosingDropsIt)
{
    {
        auto import = session();
        QString error;
        ASSERT_TRUE(load(*import, quantities(), &error));
        ASSERT_TRUE(load(*import, {{u"价格"_s}}, &error)) << error.toStdString();
        EXPECT_EQ(column(*import, u"select A from temReadXLS"_s), QStringList{u"价格"_s});
        EXPECT_EQ(import->titles(), QStringList{u"A|↓"_s});
    }
    // The project connection's schema is empty, so the scratch table never lived in project.db.
    EXPECT_TRUE(column(m_connection, u"select name from sqlite_master"_s).isEmpty()); // the project file never held it
    EXPECT_EQ(files(), (QStringList{u"project.db"_s, u"sheet.xlsx"_s}));
}

TEST_F(ExcelImportSessionTest, ASavedSchemeDropsTheHeaderRowsAndRestoresTheRolesNextTime)
{
    {
        auto import = session();
        QString error;
        ASSERT_TRUE(load(*import, quantities(), &error));
        import->detectRoles();
        import->setRole(2, {});
        // IDs 1 to 3 are the title, blank and header rows, which leaves row 4 as the first data
        // row.
        ASSERT_TRUE(import->deleteRows({1, 2, 3}, &error)) << error.toStdString();
        ASSERT_TRUE(import->saveScheme(&error)) << error.toStdString();
    }
    QFile saved(QDir(m_folder.path()).filePath(u"读Excel方案(工程量).dat"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The scheme holds one line per column with a role (C was cleared, so it is left out), then
    // the first remaining row number, each line ending in CRLF and the text written as UTF-8.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), u"A|编号↓\r\nB|项目↓\r\nD|数量↓\r\n4\r\n"_s);

    auto next = session();
    // A new session of the same kind sees the saved file before anything is loaded.
    EXPECT_TRUE(next->hasScheme());
    QString message;
    ASSERT_TRUE(load(*next, quantities(), &message));
    ASSERT_TRUE(next->applyScheme(&message)) << message.toStdString();
    EXPECT_EQ(next->titles(), (QStringList{u"A|编号↓"_s, u"B|项目↓"_s, u"C|↓"_s, u"D|数量↓"_s}));
    // Applying the scheme after loading restores the roles and deletes the rows above row 4,
    // leaving XH 4 and 5.
    EXPECT_EQ(column(*next, u"select XH from temReadXLS order by ID"_s), (QStringList{u"4"_s, u"5"_s}));
}

TEST_F(ExcelImportSessionTest, SchemeLinesForMissingColumnsAreIgnoredAndABadLastLineKeepsTheRows)
{
    // Column Z does not exist in a four-column sheet, and the last line is not a row number.
    writeScheme("B|项目↓\r\nZ|数量↓\r\nC|单价↓\r\n第4行\r\n");
    auto import = session();
    QString message;
    ASSERT_TRUE(load(*import, quantities(), &message));
    EXPECT_FALSE(import->applyScheme(&message));
    EXPECT_FALSE(message.isEmpty());
    // The valid lines still apply; only the row deletion is skipped, so all five rows remain even
    // though applyScheme reports failure.
    EXPECT_EQ(import->titles(), (QStringList{u"A|↓"_s, u"B|项目↓"_s, u"C|单价↓"_s, u"D|↓"_s}));
    EXPECT_EQ(column(*import, u"select count(*) from temReadXLS"_s), QStringList{u"5"_s});
}

TEST_F(ExcelImportSessionTest, SavingWithNoRowsLeftIsRefused)
{
    auto import = session();
    QString error;
    ASSERT_TRUE(load(*import, quantities(), &error));
    // With every row deleted there is no first row to record, so saving fails and no scheme file
    // appears.
    ASSERT_TRUE(import->deleteRows({1, 2, 3, 4, 5}, &error));
    EXPECT_FALSE(import->saveScheme(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(import->hasScheme());
}

TEST_F(ExcelImportSessionTest, DeletesAWholeLargeSelection)
{
    auto import = session();
    QString error;
    ASSERT_TRUE(load(*import, QList<QStringList>(1201, QStringList{u"x"_s}), &error)) << error.toStdString();
    QList<qint64> ids;
    for (qint64 id = 2; id <= 1201; ++id)
        ids << id;
    // All 1200 IDs from 2 to 1201 go in one call, and every one must be removed.
    ASSERT_TRUE(import->deleteRows(ids, &error)) << error.toStdString();
    EXPECT_EQ(column(*import, u"select XH from temReadXLS"_s), QStringList{u"1"_s});
}

TEST_F(ExcelImportSessionTest, CellTextReachesTheTableAsAValueNeverAsSql)
{
    auto import = session();
    QString error;
    ASSERT_TRUE(load(*import, {{u"x'); drop table temReadXLS; --"_s}}, &error)) << error.toStdString();
    // The text is stored verbatim and the table still exists afterwards to be read back.
    EXPECT_EQ(column(*import, u"select A from temReadXLS"_s), QStringList{u"x'); drop table temReadXLS; --"_s});
}
