#include "StoreTestFixture.h"

#include "core/store/ProjectRepair.h"

#include "core/data/DatabaseFailure.h"
#include "core/store/ProjectPackages.h"

#include "CancellingJobRunner.h"
#include "SmallDisk.h"

#include <QFileInfo>

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

class ProjectRepairTest : public StoreTest
{
protected:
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
    setReleases();
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
        ASSERT_TRUE(makeProjectFile(dm(), workFolder() + name + u".kova"_s,
                                    {{1, true, name, {}, {}, {}, 0, u"0.9.0.0"_s}, {2, false, name + u'1', {}, {}, {}, 1, u"0.9.0.0"_s}}));
    registerWorkFolder();
    QString error;
    const QList<ProjectRepair::ConversionRow> list = ProjectRepair::conversionList(dm().acSys(), &error);
    ASSERT_EQ(list.size(), 5);

    struct RangeCase {
        const char *name;
        int first;
        int last;
        QStringList converted;
    };
    const QList<RangeCase> cases = {{"start above end", 3, 2, {}}, {"two to three", 2, 3, {u"b"_s, u"c"_s}}};
    for (const RangeCase &range : cases) {
        SCOPED_TRACE(range.name);
        ASSERT_TRUE(ProjectRepair::convertRange(dm(), list, range.first, range.last, &error)) << error.toStdString();
        EXPECT_EQ(rows(u"select GCMC from glXMGL where ZLID=FLID and WJBB2=? order by PX"_s, {AppVersion}), range.converted);
    }
    EXPECT_EQ(linesInFile(dm(), workFolder() + u"b.kova"_s, u"select WJBB2 from JBXX where XM<>0"_s), QStringList{AppVersion});
    EXPECT_EQ(linesInFile(dm(), workFolder() + u"d.kova"_s, u"select WJBB2 from JBXX where XM<>0"_s), QStringList{u"0.9.0.0"_s});
    EXPECT_EQ(ProjectRepair::conversionList(dm().acSys(), &error).size(), 3);
}

TEST_F(ProjectRepairTest, RepairRepacksAGoodFileAndSaysWhyABadOneFails)
{
    const QString good = workFolder() + u"a.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), good, {{1, true, u"甲"_s, {}, {}, {}, 0}}));
    const QString notZip = workFolder() + u"b.kova"_s;
    ASSERT_TRUE(writeFile(notZip, "damaged container"));
    const QString otherKind = workFolder() + u"a.txt"_s;
    ASSERT_TRUE(QFile::copy(good, otherKind));
    // A project archive whose entry is cut short: a zip, but not one to extract.
    const QString damaged = workFolder() + u"c.kova"_s;
    const QByteArray damagedBytes = readFile(good).left(60);
    ASSERT_TRUE(writeFile(damaged, damagedBytes));

    struct RepairCase {
        const char *name;
        QString file;
        ProjectRepair::RepairOutcome outcome;
        QString message; // the start of the message
    };
    const QList<RepairCase> cases = {
        {"missing path", workFolder() + u"无.kova"_s, ProjectRepair::RepairOutcome::Missing, u"项目文件不存在。"_s},
        {"empty path", QString(), ProjectRepair::RepairOutcome::Missing, u"项目文件不存在。"_s},
        {"not an archive", notZip, ProjectRepair::RepairOutcome::NotProjectFile, u"修复失败。\n所选文件不是工程文件，请选择扩展名为 .kova 的工程文件。"_s},
        {"another kind", otherKind, ProjectRepair::RepairOutcome::NotProjectFile, u"修复失败。\n所选文件不是工程文件"_s},
        {"damaged archive", damaged, ProjectRepair::RepairOutcome::Damaged, u"修复失败。\n工程文件已损坏，无法修复，工程文件未被改动。请使用该工程的备份文件或回收站中的工程包。\n原因："_s},
        {"good file", good, ProjectRepair::RepairOutcome::Repaired, u"修复成功。"_s},
    };
    for (const RepairCase &repair : cases) {
        SCOPED_TRACE(repair.name);
        QString reason;
        const ProjectRepair::RepairOutcome outcome = ProjectRepair::repairProjectFile(dm(), repair.file, &reason);
        EXPECT_EQ(outcome, repair.outcome);
        EXPECT_TRUE(ProjectRepair::repairMessage(outcome, reason).startsWith(repair.message))
            << ProjectRepair::repairMessage(outcome, reason).toStdString();
    }
    EXPECT_EQ(readFile(notZip), QByteArray("damaged container"));
    EXPECT_EQ(readFile(damaged), damagedBytes);
    EXPECT_FALSE(QFileInfo::exists(workFolder() + u"无.kova"_s));
    EXPECT_EQ(linesInFile(dm(), good, u"select GCMC from JBXX"_s), QStringList{u"甲"_s});
    EXPECT_EQ(QDir(UserDataPath).entryList({u"temp_*.lsdt"_s}).filter(u"temp_GL"_s).size()
                  + QDir(UserDataPath).entryList({u"temp_*.lsdt"_s}).filter(u"temp_XX"_s).size(),
              QDir(UserDataPath).entryList({u"temp_*.lsdt"_s}).size());
}

