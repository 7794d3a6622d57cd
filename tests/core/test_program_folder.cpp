#include "core/startup/ProgramFolder.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ProgramFolder, NamedFolderIsUsedCanonicallyWithATrailingSlash)
{
    QTemporaryDir dir;
    const QString named = dir.filePath(QStringLiteral("a/../程序"));
    qputenv("KOVA_APP_PATH", named.toUtf8());
    QString error;
    const QString folder = resolveProgramFolder(QStringLiteral("/usr/bin"), &error);
    qunsetenv("KOVA_APP_PATH");
    EXPECT_EQ(folder, QFileInfo(dir.filePath(QStringLiteral("程序"))).canonicalFilePath() + QLatin1Char('/'));
}

TEST(ProgramFolder, WritableExecutableFolderIsTheProgramFolder)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_EQ(resolveProgramFolder(dir.path(), &error), QFileInfo(dir.path()).canonicalFilePath() + QLatin1Char('/'));
}

TEST(ProgramFolder, PerUserCopyTakesOnlyWhatItLacks)
{
    QTemporaryDir installed;
    QTemporaryDir copy;
    ASSERT_TRUE(writeFile(installed.filePath(QStringLiteral("BZ/GL.bgl")), "template"));
    ASSERT_TRUE(writeFile(installed.filePath(QStringLiteral("Data/GL.xgl")), "installed register"));
    ASSERT_TRUE(writeFile(copy.filePath(QStringLiteral("Data/GL.xgl")), "the user's register"));
    EXPECT_TRUE(copyMissingFiles(installed.path(), copy.path()));
    EXPECT_EQ(readFile(copy.filePath(QStringLiteral("BZ/GL.bgl"))), QByteArray("template"));
    EXPECT_EQ(readFile(copy.filePath(QStringLiteral("Data/GL.xgl"))), QByteArray("the user's register"));
}

} // namespace
