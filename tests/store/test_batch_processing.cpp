/*
 * Tests batch processing of projects marked in the register. It covers restoring market prices of
 * main-material and equipment lines from each sub-project's library, writing a library into a
 * project file and into its register rows, and listing marked projects. It also checks the
 * refusal, question and closing texts, and runs an action over projects with failures and a
 * cancel. BatchProcessingTest adds helpers to StoreTest that build .jgsc libraries, add ZCSB
 * lines, mark projects through SZ and read prices back. A test makes its projects, calls
 * registerWorkFolder, sets SBCLK and marks in glXMGL, then reads marked projects and sub-project
 * libraries before restoring.
 */
#include "StoreTestFixture.h"

#include "core/store/BatchProcessing.h"

#include <QFile>

using namespace Qt::StringLiterals;
using BatchProcessing::Operation;

namespace {

// A library row: code, name, model (null when empty), unit, equipment, market price.
struct LibraryRow {
    QString code;
    QString name;
    QString spec;
    QString unit;
    // Stored as 1 or 0 in SB.
    bool equipment;
    double price;
};

class BatchProcessingTest : public StoreTest
{
protected:
    // The library folder, made absolute from the program's relative path.
    QString libraryFolder() const { return TDM::XDToZD(u"./设备材料库/"_s); }

    void makeLibrary(const QString &name, const QList<LibraryRow> &rows)
    {
        // Each library starts as a working copy of the standard SCK.bsc file, receives its rows,
        // and is encrypted under the given name with the .jgsc extension.
        const QString copy = dm().DecDataFile(TDM::XDToZD(u"./BZ/SCK.bsc"_s));
        ASSERT_FALSE(copy.isEmpty());
        {
            const OpenedDatabase library(copy);
            for (const LibraryRow &row : rows)
                ASSERT_EQ(statementError(library.connection(), u"insert into SCB(DH,MC,GG,DW,SB,SCJG) values(?,?,?,?,?,?)"_s,
                                         {row.code, row.name, row.spec.isEmpty() ? QVariant() : QVariant(row.spec),
                                          row.unit, row.equipment ? 1 : 0, row.price}),
                          QString());
        }
        ASSERT_TRUE(QDir().mkpath(libraryFolder()));
        ASSERT_TRUE(dm().EncDataFile(copy, libraryFolder() + name + u".jgsc"_s, true));
        ASSERT_TRUE(QFileInfo::exists(libraryFolder() + name + u".jgsc"_s));
    }

    // Lines of main materials and equipment in the sub-projects, each at price 1.
    void addLines(const QString &fileName, const QList<int> &jbxxIds)
    {
        const QString file = workFolder() + fileName;
        const QString copy = dm().DecDataFile(file);
        ASSERT_FALSE(copy.isEmpty());
        {
            const OpenedDatabase project(copy);
            for (int id : jbxxIds) {
                // Each sub-project gets four lines. There is C01 钢材 of kind 33 and E01 of kind 43.
                // There is also E01 of kind 33, which an equipment row does not price. Last comes
                // C01 named 钢筋, which only matching by code prices.
                for (const auto &[kind, code, name, spec, unit] :
                     QList<std::tuple<int, QString, QString, QVariant, QString>>{
                         {33, u"C01"_s, u"钢材"_s, u"φ10"_s, u"t"_s},
                         {43, u"E01"_s, u"变压器"_s, QVariant(), u"台"_s},
                         {33, u"E01"_s, u"变压器"_s, QVariant(), u"台"_s},
                         {33, u"C01"_s, u"钢筋"_s, u"φ10"_s, u"t"_s}})
                    ASSERT_EQ(statementError(project.connection(),
                                             u"insert into ZCSB(GCID,SJLB,DH,MC,GG,DW,SCJG) values(?,?,?,?,?,?,1)"_s,
                                             {id, kind, code, name, spec, unit}),
                              QString());
            }
        }
        ASSERT_TRUE(dm().EncDataFile(copy, file, true));
    }

    QStringList prices(const QString &fileName)
    {
        // Lines are ordered by GCID and then by ID, so each sub-project's four lines appear in the
        // order addLines wrote them.
        return linesInFile(dm(), workFolder() + fileName, u"select GCID,SCJG from ZCSB order by GCID,ID"_s);
    }

