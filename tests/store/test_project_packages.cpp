/*
 * Tests exporting and importing project packages, which are archives holding project files plus an
 * info.ini index, and also importing loose project files. Helpers build zip, 7z or stored-rar
 * archives and write index text, and the fixture makes project files in a temporary folder outside
 * the work folder. A package import goes through PackageImport: stage() unpacks each package into
 * a staging folder under the temp folder and fills tmpDRXM with candidate rows,
 * followProjectChoice() carries a project's tick to its sub-projects, and importChosen() copies
 * the files into the work folder and adds rows to glXMGL. Each test then checks the register rows,
 * the work-folder listing, the staging folders and the messages, including for hostile, damaged,
 * cancelled and oversized input.
 */
#include "StoreTestFixture.h"

#include "core/data/FileNames.h"
#include "core/data/SqliteConnection.h"
#include "core/store/PackageArchive.h"
#include "core/store/ProjectPackages.h"
#include "core/store/ProjectStore.h"
#include "core/store/StoreJournal.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include "CancellingJobRunner.h"
#include "TextRecordingJobRunner.h"
#include "PipeWatch.h"
#include "RarFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sqlite3.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// One entry of an archive a test makes; a link when link is given.
struct Entry {
    QByteArray name;
    QByteArray data;
    // A non-empty link makes the entry a symbolic link to this target; link entries leave data
    // empty, and makeRar refuses them.
    QByteArray link = {};
};

// Zip is the default; Rar bypasses libarchive and goes through the stored-rar fixture.
enum class Format { Zip, SevenZip, Rar };

// Writes the stored entries as a rar archive; it holds no links.
bool makeRar(const QString &path, const QList<Entry> &entries)
{
    QList<RarEntry> stored;
    for (const Entry &item : entries) {
        // The stored-rar writer takes only name and data, so any link fails the whole call before
        // writeStoredRar writes anything.
        if (!item.link.isEmpty())
            return false;
        stored.append({item.name, item.data});
    }
    return writeStoredRar(path, stored);
}

// Writes the entries as an archive of the format at path, names exactly as given.
bool makeArchive(const QString &path, const QList<Entry> &entries, Format format = Format::Zip)
{
    if (format == Format::Rar)
        return makeRar(path, entries);
    // The format must be set on the writer before it is opened.
    archive *writer = archive_write_new();
    if (format == Format::SevenZip)
        archive_write_set_format_7zip(writer);
    else
        archive_write_set_format_zip(writer);
    // ok starts as the open's result and every later step is chained onto it, so a failure
    // anywhere is remembered while each entry is still freed.
    bool ok = archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry &item : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.constData());
        archive_entry_set_perm(entry, 0644);
        if (item.link.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            // A regular entry's size goes into its header, so it is set before
            // archive_write_header; libarchive accepts at most this many bytes of data afterwards.
            archive_entry_set_size(entry, item.data.size());
        } else {
            // A link entry carries no data; its target travels in the header.
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.link.constData());
        }
        // Once ok is false, the short-circuit writes no further headers or data, but the entry is
        // still freed below. Empty data, such as a link's, skips the data write.
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK
            && (item.data.isEmpty() || archive_write_data(writer, item.data.constData(), item.data.size()) == item.data.size());
        archive_entry_free(entry);
    }
    // The close comes first in the expression so it runs even when ok is already false; `ok &&
    // close` would skip it.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    return ok;
}

// An index naming one project file with the sub-project numbers given.
QByteArray indexOf(const QString &file, const QString &name, const QStringList &subIds)
{
    // One [工程001] section with fixed values for the other keys; the tests read back GCZJ=12.5,
    // GCPC and GCBH=B-1 as the project's cost, batch and number.
    QString text = u"[工程001]\nGCPC=一批\nGCMC=%1\nGCBH=B-1\nYSLX=预算\nGCZJ=12.5\nXMLJ=%2\n"_s.arg(name, file);
    for (qsizetype i = 0; i < subIds.size(); ++i) {
        // Two-digit, zero-padded suffix: i = 0 gives "01", i = 9 gives "10".
        const QString nn = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // For sub-project i the cost is i+5. For example, the first sub-project 002 of 甲 gives
        // ZLID01=002, GCMC01=甲分项01 and GCZJ01=5, which is the 甲分项01|5 row the 7z test expects.
        text += u"ZLID%1=%2\nGCMC%1=%3分项%1\nGCZJ%1=%4\n"_s.arg(nn, subIds.at(i), name, QString::number(i + 5));
    }
    return text.toUtf8();
}

// An index naming each project file under its own section, the file's base name as the
// project's name, with sub-project 002.
QByteArray indexOfFiles(const QStringList &files)
{
    QString text;
    // Sections are numbered from 001 with three digits: n = 0 gives [工程001], n = 11 gives [工程012].
    // The first arg fills %1, and the second fills %2 and %3.
    for (qsizetype n = 0; n < files.size(); ++n)
        text += u"[工程%1]\nGCMC=%2\nXMLJ=%3\nZLID01=002\nGCMC01=分项\n"_s.arg(n + 1, 3, 10, QLatin1Char('0'))
                    .arg(QFileInfo(files.at(n)).completeBaseName(), files.at(n));
    return text.toUtf8();
}

// Adds a temporary folder outside the work folder, so the tests can check that imports never write
// there.
class ProjectPackagesTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The outside folder and every file the tests leave in it go when the fixture is
        // destroyed.
        outside.setAutoRemove(true);
    }

    // The bytes of a project file made outside the work folder.
    QByteArray projectBytes(const QString &name)
    {
        const QString file = outside.filePath(name + u".kova"_s);
        // The file holds two records, 1 and 2, the second named name plus 一. The file stays in the
        // outside folder, so some tests call this only to create a source file for a loose-file
        // import.
        EXPECT_TRUE(makeProjectFile(dm(), file, {{1, true, name, {}, {}, {}, 0}, {2, false, name + u"一"_s, {}, {}, {}, 1}}));
        return readFile(file);
    }

    // Lists only the work folder's files, sorted by name, so tests can compare against a fixed
    // list.
    QStringList workFiles() const { return QDir(workFolder()).entryList({u"*"_s}, QDir::Files, QDir::Name); }

    // Stages the package and imports every project it holds, as a user who keeps every tick.
    StoreOutcome importPackage(const QString &package)
    {
        ProjectPackages::PackageImport import(dm());
        QString error;
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. A staging failure is reported and importChosen still runs.
        EXPECT_TRUE(import.stage({package}, &error)) << error.toStdString();
        return import.importChosen();
    }

    QTemporaryDir outside;
};

