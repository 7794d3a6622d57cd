// Saving a project: the header row, the register rows of a new and of a registered project,
// the open-projects row, the work-folder test, and the save of the file that they follow.
#include "core/frame/FrameTags.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "workbench/project/ProjectDocument.h"
#include "workbench/project/ProjectFileSave.h"
#include "workbench/project/ProjectInfo.h"
#include "workbench/project/ProjectSaving.h"

#include "OpenProjectTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class ProjectSavingTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        AppVersion = u"2.0.0.0"_s;
        ASSERT_TRUE(project.createProject(u"新线路"_s, 2));
        // Rows with XM<>0 form the header row. Setting WJBB1 here lets
        // HeaderRowTakesTheSumAndTheFirstSubProject check that updateHeaderRow leaves it as it
        // was.
        exec(u"update JBXX set WJBB1='1.0.0.0' where XM<>0"_s);
        // Sub-project 2 is the first sub-project. The header test expects JSDW and WJBB2 to be
        // copied from it, and GCZJ to be the sum 100.5 + 20.25 = 120.75.
        exec(u"update JBXX set GCZJ=100.5,JSDW='甲公司',WJBB2='2.0.0.0' where ID=2"_s);
        // Sub-project 3's GCLX reappears as register row key+"003" in the registration tests. That
        // shows the register copies each sub-project's kind from the working copy.
        exec(u"update JBXX set GCZJ=20.25,JSDW='乙公司',GCLX='电缆线路' where ID=3"_s);
        // This is the open-list row of the working copy (JYLJ), with XMID TabTag::NewProject and
        // an empty file path. Registration is expected to rewrite it. A failed registration must
        // leave it exactly as inserted here.
        ASSERT_TRUE(fixture.dm().ExecSQL(fixture.dm().acSys(),
                                         u"insert into glOpenList(XMID,XMLJ,JYLJ) values(?,'',?)"_s,
                                         {TabTag::NewProject, workingCopy}));
    }

    // Register rows as "ZLID|FLID|GCMC|GCLX|PX|FXPX|XMLJ", by ZLID.
    QStringList registerRows()
    {
        // Ordering by ZLID lists the project row (the bare key) before its sub-project rows,
        // because their codes extend that key, e.g. "00042" before "00042002" and "00042003".
        return readLines(fixture.dm().acSys(), u"select ZLID,FLID,GCMC,GCLX,PX,FXPX,XMLJ from glXMGL order by ZLID"_s);
    }

    QString openListRow()
    {
        const QStringList rows = readLines(fixture.dm().acSys(), u"select XMID,XMLJ from glOpenList where JYLJ=?"_s,
                                           {workingCopy});
        return rows.isEmpty() ? u"<none>"_s : rows.first();
    }

    // Path of the project's working copy. It is the JYLJ key of glOpenList and the source every
    // register call reads the project from.
    const QString workingCopy = project.workingCopy;
};

TEST_F(ProjectSavingTest, HeaderRowTakesTheSumAndTheFirstSubProject)
{
    QString error;
    // The fields are batch, name, code and estimate type, matched to GCPC, GCMC, GCBH and YSLX
    // below. Blanks around the batch and name are trimmed. Passing true lets the batch be written.
    ASSERT_TRUE(ProjectSaving::updateHeaderRow(document.connection(), {u" 批次一 "_s, u" 新线路改 "_s, u"B-7"_s, u"概算"_s},
                                               true, &error))
        << error.toStdString();
    // Besides the four given fields, GCZJ holds the sub-project total 120.75, and JSDW and WJBB2
    // come from sub-project 2. WJBB1 keeps the value set in SetUp.
    EXPECT_EQ(readLines(document.connection(), u"select GCPC,GCMC,GCBH,YSLX,GCZJ,JSDW,WJBB1,WJBB2 from JBXX where XM<>0"_s),
              QStringList{u"批次一|新线路改|B-7|概算|120.75|甲公司|1.0.0.0|2.0.0.0"_s});
}

TEST_F(ProjectSavingTest, HeaderRowWithoutBatchKeepsIt)
{
    // A batch set beforehand shows that with the flag false the given batch is ignored, while the
    // name is still written.
    exec(u"update JBXX set GCPC='旧批次' where XM<>0"_s);
    QString error;
    ASSERT_TRUE(ProjectSaving::updateHeaderRow(document.connection(), {u"新批次"_s, u"名"_s, {}, u"预算"_s}, false,
                                               &error));
    EXPECT_EQ(readLines(document.connection(), u"select GCPC,GCMC from JBXX where XM<>0"_s),
              QStringList{u"旧批次|名"_s});
}

