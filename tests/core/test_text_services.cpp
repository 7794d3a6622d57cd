/*
 * Checks TDM's string helpers, its conversion between stored relative paths and absolute paths
 * under AppPath, and its file and process services against concrete inputs. The text tests are
 * tables: each row gives the inputs and the expected result, and the loop prints the failing
 * input. PathTest points the shared AppPath at a fresh temporary folder for each test and restores
 * it afterwards, so XDToZD and GetSaveItemPath run against a known program folder. Several checks
 * feed GetSaveItemPath's output back into XDToZD to show the two undo each other. The file tests
 * create files in temporary folders and then inspect what remains.
 */
#include "core/data/uDM.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The first row shows that case is ignored, since both "B" and "b" become "x". The empty oldText
// row expects the text back unchanged. The empty text row expects an empty result.
TEST(TextServices, StrtReplacesEveryOccurrenceIgnoringCase)
{
    const struct {
        const char *text, *oldText, *newText, *result;
    } cases[] = {
        {"a+B+b", "b", "x", "a+x+x"},
        {"定额人工费*1.1", "定额人工费", "12.5", "12.5*1.1"},
        {"abc", "", "x", "abc"},
        {"", "a", "x", ""},
    };
    for (const auto &c : cases) {
        // Every field goes through fromUtf8 so that the Chinese row is compared as text and not as
        // raw bytes.
        EXPECT_EQ(TDM::Strt(QString::fromUtf8(c.text), QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText)),
                  QString::fromUtf8(c.result));
    }
}

// IsNum, as expected here, checks the characters and not the number syntax. After the spaces are
// trimmed, a non-empty string made only of digits, '-' and '.' passes. So "-", "." and "1.2.3"
// count as numbers, while "1e5", "12a" and "+1" do not. A blank string is refused.
TEST(TextServices, IsNumAcceptsOnlyMinusPointAndDigits)
{
    const struct {
        const char *text;
        bool number;
    } cases[] = {
        {" 12 ", true}, {"", false}, {"   ", false}, {"1e5", false}, {"-", true},
        {".", true},    {"1.2.3", true}, {"-0.5", true}, {"12a", false}, {"+1", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDM::IsNum(QLatin1String(c.text)), c.number) << c.text;
}

// Positions are 1-based, and 0 means not found. In "abcabc" the last "bc" starts at index 4 and is
// reported as 5. "aaa" with "aa" gives 2, so a match that overlaps an earlier one still counts.
TEST(TextServices, GetLastStrGivesOneBasedPositionOfLastOccurrence)
{
    const struct {
        const char *text, *sub;
        int position;
    } cases[] = {
        {"abcabc", "bc", 5}, {"abcabc", "x", 0}, {"abc", "abc", 1}, {"", "a", 0}, {"aaa", "aa", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDM::GetLastStr(QLatin1String(c.text), QLatin1String(c.sub)), c.position) << c.text;
}

// Each test gets its own program folder containing a 工程文件 subfolder. The expected values are built
// by plain concatenation onto AppPath, so AppPath has to end in '/'.
class PathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is created first because QFileInfo::canonicalFilePath returns an empty string
        // for a path that does not exist.
        QDir().mkpath(m_dir.filePath(QStringLiteral("prog/工程文件")));
        // AppPath is shared state. It is saved here and put back in TearDown so the change does
        // not reach other tests.
        m_saved = AppPath;
        AppPath = QFileInfo(m_dir.filePath(QStringLiteral("prog"))).canonicalFilePath() + QLatin1Char('/');
    }
    void TearDown() override { AppPath = m_saved; }

    QTemporaryDir m_dir;
    QString m_saved;
};

// The "./" form and the older ".\" form both resolve under AppPath. An absolute path outside the
// program folder passes through unchanged both ways. GetSaveItemPath is expected to resolve
// "工程文件/../工程文件" before it decides whether the path lies under AppPath.
TEST_F(PathTest, RelativePathsRoundTripThroughTheProgramFolder)
{
    EXPECT_EQ(TDM::XDToZD(QStringLiteral("./工程文件/a.kova")), AppPath + QStringLiteral("工程文件/a.kova"));
    EXPECT_EQ(TDM::XDToZD(QStringLiteral(".\\工程文件\\a.kova")), AppPath + QStringLiteral("工程文件/a.kova"));
    EXPECT_EQ(TDM::XDToZD(QStringLiteral("/elsewhere/a.kova")), QStringLiteral("/elsewhere/a.kova"));
    EXPECT_EQ(TDM::GetSaveItemPath(AppPath + QStringLiteral("工程文件/a.kova")), QStringLiteral("./工程文件/a.kova"));
    EXPECT_EQ(TDM::GetSaveItemPath(AppPath + QStringLiteral("工程文件/../工程文件/b.kova")),
              QStringLiteral("./工程文件/b.kova"));
    EXPECT_EQ(TDM::GetSaveItemPath(QStringLiteral("/elsewhere/a.kova")), QStringLiteral("/elsewhere/a.kova"));
    // Converting to the stored form and back gives the original absolute path.
    EXPECT_EQ(TDM::XDToZD(TDM::GetSaveItemPath(AppPath + QStringLiteral("工程文件/c.kova"))),
              AppPath + QStringLiteral("工程文件/c.kova"));
}