TEST_F(ProjectPackagesTest, ThePackageNameFollowsTheChosenOne)
{
    const QDate day(2026, 12, 13);
    const QString longName(60, u'长');
    EXPECT_EQ(ProjectPackages::proposedName({{1, u"甲"_s, {}}}, day), u"甲-20261213.rar"_s);
    EXPECT_EQ(ProjectPackages::proposedName({{1, u"甲"_s, {}}, {2, u"乙"_s, {}}}, day), u"甲等(2个工程)-20261213.rar"_s);
    EXPECT_EQ(ProjectPackages::proposedName({{1, longName, {}}}, day), longName.left(50) + u"...-20261213.rar"_s);
    // A project's name never leads the proposal out of the folder, nor across lines.
    EXPECT_EQ(ProjectPackages::proposedName({{1, u"../../../x"_s, {}}}, day), u".._.._.._x-20261213.rar"_s);
    EXPECT_EQ(ProjectPackages::proposedName({{1, u"甲\n乙"_s, {}}}, day), u"甲_乙-20261213.rar"_s);

    const QList<std::pair<QString, QString>> paths = {
        {u"/d/甲-20261213.rar"_s, u"/d/甲-20261213-ZIROVU.rar"_s},
        {u"/d/甲"_s, u"/d/甲-ZIROVU.rar"_s},
        {u"/d/甲.RAR"_s, u"/d/甲-ZIROVU.rar"_s},
        {u"/d/x.rar/甲"_s, u"/d/x.rar/甲-ZIROVU.rar"_s},
        {u"/d/甲-ZIROVU.rar"_s, u"/d/甲-ZIROVU.rar"_s},
    };
    for (const auto &[chosen, expected] : paths)
        EXPECT_EQ(ProjectPackages::packagePath(chosen), expected) << chosen.toStdString();
}

TEST_F(ProjectPackagesTest, AnExportedPackageImportsBackBesideTheOriginals)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100, 200});
    makeProject(u"b.kova"_s, u"乙"_s, {50});
    registerWorkFolder();
    // Marks every project row, where ZLID equals FLID, so that markedProjects returns both
    // projects for export.
    exec(u"update glXMGL set SZ=1 where ZLID=FLID"_s);
    QString error;
    const QList<ProjectPackages::MarkedProject> marked = ProjectPackages::markedProjects(dm().acSys(), &error);
    const QString package = outside.filePath(u"两个-ZIROVU.rar"_s);

    const StoreOutcome exported = ProjectPackages::exportPackage(dm(), marked, package);
    ASSERT_TRUE(exported.done) << exported.message.toStdString();
    // The package holds each project file under its own name plus the generated info.ini, listed
    // sorted.
    EXPECT_EQ(contentOf(package).files, (QStringList{u"a.kova"_s, u"b.kova"_s, u"info.ini"_s}));

    // The highest register ID before the import, so that the rows it adds can be picked out with
    // ID>?.
    const QString registerBefore = rows(u"select max(ID) from glXMGL"_s).value(0);
    ProjectPackages::PackageImport import(dm());
    ASSERT_TRUE(import.stage({package}, &error)) << error.toStdString();
    EXPECT_EQ(import.stagedCount(), 2);
    const StoreOutcome imported = import.importChosen();

    ASSERT_TRUE(imported.done) << imported.message.toStdString();
    EXPECT_EQ(imported.message, QString());
    // The originals keep their names, so each imported copy takes the first free -01 suffix.
    EXPECT_EQ(workFiles(), (QStringList{u"a-01.kova"_s, u"a.kova"_s, u"b-01.kova"_s, u"b.kova"_s}));
    // m is 3: the imported projects take 3+1 and 3+2.
    const QStringList added = rows(u"select ZLID,FLID,PX,FXPX,GCMC,GCZJ,XMLJ,SZ from glXMGL where ID>? order by PX,FXPX"_s,
                                   {registerBefore});
    // Five rows: two project rows, plus 甲's two sub-projects and 乙's one.
    ASSERT_EQ(added.size(), 5);
    const QString a = added.at(0).section(u'|', 0, 0);
    // A project row has ZLID equal to FLID, an XMLJ relative to the work folder, and SZ=1 as the
    // first imported project.
    EXPECT_EQ(added.at(0), a + u'|' + a + u"|4|0|甲|0|./工程文件/a-01.kova|1"_s);
    // A sub-project's ZLID is its project's key followed by a three-digit sub id. Its GCZJ carries
    // its cost and its XMLJ stays empty.
    EXPECT_EQ(added.at(1), a + u"002|"_s + a + u"|4|1|甲2|100||0"_s);
    EXPECT_EQ(added.at(2), a + u"003|"_s + a + u"|4|2|甲3|200||0"_s);
    // The key is derived from the project row's own ID through projectKey.
    EXPECT_EQ(a, ProjectRegister::projectKey(rows(u"select ID from glXMGL where ZLID=?"_s, {a}).value(0).toInt()));
    // Across the whole register, only one row stays marked after the import.
    EXPECT_EQ(rows(u"select count(*) from glXMGL where SZ<>0"_s), QStringList{u"1"_s});
    EXPECT_EQ(stagingFolders().size(), 1); // the import's own, gone with it
}