TEST_F(ProjectSavingTest, NewProjectGetsFiveDigitKeysAndItsOpenListRow)
{
    QString error;
    // A fresh register receives one project row and one row per sub-project. The project row has
    // ZLID = FLID = key, PX 1, FXPX 0 and the file path. Each sub-project row is keyed key + its
    // three-digit GCID, with FXPX 1, 2 in order and no path.
    const std::optional<Registration> registration =
        ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./工程文件/新线路.kova"_s, &error);
    ASSERT_TRUE(registration.has_value()) << error.toStdString();
    // The key is xmid padded with zeros to five digits, e.g. xmid 42 gives "00042".
    const QString key = u"%1"_s.arg(registration->xmid, 5, 10, QLatin1Char('0'));
    EXPECT_EQ(registration->xmKey, key);
    // PX 1 because the register started empty. SecondProjectGoesToTheEndOfTheRegister shows the
    // next project getting 2.
    EXPECT_EQ(registration->regPX, 1);
    EXPECT_EQ(registerRows(), (QStringList{key + u"|" + key + u"|新线路||1|0|./工程文件/新线路.kova",
                                           key + u"002|" + key + u"|技改工程|架空线路|1|1|",
                                           key + u"003|" + key + u"||电缆线路|1|2|"}));
    // The open-list row changes from TabTag::NewProject to the new xmid, with the relative path
    // given to registerNewProject.
    EXPECT_EQ(openListRow(), QString::number(registration->xmid) + u"|./工程文件/新线路.kova");
}

