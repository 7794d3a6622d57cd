/*
 * Exercises ProjectRepair on .kova files built in a StoreTest fixture. It covers three jobs:
 * converting a chosen range of registered files to AppVersion, repacking a project file, and
 * sorting out why a file cannot be repacked. Each test builds files with makeProjectFile, calls
 * the repair functions through dm(), and checks the outcome and the text repairMessage makes from
 * it and the reason. It also checks the bytes and the .lsdt working copies left afterwards.
 * Cancelling job runners and small mounted disks force failures partway through. The small-disk
 * tests skip when no such file system can be mounted.
 */
#include "StoreTestFixture.h"

#include "core/store/ProjectRepair.h"

#include "core/data/DatabaseFailure.h"
#include "core/store/ProjectPackages.h"

#include "CancellingJobRunner.h"
#include "SmallDisk.h"

#include <QFileInfo>

#include <QFile>
#include <QRandomGenerator>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class ProjectRepairTest : public StoreTest
{
protected:
    // Empties Ver in the acSoftInfo database and inserts three releases (ID, BBH, GXNR), the last
    // one AppVersion, so conversions start from a known release history; only the second row
    // carries a GXNR value.
    void setReleases()
    {
        ASSERT_EQ(statementError(dm().acSoftInfo(), u"delete from Ver"_s), QString());
        const QList<QVariantList> releases = {{1, u"0.9.0.0"_s, QString()}, {2, u"0.9.5.0"_s, u"1"_s}, {3, AppVersion, QString()}};
        for (const QVariantList &release : releases)
            ASSERT_EQ(statementError(dm().acSoftInfo(), u"insert into Ver(ID,BBH,GXNR) values(?,?,?)"_s, release), QString());
    }
};

TEST_F(ProjectRepairTest, ConvertingNumbersTwoToThreeConvertsExactlyThose)
{
    // The releases are set before any file is made or registered, so the listing below sees them.
    setReleases();
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
        ASSERT_TRUE(makeProjectFile(dm(), workFolder() + name + u".kova"_s,
                                    {{1, true, name, {}, {}, {}, 0, u"0.9.0.0"_s}, {2, false, name + u'1', {}, {}, {}, 1, u"0.9.0.0"_s}}));
    registerWorkFolder();
    QString error;
    // Reads the register through acSys; all five files are still below AppVersion, so all five are
    // listed.
    const QList<ProjectRepair::ConversionRow> list = ProjectRepair::conversionList(dm().acSys(), &error);
    ASSERT_EQ(list.size(), 5);

    // first and last are 1-based positions in the list; converted is every project name the
    // register shows at AppVersion after the call, so it grows from case to case.
    struct RangeCase {
        const char *name;
        int first;
        int last;
        QStringList converted;
    };
    // A start above its end succeeds and converts nothing; 2 to 3 takes the second and third
    // entries, b and c.
    const QList<RangeCase> cases = {{"start above end", 3, 2, {}}, {"two to three", 2, 3, {u"b"_s, u"c"_s}}};
    for (const RangeCase &range : cases) {
        SCOPED_TRACE(range.name);
        ASSERT_TRUE(ProjectRepair::convertRange(dm(), list, range.first, range.last, &error)) << error.toStdString();
        // Only project rows (ZLID=FLID) whose WJBB2 now equals AppVersion are read, in PX order.
        EXPECT_EQ(rows(u"select GCMC from glXMGL where ZLID=FLID and WJBB2=? order by PX"_s, {AppVersion}), range.converted);
    }
    // The conversion rewrites the file too: b's JBXX row with XM<>0 now carries AppVersion, while
    // d, outside the range, keeps 0.9.0.0.
    EXPECT_EQ(linesInFile(dm(), workFolder() + u"b.kova"_s, u"select WJBB2 from JBXX where XM<>0"_s), QStringList{AppVersion});
    EXPECT_EQ(linesInFile(dm(), workFolder() + u"d.kova"_s, u"select WJBB2 from JBXX where XM<>0"_s), QStringList{u"0.9.0.0"_s});
    // With b and c converted, three of the five remain to convert.
    EXPECT_EQ(ProjectRepair::conversionList(dm().acSys(), &error).size(), 3);
}