TEST_F(ProjectPackagesTest, TwoPackagesAreNumberedAcrossAndSubProjectsFollowTheirProject)
{
    const QString first = outside.filePath(u"一-ZIROVU.rar"_s);
    const QString second = outside.filePath(u"二-ZIROVU.zip"_s);
    ASSERT_TRUE(makeArchive(first, {{"a.kova", projectBytes(u"a"_s)}, {"info.ini", indexOf(u"a.kova"_s, u"甲"_s, {u"002"_s})}}));
    ASSERT_TRUE(makeArchive(second, {{"b.kova", projectBytes(u"b"_s)},
                                     {"info.ini", indexOf(u"b.kova"_s, u"乙"_s, {u"002"_s, u"007"_s})}}));
    // A copy of the first package whose name lacks the -ZIROVU mark; the staged rows below show it
    // contributes nothing.
    const QString skipped = outside.filePath(u"无标记.rar"_s);
    ASSERT_TRUE(QFile::copy(first, skipped));

    ProjectPackages::PackageImport import(dm());
    QString error;
    ASSERT_TRUE(import.stage({first, skipped, second}, &error)) << error.toStdString();
    // Keys are numbered across all packages staged together: 00001 for the first and 00002 for the
    // second, with sub-project ids appended to them.
    EXPECT_EQ(rows(u"select ZLID,FLID,PX,FXPX,GCMC,SZ from tmpDRXM order by ID"_s),
              (QStringList{u"00001|00001|1|0|甲|1"_s, u"00001002|00001|1|1|甲分项01|1"_s, u"00002|00002|2|0|乙|1"_s,
                           u"00002002|00002|2|1|乙分项01|1"_s, u"00002007|00002|2|2|乙分项02|1"_s}));
    // The staged file path of the second package lies in a folder numbered 02 of the staging area.
    EXPECT_TRUE(rows(u"select XMLJ from tmpDRXM where ZLID='00002'"_s).value(0).endsWith(u"/02/b.kova"_s));

    // Unticking project 00002 and then following the choice unticks its two sub-projects as well.
    exec(u"update tmpDRXM set SZ=0 where ZLID='00002'"_s);
    ASSERT_TRUE(import.followProjectChoice(&error));
    EXPECT_EQ(rows(u"select ZLID from tmpDRXM where SZ<>0 order by ID"_s), (QStringList{u"00001"_s, u"00001002"_s}));
    // Ticking the project rows again brings every sub-project row back to ticked.
    exec(u"update tmpDRXM set SZ=1 where ZLID=FLID"_s);
    ASSERT_TRUE(import.followProjectChoice(&error));
    EXPECT_EQ(rows(u"select count(*) from tmpDRXM where SZ=0"_s), QStringList{u"0"_s});
}

TEST_F(ProjectPackagesTest, AnIndexWithoutItsFirstSectionStagesNothing)
{
    const QString package = outside.filePath(u"缺-ZIROVU.rar"_s);
    QByteArray index = indexOf(u"a.kova"_s, u"甲"_s, {});
    // Renaming the only section leaves the index without [工程001], and staging then finds no
    // project, although the project file is there.
    index.replace("工程001", "工程002");
    ASSERT_TRUE(makeArchive(package, {{"a.kova", projectBytes(u"a"_s)}, {"info.ini", index}}));
    ProjectPackages::PackageImport import(dm());
    QString error;
    ASSERT_TRUE(import.stage({package}, &error));
    EXPECT_EQ(import.stagedCount(), 0);
    // An import with nothing staged still counts as done and writes no files.
    EXPECT_TRUE(import.importChosen().done);
    EXPECT_EQ(workFiles(), QStringList());
}

