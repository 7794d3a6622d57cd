// The record a store command leaves for the next start (Data/store-pending.json), written by
// hand or by a command stopped half-way, against real links, pipes and folders.
#include "StoreTestFixture.h"

#include "app/startup/StartupSequence.h"
#include "core/data/RegularFiles.h"
#include "core/store/ProjectPackages.h"
#include "core/store/ProjectStore.h"
#include "core/store/StoreJournal.h"

#include "ChildProcess.h"
#include "PipeWatch.h"
#include "ReadOnlyFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Killed = 9;

void killWhenRemovingAFile(const char *step)
{
    if (std::strcmp(step, "removing a file") == 0)
        ::_exit(Killed);
}

void killWhenAFileIsPut(const char *step)
{
    if (std::strcmp(step, "file put") == 0)
        ::_exit(Killed);
}

// A FAT file system (as on a USB stick: names found in any case) in an image mounted through
// FUSE at a folder of its own while the object lives; isMounted() false where the machine has
// no tools or no right to mount it.
class FatFolder
{
public:
    explicit FatFolder(const QString &root)
        : m_image(root + u"/fat.img"_s)
        , m_folder(root + u"/fat"_s)
    {
        const QString mkfs = QStandardPaths::findExecutable(u"mkfs.vfat"_s);
        const QString fusefat = QStandardPaths::findExecutable(u"fusefat"_s);
        if (mkfs.isEmpty() || fusefat.isEmpty() || !QDir().mkpath(m_folder))
            return;
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(8 * 1024 * 1024))
            return;
        image.close();
        m_mounted = QProcess::execute(mkfs, {u"-n"_s, u"KOVA"_s, m_image}) == 0
            && QProcess::execute(fusefat, {u"-o"_s, u"rw+"_s, m_image, m_folder}) == 0 && isFat();
    }
    ~FatFolder()
    {
        if (m_mounted && ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH) != 0)
            QProcess::execute(u"fusermount"_s, {u"-u"_s, m_folder});
    }
    FatFolder(const FatFolder &) = delete;
    FatFolder &operator=(const FatFolder &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_folder; }

private:
    bool isFat() const
    {
        struct stat folder {};
        struct stat parent {};
        return ::stat(QFile::encodeName(m_folder).constData(), &folder) == 0
            && ::stat(QFile::encodeName(QFileInfo(m_folder).path()).constData(), &parent) == 0
            && folder.st_dev != parent.st_dev;
    }

    QString m_image;
    QString m_folder;
    bool m_mounted = false;
};

bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

class StoreRecordTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        makeProject(u"a.kova"_s, u"甲"_s, {100});
        makeProject(u"b.kova"_s, u"乙"_s, {50});
        registerWorkFolder();
        dm().SaveSystemDatabaseIfChanged();
    }

    static void writeRecord(const QStringList &files, const QJsonArray &projects = {})
    {
        const QJsonObject root{{u"files"_s, QJsonArray::fromStringList(files)}, {u"projects"_s, projects}};
        ASSERT_TRUE(writeFile(StoreJournal::recordPath(), QJsonDocument(root).toJson()));
    }

    // Starts the program afresh on the same folders (the program folder reached through
    // appPath when given); what the start has to tell the user.
    QStringList restart(const QString &appPath = {})
    {
        dm().CloseSystemDatabases();
        StartupSequence startup(dm());
        started = !startup.run(appPath.isEmpty() ? fixture.appPath() : appPath, fixture.documentsPath()).has_value();
        return startup.takeMessages();
    }

    // A link elsewhere to the program folder, with a trailing "/".
    QString programFolderLink()
    {
        const QString link = elsewhere.filePath(u"program-link"_s);
        EXPECT_TRUE(makeLink(QDir::cleanPath(fixture.appPath()), link));
        return link + u'/';
    }

    QStringList registeredFiles()
    {
        QStringList files = rows(u"select XMLJ from glXMGL where ZLID=FLID"_s);
        files.sort();
        return files;
    }

    static QString setAsideRecord() { return AppPath + u"Data/store-pending-set-aside.json"_s; }

    QTemporaryDir elsewhere;
    bool started = false;
};

