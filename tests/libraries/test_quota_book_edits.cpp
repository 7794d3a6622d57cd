// The quota-book editor's logic over a small book made from the shipped structure.
#include "libraries/quotabook/QuotaBookEdits.h"
#include "core/data/WorkingCopySession.h"

#include "SchemaChecks.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The chapter tree is 01 > 0101 > 010101, with 0102 left empty. IDs 1, 4, 5 and 6 are standard (BZ
// 1). The codes are chosen to test zero-padded lookups (JGD2-05, JGD2-015) and suffix numbering
// (ABC, K-1-1/K-1-3). The notes and work content cover the range JGD1-01 to JGD1-10.
const QString BookRows = uR"(
INSERT INTO deBM (FLID, ZLID, XM, PX) VALUES
  ('01', '', '第一册', 1), ('0101', '01', '第一章', 2), ('010101', '0101', '第一节', 3),
  ('0102', '01', '第二章', 4);
INSERT INTO deB (ID, BH, ZLID, FLID, XM, DW, JJ, RG, CL, JX, BZ, ZJF, PX) VALUES
  (1, 'JGD1-5', '0101', '010101', '立杆', '基', 6, 1, 2, 3, 1, 'LG', 1),
  (2, 'JGD1-5-1', '0101', '010101', '立杆 加长', '基', 7, 2, 2, 3, 0, 'LGJC', 2),
  (3, 'JGD1-5-2', '0101', '010101', '立杆 双杆', '基', 8, 3, 2, 3, 0, 'LGSG', 3),
  (4, 'JGD2-05', '01', '0101', '挖坑', 'm³', 1, 1, 0, 0, 1, 'WK', 4),
  (5, 'JGD2-015', '01', '0101', '回填', 'm³', 1, 1, 0, 0, 1, 'HT', 5),
  (6, 'JGD2-150', '01', '0101', '夯实', 'm³', 1, 1, 0, 0, 1, 'HS', 6),
  (7, 'ABC', '01', '0101', '其他', '项', 1, 1, 0, 0, 0, '', 7),
  (8, 'ABC-1', '01', '0101', '其他一', '项', 1, 1, 0, 0, 0, '', 8),
  (9, 'XYZ', '01', '0101', '杂项', '项', 1, 1, 0, 0, 0, '', 9),
  (10, 'K-1-1', '01', '0101', '甲', '项', 1, 1, 0, 0, 0, '', 10),
  (11, 'K-1-3', '01', '0101', '乙', '项', 1, 1, 0, 0, 0, '', 11);
INSERT INTO deRCJF (BH, DH, DWYL, BZ, PX) VALUES
  ('JGD1-5', 'R001', 1, 1, 1), ('JGD1-5-1', 'R001', 2, 0, 1), ('JGD1-5-1', 'C001', 3, 0, 2);
INSERT INTO deZS (QSH, ZZH, ZS) VALUES ('JGD1-01', 'JGD1-10', '注一');
INSERT INTO deGZNR (QSH, ZZH, ZS) VALUES ('JGD1-01', 'JGD1-10', '内容一');
INSERT INTO deZJZS (FLID, ZLID, XM, ZS) VALUES ('01', '', '第一册', '册说明'), ('0101', '01', '第一章', '章说明');
)"_s;

class QuotaBookEditsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_book.error().isEmpty()) << m_book.error().toStdString();
        ASSERT_EQ(scriptError(m_book.connection(), BookRows), QString());
    }

    QSqlDatabase db() const { return m_book.connection(); }
    QStringList codesInOrder() const { return readColumn(db(), u"select BH from deB order by PX"_s, {}, u"BH"_s); }

    // Only the quota-book schema is loaded here. These edits need no resource-library tables.
    SchemaDatabase m_book{{u"quota_book_schema.sql"_s}};
    QuotaBookEdits m_edits{m_book.connection()};
};

struct CodeCase {
    const char *typed;
    QStringList expected;
};