TEST_F(ProjectRepairTest, RepairRepacksAGoodFileAndSaysWhyABadOneFails)
{
    const QString good = workFolder() + u"a.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), good, {{1, true, u"甲"_s, {}, {}, {}, 0}}));
    const QString notZip = workFolder() + u"b.kova"_s;
    // Plain bytes in a .kova name, not an archive at all.
    ASSERT_TRUE(writeFile(notZip, "damaged container"));
    const QString otherKind = workFolder() + u"a.txt"_s;
    // The same bytes as a good project file under another extension, refused as not a project
    // file.
    ASSERT_TRUE(QFile::copy(good, otherKind));
    // A project archive whose entry is cut short: a zip, but not one to extract.
    const QString damaged = workFolder() + u"c.kova"_s;
    const QByteArray damagedBytes = readFile(good).left(60);
    ASSERT_TRUE(writeFile(damaged, damagedBytes));
    // Never opened: a pipe would hold the repair until someone writes to it.
    const QString pipe = workFolder() + u"p.kova"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = workFolder() + u"f.kova"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    // The pipe and the folder share this one text, so both cases compare against all of it.
    const QString notRegular = u"修复失败。\n所选的不是普通文件（而是文件夹、管道或设备等），无法修复。"_s;

    struct RepairCase {
        const char *name;
        QString file;
        ProjectRepair::RepairOutcome outcome;
        QString message; // the start of the message
    };
    // An empty path is treated like a path that does not exist; the two not-a-project cases differ
    // only in how much of the text is checked.
    const QList<RepairCase> cases = {
        {"missing path", workFolder() + u"无.kova"_s, ProjectRepair::RepairOutcome::Missing, u"项目文件不存在。"_s},
        {"empty path", QString(), ProjectRepair::RepairOutcome::Missing, u"项目文件不存在。"_s},
        {"not an archive", notZip, ProjectRepair::RepairOutcome::NotProjectFile, u"修复失败。\n所选文件不是工程文件，请选择扩展名为 .kova 的工程文件。"_s},
        {"another kind", otherKind, ProjectRepair::RepairOutcome::NotProjectFile, u"修复失败。\n所选文件不是工程文件"_s},
        {"damaged archive", damaged, ProjectRepair::RepairOutcome::Damaged, u"修复失败。\n工程文件已损坏，无法修复，工程文件未被改动。请使用该工程的备份文件或回收站中的工程包。\n原因："_s},
        {"pipe", pipe, ProjectRepair::RepairOutcome::NotRegularFile, notRegular},
        {"folder", folder, ProjectRepair::RepairOutcome::NotRegularFile, notRegular},
        {"good file", good, ProjectRepair::RepairOutcome::Repaired, u"修复成功。"_s},
    };
    for (const RepairCase &repair : cases) {
        SCOPED_TRACE(repair.name);
        QString reason;
        // The reason filled in here is folded by repairMessage into the text for that outcome,
        // after the damaged case's 原因： label.
        const ProjectRepair::RepairOutcome outcome = ProjectRepair::repairProjectFile(dm(), repair.file, &reason);
        EXPECT_EQ(outcome, repair.outcome);
        EXPECT_TRUE(ProjectRepair::repairMessage(outcome, reason).startsWith(repair.message))
            << ProjectRepair::repairMessage(outcome, reason).toStdString();
    }
    // No refused file was rewritten, and the missing path was not created by the attempt.
    EXPECT_EQ(readFile(notZip), QByteArray("damaged container"));
    EXPECT_EQ(readFile(damaged), damagedBytes);
    EXPECT_FALSE(QFileInfo::exists(workFolder() + u"无.kova"_s));
    // The repacked file still opens and keeps its one project row.
    EXPECT_EQ(linesInFile(dm(), good, u"select GCMC from JBXX"_s), QStringList{u"甲"_s});
    // Every temp_*.lsdt left in UserDataPath must be a temp_GL or temp_XX copy, so the repairs
    // leave no other working copy behind.
    EXPECT_EQ(QDir(UserDataPath).entryList({u"temp_*.lsdt"_s}).filter(u"temp_GL"_s).size()
                  + QDir(UserDataPath).entryList({u"temp_*.lsdt"_s}).filter(u"temp_XX"_s).size(),
              QDir(UserDataPath).entryList({u"temp_*.lsdt"_s}).size());
}

