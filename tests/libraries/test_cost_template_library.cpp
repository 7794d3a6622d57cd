// The standard fee and other-cost templates: opening one through a working copy, packing it back
// (also when another is opened), copying and deleting files, and editing the lines of a template
// file, which has no sub-project columns.
#include "libraries/feetemplates/CostTemplateLibrary.h"
#include "costing/fees/CostLines.h"
#include "costing/fees/CostTemplateFile.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = CostTemplateLibrary::Kind;

// Lines whose trimmed text starts with "--" are dropped, because a comment only fills whole lines
// here. The rest is joined again and split at each ';', and blank pieces are skipped.
QStringList statementsOf(const QString &file)
{
    QStringList lines = QString::fromUtf8(readFile(file)).split(u'\n');
    lines.removeIf([](const QString &line) { return line.trimmed().startsWith(u"--"_s); });
    QStringList statements;
    for (const QString &statement : lines.join(u'\n').split(u';'))
        if (!statement.trimmed().isEmpty())
            statements.append(statement);
    return statements;
}

// The schema comes from the source tree's SQL resources, one file for each kind.
QString schemaOf(Kind kind)
{
    return QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/")
           + (kind == Kind::Fees ? u"fee_template_schema.sql"_s : u"other_cost_template_schema.sql"_s);
}

class CostTemplateLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture prepares a program folder. Template folders are found under its
        // quota-library folder, as the test with the cleared path shows.
        ASSERT_TRUE(fixture.start());
        QuotaLibPath = fixture.appPath() + u"定额库/"_s;
        // The files present at the start are noted, so workingCopies reports only files added
        // during the test.
        startCopies = QDir(UserDataPath).entryList(QDir::Files);
    }

    // A template file of lines (code, parent, number, name, formula) made from a plain database.
    void makeTemplate(Kind kind, const QString &name, const QList<QStringList> &lines)
    {
        // QFB holds fee lines and QTF other-cost lines.
        const QString table = kind == Kind::Fees ? u"QFB"_s : u"QTF"_s;
        QStringList statements = statementsOf(schemaOf(kind));
        // PX numbers the lines from 1 in list order. Each line gives code ZLID, parent FLID,
        // number XH, name XM and formula YJ. The values are put into the SQL text as they are, so
        // test lines must contain no quote marks.
        int order = 0;
        for (const QStringList &line : lines)
            statements.append(u"insert into %1(ZLID,FLID,XH,XM,YJ,PX) values('%2','%3','%4','%5','%6',%7)"_s.arg(
                table, line[0], line[1], line[2], line[3], line[4], QString::number(++order)));
        // A plain database is built in the user data folder and then packed by EncDataFile as name
        // plus extension in the template folder.
        const QString database = fixture.userDataPath() + u"made.db"_s;
        // The template folder is created first, because the packed file is written into it.
        QDir().mkpath(folder(kind));
        ASSERT_TRUE(makeDatabase(database, statements));
        QString error;
        ASSERT_TRUE(fixture.dm().EncDataFile(database, folder(kind) + name + extension(kind), true, &error))
            << error.toStdString();
    }

    static QString folder(Kind kind) { return CostTemplateLibrary::folderOf(kind, StdFeeName); }
    static QString extension(Kind kind) { return kind == Kind::Fees ? u".bqf"_s : u".btf"_s; }

    // The lines of a template file as packed: "number name formula" in order.
    QStringList packedLines(Kind kind, const QString &name)
    {
        // The packed file is read and each row is joined with '|', as in "1|人工费|改过".
        return linesInFile(fixture.dm(), folder(kind) + name + extension(kind),
                           u"select XH,XM,YJ from "_s + (kind == Kind::Fees ? u"QFB"_s : u"QTF"_s) + u" order by PX"_s);
    }

    // A library on the standard set.
    std::unique_ptr<CostTemplateLibrary> chosenLibrary(Kind kind)
    {
        auto library = std::make_unique<CostTemplateLibrary>(fixture.dm(), kind);
        QString error;
        // An EXPECT is used rather than an ASSERT, because this helper must return the library.
        EXPECT_TRUE(library->chooseSet(StdFeeName, &error)) << error.toStdString();
        return library;
    }

    // The same with name open.
    std::unique_ptr<CostTemplateLibrary> openLibrary(Kind kind, const QString &name)
    {
        auto library = chosenLibrary(kind);
        QString error;
        EXPECT_TRUE(library->open(name, &error)) << error.toStdString();
        return library;
    }

    // Working copies beyond the system databases'.
    QStringList workingCopies() const
    {
        // Each starting file is removed once. What is left are working copies the library did not
        // clean up.
        QStringList copies = QDir(UserDataPath).entryList(QDir::Files);
        for (const QString &copy : startCopies)
            copies.removeOne(copy);
        return copies;
    }

    static void exec(const QSqlDatabase &db, const QString &sql)
    {
        QSqlQuery query(db);
        // A failed ASSERT returns only from this helper, not from the test that called it.
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }

    ProgramFolderFixture fixture;
    QStringList startCopies;
};

