/*
 * Tests ProjectStore's commands on registered project files: deleting a whole project or some
 * sub-projects, deleting the marked projects, copying, and tidying unregistered files out of the
 * work folder. Each test makes .kova files with makeProject, registers the work folder in glXMGL
 * and fetches a StoreProject through projectOfRow. It then runs a command and checks the
 * StoreOutcome, the register rows, the file's JBXX rows, and the members and info.ini index of the
 * dated .rar the command writes to the recycle bin. Cancelling runners, a file blocking the
 * recycle-bin folder, very long names and the C locale are used to check two things: failures
 * leave files, register and bins as they were, and archive names still come out right.
 */
#include "StoreTestFixture.h"

#include "core/data/FileNames.h"
#include "core/store/ProjectPackages.h"
#include "core/store/ProjectStore.h"

#include "CancellingJobRunner.h"
#include "TextRecordingJobRunner.h"

#include <QFile>
#include <QFileInfo>

#include <clocale>
#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Archive names embed the current date as yyyyMMdd, taken once when the tests start.
const QString Today = QDate::currentDate().toString(u"yyyyMMdd"_s);

class ProjectStoreTest : public StoreTest
{
protected:
    // Finds a registered file through projectId and projectOfRow; on failure it records a
    // non-fatal failure with the error and returns a default StoreProject so the test goes on.
    StoreProject project(const QString &fileName)
    {
        QString error;
        const std::optional<StoreProject> found = ProjectStore::projectOfRow(dm().acSys(), projectId(fileName), &error);
        EXPECT_TRUE(found.has_value()) << error.toStdString();
        return found.value_or(StoreProject{});
    }

    // JBXX of a file: ID|GCMC|GCZJ, header first.
    QStringList itemRows(const QString &file)
    {
        return linesInFile(dm(), file, u"select ID,GCMC,GCZJ from JBXX order by XM desc,ID"_s);
    }
};

TEST_F(ProjectStoreTest, DeletingAWholeProjectArchivesItBeforeItGoes)
{
    // Each number becomes one sub-project with that GCZJ: 甲 gets two (100 and 200), 乙 one (50).
    makeProject(u"a.kova"_s, u"甲"_s, {100, 200});
    makeProject(u"b.kova"_s, u"乙"_s, {50});
    registerWorkFolder();
    const StoreProject a = project(u"a.kova"_s);

    // Choosing every sub-project id of a deletes the whole project and its file.
    const StoreOutcome outcome = ProjectStore::deleteProject(dm(), a, subProjectIds(a.id), {});

    ASSERT_TRUE(outcome.done) << outcome.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(workFolder() + u"a.kova"_s));
    // Only 乙's rows remain: its project row and its sub-project 乙2.
    EXPECT_EQ(rows(u"select GCMC from glXMGL order by PX,FXPX"_s), (QStringList{u"乙"_s, u"乙2"_s}));
    EXPECT_EQ(recycleBin(), QStringList{u"删除工程 甲-"_s + Today + u"-ZIROVU.rar"_s});
    const ArchiveContent content = contentOf(outcome.archive);
    // The archive holds the deleted file and an info.ini index of the project and its
    // sub-projects, numbered 01, 02 and so on.
    EXPECT_EQ(content.files, (QStringList{u"a.kova"_s, u"info.ini"_s}));
    EXPECT_TRUE(content.index.contains(u"[工程001]\nGCPC=\nGCMC=甲\n"_s)) << content.index.toStdString();
    EXPECT_TRUE(content.index.contains(u"ZLID01=002\nGCMC01=甲2\nYSLX01=预算\nGCZJ01=100\n"_s));
    EXPECT_TRUE(content.index.contains(u"BZRQ02=2026-03-01\n"_s));
    // The staging folder used for packing has been removed.
    EXPECT_EQ(stagingFolders(), QStringList());
}