// Whatever the record names, the start removes only unregistered regular project files directly
// in a work folder, and names every other path it was given.
TEST_F(StoreRecordTest, RecoveryRemovesOnlyUnregisteredProjectFilesOfTheWorkFolders)
{
    const QString outside = elsewhere.filePath(u"x.kova"_s);
    const QString climbing = QDir::cleanPath(AppPath + u"工程文件/../../x.kova"_s);
    const QString behindFolderLink = elsewhere.filePath(u"inner/y.kova"_s);
    const QString linkTarget = elsewhere.filePath(u"z.kova"_s);
    const QString library = AppPath + u"定额库/设备材料库/新库.jgsc"_s;
    for (const QString &file : {outside, climbing, behindFolderLink, linkTarget, library})
        ASSERT_TRUE(writeFile(file, "keep"));
    ASSERT_TRUE(makeLink(elsewhere.filePath(u"inner"_s), workFolder() + u"folder-link"_s));
    ASSERT_TRUE(makeLink(linkTarget, workFolder() + u"link.kova"_s));
    ASSERT_TRUE(makeLink(AppPath, elsewhere.filePath(u"program-link"_s)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(workFolder() + u"pipe.kova"_s).constData(), 0600), 0);
    // A device node of its own (the same device as /dev/null) where the test may make one.
    const QString device = elsewhere.filePath(u"null"_s);
    const bool deviceMade = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_TRUE(writeFile(workFolder() + u"c.kova"_s, "an unregistered copy"));
    const QStringList refused = {outside,
                                 u"./工程文件/../../x.kova"_s,
                                 u"./工程文件/folder-link/y.kova"_s,
                                 u"./Data/GL.xgl"_s,
                                 u"./定额库/设备材料库/新库.jgsc"_s,
                                 u"./BZ/GL.bgl"_s,
                                 u"./datakeys.ini"_s,
                                 elsewhere.filePath(u"program-link/工程文件/a.kova"_s),
                                 u"./工程文件/link.kova"_s,
                                 u"./工程文件/pipe.kova"_s,
                                 u"c.kova"_s,
                                 device};
    writeRecord(refused + QStringList{u"./工程文件/c.kova"_s});

    const QStringList messages = restart();

    ASSERT_TRUE(started);
    for (const QString &file : QStringList{outside, climbing, behindFolderLink, linkTarget, library, AppPath + u"Data/GL.xgl"_s,
                                AppPath + u"BZ/GL.bgl"_s, AppPath + u"datakeys.ini"_s, workFolder() + u"a.kova"_s,
                                workFolder() + u"link.kova"_s, workFolder() + u"pipe.kova"_s})
        EXPECT_TRUE(RegularFiles::nameTaken(file)) << file.toStdString();
    if (deviceMade) {
        EXPECT_TRUE(RegularFiles::nameTaken(device));
    }
    EXPECT_FALSE(RegularFiles::nameTaken(workFolder() + u"c.kova"_s));
    EXPECT_EQ(registeredFiles(), (QStringList{u"./工程文件/a.kova"_s, u"./工程文件/b.kova"_s}));
    EXPECT_FALSE(RegularFiles::nameTaken(StoreJournal::recordPath()));
    ASSERT_EQ(messages.size(), 1);
    for (const QString &path : QStringList{outside, climbing, workFolder() + u"link.kova"_s, workFolder() + u"pipe.kova"_s})
        EXPECT_TRUE(messages.first().contains(u"［"_s + QDir::cleanPath(path) + u"］"_s)) << path.toStdString();
    EXPECT_TRUE(messages.first().contains(u"不是普通文件"_s));
    EXPECT_TRUE(messages.first().contains(u"不在工作目录中"_s));
}