const QList<QStringList> twoFees = {{u"01"_s, u"01"_s, u"一"_s, u"直接费"_s, u"1～1之和"_s},
                                    {u"0101"_s, u"01"_s, u"1"_s, u"人工费"_s, u"定额人工费"_s}};

// Opening a second template packs the first one's edits back into its file. Closing packs the open
// one. Neither leaves a working copy behind.
TEST_F(CostTemplateLibraryTest, EditsReachTheFileWhenAnotherTemplateOpensAndOnClose)
{
    makeTemplate(Kind::Fees, u"甲"_s, twoFees);
    makeTemplate(Kind::Fees, u"乙"_s, twoFees);
    const std::unique_ptr<CostTemplateLibrary> chosen = chosenLibrary(Kind::Fees);
    CostTemplateLibrary &library = *chosen;
    QString error;
    // Names are listed with 乙 before 甲.
    EXPECT_EQ(library.names(), (QStringList{u"乙"_s, u"甲"_s}));
    ASSERT_TRUE(library.open(u"甲"_s, &error)) << error.toStdString();
    // Edits go through the working copy's connection, not the file.
    exec(library.connection(), u"update QFB set YJ='改过' where XM='人工费'"_s);
    ASSERT_TRUE(library.open(u"乙"_s, &error)) << error.toStdString();
    // 甲's file already holds the edit, although only 乙 was opened after it.
    EXPECT_EQ(packedLines(Kind::Fees, u"甲"_s), (QStringList{u"一|直接费|1～1之和"_s, u"1|人工费|改过"_s}));
    exec(library.connection(), u"delete from QFB where XM='人工费'"_s);
    ASSERT_TRUE(library.close(&error)) << error.toStdString();
    EXPECT_FALSE(library.isOpen());
    EXPECT_EQ(packedLines(Kind::Fees, u"乙"_s), QStringList{u"一|直接费|1～1之和"_s});
    EXPECT_TRUE(workingCopies().isEmpty()) << workingCopies().join(u' ').toStdString();
}

TEST_F(CostTemplateLibraryTest, WithoutAQuotaFolderThereIsNoTemplateFolder)
{
    // Clearing the quota-library path leaves no folder for templates, so choosing a set fails and
    // no names are listed.
    QuotaLibPath.clear();
    CostTemplateLibrary library(fixture.dm(), Kind::Fees);
    QString error;
    EXPECT_FALSE(library.chooseSet(StdFeeName, &error));
    EXPECT_EQ(error, u"没有登记定额库，找不到取费模型的文件夹。"_s);
    EXPECT_TRUE(library.names().isEmpty());
}