// A project file renamed to ".rar" is no package, with the mark in its name or without: the
// import adds nothing and says so.
TEST_F(ProjectPackagesTest, AProjectFileRenamedAsAPackageIsSaidToBeNone)
{
    // Raw project bytes under a .rar name, with and without the -ZIROVU mark; both names must be
    // refused the same way.
    for (const QString &name : {u"工程.rar"_s, u"工程-ZIROVU.rar"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString renamed = outside.filePath(name);
        QFile file(renamed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(projectBytes(u"a"_s));
        file.close();
        const StoreOutcome outcome = importPackage(renamed);
        // The message names the file by its own name, in brackets.
        EXPECT_TRUE(outcome.message.contains(u"［%1］不是工程包"_s.arg(name))) << outcome.message.toStdString();
        EXPECT_EQ(workFiles(), QStringList());
    }
}

TEST_F(ProjectPackagesTest, ASevenZipPackageImports)
{
    const QString package = outside.filePath(u"七-ZIROVU.rar"_s);
    // The content is 7z under a .rar name, so the importer must go by the archive's bytes, not by
    // its extension.
    ASSERT_TRUE(makeArchive(package, {{"a.kova", projectBytes(u"a"_s)}, {"info.ini", indexOf(u"a.kova"_s, u"甲"_s, {u"002"_s})}},
                            Format::SevenZip));
    ASSERT_TRUE(importPackage(package).done);
    // Only the project row carries the index's batch and number; the sub-project row leaves them
    // empty and takes its cost from GCZJ01.
    EXPECT_EQ(rows(u"select ZLID,GCMC,GCZJ,GCPC,GCBH from glXMGL order by FXPX"_s),
              (QStringList{u"00001|甲|12.5|一批|B-1"_s, u"00001002|甲分项01|5||"_s}));
}

TEST_F(ProjectPackagesTest, RarPackagesAndRecycleBinArchivesImport)
{
    // A recycle-bin archive of a deleted project, its members written again as rar.
    makeProject(u"b.kova"_s, u"乙"_s, {50, 60});
    registerWorkFolder();
    const QString registered = u"select GCMC,GCZJ,GCLX,FXPX from glXMGL order by PX,FXPX"_s;
    // The register rows before deletion are what the recycle-bin archive must bring back.
    const QStringList deletedRows = rows(registered);
    QString error;
    const std::optional<StoreProject> b = ProjectStore::projectOfRow(dm().acSys(), projectId(u"b.kova"_s), &error);
    ASSERT_TRUE(b.has_value()) << error.toStdString();
    // deleteProject leaves a recycle-bin archive at deleted.archive. Its members are rewritten as
    // a stored rar below, so that the rar reading path is tested.
    const StoreOutcome deleted = ProjectStore::deleteProject(dm(), *b, subProjectIds(b->id), {});
    ASSERT_TRUE(deleted.done) << deleted.message.toStdString();
    QTemporaryDir members;
    QList<Entry> recycled;
    for (const QString &name : PackageArchive::extract(deleted.archive, members.path()).files)
        recycled.append({name.toUtf8(), readFile(members.filePath(name))});
    // The original archive goes, so only the rar rewrite at the same name is imported.
    ASSERT_TRUE(QFile::remove(deleted.archive));
    ASSERT_EQ(rows(u"select count(*) from glXMGL"_s), QStringList{u"0"_s});

    struct RarCase {
        const char *name;
        QString archive;
        QList<Entry> entries;
        QStringList registerRows; // GCMC|GCZJ|GCLX|FXPX
        QString workFile;
    };
    // The recycle-bin case keeps the archive's own file name, and the import must restore the
    // deleted rows as they were. The package case expects empty GCLX and the index's names and
    // costs.
    const QList<RarCase> cases = {
        {"recycle-bin archive", QFileInfo(deleted.archive).fileName(), recycled, deletedRows, u"b.kova"_s},
        {"package", u"工程包-ZIROVU.rar"_s,
         {{"工程甲.kova", projectBytes(u"a"_s)}, {"info.ini", indexOf(u"工程甲.kova"_s, u"甲"_s, {u"002"_s})}},
         {u"甲|12.5||0"_s, u"甲分项01|5||1"_s}, u"工程甲.kova"_s},
    };
    for (const RarCase &rar : cases) {
        SCOPED_TRACE(rar.name);
        const QString package = outside.filePath(rar.archive);
        ASSERT_TRUE(makeArchive(package, rar.entries, Format::Rar));
        // coalesce gives 0 while the register is empty, since max(ID) is then null.
        const QString before = rows(u"select coalesce(max(ID),0) from glXMGL"_s).value(0);

        ProjectPackages::PackageImport import(dm());
        ASSERT_TRUE(import.stage({package}, &error)) << error.toStdString();
        const StoreOutcome imported = import.importChosen();

        ASSERT_TRUE(imported.done);
        EXPECT_EQ(imported.message, QString());
        EXPECT_EQ(rows(u"select GCMC,GCZJ,GCLX,FXPX from glXMGL where ID>? order by PX,FXPX"_s, {before}), rar.registerRows);
        EXPECT_TRUE(workFiles().contains(rar.workFile));
    }
}

struct HostileCase {
    const char *name;
    QList<Entry> entries;
    // Zip unless a case says otherwise.
    Format format = Format::Zip;
};

TEST_F(ProjectPackagesTest, HostilePackagesWriteNothingOutsideAndRegisterNothing)
{
    const QByteArray project = projectBytes(u"a"_s);
    const QByteArray index = indexOf(u"a.kova"_s, u"甲"_s, {u"002"_s});
    // An absolute entry name that points at a file in the outside folder.
    const QByteArray absolute = QFile::encodeName(outside.filePath(u"abs.kova"_s));
    // Every case must end with no register rows, no work files, nothing new in the outside folder
    // or under temp, and no a.kova beside the application.
    const QList<HostileCase> cases = {
        {"parent folder", {{"../a.kova", project}, {"info.ini", index}}},
        {"parent folder in a rar archive", {{"../a.kova", project}, {"info.ini", index}}, Format::Rar},
        {"absolute path", {{absolute, project}, {"info.ini", indexOf(QString::fromUtf8(absolute), u"甲"_s, {})}}},
        {"sub-folder", {{"sub/a.kova", project}, {"info.ini", indexOf(u"sub/a.kova"_s, u"甲"_s, {})}}},
        {"link", {{"a.kova", {}, QFile::encodeName(outside.filePath(u"a.kova"_s))}, {"info.ini", index}}},
        {"index naming another folder", {{"a.kova", project}, {"info.ini", indexOf(u"../00/a.kova"_s, u"甲"_s, {})}}},
        {"index naming no project file", {{"a.kova", project}, {"info.ini", indexOf(u"info.ini"_s, u"甲"_s, {})}}},
        {"sub-project key breaking the register", {{"a.kova", project}, {"info.ini", indexOf(u"a.kova"_s, u"甲"_s, {u"1' or '1"_s})}}},
        {"not a project", {{"a.kova", "plain text"}, {"info.ini", index}}},
    };
    for (const HostileCase &hostile : cases) {
        SCOPED_TRACE(hostile.name);
        const QString package = outside.filePath(u"恶意-ZIROVU.rar"_s);
        // Each case reuses the same package name, so the last case's archive is removed first.
        QFile::remove(package);
        ASSERT_TRUE(makeArchive(package, hostile.entries, hostile.format));
        // Snapshots taken before the import, to show the import created nothing in either place.
        const QStringList outsideBefore = QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QStringList tempBefore = QDir(AppPath + u"temp"_s).entryList(QDir::Files);

        ProjectPackages::PackageImport import(dm());
        QString error;
        ASSERT_TRUE(import.stage({package}, &error));
        const StoreOutcome outcome = import.importChosen();

        // A refusal may show up either in the outcome's message or in refused(), but never in
        // neither.
        EXPECT_FALSE(outcome.message.isEmpty() && import.refused().isEmpty());
        EXPECT_EQ(rows(u"select count(*) from glXMGL"_s), QStringList{u"0"_s});
        EXPECT_EQ(workFiles(), QStringList());
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
        EXPECT_EQ(QDir(AppPath + u"temp"_s).entryList(QDir::Files), tempBefore);
        EXPECT_FALSE(QFileInfo::exists(AppPath + u"a.kova"_s));
    }
}

TEST_F(ProjectPackagesTest, ExtractionStopsAtItsLimitsAndLeavesNothing)
{
    const QString bomb = outside.filePath(u"bomb.zip"_s);
    // Two entries of 4 MiB of zeros compress to little, so the archive is small while its
    // extracted size is 8 MiB.
    ASSERT_TRUE(makeArchive(bomb, {{"a.kova", QByteArray(4 << 20, '\0')}, {"b.kova", QByteArray(4 << 20, '\0')}}));
    QTemporaryDir folder;
    struct LimitCase {
        const char *name;
        PackageArchive::Limits limits;
    };
    // Going by the case names, the first field caps one file (1 MiB against a 4 MiB entry), the
    // second caps all files together (6 MiB against 8 MiB), and the fourth caps how far the data
    // may inflate.
    const QList<LimitCase> cases = {
        {"one file too large", {1 << 20, qint64(1) << 30, 100, qint64(64) << 20}},
        {"all files too large", {qint64(1) << 30, 6 << 20, 100, qint64(64) << 20}},
        {"inflating too far", {qint64(1) << 30, qint64(1) << 30, 100, 1 << 20}},
    };
    for (const LimitCase &limit : cases) {
        SCOPED_TRACE(limit.name);
        const PackageArchive::Extraction extraction = PackageArchive::extract(bomb, folder.path(), limit.limits);
        // Going past any limit makes the archive count as unopened and leaves no file behind in
        // the folder.
        EXPECT_FALSE(extraction.opened);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }
    // With the default limits the same archive opens, so the refusals above come only from the
    // tighter limits.
    EXPECT_TRUE(PackageArchive::extract(bomb, folder.path()).opened);
}

TEST_F(ProjectPackagesTest, ImportedFilesGoAfterTheRegisterWithFreeNames)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100});
    registerWorkFolder();
    // Places the existing project at PX 4, so the imported ones must follow it.
    exec(u"update glXMGL set PX=4"_s);
    // Files inside the work folder itself are refused up front, with the folder's canonical path
    // in the message.
    EXPECT_EQ(ProjectPackages::fileImportRefusal({workFolder() + u"a.kova"_s}),
              u"不能纳入当前目录［"_s + FileNames::canonicalPath(workFolder()) + u"］下项目。"_s);

    const QStringList files = {outside.filePath(u"a.kova"_s), outside.filePath(u"坏.kova"_s), outside.filePath(u"b.kova"_s),
                               outside.filePath(u"c.kova"_s)};
    // Called only to create a.kova, b.kova and c.kova in the outside folder.
    projectBytes(u"a"_s);
    projectBytes(u"b"_s);
    projectBytes(u"c"_s);
    ASSERT_TRUE(writeFile(files.at(1), "damaged"));
    // The up-front check looks only at where the files are, not at their content, so the damaged
    // file passes it.
    EXPECT_EQ(ProjectPackages::fileImportRefusal(files), QString());

    const StoreOutcome outcome = ProjectPackages::importProjectFiles(dm(), files);

    EXPECT_TRUE(outcome.message.contains(u"坏.kova"_s)) << outcome.message.toStdString();
    // PX continues after 4, but the damaged file still uses up PX 6, so b and c take 7 and 8. a
    // becomes a-01 because a.kova is taken, and only the first imported project is marked.
    EXPECT_EQ(rows(u"select PX,GCMC,XMLJ,SZ from glXMGL where ZLID=FLID order by PX"_s),
              (QStringList{u"4|甲|./工程文件/a.kova|0"_s, u"5|a|./工程文件/a-01.kova|1"_s, u"7|b|./工程文件/b.kova|0"_s,
                           u"8|c|./工程文件/c.kova|0"_s}));
    EXPECT_EQ(workFiles(), (QStringList{u"a-01.kova"_s, u"a.kova"_s, u"b.kova"_s, u"c.kova"_s}));
    // The source file stays where it was; the import copies it.
    EXPECT_TRUE(QFileInfo::exists(files.at(0)));
}