TEST_F(ProjectRepairTest, APackingThatFailsLeavesTheFileAsItWas)
{
    const QString file = workFolder() + u"a.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), file, {{1, true, u"甲"_s, {}, {}, {}, 0}}));
    // Bytes and working copies are taken before the repair, so the checks below can show nothing
    // changed.
    const QByteArray before = readFile(file);
    const QStringList workingCopies = QDir(UserDataPath).entryList({u"*.lsdt"_s});

    QString reason;
    ProjectRepair::RepairOutcome outcome = ProjectRepair::RepairOutcome::Repaired;
    {
        // The runner is scoped to the one repair call and ends before the checks run.
        const CancellingJobRunner runner;
        outcome = ProjectRepair::repairProjectFile(dm(), file, &reason);
    }

    EXPECT_EQ(outcome, ProjectRepair::RepairOutcome::Failed);
    // For Failed the whole message is fixed text followed by the reason itself, and that reason
    // must not be empty.
    EXPECT_EQ(ProjectRepair::repairMessage(outcome, reason), u"修复失败。\n工程文件未被改动，请稍后重试。\n原因："_s + reason);
    EXPECT_FALSE(reason.isEmpty());
    // The file's bytes, the .lsdt copies and the work folder all match their earlier state: no
    // half-written packing is left beside a.kova.
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(QDir(UserDataPath).entryList({u"*.lsdt"_s}), workingCopies);
    EXPECT_EQ(QDir(workFolder()).entryList(QDir::Files), QStringList{u"a.kova"_s});
}

TEST_F(ProjectRepairTest, AContainerHoldingNoProjectIsRefusedAndLeftAsItWas)
{
    const QString headerless = workFolder() + u"无表头.kova"_s;
    // headerless starts as a real project file; its JBXX row with XM<>0 is then deleted.
    ASSERT_TRUE(makeProjectFile(dm(), headerless, {{1, true, u"甲"_s, {}, {}, {}, 0}, {2, false, u"甲一"_s, {}, {}, {}, 1}}));
    ASSERT_TRUE(changeProjectFile(dm(), headerless, {u"delete from JBXX where XM<>0"_s}));
    const QString tableless = workFolder() + u"无工程.kova"_s;
    const QString database = QDir(UserDataPath).filePath(u"other.db"_s);
    // tableless is an unrelated database with one table T, packed by EncDataFile into a .kova
    // container that holds no project tables.
    ASSERT_TRUE(makeDatabase(database, {u"create table T(A integer)"_s}));
    ASSERT_TRUE(dm().EncDataFile(database, tableless, true));

    for (const QString &file : {headerless, tableless}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = readFile(file);
        // For these refusals no reason is asked for, and the message is the complete fixed text.
        const ProjectRepair::RepairOutcome outcome = ProjectRepair::repairProjectFile(dm(), file);
        EXPECT_EQ(outcome, ProjectRepair::RepairOutcome::NotProjectFile);
        EXPECT_EQ(ProjectRepair::repairMessage(outcome),
                  u"修复失败。\n所选文件不是工程文件，请选择扩展名为 .kova 的工程文件。"_s);
        EXPECT_EQ(readFile(file), before);
    }
    EXPECT_EQ(QDir(UserDataPath).entryList({u"*.lsdt"_s}).size(), 2); // only the system's own copies
}