TEST_F(ProjectStoreTest, ASecondDeletionOnTheSameDayIsNumbered)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100});
    makeProject(u"b.kova"_s, u"甲"_s, {100});
    registerWorkFolder();
    for (const QString &file : {u"a.kova"_s, u"b.kova"_s}) {
        const StoreProject target = project(file);
        ASSERT_TRUE(ProjectStore::deleteProject(dm(), target, subProjectIds(target.id), {}).done);
    }
    const QString first = u"删除工程 甲-"_s + Today + u"-ZIROVU"_s;
    // A second archive of the same name on the same day gets -01 before .rar; the first keeps the
    // plain name.
    EXPECT_EQ(recycleBin(), (QStringList{first + u"-01.rar"_s, first + u".rar"_s}));
}

// One partial deletion from a project whose three sub-projects have GCZJ 100, 200 and 300.25.
struct PartialCase {
    const char *name;
    QList<int> deleted;        // positions of the sub-projects deleted (0-based)
    QStringList fileRows;      // JBXX ID|GCMC|GCZJ afterwards
    QStringList registerRows;  // ZLID|GCMC|GCZJ afterwards, KEY the project's key
    int sheetRows;             // GCL rows left
};

TEST_F(ProjectStoreTest, APartialDeleteKeepsTheRestAndItsTotal)
{
    // Deleting the middle one (200) leaves 100 + 300.25 = 400.25 on the project row, and ids 2 and
    // 4 keep their numbers; deleting the first and third leaves 200. One GCL row remains for each
    // kept sub-project.
    const QList<PartialCase> cases = {
        {"the middle one", {1},
         {u"1|甲|400.25"_s, u"2|甲2|100"_s, u"4|甲4|300.25"_s},
         {u"KEY|甲|400.25"_s, u"KEY002|甲2|100"_s, u"KEY004|甲4|300.25"_s}, 2},
        {"two of three", {0, 2}, {u"1|甲|200"_s, u"3|甲3|200"_s}, {u"KEY|甲|200"_s, u"KEY003|甲3|200"_s}, 1},
    };
    for (const PartialCase &partial : cases) {
        SCOPED_TRACE(partial.name);
        // The file is removed and made again for each case, so both start from the same three
        // sub-projects.
        QFile::remove(workFolder() + u"a.kova"_s);
        makeProject(u"a.kova"_s, u"甲"_s, {100, 200, 300.25});
        registerWorkFolder();
        const StoreProject a = project(u"a.kova"_s);
        QList<int> chosen;
        for (int position : partial.deleted)
            chosen.append(subProjectIds(a.id).at(position));

        const StoreOutcome outcome = ProjectStore::deleteProject(dm(), a, chosen, {});

        ASSERT_TRUE(outcome.done) << outcome.message.toStdString();
        EXPECT_EQ(itemRows(a.file), partial.fileRows);
        EXPECT_EQ(linesInFile(dm(), a.file, u"select count(*) from GCL"_s), QStringList{QString::number(partial.sheetRows)});
        QStringList expected;
        // KEY is replaced by the project's key: the project row's ZLID is the key itself, and each
        // sub-project's is the key followed by its three-digit number.
        for (QString row : partial.registerRows)
            expected.append(row.replace(u"KEY"_s, a.key));
        EXPECT_EQ(rows(u"select ZLID,GCMC,GCZJ from glXMGL order by PX,FXPX"_s), expected);
        // The recycle bin receives the file as it was and the index of the removed sub-projects.
        const ArchiveContent content = contentOf(outcome.archive);
        EXPECT_EQ(content.files, (QStringList{u"a.kova"_s, u"info.ini"_s}));
        // The index has one ZLID entry for each deleted sub-project.
        EXPECT_EQ(content.index.count(u"ZLID"_s), partial.deleted.size());
        // The archive is removed so the next case starts with an empty recycle bin.
        QFile::remove(outcome.archive);
    }
}

