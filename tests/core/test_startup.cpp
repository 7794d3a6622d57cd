/*
 * Tests the start-up sequence against the temporary program folder and documents folder of
 * ProgramFolderFixture. Each start closes the system databases, runs a new StartupSequence, and
 * collects the messages it returned instead of showing them. The tests check the folders and
 * globals a start sets, and the default work folder of a per-user copy. They also check which
 * working copies and temporary leftovers are removed, and how the system database is recovered
 * from its working copy, its container or the template. A failed start comes back as a
 * StartupFailure carrying a message, a caption and a warning flag.
 */
#include "app/startup/StartupSequence.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/uDM.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// m_fixture serves every start within a test, so the files and rows one start leaves are seen by
// the next, as across program runs.
class StartupTest : public ::testing::Test
{
protected:
    // Starts again; what the start had to tell goes to m_messages.
    std::optional<StartupFailure> start(ProgramFolderKind kind = ProgramFolderKind::Own)
    {
        // Closing the system databases first makes each start open them anew from what is on disk.
        m_fixture.dm().CloseSystemDatabases();
        // Kept, as the program keeps it, until the next start.
        m_sequence = std::make_unique<StartupSequence>(m_fixture.dm());
        // kind defaults to Own, the program's own folder; a returned value means the start failed.
        auto failure = m_sequence->run(m_fixture.appPath(), m_fixture.documentsPath(), kind);
        // The messages are taken right after run, so a test sees only those of this start.
        m_messages = m_sequence->takeMessages();
        return failure;
    }

    QString scalar(const QSqlDatabase &db, const QString &sql) { return readValue(db, sql).toString(); }

    QString sys(const QString &sql) { return scalar(m_fixture.dm().acSys(), sql); }

    // The register as "Data/GL.xgl" holds it now, read from a fresh extraction.
    QString packedScalar(const QString &sql)
    {
        // QStringList::value(0) gives an empty string when the extraction yields no lines.
        return linesInFile(m_fixture.dm(), AppPath + QStringLiteral("Data/GL.xgl"), sql).value(0);
    }

    // Each call adds an open-projects row with the same XMID and project path; only the working
    // copy path JYLJ differs.
    void addOpenRow(const QString &workingCopy)
    {
        ASSERT_TRUE(m_fixture.dm().ExecSQL(m_fixture.dm().acSys(),
                                           QStringLiteral("insert into glOpenList (XMID, XMLJ, JYLJ) values (1, ?, ?)"),
                                           {QStringLiteral("./工程文件/a.kova"), workingCopy}));
    }

    ProgramFolderFixture m_fixture;
    std::unique_ptr<StartupSequence> m_sequence;
    QStringList m_messages;
};

TEST_F(StartupTest, FirstStartMakesFoldersAndOpensBothDatabases)
{
    // A fresh folder starts without failure. The test then checks the five folders under AppPath,
    // the path globals, the container and desktop image written, the seeded default work folder
    // and the version row.
    ASSERT_FALSE(start().has_value());
    for (const char *folder : {"Data", "工程文件", "相关文件", "回收站", "temp"})
        EXPECT_TRUE(QFileInfo(AppPath + QString::fromUtf8(folder)).isDir()) << folder;
    EXPECT_EQ(UserDataPath, m_fixture.userDataPath());
    EXPECT_EQ(SysDBFile, UserDataPath + QStringLiteral("temp_GL.lsdt"));
    EXPECT_EQ(InfoDBFile, UserDataPath + QStringLiteral("temp_XX.lsdt"));
    EXPECT_TRUE(QFileInfo::exists(AppPath + QStringLiteral("Data/GL.xgl")));
    EXPECT_TRUE(QFileInfo::exists(AppPath + QStringLiteral("image/desktop.bmp")));
    EXPECT_FALSE(m_fixture.dm().PicClip1.isNull());
    EXPECT_EQ(sys(QStringLiteral("select ML from glGZML where MR<>0")), QStringLiteral("./工程文件"));
    EXPECT_EQ(scalar(m_fixture.dm().acSoftInfo(), QStringLiteral("select BBH from Ver")), QStringLiteral(KOVA_VERSION));
    EXPECT_EQ(AppVersion, QStringLiteral(KOVA_VERSION));
    // For the program's own folder, user files live under AppPath itself.
    EXPECT_EQ(UserFilesPath, AppPath);
    EXPECT_TRUE(m_fixture.dm().programFolderWritable());
    EXPECT_TRUE(m_messages.isEmpty());
}

