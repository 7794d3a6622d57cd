// Opening a project file: register lookup, the offer of an unsaved working copy, the
// conversion of older files and the rows of the open-projects list.
#include "core/frame/ProjectOpening.h"
#include "core/frame/FrameTags.h"
#include "core/data/uDM.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Files of this release come before the Ver row that SetUp marks with GXNR "1". When the running
// release is AppVersion, opening them converts them. When the running release is this one, they
// open unchanged.
const QString OldVersion = QStringLiteral("0.9.0.0");
// Written into a working copy's header row, so GCMC shows whether the copy left unsaved opened or
// a fresh copy of the file.
const QString PendingName = QStringLiteral("未保存的修改");

// What a statement reads from a database file.
QStringList valuesIn(const QString &database, const QString &sql)
{
    // The OpenedDatabase is a temporary that lasts to the end of the full expression, so the file
    // stays open while readLines runs and closes straight after.
    return readLines(OpenedDatabase(database).connection(), sql);
}

// Reads the system database, which holds the register glXMGL and the open-projects list
// glOpenList.
QStringList systemValues(const QString &sql, const QVariantList &values = {})
{
    return readLines(DM->acSys(), sql, values);
}

// Each test starts the program folder and gives Ver exactly three releases. It also creates the
// work folder "工程文件" under AppPath, where registered files live.
class ProjectOpeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the program folder cannot be set up, every later step would use a missing DM, so the
        // test stops here.
        ASSERT_TRUE(m_fixture.start());
        // A release between the old files and this one asks for project files to be rebuilt.
        ASSERT_EQ(statementError(DM->acSoftInfo(), QStringLiteral("delete from Ver")), QString());
        // Rows in ID order: 1 is OldVersion, 2 is the in-between release with GXNR "1", 3 is
        // AppVersion. The delete before it makes these the only rows.
        ASSERT_EQ(statementError(DM->acSoftInfo(), QStringLiteral("insert into Ver (ID, BBH, GXNR) values (?, ?, ?), "
                                                                  "(?, ?, ?), (?, ?, ?)"),
                                 {1, OldVersion, QString(), 2, QStringLiteral("0.9.5.0"), QStringLiteral("1"), 3,
                                  AppVersion, QString()}),
                  QString());
        // Registered files are placed here and kept in the register under relative paths such as
        // "./工程文件/p2.kova".
        ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("工程文件")));
    }

    // A project file: header name, one sub-project (ID 2), all rows of the given version.
    QString makeProject(const QString &file, const QString &name, const QString &version)
    {
        // EXPECT rather than ASSERT: the path still comes back, and the checks that follow show
        // what went wrong.
        EXPECT_TRUE(makeProjectFile(*DM, file,
                                    {{1, true, name, {}, {}, {}, 0, version},
                                     {2, false, QStringLiteral("分项"), {}, {}, {}, 1, version}}));
        return file;
    }

    // A register holding only another project, whose sub-project was opened last.
    void resetRegister()
    {
        // The other project's sub-project 00009001 carries ZHDK=1. If opening a registered file
        // moves the mark to 00001002, the register was updated; if it stays, it was not.
        ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("delete from glXMGL")));
        ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("insert into glXMGL(ZLID,FLID,GCMC,PX,ZHDK) "
                                                            "values('00009','00009','其他',4,0),"
                                                            "('00009001','00009','其他',4,1)")));
    }

    // Register rows of a project (key 00001) with its sub-project 00001002, project order 3.
    int registerProject(const QString &stored, const QString &version)
    {
        // The path and versions are bound as values, so quotes and backslashes in a stored path
        // reach the table unchanged. The project row carries XMLJ and WJBB2; the sub-project row
        // has an empty XMLJ and the same WJBB2.
        EXPECT_TRUE(DM->ExecSQL(DM->acSys(),
                                QStringLiteral("insert into glXMGL(ZLID,FLID,GCMC,PX,XMLJ,WJBB2) "
                                               "values('00001','00001','登记的工程',3,?,?),"
                                               "('00001002','00001','分项',3,'',?)"),
                                {stored, version, version}));
        // The project row's ID is the number an opened registered project must report. With no
        // row, value(0) is empty and toInt gives 0.
        return systemValues(QStringLiteral("select ID from glXMGL where ZLID='00001'")).value(0).toInt();
    }

    // A working copy left unsaved for the file, with its open-projects row.
    QString leavePendingCopy(const QString &file, const QString &storedPath)
    {
        // The copy's header is renamed to PendingName, so it differs from the file's. Its
        // glOpenList row ties it to the stored path, and that is how the next open finds it.
        const QString copy = DM->DecDataFile(file);
        EXPECT_EQ(statementError(OpenedDatabase(copy).connection(), QStringLiteral("update JBXX set GCMC=? where XM<>0"),
                                 {PendingName}),
                  QString());
        EXPECT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("insert into glOpenList(XMID,XMLJ,JYLJ) values(?,?,?)"),
                                {TabTag::Unregistered, storedPath, copy}));
        return copy;
    }

    // The running release defaults to AppVersion; RunningReleaseComesFromTheContext passes
    // OldVersion to check that the release comes from this context.
    ProjectOpening opening(const QString &version = AppVersion)
    {
        return ProjectOpening(*DM, OpeningContext{AppPath, version}, m_fixture.prompter());
    }

    QString fileHeader(const QString &file, const QString &column)
    {
        // Reads the project file itself, not a working copy, so it shows whether conversion wrote
        // back to the file. If there is no header row, value(0) gives an empty string.
        return linesInFile(*DM, file, QStringLiteral("select %1 from JBXX where XM<>0").arg(column)).value(0);
    }

    ProgramFolderFixture m_fixture;
    // Files here lie outside both the work folder and the register, and the folder is deleted with
    // the test object.
    QTemporaryDir m_outside;
};