TEST_F(ProjectStoreTest, DeletingIsRefusedForAnOpenProjectOrAnEmptyChoice)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100, 200});
    makeProject(u"b.kova"_s, u"乙"_s, {50});
    registerWorkFolder();
    const StoreProject a = project(u"a.kova"_s);
    // Treats only a's file as open.
    const auto aIsOpen = [&](const QString &file) { return file == a.file; };
    // Marks every project, so deleting the marked ones would take a as well.
    exec(u"update glXMGL set SZ=1 where ZLID=FLID"_s);
    const QStringList before = rows(u"select ID from glXMGL"_s);

    // An open project is refused by name whether it is deleted alone or among the marked ones; an
    // empty choice gets its own message.
    EXPECT_EQ(ProjectStore::deleteProject(dm(), a, subProjectIds(a.id), aIsOpen).message, u"工程［甲］正在打开，不能删除。"_s);
    EXPECT_EQ(ProjectStore::deleteProject(dm(), a, {}, {}).message, u"请选择要删除的工程或分项。"_s);
    EXPECT_EQ(ProjectStore::deleteMarkedProjects(dm(), aIsOpen).message, u"工程［甲］正在打开，不能删除。"_s);

    // None of the refusals touched the register, the file or the recycle bin.
    EXPECT_EQ(rows(u"select ID from glXMGL"_s), before);
    EXPECT_TRUE(QFileInfo::exists(a.file));
    EXPECT_EQ(recycleBin(), QStringList());
}

TEST_F(ProjectStoreTest, DeletingTheMarkedProjectsArchivesThemTogether)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100});
    makeProject(u"b.kova"_s, u"乙"_s, {50});
    makeProject(u"c.kova"_s, u"丙"_s, {50});
    registerWorkFolder();
    // Marks 甲 and 丙 only.
    exec(u"update glXMGL set SZ=1 where ZLID=FLID and GCMC<>'乙'"_s);
    // A question is asked only while something is marked; it is empty again once the marked
    // projects are gone.
    EXPECT_EQ(ProjectStore::deleteMarkedQuestion(dm()), u"确实要删除选择的工程吗？"_s);

    StoreOutcome outcome;
    {
        // Records each progress text shown while it lives; exactly one is expected for this
        // command.
        const TextRecordingJobRunner runner;
        outcome = ProjectStore::deleteMarkedProjects(dm(), {});
        EXPECT_EQ(runner.texts, QStringList{u"正在删除选择的工程，请稍候..."_s});
    }

    ASSERT_TRUE(outcome.done) << outcome.message.toStdString();
    // Several projects share one archive, named after the first with the count in parentheses.
    EXPECT_EQ(QFileInfo(outcome.archive).fileName(), u"删除工程 甲 等(2个工程)-"_s + Today + u"-ZIROVU.rar"_s);
    EXPECT_EQ(contentOf(outcome.archive).files, (QStringList{u"a.kova"_s, u"c.kova"_s, u"info.ini"_s}));
    EXPECT_EQ(rows(u"select GCMC from glXMGL where ZLID=FLID"_s), QStringList{u"乙"_s});
    EXPECT_EQ(QDir(workFolder()).entryList({u"*.kova"_s}), QStringList{u"b.kova"_s});
    EXPECT_EQ(ProjectStore::deleteMarkedQuestion(dm()), QString());
}

TEST_F(ProjectStoreTest, AnArchiveThatCannotBeWrittenDestroysNothing)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100, 200});
    registerWorkFolder();
    const StoreProject a = project(u"a.kova"_s);
    // A plain file takes the recycle-bin folder's place, so no archive can be written there.
    QDir(ProjectStore::recycleBinFolder()).removeRecursively();
    ASSERT_TRUE(writeFile(AppPath + u"回收站"_s, "a file where the folder should be"));
    const QStringList before = rows(u"select ID,GCZJ from glXMGL"_s);

    // Both a whole and a one-sub-project deletion are tried; each must fail with its message and
    // delete nothing.
    const QList<QList<int>> choices = {subProjectIds(a.id), {subProjectIds(a.id).first()}};
    for (const QList<int> &chosen : choices) {
        const StoreOutcome outcome = ProjectStore::deleteProject(dm(), a, chosen, {});
        EXPECT_FALSE(outcome.done);
        EXPECT_TRUE(outcome.message.startsWith(u"删除工程失败："_s)) << outcome.message.toStdString();
    }

    EXPECT_EQ(rows(u"select ID,GCZJ from glXMGL"_s), before);
    // The project row still has GCZJ 0, and both sub-projects are unchanged.
    EXPECT_EQ(itemRows(a.file), (QStringList{u"1|甲|0"_s, u"2|甲2|100"_s, u"3|甲3|200"_s}));
    EXPECT_EQ(stagingFolders(), QStringList());
    QFile::remove(AppPath + u"回收站"_s);
}

