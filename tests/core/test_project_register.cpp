/*
 * Tests for ProjectRegister, each run on the system database of a freshly started program fixture.
 * The fixture's helpers run SQL on acSys, list work folders in glGZML and count working copies,
 * and the test cases check the register's results through those same tables. The cases cover
 * rebuilding the register from a folder, keeping the old state when that rebuild fails, filter and
 * sort statements, offered filter values, swapping and marking projects, key and start-item
 * formats, batch edits reaching a file and its open working copy, and the rules for work folders.
 */
#include "core/register/ProjectRegister.h"
#include "core/data/uDM.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A started program: the system database open as at start-up.
class ProjectRegisterTest : public testing::Test
{
protected:
    // An ASSERT in SetUp stops the test before its body, so no test body runs without the started
    // program.
    void SetUp() override { ASSERT_TRUE(fixture.start()); }

    TDM &dm() { return fixture.dm(); }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        // statementError gives an empty string on success, so comparing with QString() puts the
        // SQL error text in the failure message. The ASSERT returns only from this helper, not
        // from the calling test.
        ASSERT_EQ(statementError(dm().acSys(), sql, values), QString());
    }

    QStringList rows(const QString &sql) { return readLines(dm().acSys(), sql); }

    // The batch of every JBXX row of a project file, "ID|GCPC" in ID order.
    QStringList batchesInFile(const QString &file)
    {
        return linesInFile(dm(), file, u"select ID,GCPC from JBXX order by ID"_s);
    }

    // A work folder under the program folder, listed in glGZML; returns its ID.
    int addFolder(const QString &name)
    {
        QDir(AppPath).mkpath(name);
        // The folder is stored relative to the program folder as "./" plus its name, which is the
        // same form the reload test later expects in DefWorkPath.
        exec(u"insert into glGZML(ML,YX,PX) values(?,1,9)"_s, {QVariant(u"./"_s + name)});
        // max(ID) gives the row just inserted only because nothing else inserts into glGZML
        // between the two statements.
        return rows(u"select max(ID) from glGZML"_s).value(0).toInt();
    }

    // Only *.lsdt files in UserDataPath are counted, so the reload test can check that building
    // the register adds no working copy.
    QStringList workingCopies() const { return QDir(UserDataPath).entryList({u"*.lsdt"_s}, QDir::Files); }

    ProgramFolderFixture fixture;
};

// A project with two sub-projects, JBXX IDs 2 and 3, the second first in order.
const QList<TestItemRow> TwoSubProjects = {{1, true, u"甲"_s, {}, {}, {}, 0},
                                           {2, false, u"甲一"_s, u"变电工程"_s, {}, {}, 2},
                                           {3, false, u"甲二"_s, u"架空线路"_s, {}, {}, 1}};
const QList<TestItemRow> OneSubProject = {{1, true, u"乙"_s, {}, {}, {}, 0},
                                          {2, false, u"乙一"_s, u"架空线路"_s, {}, {}, 1}};

// One reload scenario: the files to make, the register rows expected after switching to the
// folder, and the file names reported as skipped.
struct ReloadCase {
    const char *name;
    QStringList goodFiles;     // made in this order: "b" before "a" shows name order
    QStringList damagedFiles;
    QString folder;
    QStringList register_;     // ZLID|FLID|PX|FXPX|GCMC in reading order
    QString firstStoredPath;   // XMLJ of the first project
    QStringList skipped;
};