// A file opened from one of two places, with or without a working copy left unsaved for it.
struct OpeningCase {
    const char *name;
    bool registered;                   // in the work folder and the register, else outside both
    bool old;                          // of a release that asks for the file to be rebuilt
    std::optional<bool> pendingAnswer; // nothing: no working copy was left unsaved
    // What opens:
    bool asked;                        // the user is asked whether to take the copy left unsaved
    // For an unregistered file this is the file name without extension: case 1 opens "p1.kova", so
    // the name is "p1". For a registered file it is the register's GCMC.
    QString projectName;
    // Empty when the file is not registered.
    QString startItem;
    QString openedHeader;              // GCMC of the working copy that opens
    bool pendingOpens;                 // the copy left unsaved is the one that opens
    bool pendingKept;                  // the copy left unsaved is still there
    bool pendingRowKept;               // its open-projects row stays, before the opened copy's
    // What the file and the register hold afterwards:
    QString fileVersion;
    QString openedLast;                // the register's sub-project row marked as opened last
    // Empty when no register row 00001002 exists, as in the unregistered cases.
    QStringList registeredVersion;     // WJBB2 of the registered sub-project
};

TEST_F(ProjectOpeningTest, OpenItemCases)
{
    const QString registered = QStringLiteral("登记的工程");
    const QString original = QStringLiteral("原名");
    const QString start = QStringLiteral("000010023");
    // The registered project's sub-project. otherRow is the one resetRegister marks as opened
    // last.
    const QString ownRow = QStringLiteral("00001002");
    const QString otherRow = QStringLiteral("00009001");
    // Old files are converted in place unless a copy left unsaved is taken. In that case the copy
    // is converted, and both the file and the register keep OldVersion.
    const OpeningCase cases[] = {
        {.name = "not in the register", .registered = false, .old = false, .pendingAnswer = std::nullopt,
         .asked = false, .projectName = QStringLiteral("p1"), .startItem = QString(),
         .openedHeader = original, .pendingOpens = false, .pendingKept = false, .pendingRowKept = false,
         .fileVersion = AppVersion, .openedLast = otherRow, .registeredVersion = {}},
        {.name = "registered", .registered = true, .old = false, .pendingAnswer = std::nullopt,
         .asked = false, .projectName = registered, .startItem = start,
         .openedHeader = original, .pendingOpens = false, .pendingKept = false, .pendingRowKept = false,
         .fileVersion = AppVersion, .openedLast = ownRow, .registeredVersion = {AppVersion}},
        {.name = "recovery, yes", .registered = true, .old = false, .pendingAnswer = true,
         .asked = true, .projectName = registered, .startItem = start,
         .openedHeader = PendingName, .pendingOpens = true, .pendingKept = true, .pendingRowKept = false,
         .fileVersion = AppVersion, .openedLast = ownRow, .registeredVersion = {AppVersion}},
        {.name = "recovery, no", .registered = false, .old = false, .pendingAnswer = false,
         .asked = true, .projectName = QStringLiteral("p4"), .startItem = QString(),
         .openedHeader = original, .pendingOpens = false, .pendingKept = true, .pendingRowKept = true,
         .fileVersion = AppVersion, .openedLast = otherRow, .registeredVersion = {}},
        {.name = "older registered file", .registered = true, .old = true, .pendingAnswer = std::nullopt,
         .asked = false, .projectName = registered, .startItem = start,
         .openedHeader = original, .pendingOpens = false, .pendingKept = false, .pendingRowKept = false,
         .fileVersion = AppVersion, .openedLast = ownRow, .registeredVersion = {AppVersion}},
        {.name = "older file outside the register", .registered = false, .old = true, .pendingAnswer = std::nullopt,
         .asked = false, .projectName = QStringLiteral("p6"), .startItem = QString(),
         .openedHeader = original, .pendingOpens = false, .pendingKept = false, .pendingRowKept = false,
         .fileVersion = AppVersion, .openedLast = otherRow, .registeredVersion = {}},
        // The copy left unsaved is converted itself; the file stays as it was.
        {.name = "older file, pending copy taken", .registered = true, .old = true, .pendingAnswer = true,
         .asked = true, .projectName = registered, .startItem = start,
         .openedHeader = PendingName, .pendingOpens = false, .pendingKept = false, .pendingRowKept = false,
         .fileVersion = OldVersion, .openedLast = ownRow, .registeredVersion = {OldVersion}},
        {.name = "older file outside the register, pending copy taken", .registered = false, .old = true, .pendingAnswer = true,
         .asked = true, .projectName = QStringLiteral("p8"), .startItem = QString(),
         .openedHeader = PendingName, .pendingOpens = false, .pendingKept = false, .pendingRowKept = false,
         .fileVersion = OldVersion, .openedLast = otherRow, .registeredVersion = {}},
        {.name = "older file, pending copy declined", .registered = true, .old = true, .pendingAnswer = false,
         .asked = true, .projectName = registered, .startItem = start,
         .openedHeader = original, .pendingOpens = false, .pendingKept = true, .pendingRowKept = true,
         .fileVersion = AppVersion, .openedLast = ownRow, .registeredVersion = {AppVersion}},
    };
    // Numbering starts at 1, so each case writes its own file, p1 to p9, and the expected names
    // "p4", "p6" and "p8" match their positions.
    int number = 0;
    for (const OpeningCase &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const QString file = c.registered ? AppPath + QStringLiteral("工程文件/p%1.kova").arg(number)
                                          : m_outside.filePath(QStringLiteral("p%1.kova").arg(number));
        // A registered file is looked up by its relative stored form. An unregistered one keeps
        // its absolute path.
        const QString stored = c.registered ? QStringLiteral("./工程文件/p%1.kova").arg(number) : file;
        const QString version = c.old ? OldVersion : AppVersion;
        makeProject(file, original, version);
        // The register is reset for every case, so one case's registration or opened-last mark
        // never carries into the next.
        resetRegister();
        const int id = c.registered ? registerProject(stored, version) : TabTag::Unregistered;
        // An optional<bool> in a condition tests has_value, not the bool itself. So a copy is also
        // left when the answer is false ("recovery, no"), and only nullopt leaves none.
        const QString pending = c.pendingAnswer ? leavePendingCopy(file, stored) : QString();

        RecordingPrompter &prompter = m_fixture.prompter();
        prompter.questions.clear();
        // nullopt maps to No, but then no question is expected, so the answer is never used.
        prompter.standingAnswer =
            c.pendingAnswer.value_or(false) ? UserPrompter::Answer::Yes : UserPrompter::Answer::No;
        QString error;
        // No register entry is passed, so the register is searched by the file's path.
        const std::optional<OpenedProject> project = opening().open(file, std::nullopt, &error);
        ASSERT_TRUE(project.has_value()) << error.toStdString();

        EXPECT_EQ(project->number, id);
        EXPECT_EQ(project->storedPath, stored);
        EXPECT_EQ(project->name, c.projectName);
        EXPECT_EQ(project->startItem, c.startItem);
        // When a copy is offered there is exactly one question, built from the project name;
        // otherwise there are none.
        EXPECT_EQ(prompter.questions,
                  c.asked ? QStringList{ProjectOpening::recoveryQuestion(c.projectName)} : QStringList{});
        // Whatever opens is of this release.
        EXPECT_EQ(valuesIn(project->workingCopy, QStringLiteral("select WJBB2 from JBXX where XM<>0")),
                  QStringList{AppVersion});
        EXPECT_EQ(valuesIn(project->workingCopy, QStringLiteral("select GCMC from JBXX where XM<>0")),
                  QStringList{c.openedHeader});
        // Only conversion changes the file. The header name stays the original, so the copy's
        // PendingName never reaches the file.
        EXPECT_EQ(fileHeader(file, QStringLiteral("WJBB2")), c.fileVersion);
        EXPECT_EQ(fileHeader(file, QStringLiteral("GCMC")), original);
        // When no copy was left, pending is empty and the opened working copy's path is not, so
        // this reads false.
        EXPECT_EQ(project->workingCopy == pending, c.pendingOpens);
        // Taken, also converted, the copy holds the unsaved work of the earlier run.
        EXPECT_EQ(project->recovered, c.pendingAnswer.value_or(false));
        // QFile::exists on an empty path is false, which matches pendingKept being false when no
        // copy was left.
        EXPECT_EQ(QFile::exists(pending), c.pendingKept);
        // Ordered by ID, a declined copy's row was inserted first and so comes before the row of
        // the copy that opened.
        EXPECT_EQ(systemValues(QStringLiteral("select JYLJ from glOpenList where XMLJ=? order by ID"), {stored}),
                  c.pendingRowKept ? QStringList({pending, project->workingCopy}) : QStringList{project->workingCopy});
        EXPECT_EQ(systemValues(QStringLiteral("select XMID from glOpenList where JYLJ=?"), {project->workingCopy}),
                  QStringList{QString::number(id)});
        // Exactly one sub-project row is marked as opened last.
        EXPECT_EQ(systemValues(QStringLiteral("select ZLID from glXMGL where ZHDK<>0")), QStringList{c.openedLast});
        EXPECT_EQ(systemValues(QStringLiteral("select WJBB2 from glXMGL where ZLID='00001002'")), c.registeredVersion);
        // Clearing the list lets the next case count its open-projects rows from zero.
        ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("delete from glOpenList")));
    }
}