// An installed program works in a hidden per-user copy: new projects go to a folder among the
// user's documents, while the projects the register holds stay where they are.
TEST_F(StartupTest, PerUserCopyTakesAVisibleDefaultWorkFolder)
{
    ASSERT_FALSE(start().has_value());
    // A project is registered with a path relative to the program folder; the per-user start must
    // leave that path unchanged.
    ASSERT_TRUE(m_fixture.dm().ExecSQL(m_fixture.dm().acSys(), QStringLiteral("insert into glXMGL (GCMC, XMLJ) values (?, ?)"),
                                       {QStringLiteral("某变电站改造"), QStringLiteral("./工程文件/a.kova")}));
    const QString company = m_fixture.documentsPath() + QStringLiteral("/XQSoft/");
    const QString visible = company + QStringLiteral("工程文件");
    // This query lists every work folder as path:flag in PX order, e.g. "./工程文件:0|<visible>:1".
    const QString folders = QStringLiteral("select group_concat(ML || ':' || MR, '|') from (select ML, MR from glGZML order by PX)");

    ASSERT_FALSE(start(ProgramFolderKind::PerUserCopy).has_value());
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_TRUE(QFileInfo(visible).isDir());
    EXPECT_EQ(UserFilesPath, company);
    // The per-user start adds the visible folder as the default and clears the old default's flag.
    // packedScalar reads this from the container, so it was already packed.
    EXPECT_EQ(packedScalar(folders), QStringLiteral("./工程文件:0|") + visible + QStringLiteral(":1"));
    EXPECT_EQ(sys(QStringLiteral("select XMLJ from glXMGL")), QStringLiteral("./工程文件/a.kova"));

    // A user who makes the program's own folder the default again keeps it.
    ASSERT_TRUE(m_fixture.dm().ExecSQL(m_fixture.dm().acSys(),
                                       QStringLiteral("update glGZML set MR=case when ML=? then 1 else 0 end"),
                                       {QStringLiteral("./工程文件")}));
    // A later per-user start keeps the user's choice: the own folder stays the default and the
    // visible one remains with flag 0.
    ASSERT_FALSE(start(ProgramFolderKind::PerUserCopy).has_value());
    EXPECT_EQ(sys(folders), QStringLiteral("./工程文件:1|") + visible + QStringLiteral(":0"));
}