// The projects of an import are registered in one transaction, so that the register is
// committed, and written to disk, once however many projects the import brings.
TEST_F(ProjectPackagesTest, FileImportCommitsTheRegisterOnce)
{
    registerWorkFolder();
    const QStringList files = {outside.filePath(u"a.kova"_s), outside.filePath(u"b.kova"_s), outside.filePath(u"c.kova"_s)};
    projectBytes(u"a"_s);
    projectBytes(u"b"_s);
    projectBytes(u"c"_s);
    int commits = 0;
    sqlite3 *system = nativeHandle(dm().acSys());
    // Counts commits on the system database. The comma expression increments the counter and
    // returns 0, and a non-zero return would turn the commit into a rollback.
    sqlite3_commit_hook(system, [](void *counted) { return ++*static_cast<int *>(counted), 0; }, &commits);

    const StoreOutcome outcome = ProjectPackages::importProjectFiles(dm(), files);

    // The hook is removed before commits goes out of scope.
    sqlite3_commit_hook(system, nullptr, nullptr);
    EXPECT_TRUE(outcome.done && outcome.message.isEmpty()) << outcome.message.toStdString();
    // Three projects, one commit.
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(rows(u"select GCMC,SZ from glXMGL where ZLID=FLID order by PX"_s),
              (QStringList{u"a|1"_s, u"b|0"_s, u"c|0"_s}));
}

// The progress window counts the chosen files and names the one being imported.
TEST_F(ProjectPackagesTest, FileImportNamesTheFileItIsAt)
{
    registerWorkFolder();
    const QStringList files = {outside.filePath(u"a.kova"_s), outside.filePath(u"b.kova"_s), outside.filePath(u"c.kova"_s)};
    projectBytes(u"a"_s);
    projectBytes(u"b"_s);
    projectBytes(u"c"_s);
    // The runner records each progress text while it is alive, so it is made before the import
    // runs.
    const TextRecordingJobRunner runner;

    EXPECT_TRUE(ProjectPackages::importProjectFiles(dm(), files).done);

    EXPECT_EQ(runner.texts, (QStringList{u"共有3个项目，正在导入第1个项目..."_s, u"共有3个项目，正在导入第2个项目..."_s,
                                         u"共有3个项目，正在导入第3个项目..."_s}));
}

TEST_F(ProjectPackagesTest, ImportsTakeNoNameALinkStandsOn)
{
    // A dangling link where the imported file would go, pointing out of the work folder.
    const QString target = outside.filePath(u"written-through-the-link.kova"_s);
    // A dangling link already occupies a.kova in the work folder, with its target in the outside
    // folder.
    ASSERT_TRUE(QFile::link(target, workFolder() + u"a.kova"_s));
    const QString package = outside.filePath(u"包-ZIROVU.rar"_s);
    ASSERT_TRUE(makeArchive(package, {{"a.kova", projectBytes(u"a"_s)}, {"info.ini", indexOf(u"a.kova"_s, u"甲"_s, {u"002"_s})}}));
    const QString file = outside.filePath(u"a.kova"_s);

    struct ImportCase {
        const char *name;
        std::function<StoreOutcome()> import;
        QString registered;
    };
    // The package import takes a-01, and then the file import takes a-02, because both a.kova and
    // a-01 are then taken.
    const QList<ImportCase> cases = {
        {"package", [&] { return importPackage(package); }, u"./工程文件/a-01.kova"_s},
        {"project file", [&] { return ProjectPackages::importProjectFiles(dm(), {file}); }, u"./工程文件/a-02.kova"_s},
    };
    for (const ImportCase &import : cases) {
        SCOPED_TRACE(import.name);
        const StoreOutcome outcome = import.import();
        EXPECT_TRUE(outcome.done && outcome.message.isEmpty()) << outcome.message.toStdString();
        // The link's target never appears, so nothing was written through the link.
        EXPECT_FALSE(QFileInfo::exists(target));
        // The link itself stays in place, untouched.
        EXPECT_TRUE(QFileInfo(workFolder() + u"a.kova"_s).isSymLink());
        EXPECT_EQ(rows(u"select XMLJ from glXMGL where ZLID=FLID order by ID desc limit 1"_s), QStringList{import.registered});
        // The file behind the registered path is a regular file, not a link.
        EXPECT_TRUE(QFileInfo(TDM::XDToZD(import.registered)).isFile());
    }
}

