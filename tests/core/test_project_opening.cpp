// Opening a project file: register lookup, the offer of an unsaved working copy, the
// conversion of older files and the rows of the open-projects list.
#include "core/frame/ProjectOpening.h"
#include "core/frame/FrameTags.h"
#include "core/data/SqliteConnection.h"
#include "core/startup/StartupSequence.h"
#include "core/data/uDM.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString OldVersion = QStringLiteral("0.9.0.0");
const QString PendingName = QStringLiteral("未保存的修改");

// The first column of every row of a statement on a database file.
QStringList valuesIn(const QString &database, const QString &sql)
{
    QStringList values;
    {
        QString error;
        const QSqlDatabase connection = openSqliteConnection(QStringLiteral("inspect"), database, &error);
        QSqlQuery query(connection);
        query.exec(sql);
        while (query.next())
            values.append(query.value(0).toString());
    }
    closeSqliteConnection(QStringLiteral("inspect"));
    return values;
}

QStringList systemValues(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(DM->acSys());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    query.exec();
    QStringList rows;
    while (query.next())
        rows.append(query.value(0).toString());
    return rows;
}

class ProjectOpeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(StartupSequence(m_fixture.dm()).run(m_fixture.appPath(), m_fixture.documentsPath()).has_value());
        // A release between the old files and this one asks for project files to be rebuilt.
        QSqlQuery query(DM->acSoftInfo());
        ASSERT_TRUE(query.exec(QStringLiteral("delete from Ver")));
        const QStringList versions = {OldVersion, QStringLiteral("0.9.5.0"), AppVersion};
        const QStringList codes = {QString(), QStringLiteral("1"), QString()};
        for (qsizetype i = 0; i < versions.size(); ++i) {
            ASSERT_TRUE(query.prepare(QStringLiteral("insert into Ver (ID, BBH, GXNR) values (?, ?, ?)")));
            query.addBindValue(static_cast<int>(i + 1));
            query.addBindValue(versions.at(i));
            query.addBindValue(codes.at(i));
            ASSERT_TRUE(query.exec());
        }
        ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("工程文件")));
    }

    // A project file: header name, one sub-project (ID 2), all rows of the given version.
    QString makeProject(const QString &file, const QString &name, const QString &version)
    {
        const QString copy = DM->DecDataFile(AppPath + QStringLiteral("BZ/XM.bxm"));
        {
            QString error;
            const QSqlDatabase connection = openSqliteConnection(QStringLiteral("make"), copy, &error);
            QSqlQuery query(connection);
            query.prepare(QStringLiteral("insert into JBXX(ID,XM,GCMC,PX,WJBB2) values(1,1,?,0,?),(2,0,'分项',1,?)"));
            query.addBindValue(name);
            query.addBindValue(version);
            query.addBindValue(version);
            EXPECT_TRUE(query.exec());
        }
        closeSqliteConnection(QStringLiteral("make"));
        QString error;
        EXPECT_TRUE(DM->EncDataFile(copy, file, true, &error)) << error.toStdString();
        return file;
    }

    // A register holding only another project, whose sub-project was opened last.
    void resetRegister()
    {
        ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("delete from glXMGL")));
        ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("insert into glXMGL(ZLID,FLID,GCMC,PX,ZHDK) "
                                                            "values('00009','00009','其他',4,0),"
                                                            "('00009001','00009','其他',4,1)")));
    }

    // Register rows of a project (key 00001) with its sub-project 00001002, project order 3.
    int registerProject(const QString &stored, const QString &version)
    {
        EXPECT_TRUE(DM->ExecSQL(DM->acSys(),
                                QStringLiteral("insert into glXMGL(ZLID,FLID,GCMC,PX,XMLJ,WJBB2) "
                                               "values('00001','00001','登记的工程',3,?,?),"
                                               "('00001002','00001','分项',3,'',?)"),
                                {stored, version, version}));
        return systemValues(QStringLiteral("select ID from glXMGL where ZLID='00001'")).value(0).toInt();
    }

    // A working copy left unsaved for the file, with its open-projects row.
    QString leavePendingCopy(const QString &file, const QString &storedPath)
    {
        const QString copy = DM->DecDataFile(file);
        {
            QString error;
            const QSqlDatabase connection = openSqliteConnection(QStringLiteral("edit"), copy, &error);
            QSqlQuery query(connection);
            query.prepare(QStringLiteral("update JBXX set GCMC=? where XM<>0"));
            query.addBindValue(PendingName);
            EXPECT_TRUE(query.exec());
        }
        closeSqliteConnection(QStringLiteral("edit"));
        EXPECT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("insert into glOpenList(XMID,XMLJ,JYLJ) values(?,?,?)"),
                                {TabTag::Unregistered, storedPath, copy}));
        return copy;
    }

    ProjectOpening opening(const QString &version = AppVersion)
    {
        return ProjectOpening(*DM, OpeningContext{AppPath, version}, m_fixture.prompter());
    }

    QString fileHeader(const QString &file, const QString &column)
    {
        const QString copy = DM->DecDataFile(file);
        const QString value = valuesIn(copy, QStringLiteral("select %1 from JBXX where XM<>0").arg(column)).value(0);
        QFile::remove(copy);
        return value;
    }

    ProgramFolderFixture m_fixture;
    QTemporaryDir m_outside;
};