// The number after the last "-" is padded with zeros up to three digits, one variant per width
// from the typed one up. So 5 gives 5, 05 and 005, 150 gives only itself, and a code without "-"
// has no variants.
TEST(QuotaBookCodes, VariantsPadTheLastNumber)
{
    const CodeCase cases[] = {
        {"JGD1-5", {u"JGD1-5"_s, u"JGD1-05"_s, u"JGD1-005"_s}},
        {"JGD1-15", {u"JGD1-15"_s, u"JGD1-015"_s}},
        {"JGD1-150", {u"JGD1-150"_s}},
        {"ABC", {u"ABC"_s}},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(QuotaBookEdits::codeVariants(QString::fromUtf8(c.typed)), c.expected) << c.typed;
}

TEST_F(QuotaBookEditsTest, TypedCodeFindsTheStoredForm)
{
    // The first variant found in deB wins, so JGD1-5, stored unpadded, beats JGD1-05. When none is
    // stored, the code comes back as typed (NONE-1), not as an error.
    const std::pair<QString, QString> cases[] = {
        {u"JGD2-5"_s, u"JGD2-05"_s}, {u"JGD2-15"_s, u"JGD2-015"_s}, {u"JGD2-150"_s, u"JGD2-150"_s},
        {u"JGD1-5"_s, u"JGD1-5"_s}, {u"NONE-1"_s, u"NONE-1"_s}};
    for (const auto &[typed, stored] : cases) {
        QString error;
        EXPECT_EQ(m_edits.storedCode(typed, &error), std::optional<QString>(stored)) << typed.toStdString();
    }
}

TEST_F(QuotaBookEditsTest, NewCodeFollowsThePrefixAndSkipsTakenCodes)
{
    // Numbering continues after the highest suffix taken and does not fill gaps. For K-1-1,
    // suffixes 1 and 3 are taken, so the result is K-1-4 although K-1-2 is free.
    const std::pair<QString, QString> cases[] = {
        {u"JGD1-5"_s, u"JGD1-5-3"_s},   // one "-": the code itself is the prefix
        {u"JGD1-5-2"_s, u"JGD1-5-3"_s}, // two: the code through its last "-"
        {u"XYZ"_s, u"XYZ-1"_s},         // none
        {u"ABC"_s, u"ABC-2"_s},         // ABC-1 is taken
        {u"K-1-1"_s, u"K-1-4"_s},       // K-1-3 is taken, K-1-2 was deleted
        {u"JGD2-05"_s, u"JGD2-05-1"_s},
    };
    for (const auto &[current, expected] : cases) {
        QString error;
        EXPECT_EQ(m_edits.newCodeAfter(current, &error), std::optional<QString>(expected)) << current.toStdString();
    }
}

TEST_F(QuotaBookEditsTest, InsertedQuotaIsANonStandardCopyRightAfterTheCurrent)
{
    QString error;
    // The copy of quota 1 gets the next free code, BZ 0 and PX 2. Every later quota moves down one
    // place: the 12 distinct PX values show positions are renumbered, not duplicated. Components
    // are not copied.
    const std::optional<qint64> id = m_edits.insertAfter(1, &error);
    ASSERT_TRUE(id.has_value()) << error.toStdString();
    EXPECT_EQ(codesInOrder().mid(0, 4), (QStringList{u"JGD1-5"_s, u"JGD1-5-3"_s, u"JGD1-5-1"_s, u"JGD1-5-2"_s}));
    EXPECT_EQ(readLines(db(), u"select BH, ZLID, FLID, XM, DW, JJ, RG, CL, JX, BZ, ZJF, PX from deB where ID=?"_s, {*id}),
              QStringList{u"JGD1-5-3|0101|010101|立杆|基|6|1|2|3|0|LG|2"_s});
    EXPECT_EQ(readCount(db(), u"select count(*) from deRCJF where BH='JGD1-5-3'"_s), 0);
    EXPECT_EQ(readCount(db(), u"select count(distinct PX) from deB"_s), 12);
}

TEST_F(QuotaBookEditsTest, InsertIntoAnEmptyChapterAppendsTheChapterCodes)
{
    QString error;
    // The arguments are the chapter (FLID) and its parent (ZLID). The new quota has an empty code,
    // is non-standard, and goes last, with PX 12 after the previous maximum of 11.
    const std::optional<qint64> id = m_edits.appendToChapter(u"0102"_s, u"01"_s, &error);
    ASSERT_TRUE(id.has_value()) << error.toStdString();
    EXPECT_EQ(readLines(db(), u"select BH, ZLID, FLID, BZ, PX from deB where ID=?"_s, {*id}),
              QStringList{u"|01|0102|0|12"_s});
    EXPECT_EQ(readColumn(db(), QuotaBookEdits::quotasOfChapter(u"0102"_s).sql,
                         QuotaBookEdits::quotasOfChapter(u"0102"_s).values, u"ID"_s),
              QStringList{QString::number(*id)});
}

TEST_F(QuotaBookEditsTest, InsertAfterAMissingQuotaChangesNothing)
{
    QString error;
    // A missing id gives an error and leaves both the row count and the highest PX unchanged.
    EXPECT_FALSE(m_edits.insertAfter(99, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readCount(db(), u"select count(*) from deB"_s), 11);
    EXPECT_EQ(readCount(db(), u"select max(PX) from deB"_s), 11);
}

TEST_F(QuotaBookEditsTest, DeletingTakesNonStandardQuotasWithTheirComponentsOnly)
{
    QString error;
    // Quota 1 is standard and is refused with this message. Its single component stays.
    EXPECT_FALSE(m_edits.deleteQuota(1, &error));
    EXPECT_EQ(error, u"标准定额不能删除。"_s);
    EXPECT_EQ(readCount(db(), u"select count(*) from deRCJF where BH='JGD1-5'"_s), 1);

    // Deleting the non-standard quota 2 also removes the components stored under its code. Quota 3
    // keeps PX 3, so deletion leaves a gap instead of renumbering.
    ASSERT_TRUE(m_edits.deleteQuota(2, &error)) << error.toStdString();
    EXPECT_EQ(readCount(db(), u"select count(*) from deB where ID=2"_s), 0);
    EXPECT_EQ(readCount(db(), u"select count(*) from deRCJF where BH='JGD1-5-1'"_s), 0);
    EXPECT_EQ(readCount(db(), u"select PX from deB where ID=3"_s), 3);
}

TEST_F(QuotaBookEditsTest, DeletingOneOfTwoQuotasWithACodeKeepsTheComponents)
{
    // Components are keyed by code, not by quota id. Giving quota 3 the same code as quota 2 makes
    // the two share those components.
    ASSERT_EQ(statementError(db(), u"update deB set BH='JGD1-5-1' where ID=3"_s), QString());
    QString error;
    // Another quota still uses the code JGD1-5-1, so its two components must survive the deletion.
    ASSERT_TRUE(m_edits.deleteQuota(3, &error)) << error.toStdString();
    EXPECT_EQ(readCount(db(), u"select count(*) from deRCJF where BH='JGD1-5-1'"_s), 2);
}

TEST_F(QuotaBookEditsTest, ANewCodeTakesTheComponentsAlong)
{
    QString error;
    // The typed code is trimmed first. The components are moved to the new code along with the
    // quota.
    ASSERT_TRUE(m_edits.changeCode(2, u" JGD1-6 "_s, &error)) << error.toStdString();
    EXPECT_EQ(readValue(db(), u"select BH from deB where ID=2"_s).toString(), u"JGD1-6"_s);
    EXPECT_EQ(readCount(db(), u"select count(*) from deRCJF where BH='JGD1-6'"_s), 2);
    EXPECT_EQ(readCount(db(), u"select count(*) from deRCJF where BH='JGD1-5-1'"_s), 0);
}

TEST_F(QuotaBookEditsTest, ACodeThatIsEmptyOrTakenIsRefused)
{
    // An empty code and a code another quota already has are both refused. The quota and its
    // components keep the old code.
    for (const QString &code : {u""_s, u"JGD1-5"_s}) {
        QString error;
        EXPECT_FALSE(m_edits.changeCode(2, code, &error)) << code.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readValue(db(), u"select BH from deB where ID=2"_s).toString(), u"JGD1-5-1"_s);
        EXPECT_EQ(readCount(db(), u"select count(*) from deRCJF where BH='JGD1-5-1'"_s), 2);
    }
}

TEST_F(QuotaBookEditsTest, TextsApplyByTextRangeAndChapterPrefix)
{
    // Notes and work content apply when the code falls within [QSH, ZZH] compared as text.
    // "JGD1-5" sorts after "JGD1-10" because '5' > '1', so it gets no note. Chapter explanations
    // go by chapter-id prefix: 0101 and 010101 both get 0101's text rather than 01's, and 0102
    // gets none.
    const std::tuple<BookTextTable, QString, QString> cases[] = {
        {BookTextTable::Notes, u"JGD1-07"_s, u"注一"_s},
        {BookTextTable::Notes, u"JGD1-5"_s, u""_s},  // "JGD1-5" sorts after "JGD1-10"
        {BookTextTable::WorkContent, u"JGD1-01"_s, u"内容一"_s},
        {BookTextTable::ChapterExplanation, u"0101"_s, u"章说明"_s},
        {BookTextTable::ChapterExplanation, u"010101"_s, u"章说明"_s},
        {BookTextTable::ChapterExplanation, u"0102"_s, u""_s},
    };
    for (const auto &[table, key, expected] : cases) {
        QString error;
        const std::optional<BookText> text = m_edits.noteOf(table, key, &error);
        ASSERT_TRUE(text.has_value()) << error.toStdString();
        EXPECT_EQ(text->text, expected) << key.toStdString();
        // An empty result comes with rowId 0, which is how callers tell "no row" from a row
        // holding text.
        EXPECT_EQ(text->rowId != 0, !expected.isEmpty()) << key.toStdString();
    }
}

TEST_F(QuotaBookEditsTest, AnEditedTextIsWrittenToItsRow)
{
    QString error;
    const std::optional<BookText> note = m_edits.noteOf(BookTextTable::Notes, u"JGD1-07"_s, &error);
    ASSERT_TRUE(note.has_value() && note->rowId != 0);
    // writeText updates only the row named by rowId. The work-content table, which has the same
    // range, keeps its text.
    ASSERT_TRUE(m_edits.writeText(BookTextTable::Notes, note->rowId, u"新注"_s, &error)) << error.toStdString();
    EXPECT_EQ(readLines(db(), u"select QSH, ZZH, ZS from deZS"_s), QStringList{u"JGD1-01|JGD1-10|新注"_s});
    EXPECT_EQ(readValue(db(), u"select ZS from deGZNR"_s).toString(), u"内容一"_s);
}

TEST_F(QuotaBookEditsTest, TidyingWritesTheInitialsOfEveryName)
{
    // Every ZJF is set to 'old' first, so the check shows each one was rewritten.
    ASSERT_EQ(statementError(db(), u"update deB set ZJF='old'"_s), QString());
    QList<std::pair<int, int>> steps;
    QString error;
    // Each name gets the lowercase pinyin initial of each character, with spaces kept, so 立杆 双杆
    // becomes "lg sg". Progress is reported once per quota: 11 calls, ending at (11, 11).
    ASSERT_TRUE(m_edits.tidyInitials([&steps](int done, int total) { steps.append({done, total}); }, &error))
        << error.toStdString();
    EXPECT_EQ(readLines(db(), u"select ZJF from deB where ID in (1, 3, 9) order by ID"_s),
              (QStringList{u"lg"_s, u"lg sg"_s, u"zx"_s}));
    ASSERT_EQ(steps.size(), 11);
    EXPECT_EQ(steps.last(), std::pair(11, 11));
}

// A book of the program folder opened for editing and packed back.
class QuotaBookSessionTest : public ::testing::Test
{
protected:
    // This copies the shipped quota books into the fixture's program folder under 定额库.
    void SetUp() override { ASSERT_TRUE(m_folder.addQuotaLibraries()); }

    QString bookPath() const { return m_folder.appPath() + u"定额库/2010技改定额.bde"_s; }

    QString codeInPackedBook(qint64 id)
    {
        // DecDataFile unpacks the packed book to a separate file and returns its path, or an empty
        // path on failure.
        const QString copy = m_folder.dm().DecDataFile(bookPath());
        if (copy.isEmpty())
            return u"not extracted"_s;
        QString code;
        {
            OpenedDatabase opened(copy);
            code = readValue(opened.connection(), u"select BH from deB where ID=?"_s, {id}).toString();
        }
        QFile::remove(copy);
        return code;
    }

    ProgramFolderFixture m_folder;
};

TEST_F(QuotaBookSessionTest, EditsReachTheBookFileWhenItCloses)
{
    WorkingCopySession book(m_folder.dm(), u"book-file-test"_s);
    QString error;
    ASSERT_TRUE(book.open(u"./定额库/2010技改定额.bde"_s, &error)) << error.toStdString();
    QuotaBookEdits edits(book.database());
    // The edit goes only to the session's working copy. close must pack it back into the book file
    // and delete the working copy.
    ASSERT_TRUE(edits.changeCode(1, u"JD1-99"_s, &error)) << error.toStdString();
    const QString copy = book.workingCopy();
    ASSERT_TRUE(book.close(&error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(book.isOpen());
    EXPECT_EQ(codeInPackedBook(1), u"JD1-99"_s);
}

TEST_F(QuotaBookSessionTest, AFailedSaveKeepsTheEditsOpen)
{
    WorkingCopySession book(m_folder.dm(), u"book-file-test"_s);
    QString error;
    ASSERT_TRUE(book.open(bookPath(), &error)) << error.toStdString();
    ASSERT_TRUE(QuotaBookEdits(book.database()).changeCode(1, u"JD1-99"_s, &error));
    // A folder where the book file was: the packed book cannot take its place.
    ASSERT_TRUE(QFile::remove(bookPath()));
    // The book file is replaced by a non-empty folder, so packing the book back cannot write over
    // it.
    ASSERT_TRUE(QDir().mkpath(bookPath() + u"/blocked"_s));
    // A failed close keeps the session open with its edits still readable. Once the folder is
    // removed, a second close succeeds and the packed book has the edit.
    EXPECT_FALSE(book.close(&error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(book.isOpen());
    EXPECT_EQ(readValue(book.database(), u"select BH from deB where ID=1"_s).toString(), u"JD1-99"_s);

    ASSERT_TRUE(QDir(bookPath()).removeRecursively());
    ASSERT_TRUE(book.close(&error)) << error.toStdString();
    EXPECT_EQ(codeInPackedBook(1), u"JD1-99"_s);
}

TEST_F(QuotaBookSessionTest, AMissingBookIsReported)
{
    WorkingCopySession book(m_folder.dm(), u"book-file-test"_s);
    QString error;
    // Opening a book that does not exist fails with an error text and leaves the session closed.
    EXPECT_FALSE(book.open(u"./定额库/missing.bde"_s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(book.isOpen());
}

} // namespace