TEST_F(StartupTest, CleanUpKeepsListedWorkingCopiesAndDropsTheRest)
{
    ASSERT_FALSE(start().has_value());
    // elsewhere lies in temp under the program folder, outside UserDataPath.
    const QString elsewhere = m_fixture.appPath() + QStringLiteral("temp/temp_other.lsdt");
    const QString kept = UserDataPath + QStringLiteral("temp_01010101001.lsdt");
    const QString orphan = UserDataPath + QStringLiteral("temp_02020202002.lsdt");
    // Working copies, their -journal files and an .ldb file are written under UserDataPath. Only
    // the kept copy and elsewhere are listed, plus a third row pointing to a copy that was never
    // written.
    const QStringList files = {kept, kept + QStringLiteral("-journal"), orphan, orphan + QStringLiteral("-journal"),
                               UserDataPath + QStringLiteral("x.ldb"), elsewhere};
    for (const QString &file : files)
        ASSERT_TRUE(writeFile(file, "data"));
    addOpenRow(kept);
    addOpenRow(UserDataPath + QStringLiteral("temp_03030303003.lsdt"));
    addOpenRow(elsewhere);

    // A run that ended without shutting down: the next start works from the container.
    ASSERT_FALSE(start().has_value());

    // A listed copy keeps its journal, while the unlisted copy, its journal and the .ldb file go.
    // elsewhere stays even though it is outside UserDataPath.
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_FALSE(QFileInfo::exists(orphan + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(UserDataPath + QStringLiteral("x.ldb")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    // The row whose copy did not exist is dropped, leaving kept and elsewhere in ID order, and the
    // container already holds the same 2 rows.
    EXPECT_EQ(sys(QStringLiteral("select group_concat(JYLJ, '|') from (select JYLJ from glOpenList order by ID)")),
              kept + QLatin1Char('|') + elsewhere);
    EXPECT_EQ(packedScalar(QStringLiteral("select count(*) from glOpenList")), QStringLiteral("2"));
}

// Without the open-projects list no working copy can be told apart: all are kept, and the
// start reports why.
TEST_F(StartupTest, UnreadableOpenListKeepsEveryWorkingCopyAndIsReported)
{
    ASSERT_FALSE(start().has_value());
    // Dropping glOpenList and saving puts a register without the list into the container, so the
    // next start cannot read it.
    ASSERT_TRUE(m_fixture.dm().ExecSQL(m_fixture.dm().acSys(), QStringLiteral("drop table glOpenList")));
    QString error;
    ASSERT_TRUE(m_fixture.dm().SaveSystemDatabase(&error)) << error.toStdString();
    const QString workingCopy = UserDataPath + QStringLiteral("temp_01010101001.lsdt");
    ASSERT_TRUE(writeFile(workingCopy, "data"));
    // The start still succeeds: the working copy stays, one returned message names glOpenList, and
    // the notifier shows nothing.
    ASSERT_FALSE(start().has_value());
    EXPECT_TRUE(QFileInfo::exists(workingCopy));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.at(0).contains(QStringLiteral("glOpenList"))) << m_messages.at(0).toStdString();
    EXPECT_TRUE(m_fixture.notifier().messages.isEmpty());
}

TEST_F(StartupTest, RegisterChangesSurviveACrash)
{
    ASSERT_FALSE(start().has_value());
    // No save or shutdown runs between this insert and the next start, yet that start must find
    // the row.
    ASSERT_TRUE(m_fixture.dm().ExecSQL(m_fixture.dm().acSys(),
                                       QStringLiteral("insert into glXMGL (GCMC, XMLJ) values (?, ?)"),
                                       {QStringLiteral("某变电站改造"), QStringLiteral("./工程文件/a.kova")}));
    ASSERT_FALSE(start().has_value());
    EXPECT_EQ(sys(QStringLiteral("select GCMC from glXMGL")), QStringLiteral("某变电站改造"));
}

TEST_F(StartupTest, StaleSystemWorkingCopyIsReplaced)
{
    ASSERT_FALSE(start().has_value());
    m_fixture.dm().CloseSystemDatabases();
    // With the databases closed, the system working copy is overwritten with text that is no
    // database. The next start must replace it, after which glGZML holds its one seeded row.
    ASSERT_TRUE(writeFile(SysDBFile, "left by a crashed run"));
    ASSERT_FALSE(start().has_value());
    EXPECT_EQ(sys(QStringLiteral("select count(*) from glGZML")), QStringLiteral("1"));
}

TEST_F(StartupTest, MissingSystemDatabaseComesFromTheTemplate)
{
    ASSERT_FALSE(start().has_value());
    // An open-list row is added and the container and desktop image are removed. The next start
    // builds the register from the template, whose list is empty, and writes the image again.
    addOpenRow(UserDataPath + QStringLiteral("temp_01010101001.lsdt"));
    m_fixture.dm().CloseSystemDatabases();
    QFile::remove(AppPath + QStringLiteral("Data/GL.xgl"));
    QFile::remove(AppPath + QStringLiteral("image/desktop.bmp"));
    ASSERT_FALSE(start().has_value());
    EXPECT_EQ(sys(QStringLiteral("select count(*) from glOpenList")), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(AppPath + QStringLiteral("image/desktop.bmp")));
}

TEST_F(StartupTest, DamagedSystemDatabaseEndsTheStart)
{
    // A damaged container makes the start fail with a plain notice rather than a warning.
    ASSERT_TRUE(writeFile(m_fixture.appPath() + QStringLiteral("Data/GL.xgl"), "PK damaged"));
    const auto failure = start();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, QStringLiteral("连接数据库失败，请检查。"));
    EXPECT_EQ(failure->caption, QStringLiteral("提示"));
    EXPECT_FALSE(failure->warning);
}

TEST(StartupFolders, FolderThatCannotBeMadeEndsTheStartWithItsMessage)
{
    // For each folder the start must make, a file of that name sits in its place, under the
    // program folder or the documents folder. Only the Data message adds that the program will
    // close, and the last case blocks a folder one level below.
    const struct {
        const char *blocker; // a file where the folder should be
        bool inDocuments;
        const char *message;
    } cases[] = {
        {"Data", false, "\"Data\"文件夹无法创建,系统将关闭！"},
        {"工程文件", false, "\"工程文件\"文件夹无法创建！"},
        {"相关文件", false, "\"相关文件\"文件夹无法创建！"},
        {"回收站", false, "\"回收站\"文件夹无法创建！"},
        {"temp", false, "\"temp\"文件夹无法创建！"},
        {"XQSoft", true, "\"XQSoft\"文件夹无法创建！"},
        {"XQSoft/DEVARU", true, "\"DEVARU\"文件夹无法创建！"},
    };
    for (const auto &c : cases) {
        // Each case needs a fresh fixture, because the blocking file would otherwise stay for the
        // next case.
        ProgramFolderFixture fixture;
        const QString root = c.inDocuments ? fixture.documentsPath() + QLatin1Char('/') : fixture.appPath();
        ASSERT_TRUE(writeFile(root + QString::fromUtf8(c.blocker), "not a folder"));
        // run is called without a kind, so the program's own folder is assumed.
        const auto failure = StartupSequence(fixture.dm()).run(fixture.appPath(), fixture.documentsPath());
        ASSERT_TRUE(failure.has_value()) << c.blocker;
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message));
        EXPECT_EQ(failure->caption, QStringLiteral("警告"));
        EXPECT_TRUE(failure->warning);
    }
}

} // namespace