struct OpeningCase {
    const char *name;
    bool registered;
    bool old;
    std::optional<bool> pendingAnswer; // nothing: no working copy was left unsaved
};

TEST_F(ProjectOpeningTest, OpenItemCases)
{
    const OpeningCase cases[] = {
        {"not in the register", false, false, std::nullopt},
        {"registered", true, false, std::nullopt},
        {"recovery, yes", true, false, true},
        {"recovery, no", false, false, false},
        {"older registered file", true, true, std::nullopt},
        {"older file outside the register", false, true, std::nullopt},
        {"older file, pending copy taken", true, true, true},
        {"older file outside the register, pending copy taken", false, true, true},
        {"older file, pending copy declined", true, true, false},
    };
    int number = 0;
    for (const OpeningCase &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const QString file = c.registered ? AppPath + QStringLiteral("工程文件/p%1.kova").arg(number)
                                          : m_outside.filePath(QStringLiteral("p%1.kova").arg(number));
        const QString stored = c.registered ? QStringLiteral("./工程文件/p%1.kova").arg(number) : file;
        const QString version = c.old ? OldVersion : AppVersion;
        makeProject(file, QStringLiteral("原名"), version);
        resetRegister();
        const int id = c.registered ? registerProject(stored, version) : TabTag::Unregistered;
        const QString pending = c.pendingAnswer ? leavePendingCopy(file, stored) : QString();

        RecordingPrompter &prompter = m_fixture.prompter();
        prompter.questions.clear();
        prompter.standingAnswer =
            c.pendingAnswer.value_or(false) ? UserPrompter::Answer::Yes : UserPrompter::Answer::No;
        QString error;
        const std::optional<OpenedProject> project = opening().open(file, std::nullopt, &error);
        ASSERT_TRUE(project.has_value()) << error.toStdString();
        const bool taken = c.pendingAnswer.value_or(false);

        EXPECT_EQ(project->number, id);
        EXPECT_EQ(project->storedPath, stored);
        EXPECT_EQ(project->name, c.registered ? QStringLiteral("登记的工程") : QStringLiteral("p%1").arg(number));
        EXPECT_EQ(project->startItem, c.registered ? QStringLiteral("000010023") : QString());
        EXPECT_EQ(prompter.questions, c.pendingAnswer ? QStringList{ProjectOpening::recoveryQuestion(project->name)}
                                                      : QStringList{});
        // Whatever opens is of this release; the file is converted only when it is what opens.
        EXPECT_EQ(valuesIn(project->workingCopy, QStringLiteral("select WJBB2 from JBXX where XM<>0")),
                  QStringList{AppVersion});
        EXPECT_EQ(valuesIn(project->workingCopy, QStringLiteral("select GCMC from JBXX where XM<>0")),
                  QStringList{taken ? PendingName : QStringLiteral("原名")});
        EXPECT_EQ(fileHeader(file, QStringLiteral("WJBB2")), c.old && taken ? OldVersion : AppVersion);
        EXPECT_EQ(fileHeader(file, QStringLiteral("GCMC")), QStringLiteral("原名"));
        if (c.pendingAnswer) {
            EXPECT_EQ(project->workingCopy == pending, taken && !c.old);
            EXPECT_EQ(QFile::exists(pending), !(taken && c.old));
        }
        const QStringList rows = systemValues(QStringLiteral("select JYLJ from glOpenList where XMLJ=? order by ID"), {stored});
        EXPECT_EQ(rows, c.pendingAnswer && !taken ? QStringList({pending, project->workingCopy})
                                                  : QStringList{project->workingCopy});
        EXPECT_EQ(systemValues(QStringLiteral("select XMID from glOpenList where JYLJ=?"), {project->workingCopy}),
                  QStringList{QString::number(id)});
        EXPECT_EQ(systemValues(QStringLiteral("select ZLID from glXMGL where ZHDK<>0")),
                  c.registered ? QStringList{QStringLiteral("00001002")} : QStringList{QStringLiteral("00009001")});
        if (c.registered && c.old && !taken) {
            EXPECT_EQ(systemValues(QStringLiteral("select WJBB2 from glXMGL where ZLID='00001002'")),
                      QStringList{AppVersion});
        }
        ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("delete from glOpenList")));
    }
}

