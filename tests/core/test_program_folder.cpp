/*
 * Checks how startup picks the program folder and keeps a per-user copy of it. The folder is taken
 * from KOVA_APP_PATH, or else from a writable executable folder, and is returned canonical with a
 * trailing slash. copyMissingFiles and updateProgramCopy fill a copy from the installed folder
 * without touching the user's files. The copy records its release in ".program-release", and
 * shipped files are refreshed only when that record is missing or older than the running release.
 */
#include "app/startup/ProgramFolder.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

TEST(ProgramFolder, NamedFolderIsUsedCanonicallyWithATrailingSlash)
{
    QTemporaryDir dir;
    const QString named = dir.filePath(QStringLiteral("a/../程序"));
    // The variable is set just around the call, so later tests see it unset. The "a/.." part must
    // be resolved away.
    qputenv("KOVA_APP_PATH", named.toUtf8());
    QString error;
    // The executable folder given here is ignored when the variable names a folder.
    const QString folder = resolveProgramFolder(QStringLiteral("/usr/bin"), QStringLiteral("1.0.0.0"), &error);
    qunsetenv("KOVA_APP_PATH");
    // canonicalFilePath is empty for a path that does not exist, so this expectation also needs
    // the named folder to exist after the call.
    EXPECT_EQ(folder, QFileInfo(dir.filePath(QStringLiteral("程序"))).canonicalFilePath() + QLatin1Char('/'));
}

TEST(ProgramFolder, WritableExecutableFolderIsTheProgramFolder)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_EQ(resolveProgramFolder(dir.path(), QStringLiteral("1.0.0.0"), &error), QFileInfo(dir.path()).canonicalFilePath() + QLatin1Char('/'));
}

TEST(ProgramFolder, PerUserCopyTakesOnlyWhatItLacks)
{
    QTemporaryDir installed;
    QTemporaryDir copy;
    ASSERT_TRUE(writeFile(installed.filePath(QStringLiteral("BZ/GL.bgl")), "template"));
    ASSERT_TRUE(writeFile(installed.filePath(QStringLiteral("Data/GL.xgl")), "installed register"));
    ASSERT_TRUE(writeFile(copy.filePath(QStringLiteral("Data/GL.xgl")), "the user's register"));
    // Only the absent template is copied. The register the copy already has keeps the user's text.
    EXPECT_TRUE(copyMissingFiles(installed.path(), copy.path()));
    EXPECT_EQ(readFile(copy.filePath(QStringLiteral("BZ/GL.bgl"))), QByteArray("template"));
    EXPECT_EQ(readFile(copy.filePath(QStringLiteral("Data/GL.xgl"))), QByteArray("the user's register"));
}

const char *const ShippedFiles[] = {"BZ/XM.bxm", "BZ/SoftInfo.bxx", "datakeys.ini", "help/软件介绍.html",
                                    "定额库/2010技改定额.bde", "image/logo.ico"};
// The user's files: the first four the installed folder ships too, as "shipped".
const char *const UsersFiles[] = {"Data/GL.xgl", "config.ini", "工程文件/a.kova", "相关文件/工程描述模板_架空线路.txt",
                                  "定额库/自编.bde", "回收站/b.kova"};
// The first four entries of UsersFiles also exist in the installed folder, yet the copy's versions
// must survive every update.
const int ShippedUsersFiles = 4;

// An installed folder whose shipped files are "new" and a per-user copy seeded earlier, whose
// shipped files are "old", with the user's work.
struct ProgramFolders {
    ProgramFolders()
    {
        for (const char *file : ShippedFiles) {
            writeFile(installed(file), "new");
            writeFile(copy(file), "old");
        }
        for (int i = 0; i < ShippedUsersFiles; ++i)
            writeFile(installed(UsersFiles[i]), "shipped");
        for (const char *file : UsersFiles)
            writeFile(copy(file), "the user's");
        // This file exists only in the installed folder, so every update must add it as a missing
        // file.
        writeFile(installed("BZ/SCK.bsc"), "new");
    }