// What stands at the record's path and is no record (a pipe, a folder, a file of other text)
// neither stops the start nor the commands after it: it is set aside and the user told.
TEST_F(StoreRecordTest, WhatCannotBeARecordIsSetAsideWithoutWaiting)
{
    const QString record = StoreJournal::recordPath();
    struct Case {
        const char *name;
        std::function<void()> make;
    };
    const QList<Case> cases = {
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(record + u"/inside"_s)); }},
        {"other text", [&] { ASSERT_TRUE(writeFile(record, "not a record")); }},
    };
    for (const Case &recordCase : cases) {
        SCOPED_TRACE(recordCase.name);
        recordCase.make();
        const QStringList messages = restart();
        ASSERT_TRUE(started);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(u"已移到［"_s + setAsideRecord() + u"］"_s)) << messages.first().toStdString();
        EXPECT_FALSE(RegularFiles::nameTaken(record));
        ASSERT_TRUE(RegularFiles::nameTaken(setAsideRecord()));
        QDir(setAsideRecord()).removeRecursively();
        QFile::remove(setAsideRecord());
    }

    PipeWatch pipe(record);
    ASSERT_TRUE(pipe.isMade());
    QStringList messages;
    EXPECT_TRUE(pipe.returnsByItself([&] { messages = restart(); }));
    ASSERT_TRUE(started);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(setAsideRecord()));
    EXPECT_FALSE(RegularFiles::nameTaken(record));

    // Later commands write their records again.
    QString error;
    const std::optional<StoreProject> a = ProjectStore::projectOfRow(dm().acSys(), projectId(u"a.kova"_s), &error);
    ASSERT_TRUE(a.has_value());
    const StoreOutcome deleted = ProjectStore::deleteProject(dm(), *a, {a->subProjects.at(0).registerId}, {});
    EXPECT_TRUE(deleted.done) << deleted.message.toStdString();
    ::unlink(QFile::encodeName(setAsideRecord()).constData());
}

// A registered project that is a link in the work folder, its deletion stopped after the
// register let it go: the next start leaves the file the link points to alone.
TEST_F(StoreRecordTest, AStoppedDeletionOfALinkedProjectKeepsWhatTheLinkPointsTo)
{
    const QString target = AppPath + u"相关文件/t.kova"_s;
    ASSERT_TRUE(QFile::rename(workFolder() + u"b.kova"_s, target));
    ASSERT_TRUE(makeLink(u"../相关文件/t.kova"_s, workFolder() + u"b.kova"_s));
    exec(u"update glXMGL set SZ=case when XMLJ=? then 1 else 0 end"_s, {u"./工程文件/b.kova"_s});
    dm().SaveSystemDatabaseIfChanged();

    const ChildEnd end = runInChild([&] {
        StoreJournal::setStepHook(killWhenRemovingAFile);
        return QByteArray::number(ProjectStore::deleteMarkedProjects(dm(), {}).done);
    });
    ASSERT_EQ(end.exitCode, Killed);
    const QStringList messages = restart();

    ASSERT_TRUE(started);
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_TRUE(RegularFiles::isLink(workFolder() + u"b.kova"_s));
    EXPECT_EQ(registeredFiles(), QStringList{u"./工程文件/a.kova"_s});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(workFolder() + u"b.kova"_s));
}

// Without a register read from its file the start removes nothing the record names: a missing
// register starts empty, and the record is set aside so that the empty register never meets it;
// an unreadable one stops the start, and the record waits.
TEST_F(StoreRecordTest, WithoutARegisterReadTheRecordRemovesNothing)
{
    const QString registerFile = AppPath + u"Data/GL.xgl"_s;
    struct Case {
        const char *name;
        std::function<void()> spoil;
        bool starts;
    };
    const QList<Case> cases = {
        {"unreadable", [&] { ASSERT_TRUE(writeFile(registerFile, "not a data file")); }, false},
        {"missing", [&] { ASSERT_TRUE(QFile::remove(registerFile)); }, true},
    };
    for (const Case &registerCase : cases) {
        SCOPED_TRACE(registerCase.name);
        writeRecord({u"./工程文件/a.kova"_s, u"./工程文件/b.kova"_s});
        registerCase.spoil();

        const QStringList messages = restart();

        ASSERT_EQ(started, registerCase.starts);
        EXPECT_TRUE(QFileInfo(workFolder() + u"a.kova"_s).isFile());
        EXPECT_TRUE(QFileInfo(workFolder() + u"b.kova"_s).isFile());
        EXPECT_EQ(RegularFiles::nameTaken(StoreJournal::recordPath()), !started);
        EXPECT_EQ(QFileInfo(setAsideRecord()).isFile(), started);
        if (started) {
            EXPECT_TRUE(messages.join(u'\n').contains(registerFile + u"］缺失或无法读取"_s)) << messages.join(u'\n').toStdString();
            // The next start finds no record to carry out.
            EXPECT_EQ(restart(), QStringList());
            EXPECT_TRUE(QFileInfo(workFolder() + u"a.kova"_s).isFile());
        }
    }
}