TEST_F(ProjectRegisterTest, ReloadBuildsTheRegisterFromTheFolderInNameOrder)
{
    // Worked case "two files": the sequence is set to 6, so a.kova, read first by name, gets key
    // 00007. Its sub-project keys append JBXX IDs 3 and 2, with 3 listed first by its order 1. The
    // first file takes IDs 7 to 9, so b.kova's project gets 00010. In "one damaged file", b.kova
    // holds plain text and appears only in skipped.
    const QList<ReloadCase> cases = {
        {"two files", {u"b.kova"_s, u"a.kova"_s}, {}, u"目录1"_s,
         {u"00007|00007|1|0|甲"_s, u"00007003|00007|1|1|甲二"_s, u"00007002|00007|1|2|甲一"_s,
          u"00010|00010|2|0|乙"_s, u"00010002|00010|2|1|乙一"_s},
         u"./目录1/a.kova"_s, {}},
        {"empty folder", {}, {}, u"目录2"_s, {}, QString(), {}},
        {"one damaged file", {u"a.kova"_s}, {u"b.kova"_s}, u"目录3"_s,
         {u"00007|00007|1|0|甲"_s, u"00007003|00007|1|1|甲二"_s, u"00007002|00007|1|2|甲一"_s}, u"./目录3/a.kova"_s,
         {u"b.kova"_s}},
    };
    for (const ReloadCase &reload : cases) {
        SCOPED_TRACE(reload.name);
        const QString name = reload.folder;
        const int folderId = addFolder(name);
        for (const QString &file : reload.goodFiles) {
            // Only a.kova gets the two-sub-project layout; every other good file gets one
            // sub-project.
            const bool first = file == u"a.kova"_s;
            ASSERT_TRUE(makeProjectFile(dm(), AppPath + name + u'/' + file, first ? TwoSubProjects : OneSubProject));
        }
        for (const QString &file : reload.damagedFiles)
            ASSERT_TRUE(writeFile(AppPath + name + u'/' + file, "not a project"));
        // An earlier register whose next ID is 7 and whose rows must go.
        exec(u"delete from glXMGL"_s);
        // The old row and the sequence value 6 let the test check that every old row is removed
        // and that new IDs continue from 7.
        exec(u"insert into glXMGL(ID,ZLID,FLID,PX,GCMC) values(6,'00006','00006',1,'旧')"_s);
        exec(u"update sqlite_sequence set seq=6 where name='glXMGL'"_s);
        const QStringList copiesBefore = workingCopies();

        const ReloadResult result = ProjectRegister::switchDefaultFolder(dm(), folderId);

        EXPECT_TRUE(result.done) << result.error.toStdString();
        EXPECT_EQ(result.skipped, reload.skipped);
        EXPECT_EQ(rows(u"select ZLID,FLID,PX,FXPX,GCMC from glXMGL order by PX,FXPX"_s), reload.register_);
        // ZLID equal to FLID picks project rows. value(0) of an empty result is a null QString,
        // which matches the empty-folder case.
        EXPECT_EQ(rows(u"select XMLJ from glXMGL where ZLID=FLID order by PX"_s).value(0), reload.firstStoredPath);
        // After the switch, exactly one folder, the new one, is marked default.
        EXPECT_EQ(rows(u"select ID from glGZML where MR<>0"_s), QStringList{QString::number(folderId)});
        EXPECT_EQ(DefWorkPath, u"./"_s + name);
        EXPECT_EQ(workingCopies(), copiesBefore);
    }
}

TEST_F(ProjectRegisterTest, ReloadThatCannotWriteLeavesRegisterAndDefaultAsTheyWere)
{
    const int folderId = addFolder(u"坏目录"_s);
    ASSERT_TRUE(makeProjectFile(dm(), AppPath + u"坏目录/a.kova"_s, TwoSubProjects));
    exec(u"insert into glXMGL(ZLID,FLID,PX,GCMC) values('00001','00001',1,'旧')"_s);
    // The temporary trigger aborts the insert of sub-project 甲一 partway through the reload. The
    // checks below then show the old register row and the default folder unchanged, and the error
    // text carrying the trigger's message.
    exec(u"create temp trigger refuse before insert on glXMGL when new.GCMC='甲一' begin select raise(abort,'refused'); end"_s);
    const QStringList defaultBefore = rows(u"select ID from glGZML where MR<>0"_s);

    const ReloadResult result = ProjectRegister::switchDefaultFolder(dm(), folderId);

    EXPECT_FALSE(result.done);
    EXPECT_NE(result.error.indexOf(u"refused"_s), -1);
    EXPECT_EQ(rows(u"select ZLID,GCMC from glXMGL"_s), QStringList{u"00001|旧"_s});
    EXPECT_EQ(rows(u"select ID from glGZML where MR<>0"_s), defaultBefore);
}

// Two projects: 东区改造 (batch 2026一批) with a substation and an overhead-line sub-project,
// 西区线路 with one overhead-line sub-project dated late on the last day of March.
class RegisterFilterTest : public ProjectRegisterTest
{
protected:
    // Rows are inserted directly with fixed ZLIDs, so the filter and sort checks compare known
    // keys. GCPC is set only on 东区改造's project row, and BZRQ only on sub-projects.
    void SetUp() override
    {
        ProjectRegisterTest::SetUp();
        const QString insert = u"insert into glXMGL(ZLID,FLID,PX,FXPX,GCMC,GCPC,GCLX,BZDW,BZRQ) values(?,?,?,?,?,?,?,?,?)"_s;
        exec(insert, {u"00001"_s, u"00001"_s, 1, 0, u"东区改造"_s, u"2026一批"_s, {}, {}, {}});
        exec(insert, {u"00001001"_s, u"00001"_s, 1, 1, u"主变"_s, {}, u"变电工程"_s, u"甲公司"_s, u"2026-03-01 10:00:00"_s});
        exec(insert, {u"00001002"_s, u"00001"_s, 1, 2, u"线路"_s, {}, u"架空线路"_s, u"乙公司"_s, u"2026-01-05 00:00:00"_s});
        exec(insert, {u"00002"_s, u"00002"_s, 2, 0, u"西区线路"_s, {}, {}, {}, {}});
        exec(insert, {u"00002001"_s, u"00002"_s, 2, 1, u"线路"_s, {}, u"架空线路"_s, u"乙公司"_s, u"2026-03-31 23:00:00"_s});
    }