    // Returns the marked project whose register path ends with "/" plus the file name. Otherwise
    // it records a failure and returns a default value.
    BatchProcessing::MarkedProject marked(const QString &fileName)
    {
        QList<BatchProcessing::MarkedProject> projects;
        QString error;
        EXPECT_TRUE(BatchProcessing::readMarkedProjects(dm().acSys(), &projects, &error)) << error.toStdString();
        for (const BatchProcessing::MarkedProject &project : projects)
            if (project.path.endsWith(u"/"_s + fileName))
                return project;
        ADD_FAILURE() << "not marked: " << fileName.toStdString();
        return {};
    }

    // A project counts as marked when SZ is 1 on its own register row.
    void mark(const QString &fileName) { exec(u"update glXMGL set SZ=1 where ID=?"_s, {projectId(fileName)}); }
};

struct PriceCase {
    const char *name;
    Operation match;
    QStringList pricesOfA; // GCID|SCJG: sub-project 2 uses library 甲, 3 a missing library
    QStringList pricesOfB; // sub-project 2 uses library 乙
};

// Both projects hold a sub-project with JBXX ID 2; each is priced from its own library. An
// equipment row prices only equipment lines, and by code a line of another name matches.
TEST_F(BatchProcessingTest, EachSubProjectTakesMarketPricesFromItsOwnLibrary)
{
    // For sub-project 2 of A, matching by name, model and unit gives 钢材 100 and equipment 5000.
    // The kind-33 E01 stays at 1, and so does 钢筋, whose name differs. By code, 钢筋 matches C01 and
    // takes 100.
    const QList<PriceCase> cases = {
        {"by name, model and unit", Operation::PricesByNameSpecUnit,
         {u"2|100"_s, u"2|5000"_s, u"2|1"_s, u"2|1"_s, u"3|1"_s, u"3|1"_s, u"3|1"_s, u"3|1"_s},
         {u"2|200"_s, u"2|6000"_s, u"2|1"_s, u"2|1"_s}},
        {"by code", Operation::PricesByCode,
         {u"2|100"_s, u"2|5000"_s, u"2|1"_s, u"2|100"_s, u"3|1"_s, u"3|1"_s, u"3|1"_s, u"3|1"_s},
         {u"2|200"_s, u"2|6000"_s, u"2|1"_s, u"2|200"_s}},
    };
    makeLibrary(u"甲"_s, {{u"C01"_s, u"钢材"_s, u"φ10"_s, u"t"_s, false, 100}, {u"E01"_s, u"变压器"_s, {}, u"台"_s, true, 5000}});
    makeLibrary(u"乙"_s, {{u"C01"_s, u"钢材"_s, u"φ10"_s, u"t"_s, false, 200}, {u"E01"_s, u"变压器"_s, {}, u"台"_s, true, 6000}});
    // Libraries are made once, but the projects are rebuilt in every case, because a restore
    // rewrites their prices.
    for (const PriceCase &c : cases) {
        SCOPED_TRACE(c.name);
        makeProject(u"a.kova"_s, u"甲工程"_s, {10, 20});
        makeProject(u"b.kova"_s, u"乙工程"_s, {30});
        addLines(u"a.kova"_s, {2, 3});
        addLines(u"b.kova"_s, {2});
        registerWorkFolder();
        const QList<int> subsOfA = subProjectIds(projectId(u"a.kova"_s));
        exec(u"update glXMGL set SBCLK='甲' where ID=?"_s, {subsOfA.at(0)});
        // Sub-project 3 names a library that does not exist, so its four lines stay at 1. The
        // restore of a.kova still returns true.
        exec(u"update glXMGL set SBCLK='无此库' where ID=?"_s, {subsOfA.at(1)});
        exec(u"update glXMGL set SBCLK='乙' where ID=?"_s, {subProjectIds(projectId(u"b.kova"_s)).at(0)});
        mark(u"a.kova"_s);
        mark(u"b.kova"_s);

        for (const QString &fileName : {u"a.kova"_s, u"b.kova"_s}) {
            const BatchProcessing::MarkedProject project = marked(fileName);
            QList<BatchProcessing::SubProjectLibrary> subs;
            QString error;
            ASSERT_TRUE(BatchProcessing::subProjectLibraries(dm().acSys(), project.key, &subs, &error));
            // The register path is relative and is made absolute before the file is opened.
            ASSERT_TRUE(BatchProcessing::restoreMarketPrices(dm(), TDM::XDToZD(project.path), subs, libraryFolder(),
                                                             c.match, &error))
                << error.toStdString();
        }
        EXPECT_EQ(prices(u"a.kova"_s), c.pricesOfA);
        EXPECT_EQ(prices(u"b.kova"_s), c.pricesOfB);
    }
}

// A project brought in from a package has no library in the register: its sub-project takes
// the library its file names. A project with no library at hand, named nowhere or missing,
// fails with the reason and its prices stay; it is never reported as done.
TEST_F(BatchProcessingTest, AProjectWithoutLibraryInTheRegisterTakesItsFilesOrFailsSaying)
{
    const struct {
        const char *name;
        QString fileLibrary; // JBXX.SBCLK of sub-project 2 in the file
        bool restores;
        QStringList prices;
        QString reason;
    } cases[] = {
        {"named in the file", u"甲"_s, true, {u"2|100"_s, u"2|5000"_s, u"2|1"_s, u"2|1"_s}, {}},
        {"named nowhere", {}, false, {u"2|1"_s, u"2|1"_s, u"2|1"_s, u"2|1"_s}, u"工程没有设备材料库，市场价未恢复。"_s},
        {"missing", u"无此库"_s, false, {u"2|1"_s, u"2|1"_s, u"2|1"_s, u"2|1"_s},
         u"设备材料库［无此库］不存在，市场价未恢复。"_s},
    };
    makeLibrary(u"甲"_s, {{u"C01"_s, u"钢材"_s, u"φ10"_s, u"t"_s, false, 100}, {u"E01"_s, u"变压器"_s, {}, u"台"_s, true, 5000}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeProject(u"a.kova"_s, u"甲工程"_s, {10});
        addLines(u"a.kova"_s, {2});
        const QString file = workFolder() + u"a.kova"_s;
        const QString copy = dm().DecDataFile(file);
        ASSERT_FALSE(copy.isEmpty());
        {
            const OpenedDatabase project(copy);
            // An empty name is stored as null, so in the "named nowhere" case neither the file nor
            // the register names a library.
            ASSERT_EQ(statementError(project.connection(), u"update JBXX set SBCLK=? where ID=2"_s,
                                     {c.fileLibrary.isEmpty() ? QVariant() : QVariant(c.fileLibrary)}),
                      QString());
        }
        ASSERT_TRUE(dm().EncDataFile(copy, file, true));
        registerWorkFolder();
        // Clearing SBCLK in every register row leaves the file's JBXX.SBCLK as the only source of
        // a library.
        exec(u"update glXMGL set SBCLK=null"_s);
        mark(u"a.kova"_s);

        const BatchProcessing::MarkedProject project = marked(u"a.kova"_s);
        QList<BatchProcessing::SubProjectLibrary> subs;
        QString error;
        ASSERT_TRUE(BatchProcessing::subProjectLibraries(dm().acSys(), project.key, &subs, &error));
        EXPECT_EQ(BatchProcessing::restoreMarketPrices(dm(), file, subs, libraryFolder(), Operation::PricesByNameSpecUnit,
                                                       &error),
                  c.restores);
        // The reason is compared exactly, and it must stay empty when the restore succeeds.
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(prices(u"a.kova"_s), c.prices);
    }
}

TEST_F(BatchProcessingTest, SettingTheLibraryReachesTheHeaderEverySubProjectAndTheProjectsRegisterRows)
{
    makeProject(u"a.kova"_s, u"甲工程"_s, {10, 20, 30});
    makeProject(u"b.kova"_s, u"乙工程"_s, {40});
    registerWorkFolder();
    mark(u"a.kova"_s);
    const BatchProcessing::MarkedProject project = marked(u"a.kova"_s);
    QString error;

    // The file and the register are updated by separate calls, and each is checked below.
    ASSERT_TRUE(BatchProcessing::setEquipmentLibrary(dm(), TDM::XDToZD(project.path), u"新库"_s, &error)) << error.toStdString();
    ASSERT_TRUE(BatchProcessing::registerEquipmentLibrary(dm().acSys(), project.key, u"新库"_s, &error));

    // The header row, ID 1, changes along with the three sub-projects, IDs 2 to 4.
    EXPECT_EQ(linesInFile(dm(), workFolder() + u"a.kova"_s, u"select ID,SBCLK from JBXX order by ID"_s),
              (QStringList{u"1|新库"_s, u"2|新库"_s, u"3|新库"_s, u"4|新库"_s}));
    // ifnull turns the untouched null library of b.kova's rows into an empty field.
    EXPECT_EQ(rows(u"select GCMC,ifnull(SBCLK,'') from glXMGL order by PX,FXPX"_s),
              (QStringList{u"甲工程|新库"_s, u"甲工程2|新库"_s, u"甲工程3|新库"_s, u"甲工程4|新库"_s, u"乙工程|"_s,
                           u"乙工程2|"_s}));
}

TEST_F(BatchProcessingTest, OnlyMarkedProjectsAreListed)
{
    makeProject(u"a.kova"_s, u"甲工程"_s, {10});
    makeProject(u"b.kova"_s, u"乙工程"_s, {20});
    makeProject(u"c.kova"_s, u"丙工程"_s, {30});
    registerWorkFolder();
    // Any marks are cleared first, so only the marks set below count.
    exec(u"update glXMGL set SZ=0"_s);
    mark(u"c.kova"_s);
    mark(u"a.kova"_s);
    // A mark left on a sub-project row does not make its project part of the batch.
    exec(u"update glXMGL set SZ=1 where ID=?"_s, {subProjectIds(projectId(u"b.kova"_s)).at(0)});

    QList<BatchProcessing::MarkedProject> projects;
    QString error;
    ASSERT_TRUE(BatchProcessing::readMarkedProjects(dm().acSys(), &projects, &error));
    QStringList names;
    for (const BatchProcessing::MarkedProject &project : projects)
        names.append(project.name);
    // c.kova was marked before a.kova, but 甲工程 comes first, so the list follows register order
    // rather than the order of marking.
    EXPECT_EQ(names, (QStringList{u"甲工程"_s, u"丙工程"_s}));
}

TEST(BatchProcessingRules, RefusalsAndQuestions)
{
    // With no projects chosen, the refusal is the same whatever the second argument is. That
    // argument matters only when projects are chosen.
    EXPECT_EQ(BatchProcessing::startRefusal(0, false), u"请选择要批量处理的工程。"_s);
    EXPECT_EQ(BatchProcessing::startRefusal(0, true), u"请选择要批量处理的工程。"_s);
    EXPECT_EQ(BatchProcessing::startRefusal(2, true), u"请先关闭所有工程。"_s);
    EXPECT_EQ(BatchProcessing::startRefusal(2, false), QString());
    EXPECT_EQ(BatchProcessing::confirmation(Operation::EquipmentLibrary, u"甲库"_s), u"确实要更新工程的设备材料库为［甲库］吗？"_s);
    EXPECT_EQ(BatchProcessing::confirmation(Operation::PricesByCode, u"按（编号）对应"_s),
              u"确实要据选择的材料库来恢复主材及设备市场价吗？\r\n注：按（编号）对应进行恢复。"_s);
    EXPECT_EQ(BatchProcessing::confirmation(Operation::FeeTemplates, u"取费文件"_s), u"确实要用标准取费文件，来更新选择工程吗？"_s);
    // Operations that put no question return an empty string.
    EXPECT_EQ(BatchProcessing::confirmation(Operation::MaterialAdjustments, u"主材设备调整"_s), QString());
    EXPECT_EQ(BatchProcessing::confirmation(Operation::Print, u"打印工程"_s), QString());
    // The proposed folder is the given folder followed by a name per operation and the date as
    // yyyyMMdd.
    EXPECT_EQ(BatchProcessing::proposedExportFolder(u"/u/"_s, Operation::ExportPdf, QDate(2026, 3, 1)),
              u"/u/导出的工程(PDF)-20260301"_s);
}

TEST(BatchProcessingRules, ClosingMessageTellsOfCancelFolderAndFailures)
{
    const BatchProcessing::MarkedProject done{1, u"00001"_s, {}, u"甲"_s, {}};
    const struct {
        const char *name;
        BatchProcessing::BatchOutcome outcome;
        QString folder;
        QString message;
    } cases[] = {
        {"nothing to tell", {{}, false, {done}}, {}, {}},
        {"where an export wrote", {{}, false, {done}}, u"/home/u/导出"_s, u"导出的文件在［/home/u/导出］。"_s},
        {"an export that wrote nothing names no folder", {{u"甲：无法打开工程。"_s}, false, {}}, u"/home/u/导出"_s,
         u"以下工程处理失败：\r\n甲：无法打开工程。"_s},
        {"cancelled after one of three", {{}, true, {done}}, u"/home/u/导出"_s,
         u"批量处理已取消：共3个工程，已处理1个。\r\n\r\n导出的文件在［/home/u/导出］。"_s},
        {"cancelled before any", {{}, true, {}}, {}, u"批量处理已取消：共3个工程，已处理0个。"_s},
    };
    // The total of 3 passed here supplies the "共3个" in the cancel messages, whatever the number of
    // projects done.
    for (const auto &closing : cases)
        EXPECT_EQ(BatchProcessing::closingMessage(closing.outcome, 3, closing.folder), closing.message) << closing.name;
}

// Cancels the job once it reports its first progress.
// Runs the job and keeps it at hand, so that the work can press cancel at a moment it chooses.
class CancellableRunner : public JobRunner
{
public:
    // The running job is kept while it runs, so the work it performs can cancel it part way
    // through. It is cleared once the job ends.
    void runToEnd(BackgroundJob &job, const QString &) override
    {
        running = &job;
        job.startAndWait();
        running = nullptr;
    }

    BackgroundJob *running = nullptr;
};

TEST_F(BatchProcessingTest, AFailingProjectIsNamedAndTheBatchGoesOnAndACancelStopsBetweenProjects)
{
    makeProject(u"a.kova"_s, u"甲工程"_s, {10});
    makeProject(u"c.kova"_s, u"丙工程"_s, {30});
    registerWorkFolder();
    // b.kova holds bytes that are no project, and missing.kova does not exist at all.
    ASSERT_TRUE(writeFile(workFolder() + u"b.kova"_s, "not a project"));
    const QList<BatchProcessing::MarkedProject> projects = {
        {1, u"00001"_s, {}, u"甲工程"_s, DefWorkPath + u"/a.kova"_s},
        {2, u"00002"_s, {}, u"乙工程"_s, DefWorkPath + u"/b.kova"_s},
        {3, u"00003"_s, {}, u"缺文件"_s, DefWorkPath + u"/missing.kova"_s},
        {4, u"00004"_s, {}, u"丙工程"_s, DefWorkPath + u"/c.kova"_s},
    };
    const auto setLibrary = [&](const BatchProcessing::MarkedProject &project, QString *error) {
        return BatchProcessing::setEquipmentLibrary(dm(), TDM::XDToZD(project.path), u"新库"_s, error);
    };

    const BatchProcessing::BatchOutcome outcome = BatchProcessing::runOverProjects(projects, setLibrary);

    EXPECT_FALSE(outcome.cancelled);
    // Of four projects, only b.kova is reported as failed and two are done. The missing file ends
    // up in neither list.
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.first().startsWith(u"乙工程："_s)) << outcome.failures.first().toStdString();
    EXPECT_TRUE(BatchProcessing::failureMessage(outcome).contains(u"乙工程："_s));
    ASSERT_EQ(outcome.done.size(), 2);
    EXPECT_EQ(linesInFile(dm(), workFolder() + u"c.kova"_s, u"select distinct SBCLK from JBXX"_s), QStringList{u"新库"_s});
    // The file that failed is left byte for byte as it was.
    EXPECT_EQ(readFile(workFolder() + u"b.kova"_s), QByteArray("not a project"));

    CancellableRunner runner;
    // The runner is installed so runOverProjects runs through it, and it is removed again after
    // the run.
    setJobRunner(&runner);
    QStringList reached;
    const BatchProcessing::BatchOutcome stopped =
        BatchProcessing::runOverProjects(projects, [&](const BatchProcessing::MarkedProject &project, QString *) {
            reached.append(project.name);
            // Cancelling inside the first project's action still lets that project return true and
            // count as done, and no later project is reached.
            runner.running->cancel();
            return true;
        });
    setJobRunner(nullptr);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(reached, QStringList{u"甲工程"_s});
    EXPECT_EQ(stopped.done.size(), 1);
}

} // namespace