TEST_F(ProjectRepairTest, APackingThatFailsLeavesTheFileAsItWas)
{
    const QString file = workFolder() + u"a.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), file, {{1, true, u"甲"_s, {}, {}, {}, 0}}));
    const QByteArray before = readFile(file);
    const QStringList workingCopies = QDir(UserDataPath).entryList({u"*.lsdt"_s});

    QString reason;
    ProjectRepair::RepairOutcome outcome = ProjectRepair::RepairOutcome::Repaired;
    {
        const CancellingJobRunner runner;
        outcome = ProjectRepair::repairProjectFile(dm(), file, &reason);
    }

    EXPECT_EQ(outcome, ProjectRepair::RepairOutcome::Failed);
    EXPECT_EQ(ProjectRepair::repairMessage(outcome, reason), u"修复失败。\n工程文件未被改动，请稍后重试。\n原因："_s + reason);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(QDir(UserDataPath).entryList({u"*.lsdt"_s}), workingCopies);
    EXPECT_EQ(QDir(workFolder()).entryList(QDir::Files), QStringList{u"a.kova"_s});
}

TEST_F(ProjectRepairTest, AContainerHoldingNoProjectIsRefusedAndLeftAsItWas)
{
    const QString headerless = workFolder() + u"无表头.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), headerless, {{1, true, u"甲"_s, {}, {}, {}, 0}, {2, false, u"甲一"_s, {}, {}, {}, 1}}));
    ASSERT_TRUE(changeProjectFile(dm(), headerless, {u"delete from JBXX where XM<>0"_s}));
    const QString tableless = workFolder() + u"无工程.kova"_s;
    const QString database = QDir(UserDataPath).filePath(u"other.db"_s);
    ASSERT_TRUE(makeDatabase(database, {u"create table T(A integer)"_s}));
    ASSERT_TRUE(dm().EncDataFile(database, tableless, true));

    for (const QString &file : {headerless, tableless}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray before = readFile(file);
        const ProjectRepair::RepairOutcome outcome = ProjectRepair::repairProjectFile(dm(), file);
        EXPECT_EQ(outcome, ProjectRepair::RepairOutcome::NotProjectFile);
        EXPECT_EQ(ProjectRepair::repairMessage(outcome),
                  u"修复失败。\n所选文件不是工程文件，请选择扩展名为 .kova 的工程文件。"_s);
        EXPECT_EQ(readFile(file), before);
    }
    EXPECT_EQ(QDir(UserDataPath).entryList({u"*.lsdt"_s}).size(), 2); // only the system's own copies
}

// With about 40 KB free, the working copy of a healthy file cannot be written: every command
// that extracts one says the disk is full and none calls the file damaged.
TEST_F(ProjectRepairTest, AFullDiskIsReportedAsSuchAndNeverAsADamagedFile)
{
    const QString file = workFolder() + u"a.kova"_s;
    ASSERT_TRUE(makeProjectFile(dm(), file, {{1, true, u"甲"_s, {}, {}, {}, 0}, {2, false, u"甲一"_s, {}, {}, {}, 1}}));
    const QString elsewhere = AppPath + u"相关文件/b.kova"_s;
    ASSERT_TRUE(QFile::copy(file, elsewhere));
    const QByteArray before = readFile(file);
    const QString small = AppPath + u"small"_s;

    const std::optional<QStringList> said = runOnSmallDisk({small, AppPath + u"temp"_s}, 40, [&] {
        UserDataPath = small + u'/';
        QString refusal;
        const bool extracted = !dm().DecDataFile(file, &refusal).isEmpty();
        QString reason;
        const ProjectRepair::RepairOutcome outcome = ProjectRepair::repairProjectFile(dm(), file, &reason);
        return QStringList{extracted ? u"extracted"_s : refusal, ProjectRepair::repairMessage(outcome, reason),
                           ProjectPackages::importProjectFiles(dm(), {elsewhere}).message};
    });
    if (!said)
        GTEST_SKIP() << "no small file system can be mounted here";
    ASSERT_EQ(said->size(), 3) << said->join(u'\n').toStdString();
    for (const QString &message : *said) {
        EXPECT_TRUE(message.contains(diskFullText())) << message.toStdString();
        EXPECT_FALSE(message.contains(u"损坏"_s)) << message.toStdString();
    }
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(rows(u"select count(*) from glXMGL"_s), QStringList{u"0"_s});
    QFile::remove(elsewhere);
    QDir(small).removeRecursively();
}

} // namespace
