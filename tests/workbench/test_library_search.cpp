// The word search and look-ups of the labour/material/machine and quota pickers, and the
// sheets' default chapters, run over the sample libraries built with the program.
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "core/data/LibrarySearch.h"
#include "workbench/quantity/QuotaLibrary.h"
#include "workbench/quantity/SheetLibraries.h"

#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LibrarySearchTest : public ::testing::Test
{
protected:
    // Each test builds its own program-folder fixture first, so the working copies below land in
    // that test's folder. An empty result from DecDataFile is a fatal failure here, and Google
    // Test then skips the test body.
    void SetUp() override
    {
        // Working copies go to this test's own folder, never to one that parallel tests share.
        UserDataPath = fixture.userDataPath();
        QDir().mkpath(UserDataPath);
        QString error;
        const QString resources = fixture.dm().DecDataFile(QStringLiteral(KOVA_PROGRAM_DIR "/定额库/RCJ.bde"));
        const QString book = fixture.dm().DecDataFile(QStringLiteral(KOVA_PROGRAM_DIR "/定额库/2010技改定额.bde"));
        ASSERT_FALSE(resources.isEmpty());
        ASSERT_FALSE(book.isEmpty());
        // The connection names must match the ones closed in TearDown. Both opens write to the
        // same error string, which is printed if either connection is not open.
        resourceDb = openSqliteConnection(u"search-rcj"_s, resources, &error);
        bookDb = openSqliteConnection(u"search-book"_s, book, &error);
        ASSERT_TRUE(resourceDb.isOpen() && bookDb.isOpen()) << error.toStdString();
    }
    // The fixture's database handles are dropped first, so no copy of the connection is still held
    // when the named connections are closed.
    void TearDown() override
    {
        resourceDb = {};
        bookDb = {};
        closeSqliteConnection(u"search-rcj"_s);
        closeSqliteConnection(u"search-book"_s);
        // Closes every book that openBook opened, using the book's name as the connection name.
        for (const QString &connection : openedBooks)
            closeSqliteConnection(connection);
    }

    // A working copy of a quota book of the program folder, opened under the book's name.
    QSqlDatabase openBook(const QString &name)
    {
        const QString copy = fixture.dm().DecDataFile(QStringLiteral(KOVA_PROGRAM_DIR "/定额库/") + name + u".bde"_s);
        QString error;
        QSqlDatabase database = openSqliteConnection(name, copy, &error);
        EXPECT_TRUE(database.isOpen()) << name.toStdString() << error.toStdString();
        // The name is recorded even when opening failed, so TearDown closes it either way.
        openedBooks.append(name);
        return database;
    }

    // The default chapter prefixes of the sheets that open the book of the keyword by default,
    // where the prefix's chapter holds fewer than two quotas of that prefix.
    static QStringList prefixesWithoutQuotas(const QString &keyword, const QSqlDatabase &book)
    {
        // Walks all 2 × 4 × 3 = 24 combinations of FXMC, GCLX and ZLB. It skips empty prefixes,
        // sheets whose default book keyword differs, and prefixes already reported, so each
        // lacking prefix is listed once.
        const QuotaLibrary library(book);
        QStringList lacking;
        for (int FXMC = 0; FXMC < 2; ++FXMC) {
            for (int GCLX = 0; GCLX < 4; ++GCLX) {
                for (int ZLB = 1; ZLB <= 3; ++ZLB) {
                    const QString prefix = QuotaLibrary::defaultPrefix(FXMC, GCLX, ZLB).chapter;
                    if (prefix.isEmpty() || defaultVersionKeyword(FXMC, ZLB) != keyword || lacking.contains(prefix))
                        continue;
                    const QString chapter = library.defaultChapter(prefix);
                    // Accepts only codes made of the prefix, a hyphen and digits. For prefix JD7,
                    // JD7-2 counts, but JD71-1 does not.
                    const QRegularExpression ownCode(u"^"_s + prefix + u"-\\d+$"_s);
                    // A prefix lacks quotas when defaultChapter finds no chapter, or when that
                    // chapter holds fewer than two codes of the prefix's own form.
                    if (chapter.isEmpty() || codes(book, QuotaLibrary::quotasOfChapter(chapter), u"BH"_s).filter(ownCode).size() < 2)
                        lacking.append(prefix);
                }
            }
        }
        return lacking;
    }

    // Binds the statement's values by position, in order, and returns the given column of every
    // row in query order. A failed exec is a non-fatal failure that yields an empty list, so the
    // caller's comparison fails as well.
    static QStringList codes(const QSqlDatabase &database, const BoundStatement &statement, const QString &field)
    {
        QSqlQuery query(database);
        query.prepare(statement.sql);
        for (const QVariant &value : statement.values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        QStringList result;
        while (query.next())
            result.append(query.value(field).toString());
        return result;
    }

    ProgramFolderFixture fixture;
    QSqlDatabase resourceDb;
    QSqlDatabase bookDb;
    QStringList openedBooks;
};

// The whole resource list of the 10技改 book, in query order. It is the expected result of a search
// with no words, of resourcesOfBook, and of kind 0.
const QStringList renovationResources = {u"R001"_s, u"R002"_s, u"P001"_s, u"C001"_s, u"C002"_s, u"C003"_s,
                                         u"C004"_s, u"C005"_s, u"C006"_s, u"J001"_s, u"J002"_s, u"J003"_s};

}  // namespace