// One file is bytes that are no container. The other is a valid other-cost container renamed to
// .bqf, which has no QFB table. Both get the same message and leave nothing open.
TEST_F(CostTemplateLibraryTest, AFileThatDoesNotOpenAsATemplateIsReportedAndLeavesNothingOpen)
{
    ASSERT_TRUE(writeFile(folder(Kind::Fees) + u"坏.bqf"_s, "not a container"));
    makeTemplate(Kind::OtherCosts, u"其他"_s, twoFees); // a container of the right kind, without QFB
    QFile::rename(folder(Kind::OtherCosts) + u"其他.btf"_s, folder(Kind::Fees) + u"无表.bqf"_s);
    const std::unique_ptr<CostTemplateLibrary> chosen = chosenLibrary(Kind::Fees);
    CostTemplateLibrary &library = *chosen;
    QString error;
    for (const QString &name : {u"坏"_s, u"无表"_s}) {
        EXPECT_FALSE(library.open(name, &error));
        EXPECT_EQ(error, u"连接模型【"_s + name + u"】失败，请检查。"_s);
        EXPECT_FALSE(library.isOpen());
    }
    EXPECT_TRUE(workingCopies().isEmpty()) << workingCopies().join(u' ').toStdString();
}

// Packing fails when the file's place is taken by a folder. The template then stays open with its
// edit, and once the folder is gone, closing packs the edit.
TEST_F(CostTemplateLibraryTest, APackThatFailsKeepsTheTemplateOpenWithItsEdits)
{
    makeTemplate(Kind::Fees, u"甲"_s, twoFees);
    const std::unique_ptr<CostTemplateLibrary> opened = openLibrary(Kind::Fees, u"甲"_s);
    CostTemplateLibrary &library = *opened;
    QString error;
    exec(library.connection(), u"update QFB set YJ='改过' where XM='人工费'"_s);
    // A folder in the file's place: the file cannot be replaced.
    const QString file = library.fileOf(u"甲"_s);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    EXPECT_FALSE(library.close(&error));
    EXPECT_TRUE(error.startsWith(u"保存模型【甲】失败"_s)) << error.toStdString();
    ASSERT_TRUE(library.isOpen());
    EXPECT_EQ(readLines(library.connection(), u"select YJ from QFB where XM='人工费'"_s), QStringList{u"改过"_s});
    ASSERT_TRUE(QDir().rmdir(file));
    ASSERT_TRUE(library.close(&error)) << error.toStdString();
    EXPECT_EQ(packedLines(Kind::Fees, u"甲"_s)[1], u"1|人工费|改过"_s);
}