TEST_F(ProjectStoreTest, WhenTheEditedFileCannotBePackedNothingChanges)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100, 200});
    registerWorkFolder();
    const StoreProject a = project(u"a.kova"_s);
    const QByteArray file = readFile(a.file);
    const QStringList before = rows(u"select ID,GCZJ from glXMGL"_s);
    // The name the partial deletion's archive would get today; its existence shows the deletion
    // has got past writing the archive.
    const QString deletionArchive =
        ProjectStore::recycleBinFolder() + ProjectStore::deletionArchiveName(a.name, QDate::currentDate());
    const QStringList workingCopies = QDir(UserDataPath).entryList({u"*.lsdt"_s});

    struct PackingCase {
        const char *name;
        std::function<bool()> packing; // holds once the edited copy is being packed
        std::function<StoreOutcome()> command;
        QString failure;
    };
    // The partial delete fails after its recycle-bin archive exists, yet that archive must be gone
    // afterwards too, as the empty recycleBin check requires.
    const QList<PackingCase> cases = {
        {"partial delete, after the recycle-bin archive is written",
         [&] { return QFileInfo::exists(deletionArchive); },
         [&] { return ProjectStore::deleteProject(dm(), a, {a.subProjects.first().registerId}, {}); }, u"删除工程失败："_s},
        {"partial copy", {},
         [&] { return ProjectStore::copyProject(dm(), a, {a.subProjects.first().registerId}, u"乙"_s); }, u"复制工程失败："_s},
    };
    for (const PackingCase &packing : cases) {
        SCOPED_TRACE(packing.name);
        StoreOutcome outcome;
        {
            // The runner lives only for this one command.
            const CancellingJobRunner runner(packing.packing);
            outcome = packing.command();
        }
        EXPECT_FALSE(outcome.done);
        EXPECT_TRUE(outcome.message.startsWith(packing.failure)) << outcome.message.toStdString();
        // Nothing of either command remains: file bytes, register, work folder, recycle bin,
        // staging folders and working copies all as before.
        EXPECT_EQ(readFile(a.file), file);
        EXPECT_EQ(rows(u"select ID,GCZJ from glXMGL"_s), before);
        EXPECT_EQ(QDir(workFolder()).entryList({u"*.kova"_s}), QStringList{u"a.kova"_s});
        EXPECT_EQ(recycleBin(), QStringList());
        EXPECT_EQ(stagingFolders(), QStringList());
        EXPECT_EQ(QDir(UserDataPath).entryList({u"*.lsdt"_s}), workingCopies);
    }
}