    QStringList filtered(const RegisterFilter &filter)
    {
        // filterStatement gives SQL with bound values; readColumn runs it and keeps only the ZLID
        // column.
        const BoundStatement statement = ProjectRegister::filterStatement(filter);
        return readColumn(dm().acSys(), statement.sql, statement.values, u"ZLID"_s);
    }
};

TEST_F(RegisterFilterTest, FilterKeepsProjectsOrMatchingSubProjects)
{
    using K = RegisterFilterKind;
    // A kept sub-project always brings its project row with it, as the engineering-kind cases
    // show.
    const QStringList all = {u"00001"_s, u"00001001"_s, u"00001002"_s, u"00002"_s, u"00002001"_s};
    const QStringList east = {u"00001"_s, u"00001001"_s, u"00001002"_s};
    const struct {
        RegisterFilter filter;
        QStringList keys;
    } cases[] = {
        {{K::EngineeringKind, u"变电工程"_s, {}, {}}, {u"00001"_s, u"00001001"_s}},
        {{K::EngineeringKind, u"架空线路"_s, {}, {}}, {u"00001"_s, u"00001002"_s, u"00002"_s, u"00002001"_s}},
        {{K::EngineeringKind, u"全部"_s, {}, {}}, all},
        {{K::Name, u" 东区 "_s, {}, {}}, east},
        {{K::Name, u"   "_s, {}, {}}, all},
        {{K::Name, u"x' or '1'='1"_s, {}, {}}, {}},
        {{K::Batch, u"2026一批"_s, {}, {}}, east},
        {{K::CompilingUnit, u"甲"_s, {}, {}}, {u"00001"_s, u"00001001"_s}},
        {{K::CompilingDate, {}, QDate(2026, 3, 1), QDate(2026, 3, 31)},
         {u"00001"_s, u"00001001"_s, u"00002"_s, u"00002001"_s}},
        {{K::CompilingDate, {}, QDate(2026, 1, 1), QDate(2026, 1, 31)}, {u"00001"_s, u"00001002"_s}},
    };
    for (const auto &filterCase : cases) {
        SCOPED_TRACE(filterCase.filter.text.toStdString() + " kind " + std::to_string(static_cast<int>(filterCase.filter.kind)));
        EXPECT_EQ(filtered(filterCase.filter), filterCase.keys);
    }
}

TEST_F(RegisterFilterTest, SortingOrdersProjectsAndTheirSubProjectsByTheColumn)
{
    const BoundStatement all{ProjectRegister::registerSql(), {}};
    const auto keys = [&](const BoundStatement &statement) {
        return readColumn(dm().acSys(), statement.sql, statement.values, u"ZLID"_s);
    };
    // Rows of equal value keep the register order; the tree lays them out under their projects.
    EXPECT_EQ(keys(ProjectRegister::sortedStatement(all, u"GCMC"_s, true)),
              (QStringList{u"00002"_s, u"00001002"_s, u"00002001"_s, u"00001001"_s, u"00001"_s}));
    // Ascending by BZDW puts the two projects' empty values first.
    EXPECT_EQ(keys(ProjectRegister::sortedStatement(all, u"BZDW"_s, false)),
              (QStringList{u"00001"_s, u"00002"_s, u"00001002"_s, u"00002001"_s, u"00001001"_s}));
    // A field the grid does not sort by leaves the statement as it is.
    EXPECT_EQ(ProjectRegister::sortedStatement(all, u"ID desc;"_s, false).sql, all.sql);
    const BoundStatement filtered = ProjectRegister::filterStatement({RegisterFilterKind::Name, u"区"_s, {}, {}});
    // Sorting a filtered statement keeps the filter: 区 matches both projects, so all five rows
    // come back, ascending by name.
    EXPECT_EQ(keys(ProjectRegister::sortedStatement(filtered, u"GCMC"_s, false)),
              (QStringList{u"00001"_s, u"00001001"_s, u"00001002"_s, u"00002001"_s, u"00002"_s}));
}