// Blanks and both ASCII and full-width commas separate words. A double quote keeps blanks and
// commas inside a word, and an unclosed quote runs to the end. Quote marks are dropped and join
// the text around them, as "x\"y z\"" gives "xy z". Empty words vanish.
TEST(LibrarySearchWords, SplitsAtBlanksAndCommasKeepingQuotedParts)
{
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {u"电缆 YJV"_s, {u"电缆"_s, u"YJV"_s}},
        {u"  a,b，c  d "_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"\"a b\",c"_s, {u"a b"_s, u"c"_s}},
        {u"\"a b"_s, {u"a b"_s}},
        {u"x\"y z\""_s, {u"xy z"_s}},
        {u" , \"\" "_s, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LibrarySearch::splitWords(c.text), c.words) << c.text.toStdString();
}

// The %, _ and quote cases find nothing, so typed characters are matched literally rather than as
// SQL patterns or SQL text. Codes are compared as ordered lists, so result order is checked too.
TEST_F(LibrarySearchTest, WordSearchOverResourcesOfABook)
{
    const struct {
        QString keyword;
        QString text;
        QStringList codes;
    } cases[] = {
        {u"10技改"_s, u"水泥"_s, {u"C003"_s}},
        {u"10技改"_s, u"汽车 8t"_s, {u"J001"_s}},           // name, blank, model (规格)
        {u"10技改"_s, u"汽车,5t"_s, {u"J002"_s}},
        {u"10技改"_s, u"qc"_s, {u"J001"_s, u"J002"_s}},     // initials, upper-cased
        {u"10技改"_s, u"c20"_s, {u"P001"_s}},
        {u"10技改"_s, u"机动 绞磨"_s, {u"J003"_s}},
        {u"10技改"_s, u"\"机动 绞磨\""_s, {}},              // a quoted blank is part of the word
        {u"10技改"_s, u"\"汽车式起重机 8t\""_s, {u"J001"_s}},
        {u"10技改"_s, u"氧气"_s, {}},                       // LY lacks the keyword
        {u"10拆除"_s, u"氧气"_s, {u"C007"_s}},
        {u"10拆除"_s, u"混凝土"_s, {}},
        {u"10检修"_s, u"混凝土"_s, {u"P001"_s}},
        {u"10技改"_s, u"%"_s, {}},                          // typed wildcards match themselves
        {u"10技改"_s, u"_"_s, {}},
        {u"10技改"_s, u"' or 1=1 --"_s, {}},
        {u"10技改"_s, u" , "_s, renovationResources},       // no word: the whole list
    };
    for (const auto &c : cases) {
        EXPECT_EQ(codes(resourceDb, LibrarySearch::resourcesMatching(c.keyword, c.text), u"DH"_s), c.codes)
            << c.keyword.toStdString() << " / " << c.text.toStdString();
    }
}