// A copy declined once and one left unsaved after it: the later one holds the latest work.
TEST_F(ProjectOpeningTest, TheNewestCopyLeftUnsavedIsOffered)
{
    // Passing the absolute path as the stored path makes both copies belong to the unregistered
    // file.
    const QString file = makeProject(m_outside.filePath(QStringLiteral("two.kova")), QStringLiteral("原名"), AppVersion);
    leavePendingCopy(file, file);
    const QString newest = leavePendingCopy(file, file);
    ASSERT_EQ(statementError(OpenedDatabase(newest).connection(), QStringLiteral("update JBXX set GCMC='最新' where XM<>0")),
              QString());
    // With Yes the offer is taken. The rest checks which of the two copies it was.
    m_fixture.prompter().standingAnswer = UserPrompter::Answer::Yes;
    QString error;
    const auto project = opening().open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    // Neither the first copy nor a fresh copy of the file opens: it is the later copy, still
    // holding its '最新' header.
    EXPECT_EQ(project->workingCopy, newest);
    EXPECT_EQ(valuesIn(newest, QStringLiteral("select GCMC from JBXX where XM<>0")), QStringList{QStringLiteral("最新")});
}

// The entry supplies number 7, the name and the start item directly. Its OldVersion, with the file
// also at OldVersion, leads to the file being converted to AppVersion.
TEST_F(ProjectOpeningTest, ManagerEntryGivesTheRegisterValuesAndItsVersion)
{
    const QString file = makeProject(AppPath + QStringLiteral("工程文件/m.kova"), QStringLiteral("原名"), OldVersion);
    QString error;
    // The relative stored form is given, as the register keeps it.
    const auto project = opening().open(QStringLiteral("./工程文件/m.kova"),
                                      RegisterEntry{7, QStringLiteral("经理选中"), QStringLiteral("000070023"), OldVersion},
                                      &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    EXPECT_EQ(project->number, 7);
    EXPECT_EQ(project->name, QStringLiteral("经理选中"));
    EXPECT_EQ(project->startItem, QStringLiteral("000070023"));
    EXPECT_EQ(fileHeader(file, QStringLiteral("WJBB2")), AppVersion);
}

TEST_F(ProjectOpeningTest, MissingFileFailsSilentlyAndDamagedFileIsReported)
{
    ProjectOpening opening = this->opening();
    // Preset so the check below shows that a missing file clears the error rather than leaving old
    // text in it.
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(opening.open(m_outside.filePath(QStringLiteral("none.kova")), std::nullopt, &error).has_value());
    EXPECT_TRUE(error.isEmpty());

    const QString damaged = m_outside.filePath(QStringLiteral("damaged.kova"));
    // The file exists but does not hold the expected container, so opening it fails with a
    // reported error, not a silent one.
    ASSERT_TRUE(writeFile(damaged, "not a container"));
    EXPECT_FALSE(opening.open(damaged, std::nullopt, &error).has_value());
    EXPECT_TRUE(error.startsWith(ProjectOpening::OpenFailed + QLatin1Char('\n'))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("已损坏"))) << error.toStdString();
    // A failed open writes no open-projects row.
    EXPECT_TRUE(systemValues(QStringLiteral("select ID from glOpenList")).isEmpty());
}