TEST_F(ProjectSavingTest, SecondProjectGoesToTheEndOfTheRegister)
{
    QString error;
    ASSERT_TRUE(ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./a.kova"_s, &error));
    const std::optional<Registration> second =
        ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./b.kova"_s, &error);
    ASSERT_TRUE(second.has_value());
    // A second registration of the same working copy under another path is appended after the
    // first: regPX is one more than the highest so far.
    EXPECT_EQ(second->regPX, 2);
}

// Saving a new project over a registered file replaces that file's register rows; the rows of
// other files stay.
TEST_F(ProjectSavingTest, NewProjectSavedOverARegisteredFileReplacesItsRows)
{
    QString error;
    const std::optional<Registration> other =
        ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./工程文件/别的.kova"_s, &error);
    const std::optional<Registration> old =
        ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./工程文件/新线路.kova"_s, &error);
    ASSERT_TRUE(other && old) << error.toStdString();
    // This third call registers a path that already has rows. Those rows are expected to be
    // replaced, not to gain a duplicate project row.
    const std::optional<Registration> replacing =
        ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./工程文件/新线路.kova"_s, &error);
    ASSERT_TRUE(replacing.has_value()) << error.toStdString();
    // Only project rows (ZLID = FLID) are listed, in PX order. The other file's row keeps its
    // place, and the path now belongs to the replacing key.
    EXPECT_EQ(readLines(fixture.dm().acSys(), u"select FLID,XMLJ from glXMGL where ZLID=FLID order by PX"_s),
              (QStringList{other->xmKey + u"|./工程文件/别的.kova", replacing->xmKey + u"|./工程文件/新线路.kova"}));
    // The earlier registration of the same path has no rows left, not even sub-project rows. The
    // replacing key has all three: project, 002 and 003.
    EXPECT_EQ(readLines(fixture.dm().acSys(), u"select count(*) from glXMGL where FLID=?"_s, {old->xmKey}),
              QStringList{u"0"_s});
    EXPECT_EQ(readLines(fixture.dm().acSys(), u"select count(*) from glXMGL where FLID=?"_s, {replacing->xmKey}),
              QStringList{u"3"_s});
}

TEST_F(ProjectSavingTest, RegisteredProjectFollowsAddedChangedAndDeletedSubProjects)
{
    QString error;
    const std::optional<Registration> registration =
        ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./p.kova"_s, &error);
    ASSERT_TRUE(registration.has_value());
    const QString key = registration->xmKey;
    // After deleting sub-project 2, addSubProject is expected to return 4 here. Row 004 therefore
    // must appear in the register and row 002 must disappear.
    ASSERT_TRUE(document.deleteSubProject(2, &error));
    const std::optional<int> added = document.addSubProject(3, &error);
    ASSERT_EQ(added, 4);
    exec(u"update JBXX set GCMC='改名' where XM<>0"_s);
    exec(u"update JBXX set GCMC='检修工程',GCLX='通信工程' where ID=4"_s);
    // The update rewrites the rows from the working copy while keeping the registered key and PX.
    // Row 002 is gone, 003 moves to FXPX 1, 004 takes FXPX 2, and the project row takes the new
    // name.
    ASSERT_EQ(ProjectSaving::updateRegisteredProject(fixture.dm().acSys(), workingCopy, *registration, &error),
              RegisterUpdate::Updated)
        << error.toStdString();
    EXPECT_EQ(registerRows(), (QStringList{key + u"|" + key + u"|改名||1|0|./p.kova",
                                           key + u"003|" + key + u"||电缆线路|1|1|",
                                           key + u"004|" + key + u"|检修工程|通信工程|1|2|"}));
}

// The register was reloaded from a folder while the project was open: another project holds
// the register now, and the saved project's sub-projects get no rows without a project row.
TEST_F(ProjectSavingTest, RegisteredProjectWithoutItsRowWritesNoRows)
{
    QString error;
    const std::optional<Registration> registration =
        ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./p.kova"_s, &error);
    ASSERT_TRUE(registration.has_value());
    // This replaces the whole register, as a reload from a folder would, so no row with this
    // project's key remains.
    ASSERT_TRUE(fixture.dm().ExecSQL(fixture.dm().acSys(), u"delete from glXMGL"_s));
    ASSERT_TRUE(fixture.dm().ExecSQL(fixture.dm().acSys(), u"insert into glXMGL(ZLID,FLID,GCMC,PX,FXPX,XMLJ) "
                                                           "values('99999','99999','别的工程',1,0,'./q.kova')"_s));
    const QStringList reloaded = registerRows();

    // With no project row for the key, the update reports ProjectRowMissing. It adds no
    // sub-project rows, so the reloaded register stays row for row as it was.
    EXPECT_EQ(ProjectSaving::updateRegisteredProject(fixture.dm().acSys(), workingCopy, *registration, &error),
              RegisterUpdate::ProjectRowMissing);
    EXPECT_EQ(registerRows(), reloaded);
}

TEST_F(ProjectSavingTest, RegisterIsUntouchedWhenTheWorkingCopyIsMissing)
{
    QString error;
    const QStringList before = registerRows();
    // The working copy path does not exist, so registration fails. The register rows and the
    // NewProject open-list row from SetUp must both stay as they were.
    EXPECT_FALSE(ProjectSaving::registerNewProject(fixture.dm().acSys(), u"/no/such/copy.lsdt"_s, u"./x.kova"_s,
                                                   &error));
    EXPECT_EQ(registerRows(), before);
    EXPECT_EQ(openListRow(), QString::number(TabTag::NewProject) + u"|"_s);
}

TEST_F(ProjectSavingTest, MarksMoveToOneRow)
{
    QString error;
    const std::optional<Registration> registration =
        ProjectSaving::registerNewProject(fixture.dm().acSys(), workingCopy, u"./p.kova"_s, &error);
    ASSERT_TRUE(registration.has_value());
    // Marking 002 and then 003 must leave the mark only on 003. A mark set on one row is cleared
    // from the others.
    for (const QString &gcid : {u"2"_s, u"3"_s})
        ASSERT_TRUE(ProjectSaving::markRegisterRow(fixture.dm().acSys(), u"ZHDK"_s,
                                                   ProjectSaving::subProjectCode(registration->xmKey, gcid), &error));
    EXPECT_EQ(readLines(fixture.dm().acSys(), u"select ZLID from glXMGL where ZHDK<>0"_s),
              QStringList{registration->xmKey + u"003"});
    // GCMC is refused as a mark column, so the call returns false.
    EXPECT_FALSE(ProjectSaving::markRegisterRow(fixture.dm().acSys(), u"GCMC"_s, u"x"_s, &error));
}

// SQLite counts and commits a row set to its own values like any other, and the file kept in
// step with the database would be packed again: each write of a save, run a second time with
// the same values, changes no row.
TEST_F(ProjectSavingTest, ASaveRewritesNoRowThatHoldsItsValuesAlready)
{
    QString error;
    const QSqlDatabase system = fixture.dm().acSys();
    const QSqlDatabase item = document.connection();
    const std::optional<Registration> registration =
        ProjectSaving::registerNewProject(system, workingCopy, u"./p.kova"_s, &error);
    ASSERT_TRUE(registration.has_value()) << error.toStdString();
    const HeaderFields header{u"批次"_s, u"新线路改"_s, u"B-7"_s, u"概算"_s};
    SubProjectFields fields;
    fields.kind = u"检修工程"_s;
    fields.engineering = u"电缆线路"_s;
    fields.BZRQ = QDate(2024, 3, 15);
    // Each write carries a name for failure messages and the connection whose change counter it
    // moves. Item writes go to the working copy; register writes go to the system database.
    struct Write {
        const char *what;
        QSqlDatabase connection;
        std::function<bool()> run;
    };
    // The order matters. The register update reads the working copy after the field and header
    // writes, so the register rows checked at the end carry the new kind, type and header values.
    const Write writes[] = {
        {"a sub-project's fields", item, [&] { return ProjectInfo::saveFields(item, 2, fields, &error); }},
        {"the header row", item, [&] { return ProjectSaving::updateHeaderRow(item, header, true, &error); }},
        {"the register rows", system,
         [&] {
             return ProjectSaving::updateRegisteredProject(system, workingCopy, *registration, &error)
                    == RegisterUpdate::Updated;
         }},
        {"the open sub-project's mark", system,
         [&] {
             return ProjectSaving::markRegisterRow(system, u"ZHDK"_s,
                                                   ProjectSaving::subProjectCode(registration->xmKey, u"2"_s), &error);
         }},
    };
    // sqlite3_total_changes64 counts every row inserted, updated or deleted on the connection,
    // even one set to its own values. An unchanged count therefore means no statement touched a
    // row.
    const auto changes = [](const QSqlDatabase &connection) { return sqlite3_total_changes64(nativeHandle(connection)); };
    for (const Write &write : writes) {
        // The first run must raise the count, which proves the write is observed at all. The
        // second run with the same data must leave the count at written.
        const sqlite3_int64 before = changes(write.connection);
        ASSERT_TRUE(write.run()) << write.what << ": " << error.toStdString();
        EXPECT_GT(changes(write.connection), before) << write.what << " wrote nothing the first time";
        const sqlite3_int64 written = changes(write.connection);
        ASSERT_TRUE(write.run()) << write.what << ": " << error.toStdString();
        EXPECT_EQ(changes(write.connection), written) << write.what;
    }
    // Register row key+"002" shows the kind and type saved into sub-project 2 by saveFields,
    // copied by the register update.
    EXPECT_EQ(readLines(system, u"select GCMC,GCLX from glXMGL where ZLID=?"_s,
                        {ProjectSaving::subProjectCode(registration->xmKey, u"2"_s)}),
              QStringList{u"检修工程|电缆线路"_s});
    EXPECT_EQ(readLines(system, u"select GCPC,GCMC,GCBH,YSLX from glXMGL where ZLID=FLID"_s),
              QStringList{u"批次|新线路改|B-7|概算"_s});
}

TEST_F(ProjectSavingTest, OpenListEntryFollowsAndIsRemoved)
{
    QString error;
    // The working copy's row takes the given XMID and file in place of the NewProject row from
    // SetUp.
    ASSERT_TRUE(ProjectSaving::updateOpenListEntry(fixture.dm().acSys(), workingCopy, TabTag::Unregistered,
                                                   u"/tmp/x.kova"_s, &error));
    EXPECT_EQ(openListRow(), QString::number(TabTag::Unregistered) + u"|/tmp/x.kova"_s);
    ASSERT_TRUE(ProjectSaving::removeOpenListEntry(fixture.dm().acSys(), workingCopy, &error));
    EXPECT_EQ(openListRow(), u"<none>"_s);
}

// After a save the file is newer than any copy left unsaved for it, so those are not offered again;
// other files' copies and other new projects' copies stay.
TEST_F(ProjectSavingTest, RemovingTheEntryForgetsOutdatedCopiesOfTheSameFile)
{
    // ownFile is the XMLJ of the working copy's own row. kept lists the "XMLJ|JYLJ" rows expected
    // to remain, ordered by JYLJ.
    struct Case {
        const char *name;
        QString ownFile;
        QStringList kept;
    };
    const QString file = u"./工程文件/线路.kova"_s;
    const QString newProject = u"新建工程"_s;
    // When the own row names a saved file, the "stale" copy of the same path goes with it. When
    // the own row is a new project, the same-path copy and the other new project's copy both stay.
    const Case cases[] = {
        {"a saved file", file, {u"新建工程|new"_s, u"/tmp/other.kova|other"_s}},
        {"a new project", newProject, {u"新建工程|new"_s, u"/tmp/other.kova|other"_s, u"./工程文件/线路.kova|stale"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSqlDatabase system = fixture.dm().acSys();
        // The table is emptied each round, so the rows from SetUp and from the previous case do
        // not mix in.
        ASSERT_EQ(statementError(system, u"delete from glOpenList"_s), QString());
        // This inserts four rows: a copy of the same file, another file's copy, another new
        // project's copy, and the working copy's own row.
        for (const auto &[path, copy] : {std::pair{file, u"stale"_s}, std::pair{u"/tmp/other.kova"_s, u"other"_s},
                                         std::pair{newProject, u"new"_s}, std::pair{c.ownFile, workingCopy}})
            ASSERT_EQ(statementError(system, u"insert into glOpenList(XMLJ,JYLJ) values(?,?)"_s, {path, copy}), QString());
        QString error;
        ASSERT_TRUE(ProjectSaving::removeOpenListEntry(system, workingCopy, &error)) << error.toStdString();
        EXPECT_EQ(readLines(system, u"select XMLJ,JYLJ from glOpenList order by JYLJ"_s), c.kept);
    }
}

// Saving the working copy into the project file, the register following only a written file.
class ProjectFileSaveTest : public ProjectSavingTest
{
protected:
    QString projectName(const QString &file)
    {
        // This reads the name from inside the packed file, not from the working copy, so it proves
        // the file on disk holds the edit.
        return readPackedLines(fixture.dm(), file, u"select GCMC from JBXX where XM<>0"_s).join(u',');
    }
    // A new project saved into the work folder and registered.
    void saveRegistered()
    {
        // The work-folder file is saved with true.
        // ANewProjectOutsideTheWorkFolderStaysOutsideTheRegister passes false with a file outside
        // it.
        ASSERT_TRUE(save.saveNew(place, workFile, true));
        // A registered project has an xmid of 1 or more, set by the save.
        ASSERT_GE(place.xmid, 1);
    }

    const QString workFolder = u"./工程文件"_s;
    // This is the same place as workFolder made absolute through AppPath.
    // ANewProjectInTheWorkFolderIsWrittenAndRegistered expects place.file back in the relative
    // "./工程文件/..." form.
    const QString workFile = AppPath + u"工程文件/新线路.kova"_s;
    // place starts as a new project with no file or key. Each save rewrites its xmid, file, key
    // and regPX.
    ProjectPlace place{TabTag::NewProject, {}, {}, {}};
    ProjectFileSave save{fixture.dm(), document.workingCopy()};
    // inStep records a register found in step. save and checkRegister update it, and holds
    // compares it with the current stamps of the working copy and the system database.
    RegisterMark inStep;
};

TEST_F(ProjectFileSaveTest, ANewProjectInTheWorkFolderIsWrittenAndRegistered)
{
    ASSERT_TRUE(save.saveNew(place, workFile, true));
    EXPECT_EQ(projectName(workFile), u"新线路"_s);
    EXPECT_EQ(place.file, u"./工程文件/新线路.kova"_s);
    EXPECT_EQ(place.xmKey, u"%1"_s.arg(place.xmid, 5, 10, QLatin1Char('0')));
    // regPX is kept as text, "1" for the first project in the register.
    EXPECT_EQ(place.regPX, u"1"_s);
    EXPECT_TRUE(save.registerChanged());
    EXPECT_EQ(registerRows().size(), 3);
    EXPECT_EQ(openListRow(), QString::number(place.xmid) + u"|./工程文件/新线路.kova");
    // The working copy stays in place after the save, so the project remains open for editing.
    EXPECT_TRUE(QFile::exists(workingCopy));
}

TEST_F(ProjectFileSaveTest, ANewProjectOutsideTheWorkFolderStaysOutsideTheRegister)
{
    QTemporaryDir outside;
    const QString file = outside.filePath(u"外部.kova"_s);
    ASSERT_TRUE(save.saveNew(place, file, false));
    EXPECT_EQ(projectName(file), u"新线路"_s);
    // A file outside the work folder gets TabTag::Unregistered. No register rows are written, and
    // the open-list row keeps the absolute path.
    EXPECT_EQ(place.xmid, TabTag::Unregistered);
    EXPECT_FALSE(save.registerChanged());
    EXPECT_TRUE(registerRows().isEmpty());
    EXPECT_EQ(openListRow(), QString::number(TabTag::Unregistered) + u"|"_s + file);
}

TEST_F(ProjectFileSaveTest, ARegisteredProjectsFileAndRowsFollowItsEdits)
{
    saveRegistered();
    const ProjectPlace registered = place;
    exec(u"update JBXX set GCMC='改名' where XM<>0"_s);
    // Saving an edited registered project repacks the file and rewrites its register row. The xmid
    // stays the same.
    ASSERT_TRUE(save.save(place, workFolder, inStep));
    EXPECT_EQ(projectName(workFile), u"改名"_s);
    EXPECT_EQ(readLines(fixture.dm().acSys(), u"select GCMC from glXMGL where ZLID=FLID"_s), QStringList{u"改名"_s});
    EXPECT_EQ(place.xmid, registered.xmid);
    EXPECT_TRUE(save.registerChanged());
}

// A register found in step stays unasked only until the working copy or the system database is
// written, by whatever connection; the save after such a write brings it in step again.
TEST_F(ProjectFileSaveTest, ARegisterFoundInStepIsAskedAgainAfterAnyWrite)
{
    saveRegistered();
    // held is true only while the recorded mark matches this registration and both current stamps.
    const auto held = [&] { return inStep.holds(registrationOf(place), {copyStamp(workingCopy), copyStamp(SysDBFile)}); };
    const auto registeredName = [&] {
        return readLines(fixture.dm().acSys(), u"select GCMC from glXMGL where ZLID=FLID"_s);
    };
    // Right after a registered save the register agrees with the working copy, so checkRegister
    // records it as in step.
    save.checkRegister(place, inStep);
    EXPECT_TRUE(held());
    // A write to the system database through another connection changes its stamp, so the mark no
    // longer holds.
    ASSERT_TRUE(fixture.dm().ExecSQL(fixture.dm().acSys(), u"update glXMGL set GCMC=? where ZLID=FLID"_s, {u"别名"_s}));
    EXPECT_FALSE(held());
    // The register now names the project differently from the working copy, so the check finds it
    // out of step and records no mark.
    save.checkRegister(place, inStep);
    EXPECT_FALSE(held());
    // The save brings the register back in step, restores the name from the working copy, and
    // records the mark again.
    ASSERT_TRUE(save.save(place, workFolder, inStep));
    EXPECT_EQ(registeredName(), QStringList{u"新线路"_s});
    EXPECT_TRUE(held());
    // A write to the working copy also changes a stamp, and the next save carries the new name
    // into the register.
    exec(u"update JBXX set GCMC='改名' where XM<>0"_s);
    EXPECT_FALSE(held());
    ASSERT_TRUE(save.save(place, workFolder, inStep));
    EXPECT_EQ(registeredName(), QStringList{u"改名"_s});
    EXPECT_TRUE(held());
}

TEST_F(ProjectFileSaveTest, AFailedPackLeavesFileRegisterAndPlaceAsTheyWere)
{
    saveRegistered();
    const QStringList rows = registerRows();
    const QByteArray before = readFile(workFile);
    const ProjectPlace registered = place;
    exec(u"update JBXX set GCMC='改名' where XM<>0"_s);
    // A folder where the file was: the packed project cannot take its place.
    ASSERT_TRUE(QFile::remove(workFile));
    // A folder with a child now sits at the file's path, so the packed project cannot take its
    // place.
    ASSERT_TRUE(QDir().mkpath(workFile + u"/blocked"_s));
    // Earlier messages are cleared so that only this failed save's message is compared.
    fixture.notifier().messages.clear();

    // The failed save shows one message and leaves the register rows, place and registerChanged
    // untouched. The working copy still holds the edit, so the retry below can pack it.
    EXPECT_FALSE(save.save(place, workFolder, inStep));
    EXPECT_EQ(fixture.notifier().messages, QStringList{u"保存工程失败，请检查。"_s});
    EXPECT_EQ(registerRows(), rows);
    EXPECT_EQ(place.xmid, registered.xmid);
    EXPECT_FALSE(save.registerChanged());
    EXPECT_EQ(readValue(document.connection(), u"select GCMC from JBXX where XM<>0"_s).toString(), u"改名"_s);
    ASSERT_TRUE(QDir(workFile).removeRecursively());
    ASSERT_TRUE(writeFile(workFile, before));
    ASSERT_TRUE(save.save(place, workFolder, inStep));
    EXPECT_EQ(projectName(workFile), u"改名"_s);
}

TEST_F(ProjectFileSaveTest, AProjectWhoseRowLeftTheRegisterIsRegisteredAgainOnlyInTheWorkFolder)
{
    const struct {
        const char *workFolder;
        bool registered;
    } cases[] = {{"./工程文件", true}, {"./别处", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.workFolder);
        // place is reset each round, so every case starts from a fresh new project.
        place = {TabTag::NewProject, {}, {}, {}};
        saveRegistered();
        const int first = place.xmid;
        ASSERT_TRUE(fixture.dm().ExecSQL(fixture.dm().acSys(), u"delete from glXMGL"_s));
        // With the register emptied, the save registers the project again only if the file lies
        // inside the given work folder: a new xmid above the first, three rows, and
        // registerChanged true. Otherwise place becomes Unregistered and no rows are written.
        ASSERT_TRUE(save.save(place, QString::fromUtf8(c.workFolder), inStep));
        EXPECT_EQ(save.registerChanged(), c.registered);
        EXPECT_EQ(place.xmid > first, c.registered);
        EXPECT_EQ(registerRows().size(), c.registered ? 3 : 0);
        EXPECT_EQ(place.xmid == TabTag::Unregistered, !c.registered);
        // In both cases the open-list row keeps the relative file path; only its XMID differs.
        EXPECT_EQ(openListRow(), QString::number(place.xmid) + u"|./工程文件/新线路.kova");
    }
}

TEST_F(ProjectFileSaveTest, SavingAsWritesAnotherFileWhichTheProjectBelongsToOutsideTheRegister)
{
    saveRegistered();
    const QStringList rows = registerRows();
    QTemporaryDir outside;
    const QString other = outside.filePath(u"副本.kova"_s);
    exec(u"update JBXX set GCMC='副本' where XM<>0"_s);
    // Save-as packs the edited copy into the other file only. The original file keeps the old
    // name, and the register rows stay. Place switches to Unregistered with the new absolute path.
    ASSERT_TRUE(save.saveAs(place, other));
    EXPECT_EQ(projectName(other), u"副本"_s);
    EXPECT_EQ(projectName(workFile), u"新线路"_s);
    EXPECT_EQ(place.xmid, TabTag::Unregistered);
    EXPECT_EQ(place.file, other);
    EXPECT_EQ(registerRows(), rows);
    EXPECT_EQ(openListRow(), QString::number(TabTag::Unregistered) + u"|"_s + other);
}

TEST(WorkFolder, InsideMeansTheFolderOrBelowIt)
{
    ProgramFolderFixture fixture;
    const struct {
        QString file;
        bool inside;
    } cases[] = {
        {u"./工程文件/a.kova"_s, true},
        {AppPath + u"工程文件/sub/a.kova"_s, true},
        {u".\\工程文件\\a.kova"_s, true},
        {u"./工程文件2/a.kova"_s, false},
        {u"./a.kova"_s, false},
        {u"/elsewhere/工程文件/a.kova"_s, false},
    };
    // A file is inside when it lies in the folder or below it, whether given relatively, through
    // AppPath, or with backslashes. A sibling whose name only starts the same ("工程文件2") is
    // outside, as is an absolute path elsewhere.
    for (const auto &c : cases)
        EXPECT_EQ(ProjectSaving::insideWorkFolder(c.file, u"./工程文件"_s), c.inside) << c.file.toStdString();
    // An empty work folder contains nothing, so even a file in the program folder is outside.
    EXPECT_FALSE(ProjectSaving::insideWorkFolder(u"./a.kova"_s, QString()));
}

} // namespace
