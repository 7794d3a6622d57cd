// The row commands of the equipment-material library editor and the session that extracts a
// library, edits its working copy and packs it back.
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "libraries/equipment/EquipmentLibraryRecords.h"
#include "libraries/equipment/EquipmentLibrarySession.h"

#include "CancellingJobRunner.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace Records = EquipmentLibraryRecords;

namespace {

// Reads the library schema script from the source tree and returns it as a single entry, so
// makeDatabase receives the whole file as one string. If the file cannot be opened, the result is
// an empty list.
QStringList schemaStatements()
{
    QFile schema(QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/equipment_library_schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        return {};
    return {QString::fromUtf8(schema.readAll())};
}

// A library of rows A, B, C, ... at PX 1, 2, 3, ...
class EquipmentRecordsTest : public ::testing::Test
{
protected:
    // Writes a new file on each call (library1.db, library2.db, ...), so loops never reuse an old
    // library. Every column of each row is filled, including BeiZhu. For example, rows = 3 gives A
    // at PX 1, B at 2 and C at 3, each named "名" plus its code.
    void makeLibrary(int rows)
    {
        QStringList statements = schemaStatements();
        for (int i = 0; i < rows; ++i)
            statements << u"insert into SCB(PX,DH,MC,GG,DW,SB,SCJG,DZ,BZXS,YSFL,XHXS,LY,ZL,ZJF,CLYT,Ini,ppbz,BeiZhu) "
                          "values(%1,'%2','名%2','G%2','t',1,12.5,3.25,1.1,'线材',0.8,'甲供','导线','z%2','用','i',2,'备')"_s
                              .arg(i + 1)
                              .arg(QChar(u'A' + i));
        const QString path = m_dir.filePath(u"library%1.db"_s.arg(++m_libraries));
        ASSERT_TRUE(makeDatabase(path, statements));
        QString reason;
        // The connection name is fixed, so the previous library must be closed through TearDown
        // before this call.
        db = openSqliteConnection(u"records-test"_s, path, &reason);
        ASSERT_TRUE(db.isOpen()) << reason.toStdString();
    }
    // Drops this handle before closeSqliteConnection so no copy of the connection is still held
    // when it closes. Loop tests call this themselves between cases.
    void TearDown() override
    {
        db = QSqlDatabase();
        closeSqliteConnection(u"records-test"_s);
    }

    // The codes in PX order, "_" for a row without one.
    QString order()
    {
        QString codes;
        // Sorting by ID after PX keeps the sequence stable if two rows share a PX.
        for (const QString &code : readColumn(db, u"select coalesce(DH,'_') as DH from SCB order by PX, ID"_s, {}, u"DH"_s))
            codes += code;
        return codes;
    }
    QList<qint64> pxOf(const QString &codes)
    {
        QList<qint64> result;
        for (const QChar code : codes)
            result << readValue(db, u"select PX from SCB where DH=?"_s, {QString(code)}).toLongLong();
        return result;
    }
    qint64 idOf(QChar code) { return readValue(db, u"select ID from SCB where DH=?"_s, {QString(code)}).toLongLong(); }

    // m_dir holds every library file the test writes and is removed with the fixture.
    QTemporaryDir m_dir;
    int m_libraries = 0;
    QSqlDatabase db;
    // Shared by every Records call in a test, which puts its failure text here.
    QString error;
};

TEST_F(EquipmentRecordsTest, InsertsABlankRowAtItsPlaceOrAtTheEnd)
{
    const struct {
        int rows;
        std::optional<qint64> before;
        qint64 px;
        const char *order;
    } cases[] = {{5, 3, 3, "AB_CDE"}, {5, 1, 1, "_ABCDE"}, {5, std::nullopt, 6, "ABCDE_"}, {0, std::nullopt, 1, "_"}};
    for (const auto &c : cases) {
        makeLibrary(c.rows);
        EXPECT_EQ(Records::insertBlank(db, c.before, &error), c.px) << c.order;
        EXPECT_EQ(order(), QString::fromLatin1(c.order));
        // Requires PX values 1 to rows+1 with no gap. The mid call cuts the 1–6 list to that
        // length, so the empty library expects "1".
        EXPECT_EQ(readColumn(db, u"select PX from SCB order by PX"_s, {}, u"PX"_s).join(u','),
                  QStringList({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}).mid(0, c.rows + 1).join(u','));
        TearDown();
    }
}

TEST_F(EquipmentRecordsTest, InsertedCopyTakesTheSourcesPlaceWithEveryColumnButTheRemark)
{
    makeLibrary(3);
    const QString columns = u"DH,MC,GG,DW,SB,SCJG,DZ,BZXS,YSFL,XHXS,LY,ZL,ZJF,CLYT,Ini,ppbz"_s;
    const QStringList source = readLines(db, u"select "_s + columns + u" from SCB where DH='B'"_s);
    // The copy goes in front of its source and takes PX 2. The original B moves to PX 3, so the
    // order reads ABBC.
    const std::optional<qint64> px = Records::insertCopy(db, idOf(u'B'), &error);
    ASSERT_EQ(px, 2) << error.toStdString();
    EXPECT_EQ(order(), u"ABBC"_s);
    EXPECT_EQ(readLines(db, u"select "_s + columns + u" from SCB where PX=2"_s), source);
    // The copy matches every listed column of B but has a null BeiZhu, while the original keeps
    // '备'.
    EXPECT_TRUE(readValue(db, u"select BeiZhu from SCB where PX=2"_s).isNull());
    EXPECT_EQ(readValue(db, u"select BeiZhu from SCB where PX=3"_s).toString(), u"备"_s);
}

TEST_F(EquipmentRecordsTest, CopyingWithoutARowInsertsABlankOneAndAMissingSourceFails)
{
    makeLibrary(0);
    // With no source row, insertCopy behaves like an appended blank, which gets PX 1 in an empty
    // library.
    EXPECT_EQ(Records::insertCopy(db, std::nullopt, &error), 1);
    EXPECT_EQ(order(), u"_"_s);
    // An id with no row returns no PX, sets error and inserts nothing.
    EXPECT_FALSE(Records::insertCopy(db, 999, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(order(), u"_"_s);
}

TEST_F(EquipmentRecordsTest, DeletingClosesTheGap)
{
    makeLibrary(4);
    ASSERT_TRUE(Records::deleteRow(db, idOf(u'B'), &error)) << error.toStdString();
    EXPECT_EQ(order(), u"ACD"_s);
    // The rows after the deleted one move up, so PX again runs 1, 2, 3.
    EXPECT_EQ(pxOf(u"ACD"_s), (QList<qint64>{1, 2, 3}));
    // A row deleted meanwhile leaves the others as they are.
    ASSERT_TRUE(Records::deleteRow(db, 999, &error));
    EXPECT_EQ(pxOf(u"ACD"_s), (QList<qint64>{1, 2, 3}));
}

TEST_F(EquipmentRecordsTest, MovedRowsKeepTheirOrderInFrontOfTheTarget)
{
    const struct {
        const char *selected; // in the order of the selection
        qint64 before;
        const char *order;
        const char *movedPx;
    } cases[] = {
        // Dropped on the row at PX 9 moving down: the rows from PX 10 on make room.
        {"DC", 10, "ABEFGHICDJKL", "11,12"},
        {"HJ", 2, "AHJBCDEFGIKL", "3,4"},
        {"L", 1, "LABCDEFGHIJK", "2"},
        {"AB", 13, "CDEFGHIJKLAB", "14,15"},
    };
    for (const auto &c : cases) {
        makeLibrary(12);
        QList<qint64> ids;
        for (const char code : std::string_view(c.selected))
            ids << idOf(QChar::fromLatin1(code));
        ASSERT_TRUE(Records::moveRows(db, ids, c.before, &error)) << error.toStdString();
        EXPECT_EQ(order(), QString::fromLatin1(c.order)) << c.selected;
        QStringList moved;
        for (const qint64 px : pxOf(QString::fromLatin1(c.selected)))
            moved << QString::number(px);
        moved.sort();
        EXPECT_EQ(moved.join(u','), QString::fromLatin1(c.movedPx)) << c.selected;
        TearDown();
    }
}

TEST_F(EquipmentRecordsTest, MovingDownShiftsTheRowsBehindByTheCountPlusOne)
{
    makeLibrary(12);
    // With C and D dropped before PX 10, the rows from J on shift by 2+1 = 3 (J 10→13, K 14, L
    // 15). C and D take 11 and 12. The rows in front keep their PX, so 3, 4 and 10 stay empty.
    ASSERT_TRUE(Records::moveRows(db, {idOf(u'C'), idOf(u'D')}, 10, &error));
    EXPECT_EQ(pxOf(u"JKL"_s), (QList<qint64>{13, 14, 15}));
    EXPECT_EQ(pxOf(u"ABEFGHI"_s), (QList<qint64>{1, 2, 5, 6, 7, 8, 9}));
}

TEST_F(EquipmentRecordsTest, SetsAColumnOfTheSelectedRowsOnly)
{
    makeLibrary(3);
    // Only A and C are set, so each case's middle value is B's original. Each case changes a
    // different column, so the cases do not affect each other.
    const QList<qint64> ids{idOf(u'A'), idOf(u'C')};
    const struct {
        const char *field;
        QVariant value;
        const char *expected; // A|B|C
    } cases[] = {{"ZL", u"金具"_s, "金具|导线|金具"},
                 {"SCJG", u"7.5"_s, "7.5|12.5|7.5"},
                 {"DZ", u""_s, "|3.25|"},
                 {"LY", QVariant(), "|甲供|"}};
    for (const auto &c : cases) {
        const QString field = QString::fromLatin1(c.field);
        ASSERT_TRUE(Records::setField(db, ids, field, c.value, &error)) << c.field << error.toStdString();
        const QStringList values = readColumn(db, u"select "_s + field + u" from SCB order by PX"_s, {}, field);
        EXPECT_EQ(values.join(u'|'), QString::fromUtf8(c.expected)) << c.field;
    }
}

TEST_F(EquipmentRecordsTest, RefusesToSetAColumnTheEditorDoesNotShow)
{
    makeLibrary(2);
    // Rejects ID, PX, the empty name, and text that would also set MC if it were placed into the
    // statement. The last assertion shows MC of A is still '名A'.
    for (const QString &field : {u"ID"_s, u"PX"_s, u"MC=1,DH"_s, u""_s}) {
        error.clear();
        EXPECT_FALSE(Records::setField(db, {idOf(u'A')}, field, 5, &error)) << field.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(order(), u"AB"_s);
    EXPECT_EQ(readValue(db, u"select MC from SCB where PX=1"_s).toString(), u"名A"_s);
}

TEST_F(EquipmentRecordsTest, TidiesTheInitialsOfEveryRow)
{
    makeLibrary(0);
    ASSERT_TRUE(Records::insertBlank(db, std::nullopt, &error));
    ASSERT_TRUE(Records::insertBlank(db, std::nullopt, &error));
    ASSERT_TRUE(Records::insertBlank(db, std::nullopt, &error));
    // The three blanks are the first rows of a fresh table, addressed here by IDs 1 and 2. The
    // third row keeps no name.
    ASSERT_TRUE(Records::setField(db, {1}, u"MC"_s, u"钢芯铝绞线"_s, &error));
    ASSERT_TRUE(Records::setField(db, {1}, u"GG"_s, u"LGJ-240/30"_s, &error));
    ASSERT_TRUE(Records::setField(db, {2}, u"MC"_s, u"绝缘子"_s, &error));
    QList<std::pair<int, int>> progress;
    ASSERT_TRUE(Records::tidyInitials(db, [&](int done, int total) { progress.append({done, total}); }, &error));
    // ZJF becomes the initials of MC followed by a space and GG when GG is present, and stays
    // empty for a row with no name.
    EXPECT_EQ(readColumn(db, u"select ZJF from SCB order by PX"_s, {}, u"ZJF"_s),
              (QStringList{u"gxljx LGJ-240/30"_s, u"jyz"_s, u""_s}));
    // The callback fires once per row with (done, total).
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(EquipmentRecordsTest, SearchesNamesAndInitialsForEveryWord)
{
    makeLibrary(0);
    const struct {
        const char *name;
        const char *initials;
    } rows[] = {{"铁塔m", ""}, {"铁横担", "THDM"}, {"铁件", "tj"}, {"铝线m", ""}};
    for (const auto &row : rows) {
        // The returned PX of the appended blank identifies the row for the update below.
        const auto px = Records::insertBlank(db, std::nullopt, &error);
        ASSERT_TRUE(px);
        QSqlQuery update(db);
        ASSERT_TRUE(runStatement(update, u"update SCB set MC=?, ZJF=? where PX=?"_s,
                                 {QString::fromUtf8(row.name), QString::fromUtf8(row.initials), *px}, &error));
    }
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {{"铁 m", {u"铁塔m"_s, u"铁横担"_s}},
                 {"铁", {u"铁塔m"_s, u"铁横担"_s, u"铁件"_s}},
                 {" , ", {u"铁塔m"_s, u"铁横担"_s, u"铁件"_s, u"铝线m"_s}},
                 {"\"铁 m\"", {}},
                 {"' or 1=1 --", {}},
                 {"%", {}}};
    // Each word of the search text must match MC or ZJF, and the match ignores case: 铁横担 passes
    // "m" through THDM. Text with no words, like " , ", returns every row. Quotes, SQL text and
    // "%" are taken literally as bound values, so they match nothing.
    for (const auto &c : cases) {
        const BoundStatement statement = Records::rowsStatement(QString::fromUtf8(c.text));
        EXPECT_EQ(readColumn(db, statement.sql, statement.values, u"MC"_s), c.names) << c.text;
    }
}

// A program folder with the sample library, the session's library folder.
class EquipmentSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The session's folder holds two .jgsc files, which libraryNames lists by base name.
        folder = fixture.appPath() + u"设备材料库/"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc"),
                                folder + u"样本.jgsc"_s));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/BZ/SCK.bsc"), folder + u"空库.jgsc"_s));
    }

    ProgramFolderFixture fixture;
    QString folder;
    QString error;
};

TEST_F(EquipmentSessionTest, EditsReachTheLibraryFileWhenAnotherLibraryIsOpened)
{
    EquipmentLibrarySession session(fixture.dm(), folder);
    EXPECT_EQ(session.libraryNames(), (QStringList{u"样本"_s, u"空库"_s}));
    ASSERT_TRUE(session.open(u"样本"_s, &error)) << error.toStdString();
    // A blank row inserted at PX 1 in 样本 must survive the switch to 空库. After reopening, the row
    // coded C0101 is found one place lower, at PX 2.
    ASSERT_TRUE(Records::insertBlank(session.connection(), 1, &error));
    ASSERT_TRUE(session.open(u"空库"_s, &error)) << error.toStdString();
    EXPECT_EQ(readValue(session.connection(), u"select count(*) from SCB"_s).toInt(), 0);
    ASSERT_TRUE(session.open(u"样本"_s, &error));
    EXPECT_EQ(readValue(session.connection(), u"select count(*) from SCB where PX=1 and DH is null"_s).toInt(), 1);
    EXPECT_EQ(readValue(session.connection(), u"select PX from SCB where DH='C0101'"_s).toInt(), 2);
}

TEST_F(EquipmentSessionTest, ClosingPacksTheWorkingCopyBackAndRemovesIt)
{
    {
        EquipmentLibrarySession session(fixture.dm(), folder);
        ASSERT_TRUE(session.open(u"空库"_s, &error));
        ASSERT_TRUE(Records::insertBlank(session.connection(), std::nullopt, &error));
        // Closing packs the working copy into the .jgsc file and deletes it. No *.lsdt file may
        // remain in either user data folder.
        ASSERT_TRUE(session.close(&error)) << error.toStdString();
        EXPECT_FALSE(session.isOpen());
    }
    EXPECT_TRUE(QDir(fixture.userDataPath()).entryList({u"*.lsdt"_s}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(UserDataPath).entryList({u"*.lsdt"_s}, QDir::Files).isEmpty());
    EquipmentLibrarySession again(fixture.dm(), folder);
    ASSERT_TRUE(again.open(u"空库"_s, &error));
    EXPECT_EQ(readValue(again.connection(), u"select count(*) from SCB"_s).toInt(), 1);
}

TEST_F(EquipmentSessionTest, ALibraryThatDoesNotOpenLeavesNothingOpen)
{
    ASSERT_TRUE(writeFile(folder + u"坏.jgsc"_s, "not a container"));
    EquipmentLibrarySession session(fixture.dm(), folder);
    // A file that is no container and a name with no file give the same message, and neither
    // leaves a library open.
    for (const QString &name : {u"坏"_s, u"不存在"_s}) {
        EXPECT_FALSE(session.open(name, &error));
        EXPECT_EQ(error, u"连接主材版本【"_s + name + u"】失败，请检查。"_s);
        EXPECT_FALSE(session.isOpen());
    }
}

TEST_F(EquipmentSessionTest, ACopyThatCannotBePackedStaysOpenWithItsEdits)
{
    EquipmentLibrarySession session(fixture.dm(), folder);
    ASSERT_TRUE(session.open(u"空库"_s, &error));
    ASSERT_TRUE(Records::insertBlank(session.connection(), std::nullopt, &error));
    // The library file became a folder: the pack cannot replace it.
    ASSERT_TRUE(QFile::remove(folder + u"空库.jgsc"_s));
    // With a folder in place of the file, the pack that opening 样本 triggers fails. The session
    // stays on 空库 with its unsaved row.
    ASSERT_TRUE(QDir().mkpath(folder + u"空库.jgsc"_s));
    EXPECT_FALSE(session.open(u"样本"_s, &error));
    EXPECT_TRUE(error.startsWith(u"保存材料库【空库】失败"_s)) << error.toStdString();
    ASSERT_TRUE(session.isOpen());
    EXPECT_EQ(session.name(), u"空库"_s);
    EXPECT_EQ(readValue(session.connection(), u"select count(*) from SCB"_s).toInt(), 1);
    // Once the way is free the same edits are saved.
    ASSERT_TRUE(QDir().rmdir(folder + u"空库.jgsc"_s));
    // Once the folder is removed, closing packs the same edit, and the reopened library shows it.
    ASSERT_TRUE(session.close(&error)) << error.toStdString();
    ASSERT_TRUE(session.open(u"空库"_s, &error));
    EXPECT_EQ(readValue(session.connection(), u"select count(*) from SCB"_s).toInt(), 1);
}

TEST_F(EquipmentSessionTest, ACancelledPackLeavesTheFileAsItWasAndTheLibraryOpenWithItsEdits)
{
    const QByteArray before = readFile(folder + u"空库.jgsc"_s);
    EquipmentLibrarySession session(fixture.dm(), folder);
    ASSERT_TRUE(session.open(u"空库"_s, &error));
    ASSERT_TRUE(Records::insertBlank(session.connection(), std::nullopt, &error));
    bool closed = true;
    {
        // While this runner is in scope, the pack's file write is cancelled, as the expected error
        // text shows. The block ends it before the checks.
        const CancellingJobRunner runner;
        closed = session.close(&error);
    }

    EXPECT_FALSE(closed);
    EXPECT_TRUE(error.startsWith(u"保存材料库【空库】失败：已取消写入文件"_s)) << error.toStdString();
    // A cancelled write leaves the library file byte for byte as it was. The edit survives only in
    // the still-open working copy.
    EXPECT_EQ(readFile(folder + u"空库.jgsc"_s), before);
    ASSERT_TRUE(session.isOpen());
    EXPECT_EQ(readValue(session.connection(), u"select count(*) from SCB"_s).toInt(), 1);
}

} // namespace