    QString installed(const char *name) const { return m_installed.filePath(QString::fromUtf8(name)); }
    QString copy(const char *name) const { return m_copy.filePath(QString::fromUtf8(name)); }
    bool update() const { return updateProgramCopy(m_installed.path(), m_copy.path(), QStringLiteral("2.0.0.0")); }
    QByteArray recordedRelease() const { return readFile(copy(".program-release")); }

    QTemporaryDir m_installed;
    QTemporaryDir m_copy;
};

TEST(ProgramCopy, NewerReleaseRefreshesWhatItShipsAndKeepsTheUsersWork)
{
    const struct {
        const char *recorded;  // nullptr: a copy that records no release
        const char *shipped;   // what the copy's shipped files then hold
        const char *afterwards; // the release the copy then records
    } cases[] = {{nullptr, "new", "2.0.0.0"},
                 {"1.9.5.0", "new", "2.0.0.0"},
                 {"2.0.0.0", "old", "2.0.0.0"},
                 {"10.0.0.0", "old", "10.0.0.0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recorded != nullptr ? c.recorded : "none");
        // Each case builds its own pair of folders, so no case sees another's changes.
        const ProgramFolders folders;
        if (c.recorded != nullptr) {
            ASSERT_TRUE(writeFile(folders.copy(".program-release"), c.recorded));
        }

        EXPECT_TRUE(folders.update());

        for (const char *file : ShippedFiles)
            EXPECT_EQ(readFile(folders.copy(file)), QByteArray(c.shipped)) << file;
        for (const char *file : UsersFiles)
            EXPECT_EQ(readFile(folders.copy(file)), QByteArray("the user's")) << file;
        EXPECT_EQ(readFile(folders.copy("BZ/SCK.bsc")), QByteArray("new"));
        EXPECT_EQ(folders.recordedRelease(), QByteArray(c.afterwards));
    }
}

TEST(ProgramCopy, FirstStartSeedsTheCopyAndRecordsTheRelease)
{
    QTemporaryDir installed;
    QTemporaryDir parent;
    ASSERT_TRUE(writeFile(installed.filePath(QStringLiteral("BZ/XM.bxm")), "new"));
    ASSERT_TRUE(writeFile(installed.filePath(QStringLiteral("config.ini")), "shipped"));
    // The copy folder does not exist yet, so the first start must create it.
    const QString copy = parent.filePath(QStringLiteral("program"));

    EXPECT_TRUE(updateProgramCopy(installed.path(), copy, QStringLiteral("2.0.0.0")));

    EXPECT_EQ(readFile(copy + QStringLiteral("/BZ/XM.bxm")), QByteArray("new"));
    EXPECT_EQ(readFile(copy + QStringLiteral("/config.ini")), QByteArray("shipped"));
    EXPECT_EQ(readFile(copy + QStringLiteral("/.program-release")), QByteArray("2.0.0.0"));
}

TEST(ProgramCopy, RefreshThatFailsRecordsNothingAndIsRetried)
{
    const ProgramFolders folders;
    ASSERT_TRUE(writeFile(folders.copy(".program-release"), "1.0.0.0"));
    // A folder where the template should be: it cannot be replaced.
    ASSERT_TRUE(QFile::remove(folders.copy("BZ/XM.bxm")));
    ASSERT_TRUE(QDir().mkpath(folders.copy("BZ/XM.bxm")));

    // A failed refresh leaves the old release recorded, which makes the next start try the refresh
    // again.
    EXPECT_FALSE(folders.update());
    EXPECT_EQ(folders.recordedRelease(), QByteArray("1.0.0.0"));

    ASSERT_TRUE(QDir(folders.copy("BZ/XM.bxm")).removeRecursively());
    EXPECT_TRUE(folders.update());
    EXPECT_EQ(readFile(folders.copy("BZ/XM.bxm")), QByteArray("new"));
    EXPECT_EQ(folders.recordedRelease(), QByteArray("2.0.0.0"));
}

} // namespace