// Quotes in a path reach the statements as values; a path kept with "\" is found too.
TEST_F(ProjectOpeningTest, PathsWithQuotesAreLookedUpAsValues)
{
    // An apostrophe and double quotes in the name would break a statement built by joining text,
    // but not one that binds values.
    const QString file = makeProject(AppPath + QStringLiteral("工程文件/it's \"x\".kova"), QStringLiteral("原名"),
                                     AppVersion);
    // Older data keeps the path with "\".
    registerProject(QStringLiteral(".\\工程文件\\it's \"x\".kova"), AppVersion);
    QString error;
    const auto project = opening().open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    // The register's name comes back, so the backslash form stored for the file was matched
    // against the forward-slash path given.
    EXPECT_EQ(project->name, QStringLiteral("登记的工程"));
}

// Outside a ".\" path from older data, "\" is part of a name: "10kV\35kV线路.kova" and
// "10kV/35kV线路.kova" are two files, and only the first is the registered one.
TEST_F(ProjectOpeningTest, BackslashInANameIsPartOfTheName)
{
    // Here the backslash is a character of the file name, not a separator, so this file sits
    // directly in the work folder.
    const QString named = makeProject(AppPath + QStringLiteral("工程文件/10kV\\35kV线路.kova"), QStringLiteral("原名"),
                                      AppVersion);
    ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("工程文件/10kV")));
    const QString inFolder = makeProject(AppPath + QStringLiteral("工程文件/10kV/35kV线路.kova"),
                                         QStringLiteral("原名"), AppVersion);
    // The two paths differ only in "\" versus "/", and they name two different files.
    EXPECT_NE(ProjectOpening::canonicalProjectPath(named), ProjectOpening::canonicalProjectPath(inFolder));
    // The path begins with "./", not ".\", so the "\" after the folder stays part of the file
    // name.
    const QString stored = QStringLiteral("./工程文件/10kV\\35kV线路.kova");
    const int id = registerProject(stored, AppVersion);
    ProjectOpening opening = this->opening();
    const struct {
        QString path;
        int number;
        QString storedPath;
    } cases[] = {
        {named, id, stored},
        {stored, id, stored},
        {inFolder, TabTag::Unregistered, QStringLiteral("./工程文件/10kV/35kV线路.kova")},
    };
    for (const auto &c : cases) {
        QString error;
        const auto project = opening.open(c.path, std::nullopt, &error);
        ASSERT_TRUE(project.has_value()) << c.path.toStdString() << error.toStdString();
        EXPECT_EQ(project->number, c.number) << c.path.toStdString();
        EXPECT_EQ(project->storedPath, c.storedPath);
        // Each case's working copy is removed before the next open of the same registered file.
        QFile::remove(project->workingCopy);
    }
}