namespace {

TEST_F(StartupTest, RegisterThatCouldNotBePackedIsRecoveredAtTheNextStart)
{
    ASSERT_FALSE(start().has_value());
    const QString container = AppPath + QStringLiteral("Data/GL.xgl");
    // A folder in the container's place makes every pack fail.
    ASSERT_TRUE(QFile::remove(container));
    ASSERT_TRUE(QDir().mkpath(container + QStringLiteral("/blocked")));
    ASSERT_TRUE(m_fixture.dm().ExecSQL(m_fixture.dm().acSys(), QStringLiteral("insert into glXMGL (GCMC) values (?)"),
                                       {QStringLiteral("未能保存的工程")}));
    // The pack after the insert fails, so the notifier has shown a message and the unsaved mark
    // file exists.
    EXPECT_FALSE(m_fixture.notifier().messages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(TDM::UnsavedSystemMark()));

    // Still blocked at the next start: the working copy is opened as it is, and the start says
    // so to its caller rather than showing it.
    const qsizetype shown = m_fixture.notifier().messages.size();
    ASSERT_FALSE(start().has_value());
    EXPECT_EQ(sys(QStringLiteral("select GCMC from glXMGL")), QStringLiteral("未能保存的工程"));
    ASSERT_EQ(m_messages.size(), 1);
    // The returned message names the full working copy path inside the brackets.
    EXPECT_TRUE(m_messages.at(0).startsWith(QStringLiteral("系统数据库上次未能保存，继续使用其工作副本［")
                                            + UserDataPath + QStringLiteral("temp_GL.lsdt］")));
    EXPECT_EQ(m_fixture.notifier().messages.size(), shown);

    // Unblocked: the working copy reaches the container and the mark goes.
    ASSERT_TRUE(QDir(container).removeRecursively());
    ASSERT_FALSE(start().has_value());
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(sys(QStringLiteral("select GCMC from glXMGL")), QStringLiteral("未能保存的工程"));
    EXPECT_EQ(packedScalar(QStringLiteral("select GCMC from glXMGL")), QStringLiteral("未能保存的工程"));
    EXPECT_FALSE(QFileInfo::exists(TDM::UnsavedSystemMark()));
}

TEST_F(StartupTest, MarkOfAnotherProgramFolderIsIgnored)
{
    ASSERT_FALSE(start().has_value());
    ASSERT_TRUE(m_fixture.dm().ExecSQL(m_fixture.dm().acSys(), QStringLiteral("insert into glXMGL (GCMC) values (?)"),
                                       {QStringLiteral("甲")}));
    m_fixture.dm().CloseSystemDatabases();
    // The working copy is overwritten and the mark names a different program folder. The start
    // ignores the mark, discards the copy and reads 甲 from the container, where the earlier insert
    // was packed.
    ASSERT_TRUE(writeFile(UserDataPath + QStringLiteral("temp_GL.lsdt"), "another folder's copy"));
    ASSERT_TRUE(writeFile(TDM::UnsavedSystemMark(), "/some/other/program/"));
    ASSERT_FALSE(start().has_value());
    EXPECT_EQ(sys(QStringLiteral("select GCMC from glXMGL")), QStringLiteral("甲"));
}

} // namespace