// A record being renamed into place when the run stopped leaves its temporary file; the start
// removes it and nothing else of like name.
TEST_F(StoreRecordTest, TheStartRemovesARecordLeftHalfWritten)
{
    const QString data = AppPath + u"Data/"_s;
    ASSERT_TRUE(writeFile(data + u"store-pending.json.Ab12Cd"_s, "{\"files\":["));
    ASSERT_TRUE(writeFile(data + u"store-pending.json.old"_s, "kept"));
    ASSERT_TRUE(writeFile(elsewhere.filePath(u"kept"_s), "kept"));
    ASSERT_TRUE(makeLink(elsewhere.filePath(u"kept"_s), data + u"store-pending.json.Zz99Zz"_s));

    EXPECT_EQ(restart(), QStringList());

    EXPECT_FALSE(RegularFiles::nameTaken(data + u"store-pending.json.Ab12Cd"_s));
    EXPECT_TRUE(QFileInfo(data + u"store-pending.json.old"_s).isFile());
    EXPECT_TRUE(RegularFiles::isLink(data + u"store-pending.json.Zz99Zz"_s));
    EXPECT_TRUE(QFileInfo(elsewhere.filePath(u"kept"_s)).isFile());
}

// The names an import records at once are free of each other as well as of the folder's files.
TEST_F(StoreRecordTest, ProjectsOfOneNameImportedTogetherGetNamesOfTheirOwn)
{
    exec(u"update glXMGL set SZ=case when XMLJ=? then 1 else 0 end"_s, {u"./工程文件/a.kova"_s});
    QString error;
    const QList<ProjectPackages::MarkedProject> marked = ProjectPackages::markedProjects(dm().acSys(), &error);
    const QStringList packages = {elsewhere.filePath(u"一-ZIROVU.rar"_s), elsewhere.filePath(u"二-ZIROVU.rar"_s)};
    for (const QString &package : packages)
        ASSERT_TRUE(ProjectPackages::exportPackage(dm(), marked, package).done);

    ProjectPackages::PackageImport import(dm());
    ASSERT_TRUE(import.stage(packages, &error)) << error.toStdString();
    const StoreOutcome imported = import.importChosen();

    ASSERT_TRUE(imported.done);
    EXPECT_EQ(imported.message, QString());
    EXPECT_EQ(registeredFiles(), (QStringList{u"./工程文件/a-01.kova"_s, u"./工程文件/a-02.kova"_s, u"./工程文件/a.kova"_s,
                                              u"./工程文件/b.kova"_s}));
    EXPECT_FALSE(RegularFiles::nameTaken(StoreJournal::recordPath()));
}

// A record written by hand reaches a registered project by a spelling other than the
// register's: the start leaves the project and its file alone.
TEST_F(StoreRecordTest, ARecordCannotRemoveARegisteredProjectByAnotherSpelling)
{
    const QString realFolder = workFolder();
    const QString workLink = elsewhere.filePath(u"work-link"_s);
    ASSERT_TRUE(makeLink(QDir::cleanPath(realFolder), workLink));
    // b is registered in a work folder known by a link; the record holds its real path.
    exec(u"update glXMGL set XMLJ=? where XMLJ=?"_s, {QString(workLink + u"/b.kova"_s), u"./工程文件/b.kova"_s});
    exec(u"insert into glGZML(ML) values (?)"_s, {workLink});
    dm().SaveSystemDatabaseIfChanged();
    // The program folder is reached through a link, so the register's "./工程文件/a.kova" is
    // too; the record holds the real path.
    const QString programLink = programFolderLink();
    QString nul = u"./工程文件/a.kova"_s;
    nul += QChar(0);
    nul += u".kova"_s;
    writeRecord({nul, u"./工程文件/b.kova\n"_s, realFolder + u"a.kova"_s, realFolder + u"b.kova"_s});

    const QStringList messages = restart(programLink);

    ASSERT_TRUE(started);
    EXPECT_TRUE(QFileInfo(realFolder + u"a.kova"_s).isFile());
    EXPECT_TRUE(QFileInfo(realFolder + u"b.kova"_s).isFile());
    EXPECT_EQ(registeredFiles(), (QStringList{u"./工程文件/a.kova"_s, workLink + u"/b.kova"_s}));
    EXPECT_FALSE(RegularFiles::nameTaken(StoreJournal::recordPath()));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().count(u"含有控制字符"_s), 2) << messages.first().toStdString();
}