// With an empty register the caption ends in 001. After four project keys it ends in 005.
TEST_F(ProjectOpeningTest, NewProjectIsNumberedAfterTheRegisterProjects)
{
    ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("delete from glXMGL")));
    ProjectOpening opening = this->opening();
    EXPECT_EQ(opening.newProjectCaption(), QStringLiteral("新建工程001"));
    for (int key = 1; key <= 4; ++key) {
        // Keys are padded to five digits: key 1 gives project "00001" and sub-project "00001002".
        const QString project = QStringLiteral("%1").arg(key, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("insert into glXMGL(ZLID,FLID) values(?,?),(?,?)"),
                                {project, project, QString(project + QStringLiteral("002")), project}));
    }
    EXPECT_EQ(opening.newProjectCaption(), QStringLiteral("新建工程005"));

    // The new copy is created on disk and listed with the placeholder path "新建工程" in place of a
    // file path.
    const QString copy = opening.newProjectCopy();
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(systemValues(QStringLiteral("select XMLJ from glOpenList where JYLJ=?"), {copy}),
              QStringList{QStringLiteral("新建工程")});
}

// A register that cannot be read does not stop the opening: the file opens outside the
// register and the failure goes back to the caller, once, without being shown.
TEST_F(ProjectOpeningTest, UnreadableRegisterIsReportedAndTheFileStillOpens)
{
    const QString file = makeProject(m_outside.filePath(QStringLiteral("f.kova")), QStringLiteral("原名"), AppVersion);
    // Renaming the table makes every register lookup fail while the open-projects list still
    // works.
    ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("alter table glXMGL rename to glXMGL_gone")));
    ProjectOpening opening = this->opening();
    QString error;
    const auto project = opening.open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    EXPECT_EQ(project->number, TabTag::Unregistered);
    // takeMessages hands the messages over and empties them, so a second call returns nothing and
    // the failure is reported only once.
    const QStringList messages = opening.takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains(QStringLiteral("glXMGL"))) << messages.at(0).toStdString();
    EXPECT_TRUE(opening.takeMessages().isEmpty());
    EXPECT_TRUE(m_fixture.notifier().messages.isEmpty());
}