TEST_F(RegisterFilterTest, ValueBoxOffersDistinctValuesOfTheKind)
{
    // Each value is offered once, although 架空线路 appears on two rows.
    EXPECT_EQ(ProjectRegister::filterChoices(dm().acSys(), RegisterFilterKind::EngineeringKind),
              (QStringList{u"变电工程"_s, u"架空线路"_s}));
    EXPECT_EQ(ProjectRegister::filterChoices(dm().acSys(), RegisterFilterKind::Batch), QStringList{u"2026一批"_s});
}

TEST_F(RegisterFilterTest, SwapMovesProjectsWithTheirSubProjects)
{
    QString error;
    // Swapping exchanges PX between the two projects, and their sub-project rows move with them. A
    // key that is not in the register makes the swap fail and leaves PX as it was.
    ASSERT_TRUE(ProjectRegister::swapProjects(dm(), u"00002"_s, u"00001"_s, &error)) << error.toStdString();
    EXPECT_EQ(rows(u"select ZLID,PX from glXMGL order by PX,FXPX"_s),
              (QStringList{u"00002|1"_s, u"00002001|1"_s, u"00001|2"_s, u"00001001|2"_s, u"00001002|2"_s}));
    EXPECT_FALSE(ProjectRegister::swapProjects(dm(), u"00002"_s, u"00009"_s, &error));
    EXPECT_EQ(rows(u"select PX from glXMGL where ZLID='00002'"_s), QStringList{u"1"_s});
}

TEST_F(RegisterFilterTest, MarksAreSetOnProjectRowsOnly)
{
    QString error;
    // SZ is set on the two project rows only; none of the three sub-project rows is marked.
    ASSERT_TRUE(ProjectRegister::markAllProjects(dm(), &error));
    EXPECT_EQ(rows(u"select ZLID from glXMGL where SZ<>0 order by ID"_s), (QStringList{u"00001"_s, u"00002"_s}));
    ASSERT_TRUE(ProjectRegister::clearMarks(dm(), &error));
    EXPECT_TRUE(rows(u"select ZLID from glXMGL where SZ<>0"_s).isEmpty());
}

TEST_F(ProjectRegisterTest, KeysHaveFiveAndEightCharacters)
{
    // A project key pads the number to five digits, and a sub-project key appends the JBXX ID
    // padded to three. Longer IDs are kept whole. jbxxIdOfKey reads what follows the first five
    // characters, giving 0 for a project key.
    EXPECT_EQ(ProjectRegister::projectKey(7), u"00007"_s);
    EXPECT_EQ(ProjectRegister::subProjectKey(u"00007"_s, 2), u"00007002"_s);
    EXPECT_EQ(ProjectRegister::jbxxIdOfKey(u"00007012"_s), 12);
    EXPECT_EQ(ProjectRegister::jbxxIdOfKey(u"00007"_s), 0);
    // Sub-project IDs of four digits and more keep them all.
    EXPECT_EQ(ProjectRegister::subProjectKey(u"00007"_s, 2002), u"000072002"_s);
    EXPECT_EQ(ProjectRegister::jbxxIdOfKey(u"000072002"_s), 2002);
    EXPECT_EQ(ProjectRegister::jbxxIdOfKey(u"0000710000"_s), 10000);
}

// A start item names the sub-project and the register order apart, whatever the ID's length.
TEST_F(ProjectRegisterTest, StartItemsKeepTheKeyAndTheOrderApart)
{
    struct Case {
        QString key;
        QString order;
        QString item;
        int jbxxId;
    };
    // An eight-character key takes the order directly after it; any other length takes a "/"
    // between key and order. Reading back, an item without "/" splits after eight characters, so
    // 0000710003 gives key 00007100 and order 03, while 0000710000/12 keeps the ten-character key.
    const Case cases[] = {
        {u"00007012"_s, u"3"_s, u"000070123"_s, 12},
        {u"000071000"_s, u"3"_s, u"000071000/3"_s, 1000},
        {u"00007100"_s, u"03"_s, u"0000710003"_s, 100},
        {u"0000710000"_s, u"12"_s, u"0000710000/12"_s, 10000},
        {u"00007"_s, u"4"_s, u"00007/4"_s, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ProjectRegister::startItem(c.key, c.order), c.item);
        const ProjectRegister::StartPlace place = ProjectRegister::readStartItem(c.item);
        EXPECT_EQ(place.key, c.key) << c.item.toStdString();
        EXPECT_EQ(place.projectKey(), u"00007"_s);
        EXPECT_EQ(place.jbxxId(), c.jbxxId) << c.item.toStdString();
        EXPECT_EQ(place.registerOrder, c.order) << c.item.toStdString();
    }
}