TEST_F(LibrarySearchTest, ResourcesByBookAndKind)
{
    // Kind 0 means every kind. Kinds 5 and 3 select only the J codes and only the C codes.
    EXPECT_EQ(codes(resourceDb, LibrarySearch::resourcesOfBook(u"10技改"_s), u"DH"_s), renovationResources);
    EXPECT_EQ(codes(resourceDb, LibrarySearch::resourcesOfKind(u"10技改"_s, 0), u"DH"_s), renovationResources);
    EXPECT_EQ(codes(resourceDb, LibrarySearch::resourcesOfKind(u"10技改"_s, 5), u"DH"_s),
              (QStringList{u"J001"_s, u"J002"_s, u"J003"_s}));
    EXPECT_EQ(codes(resourceDb, LibrarySearch::resourcesOfKind(u"10拆除"_s, 3), u"DH"_s),
              (QStringList{u"C002"_s, u"C003"_s, u"C004"_s, u"C005"_s, u"C006"_s, u"C007"_s, u"C008"_s}));
    // A keyword carrying quotes returns no rows rather than every row.
    EXPECT_TRUE(codes(resourceDb, LibrarySearch::resourcesOfBook(u"10"_s + u"' or ''='"_s), u"DH"_s).isEmpty());
}

// Every word must match, so 架设 混凝土 finds nothing although each word alone does. Initials such as
// hnt work as words, and empty text lists every quota in code order.
TEST_F(LibrarySearchTest, WordSearchOverQuotas)
{
    const struct {
        QString text;
        QStringList codes;
    } cases[] = {
        {u"导线 架设"_s, {u"JX5-1"_s}},
        {u"混凝土"_s, {u"JD7-2"_s, u"JX4-1"_s}},
        {u"hnt,zl"_s, {u"JX4-1"_s}},
        {u"架设 混凝土"_s, {}},
        {u""_s,
         {u"JD1-1"_s, u"JD1-2"_s, u"JD1-3"_s, u"JD7-1"_s, u"JD7-2"_s, u"JD7-3"_s, u"JX4-1"_s,
          u"JX4-2"_s, u"JX5-1"_s, u"JX5-2"_s, u"JX7-1"_s, u"JX7-2"_s, u"JT1-1"_s, u"JT1-2"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codes(bookDb, LibrarySearch::quotasMatching(c.text), u"BH"_s), c.codes) << c.text.toStdString();
}

TEST_F(LibrarySearchTest, BookQuotaCodeTakesTheBooksSpelling)
{
    // A case-insensitive match returns the code as the book spells it. A code that no quota has
    // comes back unchanged, even when it contains quotes.
    EXPECT_EQ(LibrarySearch::bookQuotaCode(bookDb, u"jd7-2"_s), u"JD7-2"_s);
    EXPECT_EQ(LibrarySearch::bookQuotaCode(bookDb, u"JD9-9"_s), u"JD9-9"_s);
    EXPECT_EQ(LibrarySearch::bookQuotaCode(bookDb, u"x' or '1'='1"_s), u"x' or '1'='1"_s);
}

TEST_F(LibrarySearchTest, FailedCodeLookUpThrows)
{
    // Running the look-up against the resource library instead of a book throws rather than
    // returning the typed code.
    EXPECT_THROW(LibrarySearch::bookQuotaCode(resourceDb, u"JD1-1"_s), DatabaseError);
}

// A new row of a sheet is typed under the sheet's default chapter prefix, so each prefix must
// lead to a chapter of the book the sheet opens by default with at least two quotas of it.
TEST_F(LibrarySearchTest, EachSheetsDefaultChapterHoldsQuotasOfItsBook)
{
    // Each sheet keyword is paired with the file name of the book it opens by default.
    const struct {
        QString keyword;
        QString file;
    } books[] = {{u"10技改"_s, u"2010技改定额"_s}, {u"10拆除"_s, u"2010拆除定额"_s}, {u"10检修"_s, u"2010检修定额"_s}};
    for (const auto &book : books) {
        const QSqlDatabase db = openBook(book.file);
        // An empty list means every default prefix of that book's sheets leads to a chapter with
        // at least two of its own quotas.
        EXPECT_EQ(prefixesWithoutQuotas(book.keyword, db), QStringList()) << book.file.toStdString();
    }
}