// The start sub-project's mark and the open-projects row are one change: when the row cannot
// be written, the mark stays where it was.
TEST_F(ProjectOpeningTest, FailedRecordingLeavesTheRowsAsTheyWere)
{
    const QString file = makeProject(AppPath + QStringLiteral("工程文件/r.kova"), QStringLiteral("原名"), AppVersion);
    resetRegister();
    registerProject(QStringLiteral("./工程文件/r.kova"), AppVersion);
    // The trigger aborts every insert into glOpenList with its own text, which then shows up in
    // the returned message.
    ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("create trigger refuse before insert on glOpenList "
                                                        "begin select raise(abort, '拒绝写入'); end")));
    ProjectOpening opening = this->opening();
    QString error;
    const auto project = opening.open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    // The start item still comes from the register, though its recording failed.
    EXPECT_EQ(project->startItem, QStringLiteral("000010023"));
    const QStringList messages = opening.takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains(QStringLiteral("拒绝写入"))) << messages.at(0).toStdString();
    // The mark stays on the other project's sub-project, because the mark change and the row
    // insert succeed or fail together.
    EXPECT_EQ(systemValues(QStringLiteral("select ZLID from glXMGL where ZHDK<>0")),
              QStringList{QStringLiteral("00009001")});
    EXPECT_TRUE(m_fixture.notifier().messages.isEmpty());
    QFile::remove(project->workingCopy);
}

// The running release comes from the context: a file of that release opens as it is.
TEST_F(ProjectOpeningTest, RunningReleaseComesFromTheContext)
{
    const QString file = makeProject(m_outside.filePath(QStringLiteral("old.kova")), QStringLiteral("原名"), OldVersion);
    QString error;
    // With OldVersion as the running release, no conversion is due, so the working copy and the
    // file both keep OldVersion.
    const auto project = opening(OldVersion).open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    EXPECT_EQ(valuesIn(project->workingCopy, QStringLiteral("select WJBB2 from JBXX where XM<>0")),
              QStringList{OldVersion});
    EXPECT_EQ(fileHeader(file, QStringLiteral("WJBB2")), OldVersion);
}

TEST_F(ProjectOpeningTest, CanonicalPathsOfOneFileAgree)
{
    const QString file = makeProject(AppPath + QStringLiteral("工程文件/c.kova"), QStringLiteral("原名"), AppVersion);
    // A symbolic link from the outside folder to the work folder gives a fourth spelling of the
    // same file.
    ASSERT_TRUE(QFile::link(AppPath + QStringLiteral("工程文件"), m_outside.filePath(QStringLiteral("link"))));
    const QString canonical = ProjectOpening::canonicalProjectPath(file);
    // Relative forms with "/" or ".\", a path through "..", and a path through the link all
    // resolve to the same canonical path.
    for (const QString &form : {QStringLiteral("./工程文件/c.kova"), QStringLiteral(".\\工程文件\\c.kova"),
                                QString(AppPath + QStringLiteral("工程文件/../工程文件/c.kova")),
                                m_outside.filePath(QStringLiteral("link/c.kova"))})
        EXPECT_EQ(ProjectOpening::canonicalProjectPath(form), canonical) << form.toStdString();
    // Case counts: "C.kova" does not resolve to the path of "c.kova".
    EXPECT_NE(ProjectOpening::canonicalProjectPath(QStringLiteral("./工程文件/C.kova")), canonical);
}

} // namespace