TEST_F(ProjectStoreTest, CopyingMakesTheCopyTheOnlyMarkedProject)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100, 200});
    // A file already named 甲 复制 forces the copies to take -01 and -02.
    makeProject(u"甲 复制.kova"_s, u"占位"_s, {});
    registerWorkFolder();
    // Marks every project and stamps old versions, so the checks can see the copy become the only
    // marked one and be stamped with AppVersion.
    exec(u"update glXMGL set SZ=1, WJBB1='0.9', WJBB2='0.9' where ZLID=FLID"_s);
    const StoreProject a = project(u"a.kova"_s);

    struct CopyCase {
        const char *name;
        QList<int> positions;
        QString file;
        QStringList fileRows;
        QStringList registerRows; // GCMC|GCZJ|FXPX|WJBB2 of the copy, project row first
    };
    const QList<CopyCase> cases = {
        {"whole", {0, 1}, u"甲 复制-01.kova"_s, {u"1|甲 复制|0"_s, u"2|甲2|100"_s, u"3|甲3|200"_s},
         {u"甲 复制|0|0|"_s + AppVersion, u"甲2|100|1|"_s + AppVersion, u"甲3|200|2|"_s + AppVersion}},
        {"one sub-project", {1}, u"甲 复制-02.kova"_s, {u"1|甲 复制|200"_s, u"3|甲3|200"_s},
         {u"甲 复制|200|0|"_s + AppVersion, u"甲3|200|2|"_s + AppVersion}},
    };
    for (const CopyCase &copy : cases) {
        SCOPED_TRACE(copy.name);
        QList<int> chosen;
        for (int position : copy.positions)
            chosen.append(a.subProjects.at(position).registerId);

        // Spaces around the name are trimmed: the copy's rows show 甲 复制.
        const StoreOutcome outcome = ProjectStore::copyProject(dm(), a, chosen, u" 甲 复制 "_s);

        ASSERT_TRUE(outcome.done) << outcome.message.toStdString();
        // The copy's register rows share this key as FLID.
        const QString key = ProjectRegister::projectKey(outcome.newId);
        EXPECT_EQ(rows(u"select XMLJ from glXMGL where ID=?"_s, {outcome.newId}), QStringList{DefWorkPath + u'/' + copy.file});
        EXPECT_EQ(itemRows(workFolder() + copy.file), copy.fileRows);
        EXPECT_EQ(rows(u"select GCMC,GCZJ,FXPX,WJBB2 from glXMGL where FLID=? order by FXPX"_s, {key}), copy.registerRows);
        // Every sub-project row of the copy has an eight-character ZLID starting with the copy's
        // key.
        EXPECT_EQ(rows(u"select count(*) from glXMGL where FLID=? and ZLID<>FLID and (length(ZLID)<>8 or ZLID not like ?)"_s,
                       {key, QVariant(key + u'%')}),
                  QStringList{u"0"_s});
        EXPECT_EQ(rows(u"select ID from glXMGL where SZ<>0"_s), QStringList{QString::number(outcome.newId)});
    }
    // The one-sub-project copy keeps only the GCL rows of sub-project 3.
    EXPECT_EQ(linesInFile(dm(), workFolder() + u"甲 复制-02.kova"_s, u"select GCID from GCL"_s), QStringList{u"3"_s});
}

TEST_F(ProjectStoreTest, CopyingRefusesAnEmptyNameOrChoice)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100});
    registerWorkFolder();
    const StoreProject a = project(u"a.kova"_s);
    EXPECT_EQ(ProjectStore::copyProject(dm(), a, {}, u"新"_s).message, u"请选择要复制的工程或分项。"_s);
    // A name made only of spaces counts as empty.
    EXPECT_EQ(ProjectStore::copyProject(dm(), a, subProjectIds(a.id), u"  "_s).message, u"粘贴的工程名称不能为空。"_s);
    EXPECT_EQ(QDir(workFolder()).entryList({u"*.kova"_s}), QStringList{u"a.kova"_s});
}

TEST_F(ProjectStoreTest, TidyingMovesOnlyUnregisteredFilesThatAreNotOpen)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100});
    registerWorkFolder();
    // Stored with "\" and through the program folder's own name, as older rows may be.
    exec(u"update glXMGL set XMLJ=? where ZLID=FLID"_s, {u".\\工程文件\\a.kova"_s});
    // a is registered under that older form, so tidying finds nothing to move and writes no
    // archive.
    EXPECT_TRUE(ProjectStore::tidyWorkFolder(dm(), {}).done);
    EXPECT_EQ(recycleBin(), QStringList());

    makeProject(u"b.kova"_s, u"乙"_s, {50, 60});
    makeProject(u"c.kova"_s, u"丙"_s, {50});
    // Not a project file, but unregistered, so it is moved as well.
    ASSERT_TRUE(writeFile(workFolder() + u"d.kova"_s, "not a project"));
    // c is unregistered but reported open, so it stays; the open check receives canonical paths.
    const QString open = FileNames::canonicalPath(workFolder() + u"c.kova"_s);

    const StoreOutcome outcome = ProjectStore::tidyWorkFolder(dm(), [&](const QString &file) { return file == open; });

    ASSERT_TRUE(outcome.done) << outcome.message.toStdString();
    // The count in the name covers both files moved, b and d.
    EXPECT_EQ(QFileInfo(outcome.archive).fileName(), u"整理目录［工程文件］(2个工程)-"_s + Today + u"-ZIROVU.rar"_s);
    const ArchiveContent content = contentOf(outcome.archive);
    EXPECT_EQ(content.files, (QStringList{u"b.kova"_s, u"d.kova"_s, u"info.ini"_s}));
    // Only b gets a project entry in the index, with XMLJ its file name; d gets none.
    EXPECT_TRUE(content.index.contains(u"[工程001]\nGCPC=\nGCMC=乙\n"_s)) << content.index.toStdString();
    EXPECT_TRUE(content.index.contains(u"XMLJ=b.kova\nZLID01=002\n"_s));
    EXPECT_FALSE(content.index.contains(u"工程002"_s));
    EXPECT_EQ(QDir(workFolder()).entryList({u"*.kova"_s}), (QStringList{u"a.kova"_s, u"c.kova"_s}));
    // The question names the work folder by its canonical path.
    EXPECT_TRUE(ProjectStore::tidyQuestion().contains(FileNames::canonicalPath(workFolder())));
}