TEST_F(ProjectPackagesTest, APipeIsRefusedWithoutWaiting)
{
    const QString pipe = outside.filePath(u"管道-ZIROVU.rar"_s);
    PipeWatch watch(pipe);
    ASSERT_TRUE(watch.isMade());
    ProjectPackages::PackageImport import(dm());
    QString error;
    // Opening a pipe for reading blocks until a writer appears, so stage must refuse it without
    // opening it in a way that waits.
    EXPECT_TRUE(watch.returnsByItself([&] { EXPECT_TRUE(import.stage({pipe}, &error)) << error.toStdString(); }));
    EXPECT_EQ(import.stagedCount(), 0);
    // The refusal is recorded while stage itself still returns true.
    ASSERT_EQ(import.refused().size(), 1);
    EXPECT_TRUE(import.refused().first().contains(u"无法打开压缩文件"_s)) << import.refused().first().toStdString();
}

// An index naming a.kova whose [工程001] lines are given.
QByteArray indexWith(const QByteArray &lines)
{
    // Gives no GCZJ unless the caller's lines do.
    return "[工程001]\nGCMC=甲\nXMLJ=a.kova\n" + lines;
}

TEST_F(ProjectPackagesTest, TheIndexIsReadLineByLineAndOnlyFiniteCostsPass)
{
    const QByteArray project = projectBytes(u"a"_s);
    struct IndexCase {
        const char *name;
        QByteArray lines;
        QStringList registered; // GCMC|GCZJ|GCBH, or nothing with the refusal
        QString refusal = {};
    };
    // The first two cases register despite undecodable bytes, which affect only their own line.
    // The four non-finite costs each refuse the whole project, including one in a sub-project.
    const QList<IndexCase> cases = {
        {"one line not UTF-8 (read as GBK)", "GCBH=\xb1\xe0\xba\xc5\nGCZJ=12.5\nZLID01=002\nGCMC01=甲一\n",
         {u"甲|12.5|编号"_s, u"甲一|0|"_s}},
        {"an invalid byte on a line of its own", "GCPC=\xff\nGCZJ=3\nZLID01=002\nGCMC01=甲一\n", {u"甲|3|"_s, u"甲一|0|"_s}},
        {"cost too large", "GCZJ=1e400\n", {}, u"［a.kova］的造价不是有效的数字"_s},
        {"cost negative infinity", "GCZJ=-inf\n", {}, u"［a.kova］的造价不是有效的数字"_s},
        {"cost not a number", "GCZJ=nan\n", {}, u"［a.kova］的造价不是有效的数字"_s},
        {"sub-project cost infinite", "GCZJ=1\nZLID01=002\nGCMC01=甲一\nGCZJ01=inf\n", {},
         u"［a.kova］的造价不是有效的数字"_s},
    };
    for (const IndexCase &index : cases) {
        SCOPED_TRACE(index.name);
        // The register and the work folder are emptied before each case, so keys and file names
        // start afresh.
        exec(u"delete from glXMGL"_s);
        for (const QString &name : workFiles())
            QFile::remove(workFolder() + name);
        const QString package = outside.filePath(u"索引-ZIROVU.rar"_s);
        QFile::remove(package);
        ASSERT_TRUE(makeArchive(package, {{"a.kova", project}, {"info.ini", indexWith(index.lines)}}));

        const StoreOutcome outcome = importPackage(package);

        // A refused case expects an empty list, meaning nothing at all is registered.
        EXPECT_EQ(rows(u"select GCMC,GCZJ,GCBH from glXMGL order by FXPX"_s), index.registered);
        if (index.refusal.isEmpty()) {
            EXPECT_EQ(outcome.message, QString());
            continue;
        }
        EXPECT_TRUE(outcome.message.contains(index.refusal)) << outcome.message.toStdString();
        // Beside the reason, the message says the package held nothing importable.
        EXPECT_TRUE(outcome.message.contains(u"［索引-ZIROVU.rar］中没有可导入的工程"_s)) << outcome.message.toStdString();
    }
}

TEST_F(ProjectPackagesTest, OnlyTheSubProjectsTheFileHoldsAreRegistered)
{
    // The index lists 002 and 007; the file holds 2 and 3.
    const QString file = outside.filePath(u"a.kova"_s);
    // The file holds records 2 and 3, while the index lists sub-projects 002 and 007.
    ASSERT_TRUE(makeProjectFile(dm(), file, {{1, true, u"a"_s, {}, {}, {}, 0}, {2, false, u"文件二"_s, {}, {}, {}, 1},
                                              {3, false, u"文件三"_s, {}, {}, {}, 2}}));
    const QString package = outside.filePath(u"多列-ZIROVU.rar"_s);
    ASSERT_TRUE(makeArchive(package, {{"a.kova", readFile(file)}, {"info.ini", indexOf(u"a.kova"_s, u"甲"_s, {u"002"_s, u"007"_s})}}));

    ASSERT_TRUE(importPackage(package).done);

    // substr from the sixth character drops the five-character key. 002 keeps the index's name,
    // 007 is dropped as the file lacks it, and 003 is added under the file's own name.
    EXPECT_EQ(rows(u"select substr(ZLID,6),GCMC from glXMGL where ZLID<>FLID order by ID"_s),
              (QStringList{u"002|甲分项01"_s, u"003|文件三"_s}));
}

