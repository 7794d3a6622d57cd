/*
 * Tests for ScopedTemporaryPath and TemporaryFileRecord. The first set checks which file names
 * count as the program's own temporary files: its own name, plus the names a zip library and
 * SQLite put beside it. They also check that long target names still fit, and that leftover
 * cleanup removes only those names, either in one folder or at every depth. The last test shows a
 * TemporaryFileRecord noting temporary files made outside the program's own folders while it
 * exists, and later removing them from its record file.
 */
#include "core/data/SafeFileWrite.h"
#include "core/data/TemporaryFileRecord.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TemporaryFiles, OwnNamesAreToldApartFromTheUsers)
{
    QTemporaryDir dir;
    const ScopedTemporaryPath made(dir.path(), QStringLiteral("a.kova"));
    ASSERT_TRUE(made.isValid());
    // The name made here is the reference; each name in the list below adds a suffix written
    // beside it.
    const QString own = QFileInfo(made.path()).fileName();
    // The zip library writes beside ours and renames its file over it; SQLite adds its journals.
    const QStringList ours = {own, own + QStringLiteral(".k3j9x1"), own + QStringLiteral("-journal"),
                              own + QStringLiteral("-wal")};
    for (const QString &name : ours)
        EXPECT_TRUE(ScopedTemporaryPath::isTemporaryName(name)) << name.toStdString();

    // Each of these differs from an own name by some part: no leading dot, a different suffix, a
    // random part of another length, or text after the suffix. Such names belong to the user and
    // must never be treated as temporary.
    const char *users[] = {"a.kova",
                           ".a.kova",
                           "a.kova.part",
                           "notes.kovatmp",
                           ".a.kova.Ab12Cd.part",
                           "a.kova.Ab12Cd.kovatmp",
                           ".a.kova.Ab1.kovatmp",
                           ".a.kova.Ab12Cd.kovatmp.bak",
                           ".a.kova.Ab12Cd.kovatmp-journal.old"};
    for (const char *name : users)
        EXPECT_FALSE(ScopedTemporaryPath::isTemporaryName(QString::fromUtf8(name))) << name;
}

TEST(TemporaryFiles, ATargetWithTheLongestNameStillGetsOne)
{
    QTemporaryDir dir;
    // 80 Chinese characters and the extension: 243 bytes, within what a file system takes.
    const QString target = QString(80, u'长') + QStringLiteral(".rar");
    const ScopedTemporaryPath made(dir.path(), target);
    ASSERT_TRUE(made.isValid());
    const QString own = QFileInfo(made.path()).fileName();
    EXPECT_TRUE(ScopedTemporaryPath::isTemporaryName(own + QStringLiteral("-journal")));
    // Even for this target, the temporary name with its journal suffix stays within 255 bytes of
    // UTF-8.
    EXPECT_LE((own + QStringLiteral("-journal")).toUtf8().size(), 255);
}

TEST(TemporaryFiles, LeftoversGoAndEverythingElseStays)
{
    QTemporaryDir dir;
    const QStringList leftovers = {QStringLiteral(".a.kova.Ab12Cd.kovatmp"), QStringLiteral(".a.kova.Ab12Cd.kovatmp.k3j9x1"),
                                   QStringLiteral(".a.kova.db.Xy34Zw.kovatmp"),
                                   QStringLiteral(".a.kova.db.Xy34Zw.kovatmp-journal")};
    const QStringList kept = {QStringLiteral("a.kova"), QStringLiteral(".a.kova.Ab12Cd.part"),
                              QStringLiteral("notes.kovatmp"), QStringLiteral("sub/.a.kova.Ab12Cd.kovatmp")};
    for (const QString &name : leftovers + kept)
        ASSERT_TRUE(writeFile(dir.filePath(name), "x"));

    // removeLeftovers looks only at the folder itself, so the matching name under sub/ is kept.
    ScopedTemporaryPath::removeLeftovers(dir.path());

    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
}

} // namespace

namespace {

TEST(TemporaryFiles, LeftoversBelowAFolderGoAtEveryDepth)
{
    QTemporaryDir dir;
    const QStringList leftovers = {QStringLiteral(".a.bde.Ab12Cd.kovatmp"), QStringLiteral("标准费用/取费文件/.标准.bqf.Ab12Cd.kovatmp"),
                                   QStringLiteral("标准费用/取费文件/.标准.bqf.Ab12Cd.kovatmp.k3j9x1")};
    const QStringList kept = {QStringLiteral("标准费用/取费文件/标准.bqf"), QStringLiteral("标准费用/notes.kovatmp")};
    for (const QString &name : leftovers + kept)
        ASSERT_TRUE(writeFile(dir.filePath(name), "x"));

    // removeLeftoversBelow descends into subfolders and removes matching names at every level,
    // while same-named user files such as notes.kovatmp stay.
    ScopedTemporaryPath::removeLeftoversBelow(dir.path());

    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
}

// A file made outside the program's own folders is noted before it exists; a run stopped
// before the rename (release() without a rename) leaves it, and the record then removes it with
// what was made beside it, and nothing else.
TEST(TemporaryFileRecord, NotesFilesOutsideOwnFoldersAndRemovesThemLater)
{
    QTemporaryDir own;
    QTemporaryDir chosen;
    const QString recordFile = own.filePath(QStringLiteral("temporary-files.txt"));
    QString inOwn;
    QString outside;
    {
        // own.path is listed as an own folder, so only the export temporary in chosen is written
        // to the record.
        const TemporaryFileRecord record(recordFile, {own.path()});
        ScopedTemporaryPath ownTemporary(own.path(), QStringLiteral("GL.xgl"));
        ScopedTemporaryPath exportTemporary(chosen.path(), QStringLiteral("材料.xlsx"));
        ASSERT_TRUE(ownTemporary.isValid() && exportTemporary.isValid());
        inOwn = ownTemporary.path();
        outside = exportTemporary.path();
        // release leaves both files on disk, as a run stopped before the rename would.
        ownTemporary.release();
        exportTemporary.release();
    }
    // Noted no more once the record is gone.
    const ScopedTemporaryPath later(chosen.path(), QStringLiteral("b.xlsx"));
    // The record holds a single line, the outside path; the file made after the record was
    // destroyed is not noted.
    EXPECT_EQ(readFile(recordFile), QFileInfo(outside).absoluteFilePath().toUtf8() + '\n');

    const QString besideIt = outside + QStringLiteral(".k3j9x1");
    const QStringList users = {chosen.filePath(QStringLiteral("材料.xlsx")), chosen.filePath(QStringLiteral("a.kova"))};
    for (const QString &path : QStringList{besideIt} + users)
        ASSERT_TRUE(writeFile(path, "x"));
    // A line naming a file of the user's is never acted on.
    QFile record(recordFile);
    ASSERT_TRUE(record.open(QIODevice::Append));
    // The two appended lines, a user's file and a relative name, test that removal acts only on
    // recorded temporary names.
    record.write(users.last().toUtf8() + "\nrelative/.a.kova.Ab12Cd.kovatmp\n");
    record.close();

    // The recorded file, the ".k3j9x1" file beside it and the record itself are removed, while the
    // file in the own folder and the user's files stay.
    TemporaryFileRecord::removeRecordedFiles(recordFile);

    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(besideIt));
    EXPECT_FALSE(QFileInfo::exists(recordFile));
    EXPECT_TRUE(QFileInfo::exists(inOwn));
    for (const QString &path : users)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

} // namespace
