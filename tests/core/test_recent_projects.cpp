/*
 * Tests for RecentProjects, the list of recently opened project files, kept newest first and
 * capped at five. Paths under the program folder are stored relative and returned absolute. Each
 * test runs with AppPath pointed at a temporary program folder, which SetUp creates and TearDown
 * restores. The checks cover adding, reordering, dropping missing files, and saving and loading
 * the list file, including older GBK files with backslashes and CRLF line ends.
 */
#include "core/frame/RecentProjects.h"
#include "core/data/uDM.h"

#include "TestSupport.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A program folder with project files "p1.kova" ... under "工程文件", and AppPath on it.
class RecentProjectsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_savedAppPath = AppPath;
        // canonicalPath resolves links in the temporary path, so stored and expected absolute
        // paths compare equal.
        AppPath = QDir(m_root.path()).canonicalPath() + u"/program/"_s;
        QDir().mkpath(AppPath + u"工程文件"_s);
        QDir().mkpath(outside());
    }
    // AppPath is global, so it is restored for the tests that follow.
    void TearDown() override { AppPath = m_savedAppPath; }

    QString project(int number) const { return AppPath + u"工程文件/p%1.kova"_s.arg(number); }
    QString outside() const { return QDir(m_root.path()).canonicalPath() + u"/elsewhere"_s; }
    static QString make(const QString &path)
    {
        writeFile(path, "x");
        return path;
    }

    QTemporaryDir m_root;
    QString m_savedAppPath;
};

} // namespace

TEST_F(RecentProjectsTest, sixthOpenDropsTheOldest)
{
    RecentProjects recent;
    for (int number = 1; number <= 6; ++number)
        recent.add(project(number));
    // The sixth add pushes p1 off the five-entry list.
    EXPECT_EQ(recent.entries(), (QStringList{project(6), project(5), project(4), project(3), project(2)}));
}

TEST_F(RecentProjectsTest, reopeningMovesThePathToTheTopWithoutRepeating)
{
    RecentProjects recent;
    for (int number = 1; number <= 3; ++number)
        recent.add(project(number));
    // The relative form names the same file as the absolute p1 entry, so that entry moves to the
    // top instead of being added twice.
    recent.add(u"./工程文件/p1.kova"_s);
    EXPECT_EQ(recent.entries(), (QStringList{project(1), project(3), project(2)}));
}

TEST_F(RecentProjectsTest, missingFilesAreDropped)
{
    RecentProjects recent;
    recent.add(make(project(1)));
    recent.add(project(2));
    recent.add(make(project(3)));
    // p2 was never written to disk, so dropMissing removes it and keeps the order of the rest.
    recent.dropMissing();
    EXPECT_EQ(recent.entries(), (QStringList{project(3), project(1)}));
}

TEST_F(RecentProjectsTest, pathsUnderTheProgramFolderAreStoredRelativeAndComeBackAbsolute)
{
    const QString far = make(outside() + u"/远处.kova"_s);
    RecentProjects recent;
    recent.add(far);
    recent.add(make(project(1)));
    const QString file = RecentProjects::fileName(AppPath);
    ASSERT_TRUE(recent.save(file));
    // The file holds UTF-8 lines, newest first, each ending in a newline: the path under AppPath
    // as "./...", and the outside path in full.
    EXPECT_EQ(readFile(file), (u"./工程文件/p1.kova\n"_s + far + u"\n"_s).toUtf8());

    RecentProjects loaded;
    loaded.load(file);
    EXPECT_EQ(loaded.entries(), (QStringList{project(1), far}));
}

TEST_F(RecentProjectsTest, oldGbkFileWithBackslashesAndCrLfLoads)
{
    const QString far = outside() + u"/旧工程.kova"_s;
    QStringEncoder gbk("GBK");
    // Backslashes, CRLF and a trailing blank line are all accepted; the blank line adds no entry.
    const QByteArray bytes = gbk(u".\\工程文件\\p2.kova\r\n"_s + far + u"\r\n\r\n"_s);
    ASSERT_TRUE(writeFile(RecentProjects::fileName(AppPath), bytes));
    RecentProjects recent;
    recent.load(RecentProjects::fileName(AppPath));
    EXPECT_EQ(recent.entries(), (QStringList{project(2), far}));
}

TEST_F(RecentProjectsTest, missingFileGivesAnEmptyList)
{
    RecentProjects recent;
    recent.load(RecentProjects::fileName(AppPath));
    EXPECT_TRUE(recent.entries().isEmpty());
}