TEST_F(ProjectStoreTest, TidyingLeavesLinksAndWhatTheyPointToAlone)
{
    makeProject(u"a.kova"_s, u"甲"_s, {100});
    registerWorkFolder();
    QTemporaryDir outside;
    const QString notes = outside.filePath(u"notes.txt"_s);
    ASSERT_TRUE(writeFile(notes, "the user's notes"));
    const QString project = outside.filePath(u"elsewhere.kova"_s);
    ASSERT_TRUE(QFile::copy(workFolder() + u"a.kova"_s, project));
    // Links to a file outside, to a project outside, to nothing, to a registered file and to a
    // folder outside, plus a real folder named like a project file.
    ASSERT_TRUE(QFile::link(notes, workFolder() + u"notes.kova"_s));
    ASSERT_TRUE(QFile::link(project, workFolder() + u"linked.kova"_s));
    ASSERT_TRUE(QFile::link(outside.filePath(u"missing"_s), workFolder() + u"dangling.kova"_s));
    ASSERT_TRUE(QFile::link(workFolder() + u"a.kova"_s, workFolder() + u"registered.kova"_s));
    ASSERT_TRUE(QDir(outside.path()).mkdir(u"folder"_s));
    ASSERT_TRUE(QFile::link(outside.filePath(u"folder"_s), workFolder() + u"folder.kova"_s));
    ASSERT_TRUE(QDir(workFolder()).mkdir(u"own.kova"_s));
    makeProject(u"b.kova"_s, u"乙"_s, {50});

    const StoreOutcome outcome = ProjectStore::tidyWorkFolder(dm(), {});

    ASSERT_TRUE(outcome.done) << outcome.message.toStdString();
    // Only b, a real unregistered file, is moved.
    EXPECT_EQ(contentOf(outcome.archive).files, (QStringList{u"b.kova"_s, u"info.ini"_s}));
    EXPECT_EQ(readFile(notes), "the user's notes");
    EXPECT_TRUE(QFileInfo(project).isFile());
    EXPECT_TRUE(QFileInfo(workFolder() + u"a.kova"_s).isFile());
    // Every link that was not a folder link is still in place, with a.kova.
    EXPECT_EQ(QDir(workFolder()).entryList({u"*.kova"_s}, QDir::Files | QDir::System, QDir::Name),
              (QStringList{u"a.kova"_s, u"dangling.kova"_s, u"linked.kova"_s, u"notes.kova"_s, u"registered.kova"_s}));
    // Each link, the folder link included, is named in the message.
    for (const QString &link : {u"dangling.kova"_s, u"linked.kova"_s, u"notes.kova"_s, u"registered.kova"_s, u"folder.kova"_s})
        EXPECT_TRUE(outcome.message.contains(link)) << outcome.message.toStdString();
    EXPECT_TRUE(QFileInfo(workFolder() + u"folder.kova"_s).isSymLink());
    EXPECT_TRUE(QFileInfo(outside.filePath(u"folder"_s)).isDir());
    // A folder of the user's own is no project file: left alone and not named.
    EXPECT_TRUE(QFileInfo(workFolder() + u"own.kova"_s).isDir());
    EXPECT_FALSE(outcome.message.contains(u"own.kova"_s)) << outcome.message.toStdString();
}