// "\" separates folders only in a ".\" path from older data; elsewhere it belongs to a name.
TEST_F(PathTest, BackslashIsConvertedOnlyInOlderRelativePaths)
{
    const struct {
        QString stored;
        QString absolute;
    } toAbsolute[] = {
        {QStringLiteral(".\\工程文件\\a.kova"), QStringLiteral("工程文件/a.kova")},
        {QStringLiteral("./工程文件/10kV\\35kV线路.kova"), QStringLiteral("工程文件/10kV\\35kV线路.kova")},
        {QStringLiteral("./a\\b/c.kova"), QStringLiteral("a\\b/c.kova")},
    };
    // Only the leading ".\" form converts its backslashes. In a "./" path the backslash stays in
    // place, for example "a\b" remains one folder name.
    for (const auto &c : toAbsolute)
        EXPECT_EQ(TDM::XDToZD(c.stored), AppPath + c.absolute) << c.stored.toStdString();
    EXPECT_EQ(TDM::XDToZD(QStringLiteral("/elsewhere/a\\b.kova")), QStringLiteral("/elsewhere/a\\b.kova"));

    // The backslash in this file name has to survive both directions, so the round trip on the
    // next lines returns the same name.
    const QString named = AppPath + QStringLiteral("工程文件/10kV\\35kV线路.kova");
    EXPECT_EQ(TDM::GetSaveItemPath(named), QStringLiteral("./工程文件/10kV\\35kV线路.kova"));
    EXPECT_EQ(TDM::XDToZD(TDM::GetSaveItemPath(named)), named);
    EXPECT_EQ(TDM::GetSaveItemPath(QStringLiteral("/elsewhere/a\\b.kova")), QStringLiteral("/elsewhere/a\\b.kova"));
    // The file "工程文件\x.kova" in the program folder is not "x.kova" in the folder "工程文件".
    EXPECT_EQ(TDM::GetSaveItemPath(AppPath + QStringLiteral("工程文件\\x.kova")), QStringLiteral("./工程文件\\x.kova"));
}

// GetSaveItemPath is expected to compare paths with case. If the program folder has no upper-case
// letters, lowering it changes nothing and the check would prove nothing, so the test is skipped.
TEST_F(PathTest, PathDifferingInCaseFromTheProgramFolderStaysAbsolute)
{
    const QString lower = AppPath.toLower() + QStringLiteral("x.kova");
    if (lower.startsWith(AppPath))
        GTEST_SKIP() << "program folder has no upper-case letters";
    EXPECT_EQ(TDM::GetSaveItemPath(lower), lower);
}

// A symlink to the program folder lies inside the temporary folder. A path through that link is
// expected to count as under AppPath, so the comparison works on resolved paths and not on the
// text.
TEST_F(PathTest, PathThroughALinkIsComparedCanonically)
{
    const QString link = m_dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(AppPath, link));
    EXPECT_EQ(TDM::GetSaveItemPath(link + QStringLiteral("/工程文件/a.kova")), QStringLiteral("./工程文件/a.kova"));
}

// TraDir stores its result in the member TraDirList. The expected lists are sorted by name and
// include the hidden ".c.lsdt", while the pattern leaves out "d.ldb". With false the extension is
// dropped, so ".c.lsdt" becomes ".c".
TEST(FileServices, TraDirListsNamesWithOrWithoutExtension)
{
    QTemporaryDir dir;
    for (const char *name : {"b.lsdt", "a.lsdt", ".c.lsdt", "d.ldb"})
        ASSERT_TRUE(writeFile(dir.filePath(QLatin1String(name)), "x"));
    TDM dm(testPasswords());
    dm.TraDir(dir.path(), QStringLiteral("*.lsdt"), true);
    EXPECT_EQ(dm.TraDirList, QStringList({QStringLiteral(".c.lsdt"), QStringLiteral("a.lsdt"), QStringLiteral("b.lsdt")}));
    dm.TraDir(dir.path(), QStringLiteral("*.lsdt"), false);
    EXPECT_EQ(dm.TraDirList, QStringList({QStringLiteral(".c"), QStringLiteral("a"), QStringLiteral("b")}));
}

// Every file matching the pattern is removed, the hidden one included. The listing asks for
// QDir::Hidden so that a leftover ".hidden.ldb" would show up.
TEST(FileServices, DelFileRemovesHiddenMatchesOnly)
{
    QTemporaryDir dir;
    for (const char *name : {".hidden.ldb", "a.ldb", "a.lsdt"})
        ASSERT_TRUE(writeFile(dir.filePath(QLatin1String(name)), "x"));
    TDM::DelFile(dir.path(), QStringLiteral("*.ldb"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("a.lsdt")}));
}

// The argument holds "; touch b". If it were read by a shell, a second file "b" would appear.
// XQRar is expected to return false for a nonzero exit status, as with "false", and for a program
// that cannot start.
TEST(FileServices, ProgramsRunWithArgumentListsNeverThroughAShell)
{
    QTemporaryDir dir;
    const QString odd = dir.filePath(QStringLiteral("a; touch b"));
    EXPECT_TRUE(TDM::XQRar(QStringLiteral("touch"), {odd}));
    EXPECT_TRUE(QFileInfo::exists(odd));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b"))));
    EXPECT_FALSE(TDM::XQRar(QStringLiteral("false"), {}));
    EXPECT_FALSE(TDM::XQRar(QStringLiteral("/no/such/program"), {}));
    EXPECT_FALSE(TDM::AppRunExe(QStringLiteral("/no/such/program"), {}));
}

TEST(FileServices, FileWithoutVersionReportsTheFirstVersion)
{
    EXPECT_EQ(TDM::GetFileVerSion(QStringLiteral("/etc/hostname")), QStringLiteral("1.0.0.0"));
}

} // namespace