// copyOpen trims the new name, packs the open template with its current edits under it, and keeps
// the original open.
TEST_F(CostTemplateLibraryTest, ACopyHoldsTheOpenTemplateWithItsEditsUnderAPlainNewName)
{
    makeTemplate(Kind::OtherCosts, u"甲"_s, twoFees);
    const std::unique_ptr<CostTemplateLibrary> opened = openLibrary(Kind::OtherCosts, u"甲"_s);
    CostTemplateLibrary &library = *opened;
    QString error;
    exec(library.connection(), u"update QTF set XM='改名' where XH='1'"_s);
    ASSERT_TRUE(library.copyOpen(u" 甲 复制 "_s, &error)) << error.toStdString();
    EXPECT_EQ(library.currentName(), u"甲"_s);
    EXPECT_EQ(packedLines(Kind::OtherCosts, u"甲 复制"_s)[1], u"1|改名|定额人工费"_s);

    const struct {
        QString name;
        QString error;
    } refused[] = {
        {u"甲"_s, u"其他费名称［甲］有重复。"_s},
        {u"甲 复制"_s, u"其他费名称［甲 复制］有重复。"_s},
        {u""_s, u"其他费名称［］不能用作文件名。"_s},
        {u"../外面"_s, u"其他费名称［../外面］不能用作文件名。"_s},
        {u"a\\b"_s, u"其他费名称［a\\b］不能用作文件名。"_s},
        {u".隐藏"_s, u"其他费名称［.隐藏］不能用作文件名。"_s},
    };
    // Refused: names already present (including the copy just made), an empty name, names with
    // either kind of slash, and a leading dot. The error names the rejected text as given.
    for (const auto &c : refused) {
        EXPECT_FALSE(library.copyOpen(c.name, &error)) << c.name.toStdString();
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(library.names(), (QStringList{u"甲"_s, u"甲 复制"_s}));
    // No file was written outside the template folder.
    EXPECT_FALSE(QFileInfo::exists(folder(Kind::OtherCosts) + u"../外面.btf"_s));
}

// 标准 cannot be deleted. Deleting the open template closes it first, so no working copy is left.
TEST_F(CostTemplateLibraryTest, DeletingRefusesTheStandardTemplateAndClosesAnOpenOneFirst)
{
    makeTemplate(Kind::Fees, u"标准"_s, twoFees);
    makeTemplate(Kind::Fees, u"甲"_s, twoFees);
    const std::unique_ptr<CostTemplateLibrary> chosen = chosenLibrary(Kind::Fees);
    CostTemplateLibrary &library = *chosen;
    QString error;
    EXPECT_FALSE(library.remove(u"标准"_s, &error));
    EXPECT_EQ(error, u"不能删除［标准］取费。"_s);
    ASSERT_TRUE(library.open(u"甲"_s, &error));
    ASSERT_TRUE(library.remove(u"甲"_s, &error)) << error.toStdString();
    EXPECT_FALSE(library.isOpen());
    EXPECT_EQ(library.names(), QStringList{u"标准"_s});
    EXPECT_TRUE(workingCopies().isEmpty()) << workingCopies().join(u' ').toStdString();
}

// A failed import leaves the lines as they were. A successful one replaces 乙's lines with 甲's. The
// export writes 丙. After closing, both 乙 and 丙 hold 甲's two lines.
TEST_F(CostTemplateLibraryTest, ImportAndExportWorkOnTheWholeTemplate)
{
    makeTemplate(Kind::Fees, u"甲"_s, twoFees);
    makeTemplate(Kind::Fees, u"乙"_s, {{u"01"_s, u"01"_s, u"1"_s, u"别的"_s, u""_s}});
    const std::unique_ptr<CostTemplateLibrary> opened = openLibrary(Kind::Fees, u"乙"_s);
    CostTemplateLibrary &library = *opened;
    QString error;
    {
        // The block ends the CostTemplateFile before the library closes.
        const CostTemplateFile file(fixture.dm(), library.connection(), library.scope());
        EXPECT_FALSE(file.importFrom(fixture.appPath() + u"BZ/temp.bls"_s, u"temp"_s, &error));
        EXPECT_EQ(readLines(library.connection(), u"select XM from QFB"_s), QStringList{u"别的"_s});
        ASSERT_TRUE(file.importFrom(library.fileOf(u"甲"_s), u"甲"_s, &error)) << error.toStdString();
        ASSERT_TRUE(file.exportTo(folder(Kind::Fees) + u"丙.bqf"_s, &error)) << error.toStdString();
    }
    ASSERT_TRUE(library.close(&error));
    const QStringList expected = {u"一|直接费|1～1之和"_s, u"1|人工费|定额人工费"_s};
    EXPECT_EQ(packedLines(Kind::Fees, u"乙"_s), expected);
    EXPECT_EQ(packedLines(Kind::Fees, u"丙"_s), expected);
}

// Line commands on a template file, whose table has no sub-project columns.
class TemplateLinesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Builds the same kind of table as makeTemplate but leaves it unpacked, opened under the
    // connection name "templateLines".
    QSqlDatabase make(Kind kind, const QList<QStringList> &lines)
    {
        const QString table = kind == Kind::Fees ? u"QFB"_s : u"QTF"_s;
        QStringList statements = statementsOf(schemaOf(kind));
        int order = 0;
        for (const QStringList &line : lines)
            statements.append(u"insert into %1(ZLID,FLID,XH,XM,YJ,PX) values('%2','%3','%4','%5','%6',%7)"_s.arg(
                table, line[0], line[1], line[2], line[3], line[4], QString::number(++order)));
        const QString path = dir.filePath(u"lines.db"_s);
        EXPECT_TRUE(makeDatabase(path, statements));
        QString error;
        return openSqliteConnection(u"templateLines"_s, path, &error);
    }

    // Closing the connection here ends a test whose last case left it open.
    void TearDown() override { closeSqliteConnection(u"templateLines"_s); }

    // The ID of the line with that name, or 0 when there is none.
    static int idOf(const QSqlDatabase &db, Kind kind, const QString &name)
    {
        return readLines(db, u"select ID from "_s + (kind == Kind::Fees ? u"QFB"_s : u"QTF"_s) + u" where XM=?"_s,
                         {name})
            .value(0)
            .toInt();
    }

    QTemporaryDir dir;
};