TEST_F(ProjectPackagesTest, ACancelStopsReadingAPackageAndLeavesNothing)
{
    QList<Entry> entries{{"info.ini", indexOf(u"a.kova"_s, u"甲"_s, {u"002"_s})}, {"a.kova", projectBytes(u"a"_s)}};
    // Two hundred 1000-byte attachments give the read enough steps for the cancel to land partway.
    for (int n = 0; n < 200; ++n)
        entries.append({"attachment" + QByteArray::number(n) + ".txt", QByteArray(1000, 'x')});
    const QString first = outside.filePath(u"一-ZIROVU.rar"_s);
    const QString second = outside.filePath(u"二-ZIROVU.rar"_s);
    ASSERT_TRUE(makeArchive(first, entries));
    ASSERT_TRUE(QFile::copy(first, second));

    ProjectPackages::PackageImport import(dm());
    QString error;
    {
        // Cancels the staging that runs while this runner is alive; it is scoped so that the
        // checks below run without it.
        const CancellingJobRunner runner;
        // A cancelled stage returns false.
        EXPECT_FALSE(import.stage({first, second}, &error));
    }

    EXPECT_EQ(import.stagedCount(), 0);
    ASSERT_EQ(stagingFolders().size(), 1);
    const QDir staging(AppPath + u"temp/"_s + stagingFolders().first());
    // Only the first package's folder 00 was made, and it holds no files.
    EXPECT_EQ(staging.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), QStringList{u"00"_s});
    EXPECT_EQ(QDir(staging.filePath(u"00"_s)).entryList(QDir::Files), QStringList());
}