TEST_F(ProjectStoreTest, AProjectWithAVeryLongNameIsDeletedIntoNumberedArchives)
{
    // 80 copies of a character three bytes long in UTF-8 make 240 bytes, so the archive name must
    // be shortened to stay within 255 bytes.
    const QString name(80, u'长');
    makeProject(u"a.kova"_s, name, {100, 200});
    makeProject(u"b.kova"_s, name, {100});
    registerWorkFolder();
    const StoreProject a = project(u"a.kova"_s);
    const StoreProject b = project(u"b.kova"_s);

    const QList<StoreOutcome> outcomes = {ProjectStore::deleteProject(dm(), a, {subProjectIds(a.id).first()}, {}),
                                          ProjectStore::deleteProject(dm(), b, subProjectIds(b.id), {})};

    QStringList archives;
    for (const StoreOutcome &outcome : outcomes) {
        ASSERT_TRUE(outcome.done) << outcome.message.toStdString();
        const QString archive = QFileInfo(outcome.archive).fileName();
        EXPECT_LE(archive.toUtf8().size(), 255);
        EXPECT_TRUE(archive.startsWith(u"删除工程 长长长"_s)) << archive.toStdString();
        archives.append(archive);
    }
    EXPECT_TRUE(archives.at(0).endsWith(u"-"_s + Today + u"-ZIROVU.rar"_s)) << archives.at(0).toStdString();
    // chopped(4) drops .rar: the second archive is the first's shortened name with -01 added, so
    // numbering still works after shortening.
    EXPECT_EQ(archives.at(1), archives.at(0).chopped(4) + u"-01.rar"_s);
    EXPECT_EQ(recycleBin().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(b.file));
}

// The process's locale set to C while it lives, as with LANG naming a locale not installed.
class CLocale
{
public:
    // The current setting is copied into a string before it is changed, since the text setlocale
    // returns can be overwritten by its next call.
    CLocale()
        : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        std::setlocale(LC_ALL, "C");
    }
    // Restores the saved setting when the test ends.
    ~CLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    // Not copyable, so the setting is restored exactly once.
    CLocale(const CLocale &) = delete;
    CLocale &operator=(const CLocale &) = delete;

private:
    std::string m_previous;
};

TEST_F(ProjectStoreTest, ArchivesOfChineseFileNamesWorkWhateverTheLocale)
{
    const CLocale locale;
    makeProject(u"工程甲.kova"_s, u"甲"_s, {100, 200});
    makeProject(u"工程丙.kova"_s, u"丙"_s, {100});
    registerWorkFolder();
    const StoreProject a = project(u"工程甲.kova"_s);
    // Marks only 工程丙; coalesce turns the NULL that like gives for a row without XMLJ into 0.
    exec(u"update glXMGL set SZ=coalesce(XMLJ like '%工程丙.kova',0)"_s);
    QString error;
    const QString package = AppPath + u"temp/导出-ZIROVU.rar"_s;
    // Made after registering, so 工程乙 is the one unregistered file tidying moves.
    makeProject(u"工程乙.kova"_s, u"乙"_s, {50});

    struct LocaleCase {
        const char *name;
        std::function<StoreOutcome()> command;
        QStringList members;
    };
    // Each command archives a Chinese file name, and the archive's member list must show it
    // intact.
    const QList<LocaleCase> cases = {
        {"partial delete", [&] { return ProjectStore::deleteProject(dm(), a, {subProjectIds(a.id).first()}, {}); },
         {u"info.ini"_s, u"工程甲.kova"_s}},
        {"tidy", [&] { return ProjectStore::tidyWorkFolder(dm(), {}); }, {u"info.ini"_s, u"工程乙.kova"_s}},
        {"export", [&] {
             // error receives any failure of markedProjects.
             StoreOutcome outcome = ProjectPackages::exportPackage(dm(), ProjectPackages::markedProjects(dm().acSys(), &error),
                                                                   package);
             return outcome;
         }, {u"info.ini"_s, u"工程丙.kova"_s}},
    };
    for (const LocaleCase &command : cases) {
        SCOPED_TRACE(command.name);
        const StoreOutcome outcome = command.command();
        ASSERT_TRUE(outcome.done) << outcome.message.toStdString();
        EXPECT_EQ(contentOf(outcome.archive).files, command.members);
    }
    QFile::remove(package);
}

} // namespace