TEST_F(TemplateLinesTest, CommandsRenumberLinesAndRangeFormulas)
{
    // 直接费 has no number and sums 1 to 3. The other-cost lines have a second level, 2.1 to 2.3,
    // under 2.
    const QList<QStringList> fees = {{u"01"_s, u"01"_s, u""_s, u"直接费"_s, u"1～3之和"_s},
                                     {u"0101"_s, u"01"_s, u"1"_s, u"人工费"_s, u""_s},
                                     {u"0102"_s, u"01"_s, u"2"_s, u"材料费"_s, u""_s},
                                     {u"0103"_s, u"01"_s, u"3"_s, u"机械费"_s, u""_s}};
    const QList<QStringList> others = {{u"01"_s, u"01"_s, u"1"_s, u"管理费"_s, u""_s},
                                       {u"02"_s, u"02"_s, u"2"_s, u"前期费"_s, u"2.1～2.3之和"_s},
                                       {u"0201"_s, u"02"_s, u"2.1"_s, u"甲"_s, u""_s},
                                       {u"0202"_s, u"02"_s, u"2.2"_s, u"乙"_s, u""_s},
                                       {u"0203"_s, u"02"_s, u"2.3"_s, u"丙"_s, u""_s}};
    const struct {
        const char *what;
        Kind kind;
        QList<QStringList> lines;
        std::function<CostLineOutcome(CostLineEditor &, const QSqlDatabase &)> command;
        // Inserting on 材料费 puts the new line before it as 2 and widens the parent's range to 1～4.
        // Inserting on the parent adds child 4. The fee append adds a line with no number and
        // leaves the formula of 直接费 unchanged.
        QStringList expected; // number|name|formula in order
    } cases[] = {
        {"fee inserted on the second of three children", Kind::Fees, fees,
         [](CostLineEditor &e, const QSqlDatabase &db) { return e.insertLine(idOf(db, Kind::Fees, u"材料费"_s)); },
         {u"|直接费|1～4之和"_s, u"1|人工费|"_s, u"2||"_s, u"3|材料费|"_s, u"4|机械费|"_s}},
        {"fee inserted on a parent appends its next child", Kind::Fees, fees,
         [](CostLineEditor &e, const QSqlDatabase &db) { return e.insertLine(idOf(db, Kind::Fees, u"直接费"_s)); },
         {u"|直接费|1～4之和"_s, u"1|人工费|"_s, u"2|材料费|"_s, u"3|机械费|"_s, u"4||"_s}},
        {"other-cost sub-line on a top line without children", Kind::OtherCosts, others,
         [](CostLineEditor &e, const QSqlDatabase &db) {
             return e.insertSubLine(idOf(db, Kind::OtherCosts, u"管理费"_s));
         },
         {u"1|管理费|1.1～1.1之和"_s, u"1.1||"_s, u"2|前期费|2.1～2.3之和"_s, u"2.1|甲|"_s, u"2.2|乙|"_s,
          u"2.3|丙|"_s}},
        {"other-cost sub-line after 2.3", Kind::OtherCosts, others,
         [](CostLineEditor &e, const QSqlDatabase &db) {
             return e.insertSubLine(idOf(db, Kind::OtherCosts, u"前期费"_s));
         },
         {u"1|管理费|"_s, u"2|前期费|2.1～2.4之和"_s, u"2.1|甲|"_s, u"2.2|乙|"_s, u"2.3|丙|"_s, u"2.4||"_s}},
        {"other-cost child 2.2 deleted", Kind::OtherCosts, others,
         [](CostLineEditor &e, const QSqlDatabase &db) { return e.deleteLine(idOf(db, Kind::OtherCosts, u"乙"_s)); },
         {u"1|管理费|"_s, u"2|前期费|2.1～2.2之和"_s, u"2.1|甲|"_s, u"2.2|丙|"_s}},
        {"other-cost line appended after the last", Kind::OtherCosts, others,
         [](CostLineEditor &e, const QSqlDatabase &) { return e.appendLine(); },
         {u"1|管理费|"_s, u"2|前期费|2.1～2.3之和"_s, u"2.1|甲|"_s, u"2.2|乙|"_s, u"2.3|丙|"_s, u"3||"_s}},
        {"fee line appended after the last", Kind::Fees, fees,
         [](CostLineEditor &e, const QSqlDatabase &) { return e.appendLine(); },
         {u"|直接费|1～3之和"_s, u"1|人工费|"_s, u"2|材料费|"_s, u"3|机械费|"_s, u"||"_s}},
    };
    // Each case builds its database from scratch, then closes the connection and deletes the file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block releases the case's database handle and editor before the connection
            // is closed.
            const QSqlDatabase db = make(c.kind, c.lines);
            CostLineEditor editor(db, CostLineScope::templateFile(c.kind));
            const CostLineOutcome outcome = c.command(editor, db);
            EXPECT_TRUE(outcome.done) << outcome.error.toStdString();
            const QString table = c.kind == Kind::Fees ? u"QFB"_s : u"QTF"_s;
            EXPECT_EQ(readLines(db, u"select XH,XM,YJ from "_s + table + u" order by PX"_s), c.expected);
            // A new line is coded by its ID, and every parent is a line (a top line is its own).
            EXPECT_EQ(readCount(db, u"select count(*) from "_s + table
                                        + u" where XM is null and ZLID<>'TJ'||substr('0000'||ID,-5)"_s),
                      0);
            // Every FLID must name an existing line's ZLID.
            EXPECT_EQ(readCount(db, u"select count(*) from "_s + table + u" where FLID not in (select ZLID from "_s
                                        + table + u")"_s),
                      0);
        }
        closeSqliteConnection(u"templateLines"_s);
        QFile::remove(dir.filePath(u"lines.db"_s));
    }
}

TEST_F(TemplateLinesTest, FirstFeeLineAndTypedFormula)
{
    QSqlDatabase db = make(Kind::Fees, {});
    CostLineEditor editor(db, CostLineScope::templateFile(Kind::Fees));
    // With no line given, insertion into an empty table makes line TJ00001 under parent 01 at PX
    // 1.
    const CostLineOutcome outcome = editor.insertLine(std::nullopt);
    ASSERT_TRUE(outcome.done) << outcome.error.toStdString();
    EXPECT_EQ(readLines(db, u"select ZLID,FLID,PX from QFB"_s), QStringList{u"TJ00001|01|1"_s});
    QString error;
    // The table has one line, so reading its ID gives that line's ID.
    ASSERT_TRUE(editor.storeFormula(readCount(db, u"select ID from QFB"_s), u"直接费*5%"_s, &error))
        << error.toStdString();
    // The typed * is stored as the full-width ×, while % is kept as typed.
    EXPECT_EQ(readLines(db, u"select YJ from QFB"_s), QStringList{u"直接费×5%"_s});
    // The handle is released before TearDown closes the connection.
    db = QSqlDatabase();
}

} // namespace