TEST_F(ProjectPackagesTest, SubProjectIdsOfFourDigitsAreRegisteredAsTheFileHoldsThem)
{
    const QString file = outside.filePath(u"大.kova"_s);
    ASSERT_TRUE(makeProjectFile(dm(), file, {{1, true, u"大"_s, {}, {}, {}, 0}, {1000, false, u"千"_s, {}, {}, {}, 1},
                                             {2002, false, u"二千"_s, {}, {}, {}, 2}}));
    const StoreOutcome imported = ProjectPackages::importProjectFiles(dm(), {file});
    ASSERT_TRUE(imported.done) << imported.message.toStdString();
    const QString key = rows(u"select ZLID from glXMGL where ZLID=FLID and GCMC='大'"_s).value(0);
    // The ids are appended to the key unchanged, so the sub-project keys are the key plus 1000 and
    // the key plus 2002.
    EXPECT_EQ(rows(u"select ZLID from glXMGL where FLID=? and ZLID<>FLID order by FXPX"_s, {key}),
              (QStringList{key + u"1000"_s, key + u"2002"_s}));
    QString error;
    const std::optional<StoreProject> project =
        ProjectStore::projectOfRow(dm().acSys(), rows(u"select ID from glXMGL where ZLID=?"_s, {key}).value(0).toInt(), &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    ASSERT_EQ(project->subProjects.size(), 2);
    EXPECT_EQ(project->subProjects.at(0).jbxxId, 1000);
    EXPECT_EQ(project->subProjects.at(1).jbxxId, 2002);

    // Through a package and back, the index keeps every digit too.
    exec(u"update glXMGL set SZ=case when ZLID=? then 1 else 0 end"_s, {key});
    const QString package = outside.filePath(u"大-ZIROVU.rar"_s);
    ASSERT_TRUE(ProjectPackages::exportPackage(dm(), ProjectPackages::markedProjects(dm().acSys(), &error), package).done);
    ProjectPackages::PackageImport import(dm());
    ASSERT_TRUE(import.stage({package}, &error)) << error.toStdString();
    const StoreOutcome again = import.importChosen();
    ASSERT_TRUE(again.done) << again.message.toStdString();
    EXPECT_EQ(again.message, QString());
    const QString second = rows(u"select ZLID from glXMGL where ZLID=FLID and GCMC='大' and ZLID<>?"_s, {key}).value(0);
    EXPECT_EQ(rows(u"select ZLID,GCMC from glXMGL where FLID=? and ZLID<>FLID order by FXPX"_s, {second}),
              (QStringList{second + u"1000|千"_s, second + u"2002|二千"_s}));
}

// A package that cannot be read is explained in Chinese with what to do; the library's own
// words follow only as detail.
TEST_F(ProjectPackagesTest, AnUnreadablePackageIsExplainedInTheUsersWords)
{
    const QByteArray index = indexOf(u"a.kova"_s, u"甲"_s, {});
    const QString damaged = outside.filePath(u"损坏-ZIROVU.rar"_s);
    // 200000 bytes of one character compress to a short stream, so the bytes changed below fall
    // inside it.
    ASSERT_TRUE(makeArchive(damaged, {{"a.kova", QByteArray(200000, 'x')}, {"info.ini", index}}));
    QByteArray bytes = readFile(damaged);
    // Bytes inside the deflated data of the first entry made nonsense.
    bytes.replace(120, 40, QByteArray(40, '\xff'));
    ASSERT_TRUE(writeFile(damaged, bytes));
    const QString badName = outside.filePath(u"名称-ZIROVU.rar"_s);
    // Written with libzip, which marks a name that is not ASCII as UTF-8 whatever this process's
    // locale; then the name's bytes, in the entry's header and in the directory, made no UTF-8.
    {
        int code = 0;
        zip_t *zip = zip_open(QFile::encodeName(badName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(zip, nullptr);
        const QByteArray project = projectBytes(u"a"_s);
        // The first name's bytes are non-ASCII, so libzip writes it flagged as UTF-8.
        for (const auto &[name, data] : {std::pair{QByteArray("\xc3\xa9.kova"), project}, std::pair{QByteArray("info.ini"), index}}) {
            zip_source_t *source = zip_source_buffer(zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
            ASSERT_GE(zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
        }
        ASSERT_EQ(zip_close(zip), 0);
        // QByteArray::replace changes every occurrence, so both copies of the name, in the entry
        // header and in the central directory, become bytes that are not UTF-8.
        ASSERT_TRUE(writeFile(badName, readFile(badName).replace("\xc3\xa9.kova", "\xff\xfe.kova")));
    }
    struct Case {
        const char *name;
        QString package;
        QString said;
    };
    const QList<Case> cases = {
        {"damaged data", damaged, u"压缩文件已损坏或不完整，无法读取。请重新复制或重新导出该文件后再导入。\n（详细信息："_s},
        {"name in no encoding", badName, u"压缩文件中有文件名无法识别"_s},
    };
    for (const Case &unreadable : cases) {
        SCOPED_TRACE(unreadable.name);
        ProjectPackages::PackageImport import(dm());
        QString error;
        ASSERT_TRUE(import.stage({unreadable.package}, &error)) << error.toStdString();
        ASSERT_EQ(import.refused().size(), 1);
        const QString prefix = u"［"_s + QFileInfo(unreadable.package).fileName() + u"］"_s;
        // Each refusal starts with the package's file name in brackets, followed by the reason.
        EXPECT_TRUE(import.refused().first().startsWith(prefix + unreadable.said)) << import.refused().first().toStdString();
    }
}

// Project files of a package that cannot be read are named with the reason, and the others
// are imported; nothing of the refused ones is left anywhere.
TEST_F(ProjectPackagesTest, DamagedProjectFilesOfAPackageAreNamedAndTheOthersImport)
{
    registerWorkFolder();
    const QByteArray good = projectBytes(u"a"_s);
    QByteArray flipped = good;
    // XOR with 0x5A flips bits of one byte in the middle of an otherwise valid project file.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5A);
    const QString viewFile = outside.filePath(u"view.kova"_s);
    ASSERT_TRUE(makeProjectFile(dm(), viewFile, {{1, true, u"视图"_s, {}, {}, {}, 0}}));
    // A view in a project file makes it refused as not this program's data file.
    ASSERT_TRUE(changeProjectFile(dm(), viewFile, {u"create view V as select * from JBXX"_s}));
    const QString noHeader = outside.filePath(u"empty.kova"_s);
    // A file with only a sub-project record holds no project.
    ASSERT_TRUE(makeProjectFile(dm(), noHeader, {{2, false, u"分项"_s, {}, {}, {}, 1}}));
    const struct {
        QString file;
        QByteArray data;
        QString said; // of a file refused
    } files[] = {
        {u"甲.kova"_s, good, {}},
        {u"坏.kova"_s, "damaged", u"坏.kova］无法读取：它已损坏、过大或不是这一类数据文件。"_s},
        {u"改.kova"_s, flipped, u"改.kova］无法读取：它已损坏、过大或不是这一类数据文件。"_s},
        {u"视图.kova"_s, readFile(viewFile), u"视图.kova］无法读取：其中含有视图［V］，不是本程序的数据文件。"_s},
        {u"空.kova"_s, readFile(noHeader), u"空.kova］中没有工程"_s},
        {u"乙.kova"_s, projectBytes(u"b"_s), {}},
    };
    QList<Entry> entries;
    QStringList names;
    for (const auto &file : files) {
        entries.append({file.file.toUtf8(), file.data});
        names.append(file.file);
    }
    entries.append({"info.ini", indexOfFiles(names)});
    const QString package = outside.filePath(u"六个-ZIROVU.rar"_s);
    ASSERT_TRUE(makeArchive(package, entries));

    // The working-copy folder's files before the import; refused files must leave no working copy
    // behind.
    const QStringList workingCopies = QDir(UserDataPath).entryList(QDir::Files);

    const StoreOutcome outcome = importPackage(package);

    ASSERT_TRUE(outcome.done);
    for (const auto &file : files) {
        if (!file.said.isEmpty()) {
            EXPECT_TRUE(outcome.message.contains(file.said)) << outcome.message.toStdString();
        }
    }
    // Four files are refused, and the message has four line breaks.
    EXPECT_EQ(outcome.message.count(u'\n'), 4) << outcome.message.toStdString();
    // Named as the package holds them, not by the import's staging folder.
    EXPECT_TRUE(outcome.message.contains(u"工程文件［坏.kova］"_s)) << outcome.message.toStdString();
    EXPECT_FALSE(outcome.message.contains(u"staging-"_s)) << outcome.message.toStdString();
    EXPECT_EQ(rows(u"select GCMC,XMLJ from glXMGL where ZLID=FLID order by PX"_s),
              (QStringList{u"甲|./工程文件/甲.kova"_s, u"乙|./工程文件/乙.kova"_s}));
    EXPECT_EQ(workFiles(), (QStringList{u"乙.kova"_s, u"甲.kova"_s}));
    EXPECT_EQ(QDir(UserDataPath).entryList(QDir::Files), workingCopies);
    // The import's staging folder is removed once the import ends.
    EXPECT_EQ(stagingFolders(), QStringList());
}

// A cancel while the chosen projects are read leaves the work folder and the register as they
// were, and no record of the import behind.
TEST_F(ProjectPackagesTest, ACancelWhileImportingLeavesNothing)
{
    registerWorkFolder();
    QList<Entry> entries;
    QStringList names;
    // Twelve projects, so that the cancel lands after some of them and before the last.
    for (int n = 0; n < 12; ++n) {
        names.append(u"p%1.kova"_s.arg(n));
        entries.append({names.last().toUtf8(), projectBytes(u"p%1"_s.arg(n))});
    }
    entries.append({"info.ini", indexOfFiles(names)});
    const QString package = outside.filePath(u"十二个-ZIROVU.rar"_s);
    ASSERT_TRUE(makeArchive(package, entries));
    ProjectPackages::PackageImport import(dm());
    QString error;
    ASSERT_TRUE(import.stage({package}, &error)) << error.toStdString();
    ASSERT_EQ(import.stagedCount(), 12);
    {
        const CancellingJobRunner runner;
        import.importChosen();
        // At least one project was done when the cancel came, and still nothing of it may stay.
        EXPECT_GE(runner.doneWhenCancelled, 1);
    }
    EXPECT_EQ(rows(u"select count(*) from glXMGL"_s), QStringList{u"0"_s});
    EXPECT_EQ(workFiles(), QStringList());
    // The store journal's record file is gone as well.
    EXPECT_FALSE(QFileInfo::exists(StoreJournal::recordPath()));
}

} // namespace