// On a file system that finds names in any case, a record naming a registered project in
// another case leaves it alone; the name as written still goes.
TEST_F(StoreRecordTest, ACaseVariantOnAFatWorkFolderLeavesTheProjectAlone)
{
    FatFolder fat(elsewhere.path());
    if (!fat.isMounted())
        GTEST_SKIP() << "no FAT file system can be mounted here (mkfs.vfat and fusefat, as root)";
    const QString registered = fat.path() + u"/p1.kova"_s;
    ASSERT_TRUE(QFile::copy(workFolder() + u"b.kova"_s, registered));
    ASSERT_TRUE(QFileInfo(fat.path() + u"/P1.KOVA"_s).isFile()) << "the file system tells case apart";
    ASSERT_TRUE(writeFile(fat.path() + u"/left.kova"_s, "an unregistered copy"));
    exec(u"update glXMGL set XMLJ=? where XMLJ=?"_s, {registered, u"./工程文件/b.kova"_s});
    exec(u"insert into glGZML(ML) values (?)"_s, {fat.path()});
    dm().SaveSystemDatabaseIfChanged();
    writeRecord({fat.path() + u"/P1.KOVA"_s, fat.path() + u"/P1.kova"_s, fat.path() + u"/left.kova"_s});

    const QStringList messages = restart();

    ASSERT_TRUE(started);
    EXPECT_TRUE(QFileInfo(registered).isFile());
    EXPECT_EQ(readFile(registered), readFile(workFolder() + u"b.kova"_s));
    EXPECT_FALSE(RegularFiles::nameTaken(fat.path() + u"/left.kova"_s));
    EXPECT_EQ(registeredFiles(), (QStringList{u"./工程文件/a.kova"_s, registered}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().count(u"大小写不同"_s), 2) << messages.first().toStdString();
}

// A command stopped half-way in a program folder reached through a link (as ~/Documents
// often is) is completed at the next start: what the register does not name goes.
TEST_F(StoreRecordTest, AStoppedCommandThroughALinkIsCompleted)
{
    const QString programLink = programFolderLink();
    const QString package = elsewhere.filePath(u"包-ZIROVU.rar"_s);
    exec(u"update glXMGL set SZ=case when XMLJ=? then 1 else 0 end"_s, {u"./工程文件/a.kova"_s});
    QString error;
    ASSERT_TRUE(ProjectPackages::exportPackage(dm(), ProjectPackages::markedProjects(dm().acSys(), &error), package).done);
    exec(u"update glXMGL set SZ=1 where ZLID=FLID"_s);
    dm().SaveSystemDatabaseIfChanged();
    struct Case {
        const char *name;
        StoreJournal::StepHook kill;
        std::function<bool()> command;
        QStringList registeredAfter;
        QStringList filesAfter;
    };
    const QList<Case> cases = {
        {"import", killWhenAFileIsPut, [&] {
             ProjectPackages::PackageImport import(dm());
             QString why;
             return import.stage({package}, &why) && import.importChosen().done;
         }, {u"./工程文件/a.kova"_s, u"./工程文件/b.kova"_s}, {u"a.kova"_s, u"b.kova"_s}},
        {"delete", killWhenRemovingAFile, [&] { return ProjectStore::deleteMarkedProjects(dm(), {}).done; }, {}, {}},
    };
    for (const Case &stopped : cases) {
        SCOPED_TRACE(stopped.name);
        ASSERT_EQ(restart(programLink), QStringList());
        ASSERT_EQ(AppPath, programLink);

        const ChildEnd end = runInChild([&] {
            StoreJournal::setStepHook(stopped.kill);
            return QByteArray::number(stopped.command());
        });
        ASSERT_EQ(end.exitCode, Killed);
        const QStringList messages = restart(programLink);

        ASSERT_TRUE(started);
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(registeredFiles(), stopped.registeredAfter);
        EXPECT_EQ(QDir(workFolder()).entryList({u"*.kova"_s}, QDir::Files), stopped.filesAfter);
        EXPECT_FALSE(RegularFiles::nameTaken(StoreJournal::recordPath()));
    }
}

// Projects whose files cannot be removed (a read-only work folder) stay registered, the user
// is told which, and no record is left for the next start to carry out.
TEST_F(StoreRecordTest, DeletingInAReadOnlyWorkFolderKeepsTheProjects)
{
    struct Case {
        const char *name;
        std::function<StoreOutcome()> remove;
        QStringList named;
    };
    const QList<Case> cases = {
        {"one project", [&] {
             QString error;
             const std::optional<StoreProject> a = ProjectStore::projectOfRow(dm().acSys(), projectId(u"a.kova"_s), &error);
             return ProjectStore::deleteProject(dm(), a.value(), subProjectIds(a->id), {});
         }, {u"a.kova"_s}},
        {"marked projects", [&] {
             exec(u"update glXMGL set SZ=1 where ZLID=FLID"_s);
             return ProjectStore::deleteMarkedProjects(dm(), {});
         }, {u"a.kova"_s, u"b.kova"_s}},
    };
    const QStringList before = registeredFiles();
    for (const Case &deletion : cases) {
        SCOPED_TRACE(deletion.name);
        StoreOutcome outcome;
        {
            const ReadOnlyFolders readOnly({workFolder()});
            if (!readOnly.holds())
                GTEST_SKIP() << "the work folder cannot be made read-only here";
            outcome = deletion.remove();
        }

        EXPECT_FALSE(outcome.done);
        EXPECT_TRUE(outcome.message.contains(u"无法删除"_s)) << outcome.message.toStdString();
        for (const QString &name : deletion.named)
            EXPECT_TRUE(outcome.message.contains(u"［"_s + workFolder() + name + u"］"_s)) << outcome.message.toStdString();
        EXPECT_EQ(outcome.archive, QString());
        EXPECT_EQ(recycleBin(), QStringList());
        EXPECT_EQ(registeredFiles(), before);
        EXPECT_FALSE(RegularFiles::nameTaken(StoreJournal::recordPath()));
        // The register saved to its file names them too.
        EXPECT_EQ(restart(), QStringList());
        EXPECT_EQ(registeredFiles(), before);
        EXPECT_TRUE(QFileInfo(workFolder() + u"a.kova"_s).isFile());
        EXPECT_TRUE(QFileInfo(workFolder() + u"b.kova"_s).isFile());
    }
}

// A record far larger than any command writes is set aside unread; the paths a record names
// are shown cut, and only the first of many.
TEST_F(StoreRecordTest, AHugeRecordIsNeitherReadNorShownWhole)
{
    {
        QFile record(StoreJournal::recordPath());
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        ASSERT_TRUE(record.write(R"({"files":[],"projects":[]})") > 0);
        ASSERT_TRUE(record.resize(qint64(3) << 30)); // sparse: takes no room on the disk
    }
    QStringList messages = restart();
    ASSERT_TRUE(started);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"过大"_s)) << messages.first().toStdString();
    EXPECT_TRUE(QFileInfo(setAsideRecord()).isFile());
    ASSERT_TRUE(QFile::remove(setAsideRecord()));

    const QString longPath = u"工程文件/"_s + QString(1024 * 1024, u'长') + u".kova"_s;
    QStringList many{longPath};
    for (int n = 0; n < 1000; ++n)
        many.append(u"p%1.kova"_s.arg(n));
    writeRecord(many);
    messages = restart();
    ASSERT_TRUE(started);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_LT(messages.first().size(), 20000);
    EXPECT_TRUE(messages.first().contains(u"［工程文件/长长"_s));
    EXPECT_TRUE(messages.first().contains(u"长…长"_s));
    EXPECT_TRUE(messages.first().contains(u"［p0.kova］"_s));
    EXPECT_FALSE(messages.first().contains(u"［p999.kova］"_s));
    EXPECT_FALSE(RegularFiles::nameTaken(StoreJournal::recordPath()));
}

} // namespace