namespace {

TEST_F(StartupTest, InterruptedSavesLeaveNothingBehindAfterTheNextStart)
{
    ASSERT_FALSE(start().has_value());
    const QString otherWorkFolder = m_fixture.documentsPath() + QStringLiteral("/其他工程/");
    ASSERT_TRUE(QDir().mkpath(otherWorkFolder));
    // A second work folder is registered in glGZML, so the start also looks into it.
    ASSERT_TRUE(m_fixture.dm().ExecSQL(m_fixture.dm().acSys(), QStringLiteral("insert into glGZML (ML, YX, PX) values (?, 1, 2)"),
                                       {otherWorkFolder}));
    const QStringList folders = {AppPath + QStringLiteral("工程文件/"), AppPath + QStringLiteral("Data/"),
                                 otherWorkFolder, UserDataPath};
    // Each leftover is a hidden temporary name, alone or followed by a suffix or -journal. Each
    // user file differs from them in one point: it has no leading dot, ends in .part, or is a
    // plain name.
    const QStringList leftovers = {QStringLiteral(".a.kova.Ab12Cd.kovatmp"), QStringLiteral(".a.kova.Ab12Cd.kovatmp.k3j9x1"),
                                   QStringLiteral(".a.kova.db.Xy34Zw.kovatmp"),
                                   QStringLiteral(".a.kova.db.Xy34Zw.kovatmp-journal")};
    const QStringList userFiles = {QStringLiteral("b.kova"), QStringLiteral(".a.kova.Ab12Cd.part"),
                                   QStringLiteral("a.kova.Ab12Cd.kovatmp")};
    for (const QString &folder : folders) {
        // Every name is written into each of the four folders: the program's work folder, Data,
        // the registered folder and UserDataPath.
        for (const QString &name : leftovers + userFiles)
            ASSERT_TRUE(writeFile(folder + name, "x"));
    }
    // A folder of the user's where this program made nothing is not looked into.
    const QString elsewhere = m_fixture.documentsPath() + QStringLiteral("/别处/.a.kova.Ab12Cd.kovatmp");
    // This folder is neither registered nor made by the program, so the leftover in it must
    // survive.
    ASSERT_TRUE(writeFile(elsewhere, "x"));

    ASSERT_FALSE(start().has_value());

    for (const QString &folder : folders) {
        for (const QString &name : leftovers)
            EXPECT_FALSE(QFileInfo::exists(folder + name)) << QString(folder + name).toStdString();
        for (const QString &name : userFiles)
            EXPECT_TRUE(QFileInfo::exists(folder + name)) << QString(folder + name).toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

// A kill while a library or template is packed back leaves its temporary file in the folder
// below the program folder where the library lives; a kill during an export leaves one in the
// folder the user chose. The next start removes both.
TEST_F(StartupTest, LeftoversOfPackBacksAndExportsGoAtTheNextStart)
{
    ASSERT_FALSE(start().has_value());
    // Pack-back temporaries sit in folders below AppPath, some nested, and share the name shapes
    // of the leftovers above.
    const QStringList packBacks = {AppPath + QStringLiteral("定额库/.2010技改定额.bde.Ab12Cd.kovatmp"),
                                   AppPath + QStringLiteral("定额库/标准费用/取费文件/.标准.bqf.Ab12Cd.kovatmp.k3j9x1"),
                                   AppPath + QStringLiteral("设备材料库/.样本库.jgsc.db.Xy34Zw.kovatmp"),
                                   AppPath + QStringLiteral("Report/A4横向模板/.封面.rpt.Xy34Zw.kovatmp")};
    for (const QString &path : packBacks)
        ASSERT_TRUE(writeFile(path, "x"));
    const QString exportFolder = m_fixture.documentsPath() + QStringLiteral("/导出/");
    ASSERT_TRUE(QDir().mkpath(exportFolder));
    QString exportLeftover;
    {
        // release is called before the scope ends, so the temporary beside the target is left
        // behind as an interrupted export would leave it.
        ScopedTemporaryPath workbook(exportFolder, QStringLiteral("材料汇总.xlsx"));
        ASSERT_TRUE(workbook.isValid());
        exportLeftover = workbook.path();
        workbook.release();
    }
    const QString exported = exportFolder + QStringLiteral("材料汇总.xlsx");
    // The finished export with the same target name must survive the start.
    ASSERT_TRUE(writeFile(exported, "x"));

    ASSERT_FALSE(start().has_value());

    for (const QString &path : packBacks)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(exportLeftover));
    EXPECT_TRUE(QFileInfo::exists(exported));
    // Removing these leftovers is done without any message.
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(StartupTest, StagingFoldersOfStoppedCommandsGoAtTheNextStart)
{
    ASSERT_FALSE(start().has_value());
    const QString staging = AppPath + QStringLiteral("temp/staging-Ab12Cd/");
    // The staging folder holds a nested subfolder, so the start must remove the whole tree.
    ASSERT_TRUE(writeFile(staging + QStringLiteral("a.kova"), "x"));
    ASSERT_TRUE(writeFile(staging + QStringLiteral("00/info.ini"), "x"));
    // What other commands keep in the temporary folder is theirs.
    const QString attachment = AppPath + QStringLiteral("temp/说明.docx");
    ASSERT_TRUE(writeFile(attachment, "x"));

    ASSERT_FALSE(start().has_value());

    EXPECT_FALSE(QFileInfo::exists(staging));
    // Only the staging folder goes; another file in temp stays.
    EXPECT_TRUE(QFileInfo::exists(attachment));
}

} // namespace