// With about 40 KB free, the working copy of a healthy file cannot be written: every command
// that extracts one says the disk is full and none calls the file damaged. An import reads a
// small project file in memory and needs no room there.
TEST_F(ProjectRepairTest, AFullDiskIsReportedAsSuchAndNeverAsADamagedFile)
{
    const QString file = workFolder() + u"a.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), file, {{1, true, u"甲"_s, {}, {}, {}, 0}, {2, false, u"甲一"_s, {}, {}, {}, 1}}));
    // A second copy under AppPath's 相关文件 folder, for the import to read.
    const QString elsewhere = AppPath + u"相关文件/b.kova"_s;
    ASSERT_TRUE(QFile::copy(file, elsewhere));
    const QByteArray before = readFile(file);
    const QString small = AppPath + u"small"_s;

    // The folders listed go on the small disk and 40 is the room left in KB, as the comment above
    // describes; an empty optional means no such disk could be mounted.
    const std::optional<QStringList> said = runOnSmallDisk({small, AppPath + u"temp"_s}, 40, [&] {
        // Working copies are now extracted into the small folder, where they cannot fit.
        UserDataPath = small + u'/';
        QString refusal;
        // DecDataFile returns an empty path when it fails and says why in refusal.
        const bool extracted = !dm().DecDataFile(file, &refusal).isEmpty();
        QString reason;
        const ProjectRepair::RepairOutcome outcome = ProjectRepair::repairProjectFile(dm(), file, &reason);
        // Three messages, in order: extraction, repair, import. An empty import message means it
        // succeeded.
        return QStringList{extracted ? u"extracted"_s : refusal, ProjectRepair::repairMessage(outcome, reason),
                           ProjectPackages::importProjectFiles(dm(), {elsewhere}).message};
    });
    if (!said)
        GTEST_SKIP() << "no small file system can be mounted here";
    ASSERT_EQ(said->size(), 3) << said->join(u'\n').toStdString();
    // The extraction and repair messages must name the full disk and must not contain 损坏.
    for (const QString &message : said->first(2)) {
        EXPECT_TRUE(message.contains(diskFullText())) << message.toStdString();
        EXPECT_FALSE(message.contains(u"损坏"_s)) << message.toStdString();
    }
    EXPECT_EQ(said->at(2), QString());
    EXPECT_EQ(readFile(file), before);
    // The import registered the copy as 甲 with a path relative to the work folder.
    EXPECT_EQ(rows(u"select GCMC,XMLJ from glXMGL where ZLID=FLID"_s), QStringList{u"甲|./工程文件/b.kova"_s});
    QFile::remove(elsewhere);
    QDir(small).removeRecursively();
}

// With about 120 KB free, a project file of some 70 KB is read, but its new packing beside it
// does not fit: the repair says the disk is full and leaves the file as it was.
TEST_F(ProjectRepairTest, APackingThatFindsTheDiskFullSaysSo)
{
    const QString source = AppPath + u"相关文件/a.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), source, {{1, true, u"甲"_s, {}, {}, {}, 0}}));
    // The source is unpacked to a working copy so an attachment can be added to it.
    const QString copy = dm().DecDataFile(source);
    // 70 KB of random bytes, which packing cannot shrink; fillRange counts quint32 values, hence
    // size / 4.
    QByteArray attachment(70 << 10, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(attachment.data()), attachment.size() / 4);
    {
        // The scope closes the database before EncDataFile packs the copy back over source.
        const OpenedDatabase project(copy);
        ASSERT_EQ(statementError(project.connection(), u"insert into GCFJ(GCID,FName,FCont) values(1,'x',?)"_s, {attachment}),
                  QString());
    }
    ASSERT_TRUE(dm().EncDataFile(copy, source, true));
    const QString small = AppPath + u"small"_s;

    const std::optional<QStringList> said = runOnSmallDisk({small}, 120, [&] {
        // The file under repair lives on the small disk, so its new packing is written there and
        // runs out of room.
        const QString file = small + u"/a.kova"_s;
        if (!QFile::copy(source, file))
            return QStringList{u"cannot copy"_s};
        QString reason;
        const ProjectRepair::RepairOutcome outcome = ProjectRepair::repairProjectFile(dm(), file, &reason);
        // The second entry compares the file after the repair with the untouched source.
        return QStringList{ProjectRepair::repairMessage(outcome, reason),
                           readFile(file) == readFile(source) ? u"unchanged"_s : u"changed"_s};
    });
    if (!said)
        GTEST_SKIP() << "no small file system can be mounted here";
    ASSERT_EQ(said->size(), 2) << said->join(u'\n').toStdString();
    EXPECT_TRUE(said->at(0).startsWith(u"修复失败。\n工程文件未被改动"_s)) << said->at(0).toStdString();
    EXPECT_TRUE(said->at(0).contains(diskFullText())) << said->at(0).toStdString();
    EXPECT_EQ(said->at(1), u"unchanged"_s);
    QDir(small).removeRecursively();
}

} // namespace