TEST_F(ProjectOpeningTest, ManagerEntryGivesTheRegisterValuesAndItsVersion)
{
    const QString file = makeProject(AppPath + QStringLiteral("工程文件/m.kova"), QStringLiteral("原名"), OldVersion);
    QString error;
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
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(opening.open(m_outside.filePath(QStringLiteral("none.kova")), std::nullopt, &error).has_value());
    EXPECT_TRUE(error.isEmpty());

    const QString damaged = m_outside.filePath(QStringLiteral("damaged.kova"));
    ASSERT_TRUE(writeFile(damaged, "not a container"));
    EXPECT_FALSE(opening.open(damaged, std::nullopt, &error).has_value());
    EXPECT_EQ(error, ProjectOpening::OpenFailed);
    EXPECT_TRUE(systemValues(QStringLiteral("select ID from glOpenList")).isEmpty());
}

// Quotes in a path reach the statements as values; a path kept with "\" is found too.
TEST_F(ProjectOpeningTest, PathsWithQuotesAreLookedUpAsValues)
{
    const QString file = makeProject(AppPath + QStringLiteral("工程文件/it's \"x\".kova"), QStringLiteral("原名"),
                                     AppVersion);
    // Older data keeps the path with "\".
    registerProject(QStringLiteral(".\\工程文件\\it's \"x\".kova"), AppVersion);
    QString error;
    const auto project = opening().open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    EXPECT_EQ(project->name, QStringLiteral("登记的工程"));
}

// Outside a ".\" path from older data, "\" is part of a name: "10kV\35kV线路.kova" and
// "10kV/35kV线路.kova" are two files, and only the first is the registered one.
TEST_F(ProjectOpeningTest, BackslashInANameIsPartOfTheName)
{
    const QString named = makeProject(AppPath + QStringLiteral("工程文件/10kV\\35kV线路.kova"), QStringLiteral("原名"),
                                      AppVersion);
    ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("工程文件/10kV")));
    const QString inFolder = makeProject(AppPath + QStringLiteral("工程文件/10kV/35kV线路.kova"),
                                         QStringLiteral("原名"), AppVersion);
    EXPECT_NE(ProjectOpening::canonicalProjectPath(named), ProjectOpening::canonicalProjectPath(inFolder));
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
        QFile::remove(project->workingCopy);
    }
}

TEST_F(ProjectOpeningTest, NewProjectIsNumberedAfterTheRegisterProjects)
{
    ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("delete from glXMGL")));
    ProjectOpening opening = this->opening();
    EXPECT_EQ(opening.newProjectCaption(), QStringLiteral("新建工程001"));
    for (int key = 1; key <= 4; ++key) {
        const QString project = QStringLiteral("%1").arg(key, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("insert into glXMGL(ZLID,FLID) values(?,?),(?,?)"),
                                {project, project, QString(project + QStringLiteral("002")), project}));
    }
    EXPECT_EQ(opening.newProjectCaption(), QStringLiteral("新建工程005"));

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
    ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("alter table glXMGL rename to glXMGL_gone")));
    ProjectOpening opening = this->opening();
    QString error;
    const auto project = opening.open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    EXPECT_EQ(project->number, TabTag::Unregistered);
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
    ASSERT_TRUE(DM->ExecSQL(DM->acSys(), QStringLiteral("create trigger refuse before insert on glOpenList "
                                                        "begin select raise(abort, '拒绝写入'); end")));
    ProjectOpening opening = this->opening();
    QString error;
    const auto project = opening.open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    EXPECT_EQ(project->startItem, QStringLiteral("000010023"));
    const QStringList messages = opening.takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).contains(QStringLiteral("拒绝写入"))) << messages.at(0).toStdString();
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
    const auto project = opening(OldVersion).open(file, std::nullopt, &error);
    ASSERT_TRUE(project.has_value()) << error.toStdString();
    EXPECT_EQ(valuesIn(project->workingCopy, QStringLiteral("select WJBB2 from JBXX where XM<>0")),
              QStringList{OldVersion});
    EXPECT_EQ(fileHeader(file, QStringLiteral("WJBB2")), OldVersion);
}

TEST_F(ProjectOpeningTest, CanonicalPathsOfOneFileAgree)
{
    const QString file = makeProject(AppPath + QStringLiteral("工程文件/c.kova"), QStringLiteral("原名"), AppVersion);
    ASSERT_TRUE(QFile::link(AppPath + QStringLiteral("工程文件"), m_outside.filePath(QStringLiteral("link"))));
    const QString canonical = ProjectOpening::canonicalProjectPath(file);
    for (const QString &form : {QStringLiteral("./工程文件/c.kova"), QStringLiteral(".\\工程文件\\c.kova"),
                                QString(AppPath + QStringLiteral("工程文件/../工程文件/c.kova")),
                                m_outside.filePath(QStringLiteral("link/c.kova"))})
        EXPECT_EQ(ProjectOpening::canonicalProjectPath(form), canonical) << form.toStdString();
    EXPECT_NE(ProjectOpening::canonicalProjectPath(QStringLiteral("./工程文件/C.kova")), canonical);
}

} // namespace
