/*
 * Tests FileAssociation, which writes a per-user desktop entry and MIME definition for the
 * program's project files from templates found in a program folder. Each test builds an
 * association from a program path, a program folder and a user data folder, all inside one
 * temporary directory. isCurrent() tells whether the written entry already names that program, and
 * update() writes or rewrites the files, filling its error string when it fails. The fixture
 * copies the templates the build installs into a program folder whose name is not ASCII, so every
 * written path carries such characters.
 */
#include "core/frame/FileAssociation.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A program folder holding the association templates as the build installs them, and an
// empty user data folder.
class FileAssociationTest : public testing::Test
{
protected:
    // Copies each template from the build's program directory; a failed read or write is fatal, so
    // gtest skips the test body and no association is ever made over a half-filled folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const QString &name : {u"kova.desktop"_s, u"kova-mime.xml"_s})
            ASSERT_TRUE(writeFile(programFolder() + u"/"_s + name,
                                  readFile(QStringLiteral(KOVA_PROGRAM_DIR "/") + name)));
    }

    // The folder name lies outside ASCII so the Exec and Icon paths check how such names are
    // written into the entry.
    QString programFolder() const { return m_root.path() + u"/程序"_s; }
    QString dataHome() const { return m_root.path() + u"/share"_s; }
    FileAssociation association(const QString &program) const
    {
        return FileAssociation(program, programFolder(), dataHome());
    }

    // Removed with everything in it when the fixture ends, so each test starts with an empty user
    // data folder.
    QTemporaryDir m_root;
};

} // namespace

// The Exec line quotes the program path and passes the opened file as %f, the icon path lies under
// the program folder, and isCurrent() turns true only once update() has written the files.
TEST_F(FileAssociationTest, missingAssociationIsWrittenWithTheRunningProgram)
{
    FileAssociation first = association(programFolder() + u"/kova"_s);
    EXPECT_FALSE(first.isCurrent());
    QString error;
    ASSERT_TRUE(first.update(&error)) << error.toStdString();
    const QString entry = QString::fromUtf8(readFile(first.desktopFile()));
    EXPECT_TRUE(entry.contains(u"\nExec=\""_s + programFolder() + u"/kova\" %f\n"_s)) << entry.toStdString();
    EXPECT_TRUE(entry.contains(u"\nIcon="_s + programFolder() + u"/image/logo.ico\n"_s));
    EXPECT_TRUE(entry.contains(u"MimeType=application/x-kova;"_s));
    const QString mime = QString::fromUtf8(readFile(first.mimeFile()));
    EXPECT_TRUE(mime.contains(u"<glob pattern=\"*.kova\"/>"_s));
    // File dialogs name the type in Chinese whatever the system's language.
    EXPECT_TRUE(mime.contains(u"<comment>技改检修工程文件</comment>"_s)) << mime.toStdString();
    // Only one comment element: no translated comment stands beside the fixed one.
    EXPECT_EQ(mime.count(u"<comment"_s), 1);
    EXPECT_TRUE(first.isCurrent());
}

// The line appended between the two updates survives the second one, so an association that is
// current is not rewritten.
TEST_F(FileAssociationTest, currentAssociationIsLeftAlone)
{
    FileAssociation current = association(programFolder() + u"/kova"_s);
    QString error;
    ASSERT_TRUE(current.update(&error));
    ASSERT_TRUE(writeFile(current.desktopFile(), readFile(current.desktopFile()) + "X-Mark=kept\n"));
    ASSERT_TRUE(current.update(&error));
    EXPECT_TRUE(readFile(current.desktopFile()).contains("X-Mark=kept"));
}

// An entry naming another program path is not current; update() rewrites Exec with the moved
// program's path.
TEST_F(FileAssociationTest, programMovedElsewhereIsRegisteredAgain)
{
    QString error;
    ASSERT_TRUE(association(programFolder() + u"/kova"_s).update(&error));
    FileAssociation moved = association(m_root.path() + u"/新位置/kova"_s);
    EXPECT_FALSE(moved.isCurrent());
    ASSERT_TRUE(moved.update(&error));
    EXPECT_TRUE(readFile(moved.desktopFile()).contains((u"Exec=\""_s + m_root.path() + u"/新位置/kova\" %f"_s).toUtf8()));
}

// Earlier releases wrote "kova.desktop"; the entry is now named by the desktop id.
TEST_F(FileAssociationTest, entryOfAnEarlierReleaseIsReplacedByTheDesktopId)
{
    // Each case plants an entry under the old file name, once naming this program, which update()
    // removes, and once naming another installation, which it leaves in place.
    const struct {
        QString program;
        bool kept;
    } cases[] = {{programFolder() + u"/kova"_s, false}, {u"/opt/another/kova"_s, true}};
    for (const auto &earlierCase : cases) {
        const QString earlier = dataHome() + u"/applications/kova.desktop"_s;
        ASSERT_TRUE(writeFile(earlier, "[Desktop Entry]\nExec=\"" + earlierCase.program.toUtf8() + "\" %f\n"));
        FileAssociation current = association(programFolder() + u"/kova"_s);
        // Removing the current entry makes each pass write again, so the earlier entry's handling
        // is checked on the second pass as well.
        QFile::remove(current.desktopFile());
        QString error;
        ASSERT_TRUE(current.update(&error)) << error.toStdString();
        EXPECT_EQ(QFileInfo(current.desktopFile()).fileName(), u"com.example.kova.desktop"_s);
        EXPECT_EQ(QFileInfo::exists(earlier), earlierCase.kept) << earlierCase.program.toStdString();
    }
}

// With the templates absent, update() returns false, fills the error and writes no entry.
TEST_F(FileAssociationTest, missingTemplatesAreReported)
{
    FileAssociation broken(programFolder() + u"/kova"_s, m_root.path() + u"/nowhere"_s, dataHome());
    QString error;
    EXPECT_FALSE(broken.update(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(broken.desktopFile()));
}

// A desktop entry at the build's relative path inside the program's folder marks the program as
// installed system wide; update() then succeeds without writing either user file.
TEST_F(FileAssociationTest, programInstalledWithItsDesktopEntryWritesNoUserFiles)
{
    const QString programDir = m_root.path() + u"/prefix/lib/kova"_s;
    ASSERT_TRUE(QDir().mkpath(programDir));
    FileAssociation installed = association(programDir + u"/kova"_s);
    // Before the entry is written the same folder is not reported as installed, so the check rests
    // on that file and not on where the folder lies.
    EXPECT_FALSE(installed.installedSystemWide());
    const QFileInfo entry(programDir + QStringLiteral("/" KOVA_DESKTOP_ENTRY_FROM_PROGRAM));
    ASSERT_TRUE(QDir().mkpath(entry.absolutePath()));
    ASSERT_TRUE(writeFile(entry.absoluteFilePath(), "[Desktop Entry]\n"));
    EXPECT_TRUE(installed.installedSystemWide());
    QString error;
    EXPECT_TRUE(installed.update(&error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(installed.desktopFile()));
    EXPECT_FALSE(QFileInfo::exists(installed.mimeFile()));
}