TEST_F(ProjectRegisterTest, BatchEditReachesTheFileAndItsOpenWorkingCopy)
{
    QDir(AppPath).mkpath(u"工程文件"_s);
    const QString file = AppPath + u"工程文件/甲.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), file, TwoSubProjects));
    // DecDataFile gives the path of a working copy. Listing it in glOpenList for this project is
    // what makes writeBatchToProject update that copy as well.
    const QString workingCopy = dm().DecDataFile(file);
    exec(u"insert into glOpenList(XMID,XMLJ,JYLJ) values(1,'./工程文件/甲.kova',?)"_s, {workingCopy});
    QString error;

    ASSERT_TRUE(ProjectRegister::writeBatchToProject(dm(), u"./工程文件/甲.kova"_s, 3, u"二批"_s, &error))
        << error.toStdString();
    // JBXX ID 0 writes to the project row, whose JBXX ID is 1; row 2 keeps its empty batch.
    ASSERT_TRUE(ProjectRegister::writeBatchToProject(dm(), u"./工程文件/甲.kova"_s, 0, u"总批"_s, &error));

    EXPECT_EQ(batchesInFile(file), (QStringList{u"1|总批"_s, u"2|"_s, u"3|二批"_s}));
    // The working copy is packed into a new project file so that its JBXX rows can be read the
    // same way as the original's.
    ASSERT_TRUE(dm().EncDataFile(workingCopy, AppPath + u"copy.kova"_s, false));
    EXPECT_EQ(batchesInFile(AppPath + u"copy.kova"_s), (QStringList{u"1|总批"_s, u"2|"_s, u"3|二批"_s}));
    EXPECT_FALSE(ProjectRegister::writeBatchToProject(dm(), u"./工程文件/无.kova"_s, 0, u"x"_s, &error));
}

TEST_F(ProjectRegisterTest, WorkFoldersRefuseDuplicatesAndProtectedRows)
{
    QString error;
    QDir(AppPath).mkpath(u"新目录"_s);
    // An empty result means success. Adding the same folder again returns the duplicate message,
    // and an empty path adds no row, so three folders are listed below.
    EXPECT_EQ(ProjectRegister::addWorkFolder(dm(), AppPath + u"新目录"_s, &error), QString());
    EXPECT_EQ(ProjectRegister::addWorkFolder(dm(), AppPath + u"新目录"_s, &error), u"目录［./新目录］已经存在。"_s);
    EXPECT_EQ(ProjectRegister::addWorkFolder(dm(), QString(), &error), QString());
    exec(u"insert into glGZML(ML,YX,PX) values('./不存在',1,3)"_s);
    const QList<WorkFolder> folders = ProjectRegister::workFolders(dm(), &error);
    // Folder 0 is the default ./工程文件 row, the new folder comes second with PX 2, and ./不存在 is
    // reported as missing.
    ASSERT_EQ(folders.size(), 3) << error.toStdString();
    EXPECT_EQ(folders.at(1).path, u"./新目录"_s);
    EXPECT_EQ(folders.at(1).px, 2);
    EXPECT_FALSE(folders.at(2).exists);

    const struct {
        WorkFolder folder;
        QString deleteRefusal;
        QString switchRefusal;
    } cases[] = {
        {folders.at(0), u"不能删除默认目录。"_s, u"此项已为默认目录。"_s},
        {{9, u"./系统"_s, {}, false, true, 1}, u"系统目录不能删除。"_s, QString()},
        {folders.at(1), QString(), QString()},
        {folders.at(2), QString(), u"此目录不存在，请检查。"_s},
    };
    for (const auto &folderCase : cases) {
        SCOPED_TRACE(folderCase.folder.path.toStdString());
        EXPECT_EQ(ProjectRegister::deleteRefusal(folderCase.folder), folderCase.deleteRefusal);
        EXPECT_EQ(ProjectRegister::switchRefusal(folderCase.folder), folderCase.switchRefusal);
    }
    // Deleting removes only that folder's glGZML row.
    ASSERT_TRUE(ProjectRegister::deleteWorkFolder(dm(), folders.at(1).id, &error));
    EXPECT_EQ(rows(u"select ML from glGZML order by ID"_s), (QStringList{u"./工程文件"_s, u"./不存在"_s}));
}

} // namespace
