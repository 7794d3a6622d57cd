#include "core/accounts/PasswordHash.h"
#include "core/data/VersionConversion.h"
#include "core/data/uDM.h"

#include "ProjectFiles.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = VersionConversion::ColumnKind;

// The ID, BBH and GXNR of one Ver row. codes is a comma-separated list of change codes.
struct Release {
    int id;
    const char *version;
    const char *codes;
};

class VersionConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.start());
        // Tests that need a project template have to call writeTemplate.
        // MissingTemplateIsReportedAndFileKept and FileOfTheRunningReleaseIsLeftAlone rely on it
        // being absent.
        QFile::remove(AppPath + QStringLiteral("BZ/XM.bxm"));
        setReleases({{1, "0.9.0.0", ""}, {2, "0.9.5.0", "1"}, {3, "1.0.0.0", ""}});
    }

    TDM &dm() { return m_fixture.dm(); }

    // Replaces every Ver row. statementError returns an empty string on success, so any SQL
    // failure stops the test and shows its message.
    void setReleases(const std::vector<Release> &releases)
    {
        ASSERT_EQ(statementError(dm().acSoftInfo(), QStringLiteral("delete from Ver")), QString());
        for (const Release &release : releases) {
            ASSERT_EQ(statementError(dm().acSoftInfo(), QStringLiteral("insert into Ver (ID, BBH, GXNR) values (?, ?, ?)"),
                                     {release.id, QString::fromUtf8(release.version), QString::fromUtf8(release.codes)}),
                      QString());
        }
    }

    // Makes a database from the statements and packs it into a container at target.
    void pack(const QString &target, const QStringList &statements)
    {
        // Each pack reuses one scratch file in m_work. It is removed first so the statements start
        // from an empty database.
        const QString database = m_work.filePath(QStringLiteral("made.db"));
        QFile::remove(database);
        ASSERT_TRUE(makeDatabase(database, statements));
        QString error;
        // If packing fails, EncDataFile's error text is printed with the failure.
        ASSERT_TRUE(dm().EncDataFile(database, target, true, &error)) << error.toStdString();
    }

    QStringList packedRows(const QString &container, const QString &sql) { return linesInFile(dm(), container, sql); }

    QStringList sysRows(const QString &sql) { return readLines(dm().acSys(), sql); }

    void sysExec(const QString &sql, const QVariantList &values = {})
    {
        // On failure the notifier's collected messages are printed to explain it.
        ASSERT_TRUE(dm().ExecSQL(dm().acSys(), sql, values)) << m_fixture.notifier().messages.join(u'\n').toStdString();
    }

    // Working copies that a conversion left in the per-user folder.
    QStringList leftovers() const
    {
        // temp_GL.lsdt and temp_XX.lsdt are excluded. Any other name matching *.lsdt*, including
        // names with more text after the extension, counts as left behind by a conversion.
        QStringList files = QDir(UserDataPath).entryList({QStringLiteral("*.lsdt*")}, QDir::Files);
        files.removeAll(QStringLiteral("temp_GL.lsdt"));
        files.removeAll(QStringLiteral("temp_XX.lsdt"));
        return files;
    }

    ProgramFolderFixture m_fixture;
    QTemporaryDir m_work;
};

// ---- project files ----

class ProjectConversionTest : public VersionConversionTest
{
protected:
    void SetUp() override
    {
        VersionConversionTest::SetUp();
        m_file = AppPath + QStringLiteral("工程文件/a.kova");
        sysExec(QStringLiteral("insert into glXMGL (ZLID, FLID, XMLJ, WJBB2) values "
                               "('00001', '00001', './工程文件/a.kova', '0.9.0.0'), "
                               "('00001001', '00001', '', '0.9.0.0'), "
                               "('00002', '00002', './工程文件/b.kova', '0.9.0.0')"));
    }

    // In the template GCL, BH is NOT NULL, and BZ defaults to '无'. ZCSB is a table the project
    // lacks. extra lets a test add statements such as an index.
    void writeTemplate(const QStringList &extra = {})
    {
        pack(AppPath + QStringLiteral("BZ/XM.bxm"),
             QStringList{QStringLiteral("create table ZCSB (MC TEXT)"),
                         QStringLiteral("create table GCL (ID INTEGER PRIMARY KEY AUTOINCREMENT, BH TEXT NOT NULL, "
                                        "SL REAL DEFAULT 0, DWMC TEXT, JS REAL DEFAULT 0, BZ TEXT DEFAULT '无')"),
                         QStringLiteral("create table JBXX (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "XM INTEGER NOT NULL DEFAULT 0, MC TEXT, WJBB2 TEXT)")}
                 + extra);
    }

    // A project of release 0.9.0.0: DW is renamed DWMC in the template, JS changes from text to
    // a number, DQB is no longer in the template.
    void writeProject(const QString &version, const QStringList &extra = {})
    {
        QStringList statements = {
            QStringLiteral("create table JBXX (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "XM INTEGER NOT NULL DEFAULT 0, MC TEXT, WJBB2 TEXT)"),
            QStringLiteral("insert into JBXX (XM, MC, WJBB2) values (1, '主变改造', '%1'), (0, '子工程', '%1')")
                .arg(version),
            QStringLiteral("create table GCL (ID INTEGER PRIMARY KEY AUTOINCREMENT, BH TEXT, SL REAL, DW TEXT, JS TEXT)"),
            QStringLiteral("insert into GCL (ID, BH, SL, DW, JS) values (7, 'A1-1', 2.5, 'm', '12')"),
            QStringLiteral("create table DQB (MC TEXT)"),
            QStringLiteral("insert into DQB values ('旧表')")};
        pack(m_file, statements + extra);
    }

    // Ordered by ID so the three register rows compare in insertion order.
    QStringList registerVersions() { return sysRows(QStringLiteral("select ZLID, WJBB2 from glXMGL order by ID")); }

    QString m_file;
};

TEST_F(ProjectConversionTest, RebuildCarriesColumnsOfSameNameAndKind)
{
    writeTemplate();
    writeProject(QStringLiteral("0.9.0.0"));

    // Given the stored relative form, which upgradeItem resolves under AppPath.
    const ConversionResult result = VersionConversion(dm()).upgradeItem(QStringLiteral("./工程文件/a.kova"));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Same column kept, renamed column lost, changed type lost (default), new column default.
    EXPECT_EQ(packedRows(m_file, QStringLiteral("select ID, BH, SL, DWMC, JS, BZ from GCL")),
              QStringList{QStringLiteral("7|A1-1|2.5||0|无")});
    EXPECT_EQ(packedRows(m_file, QStringLiteral("select ID, XM, MC, WJBB2 from JBXX order by ID")),
              (QStringList{QStringLiteral("1|1|主变改造|1.0.0.0"), QStringLiteral("2|0|子工程|1.0.0.0")}));
    // Lists the user tables in name order. DQB, which the template lacks, is gone, and the
    // template's ZCSB now exists.
    EXPECT_EQ(packedRows(m_file, QStringLiteral("select group_concat(name) from (select name from sqlite_master "
                                                "where type='table' and name not like 'sqlite%' order by name)")),
              QStringList{QStringLiteral("GCL,JBXX,ZCSB")});
    EXPECT_EQ(registerVersions(), (QStringList{QStringLiteral("00001|1.0.0.0"), QStringLiteral("00001001|1.0.0.0"),
                                               QStringLiteral("00002|0.9.0.0")}));
    // On success no working copy is left and no message is shown.
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(m_fixture.notifier().messages, QStringList());
}

// An old file without indexes gets those of the template with its rows.
TEST_F(ProjectConversionTest, RebuiltFileHasTheTemplatesIndexes)
{
    // The rebuild must carry the template's index on GCL(BH). In SQLite an "indexed by" query
    // fails if the named index is missing, so the second check proves the index exists and is
    // usable.
    writeTemplate({QStringLiteral("create index GCL_Code on GCL (BH)")});
    writeProject(QStringLiteral("0.9.0.0"));

    ASSERT_TRUE(VersionConversion(dm()).upgradeItem(QStringLiteral("./工程文件/a.kova")).ok);

    EXPECT_EQ(packedRows(m_file, QStringLiteral("select name, tbl_name from sqlite_master where type='index' "
                                                "and name not like 'sqlite%'")),
              QStringList{QStringLiteral("GCL_Code|GCL")});
    EXPECT_EQ(packedRows(m_file, QStringLiteral("select BH from GCL indexed by GCL_Code where BH='A1-1'")),
              QStringList{QStringLiteral("A1-1")});
}

TEST_F(ProjectConversionTest, FailedRebuildLeavesFileAndRegisterAsTheyWere)
{
    writeTemplate();
    // The template's GCL.BH may not be empty: the copy fails half-way.
    writeProject(QStringLiteral("0.9.0.0"), {QStringLiteral("insert into GCL (BH) values (null)")});
    // The container's raw bytes are kept to prove the file is untouched after the failure.
    const QByteArray before = readFile(m_file);

    // Given the absolute path this time, where the other tests pass the stored form.
    const ConversionResult result = VersionConversion(dm()).upgradeItem(m_file);

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(readFile(m_file), before);
    EXPECT_EQ(registerVersions(), (QStringList{QStringLiteral("00001|0.9.0.0"), QStringLiteral("00001001|0.9.0.0"),
                                               QStringLiteral("00002|0.9.0.0")}));
    EXPECT_EQ(leftovers(), QStringList());
}

// writeTemplate is not called and SetUp removed XM.bxm, so the error is expected to name the
// missing template.
TEST_F(ProjectConversionTest, MissingTemplateIsReportedAndFileKept)
{
    writeProject(QStringLiteral("0.9.0.0"));
    const QByteArray before = readFile(m_file);

    const ConversionResult result = VersionConversion(dm()).upgradeItem(m_file);

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("XM.bxm"))) << result.error.toStdString();
    EXPECT_EQ(readFile(m_file), before);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(ProjectConversionTest, FileOfTheRunningReleaseIsLeftAlone)
{
    writeProject(QStringLiteral("1.0.0.0"));
    const QByteArray before = readFile(m_file);

    const ConversionResult result = VersionConversion(dm()).upgradeItem(m_file);

    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(readFile(m_file), before);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(ProjectConversionTest, MissingFileIsReported)
{
    // A stored path to a file that does not exist fails with an error instead of succeeding with
    // nothing to do.
    const ConversionResult result = VersionConversion(dm()).upgradeItem(QStringLiteral("./工程文件/none.kova"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}

// ---- release list ----

TEST_F(VersionConversionTest, ReleaseRangeGivesTheCodesToApply)
{
    // Ver IDs 9 to 14 list the releases. 13.0's codes carry extra spaces. 14.0's code "x" is not a
    // number, and the check after the loop expects releasePlan to throw DatabaseError when the
    // range reaches it.
    setReleases({{9, "9.0", ""}, {10, "10.0", "0,1"}, {11, "11.0", "1"}, {12, "12.0", "0"},
                 {13, "13.0", " 2 ,  3"}, {14, "14.0", "x"}});
    struct Case {
        const char *file;
        const char *running;
        QStringList codes;
        bool rebuild;
    };
    // Codes are collected from the file's own release through the running one, with duplicates
    // dropped, in order of first appearance. For example, 12.0 to 13.0 gives "0", then " 2 ,  3"
    // trimmed to 2 and 3. Rebuild is expected exactly where code 1 is among them. A file release
    // not in Ver starts from the first row, and a running release not in Ver yields nothing.
    const std::vector<Case> cases = {
        {"9.0", "11.0", {QStringLiteral("0"), QStringLiteral("1")}, true},  // "0,1" and "1": one rebuild
        {"10.0", "10.0", {}, false},                                         // same release
        {"11.0", "10.0", {}, false},                                         // file of a later release
        {"11.0", "12.0", {QStringLiteral("1"), QStringLiteral("0")}, true},  // the file's own release counts
        {"12.0", "13.0", {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")}, false},
        {"8.5", "11.0", {QStringLiteral("0"), QStringLiteral("1")}, true},   // unlisted file: from the first
        {"9.0", "99.0", {}, false},                                          // unlisted running release
    };
    for (const Case &c : cases) {
        // Each case sets the shared AppVersion as the running release before a fresh
        // VersionConversion reads it.
        AppVersion = QString::fromUtf8(c.running);
        const ReleasePlan plan = VersionConversion(dm()).releasePlan(QString::fromUtf8(c.file));
        EXPECT_EQ(plan.codes, c.codes) << c.file << " -> " << c.running;
        EXPECT_EQ(plan.rebuild, c.rebuild) << c.file << " -> " << c.running;
    }
    AppVersion = QStringLiteral("14.0");
    // From 13.0 to 14.0 the range reaches the non-numeric code "x".
    EXPECT_THROW(VersionConversion(dm()).releasePlan(QStringLiteral("13.0")), DatabaseError);
}

TEST_F(VersionConversionTest, SystemConversionIsAskedByCodeZeroOfTheRunningRelease)
{
    const std::vector<std::pair<const char *, bool>> cases = {
        {"1, 0", true}, {"0", true}, {"1", false}, {"10", false}, {"", false}};
    for (const auto &[codes, asked] : cases) {
        setReleases({{1, "0.9.0.0", "0"}, {2, "1.0.0.0", codes}});
        EXPECT_EQ(VersionConversion(dm()).systemConversionAsked(AppVersion), asked) << codes;
    }
    setReleases({{1, "0.9.0.0", "0"}});
    EXPECT_FALSE(VersionConversion(dm()).systemConversionAsked(AppVersion));
}

// The declared type and whether the column is the primary key decide the kind. An INTEGER key is a
// Counter, while any other INTEGER, and BOOLEAN, is an Integer. NUMERIC with a precision is a
// Double. varchar in lower case is Text. An empty type falls to Other.
TEST(ColumnKindTest, DeclaredTypesFallIntoKinds)
{
    const std::vector<std::tuple<const char *, bool, Kind>> cases = {
        {"INTEGER", true, Kind::Counter},  {"INTEGER", false, Kind::Integer}, {"BOOLEAN", false, Kind::Integer},
        {"REAL", false, Kind::Double},     {"NUMERIC(10,2)", false, Kind::Double},
        {"DATETIME", false, Kind::Time},   {"TEXT", false, Kind::Text},       {"varchar(50)", false, Kind::Text},
        {"BLOB", false, Kind::Blob},       {"", false, Kind::Other},
    };
    for (const auto &[type, key, kind] : cases)
        EXPECT_EQ(VersionConversion::columnKind(QString::fromUtf8(type), key), kind) << type;
}

// ---- system database ----

class SystemConversionTest : public VersionConversionTest
{
protected:
    // Three users hold a password in the clear, an existing hash and a null password, to show how
    // MM is treated when rows move. Old glBGBH and flSJ rows are added so the test can show that
    // the template's rows win in those tables.
    void SetUp() override
    {
        VersionConversionTest::SetUp();
        // The test expects this hash to come through the conversion unchanged.
        m_keptHash = hashPassword(QStringLiteral("xyz"));
        sysExec(QStringLiteral("insert into glYHGL (YHM, MM) values ('张三', 'abc'), ('李四', ?), ('王五', null)"),
                {m_keptHash});
        sysExec(QStringLiteral("insert into glXMGL (ID, ZLID, FLID, GCMC, XMLJ) "
                               "values (5, '00005', '00005', '主变', './工程文件/a.kova')"));
        sysExec(QStringLiteral("insert into glBGBH (MC) values ('旧报表')"));
        sysExec(QStringLiteral("insert into flSJ (FL, WJ, LX) values (0.03, '旧文件', '营业税')"));
        // The new release: glXMGL gains GCDZ, glGZML is gone, rates and reports come filled.
        pack(AppPath + QStringLiteral("BZ/GL.bgl"),
             {QStringLiteral("create table glXMGL (ID INTEGER PRIMARY KEY AUTOINCREMENT, ZLID TEXT, FLID TEXT, "
                             "GCMC TEXT, XMLJ TEXT, GCDZ TEXT DEFAULT '')"),
              QStringLiteral("create table glYHGL (ID INTEGER PRIMARY KEY AUTOINCREMENT, YHM TEXT NOT NULL, "
                             "MM TEXT, CJRQ DATETIME, MRYH INTEGER NOT NULL DEFAULT 0)"),
              QStringLiteral("create table glBGBH (ID INTEGER PRIMARY KEY AUTOINCREMENT, MC TEXT)"),
              QStringLiteral("insert into glBGBH (MC) values ('新报表')"),
              QStringLiteral("create table flSJ (FL REAL DEFAULT 0, WJ TEXT, LX TEXT)"),
              QStringLiteral("insert into flSJ values (0.09, '新文件', '增值税')"),
              QStringLiteral("create table glVer (BBH TEXT)")});
    }

    QString password(const char *user)
    {
        return readLines(dm().acSys(), QStringLiteral("select MM from glYHGL where YHM=?"), {QString::fromUtf8(user)})
            .value(0, QStringLiteral("<none>"));
    }

    QString m_keptHash;
};

// User rows move into the template's empty tables, and glXMGL gains GCDZ with its default. glBGBH
// and flSJ, which the template fills, keep the template's rows. glVer holds only the running
// release. The password in the clear is hashed, the existing hash is kept, and the null password
// becomes a hash that matches an empty one.
TEST_F(SystemConversionTest, UserRowsMoveIntoTheTemplatesEmptyTables)
{
    const ConversionResult result = VersionConversion(dm()).upgradeManageDBA();

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(sysRows(QStringLiteral("select ID, ZLID, GCMC, GCDZ from glXMGL")),
              QStringList{QStringLiteral("5|00005|主变|")});
    EXPECT_EQ(sysRows(QStringLiteral("select MC from glBGBH")), QStringList{QStringLiteral("新报表")});
    EXPECT_EQ(sysRows(QStringLiteral("select FL, WJ, LX from flSJ")), QStringList{QStringLiteral("0.09|新文件|增值税")});
    EXPECT_EQ(sysRows(QStringLiteral("select BBH from glVer")), QStringList{QStringLiteral("1.0.0.0")});
    EXPECT_EQ(sysRows(QStringLiteral("select count(*) from sqlite_master where name='glGZML'")),
              QStringList{QStringLiteral("0")});
    EXPECT_TRUE(verifyPassword(password("张三"), QStringLiteral("abc")));
    EXPECT_EQ(password("李四"), m_keptHash);
    EXPECT_TRUE(verifyPassword(password("王五"), QString()));
    // The shared query still works and the container holds the converted database.
    dm().OpenSql(dm().qrTemp(), QStringLiteral("select count(*) from glYHGL"));
    ASSERT_TRUE(dm().qrTemp().next());
    EXPECT_EQ(dm().qrTemp().value(0).toInt(), 3);
    dm().qrTemp().finish();
    // The packed container Data/GL.xgl is rewritten too, not only the open working copy.
    EXPECT_EQ(packedRows(AppPath + QStringLiteral("Data/GL.xgl"), QStringLiteral("select ZLID, GCDZ from glXMGL")),
              QStringList{QStringLiteral("00005|")});
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(m_fixture.notifier().messages, QStringList());
}

// A template that seeds the user's own tables: a default work folder, a user and a register row
// whose keys are those of the user's rows, and a filled reference table.
class SeededTemplateConversionTest : public SystemConversionTest
{
protected:
    // glGZML is replaced by two user folders and glSFCS by one row. The template then seeds
    // glXMGL, glYHGL and glGZML with rows whose IDs match the user's rows.
    void SetUp() override
    {
        SystemConversionTest::SetUp();
        sysExec(QStringLiteral("delete from glGZML"));
        sysExec(QStringLiteral("insert into glGZML (ID, ML, BZ, MR, YX, PX) values "
                               "(1, '/data/工程', '主目录', 1, 1, 1), (2, './工程文件', '', 0, 1, 2)"));
        sysExec(QStringLiteral("delete from glSFCS"));
        sysExec(QStringLiteral("insert into glSFCS (SF, CS) values ('旧省', '旧市')"));
        pack(AppPath + QStringLiteral("BZ/GL.bgl"),
             {QStringLiteral("create table glXMGL (ID INTEGER PRIMARY KEY AUTOINCREMENT, ZLID TEXT, FLID TEXT, "
                             "GCMC TEXT, XMLJ TEXT)"),
              QStringLiteral("insert into glXMGL (ID, ZLID, FLID, GCMC) values (5, '00001', '00001', '示例工程')"),
              QStringLiteral("create table glYHGL (ID INTEGER PRIMARY KEY AUTOINCREMENT, YHM TEXT, MM TEXT, "
                             "CJRQ DATETIME, MRYH INTEGER NOT NULL DEFAULT 0)"),
              QStringLiteral("insert into glYHGL (ID, YHM, MM, MRYH) values (1, 'admin', '', 1)"),
              QStringLiteral("create table glGZML (ID INTEGER PRIMARY KEY AUTOINCREMENT, ML TEXT, BZ TEXT, "
                             "MR INTEGER NOT NULL DEFAULT 0, YX INTEGER NOT NULL DEFAULT 0, PX INTEGER DEFAULT 0)"),
              QStringLiteral("insert into glGZML (ID, ML, BZ, MR, YX, PX) values (1, './工程文件', '', 1, 1, 1)"),
              QStringLiteral("create table glSFCS (ID INTEGER PRIMARY KEY AUTOINCREMENT, SF TEXT, CS TEXT)"),
              QStringLiteral("insert into glSFCS (SF, CS) values ('新省', '新市')"),
              QStringLiteral("create table glVer (BBH TEXT)")});
    }
};

// Tables the user filled replace the template's seed rows, and the user's IDs and values are kept.
// The test also checks the tables the template fills, and the numbering of a new row.
TEST_F(SeededTemplateConversionTest, UserRowsReplaceWhatTheTemplateSeedsInTheUsersTables)
{
    const ConversionResult result = VersionConversion(dm()).upgradeManageDBA();

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(sysRows(QStringLiteral("select ID, ML, BZ, MR, YX, PX from glGZML order by ID")),
              (QStringList{QStringLiteral("1|/data/工程|主目录|1|1|1"), QStringLiteral("2|./工程文件||0|1|2")}));
    EXPECT_EQ(sysRows(QStringLiteral("select YHM from glYHGL order by ID")),
              (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    EXPECT_EQ(sysRows(QStringLiteral("select ID, ZLID, GCMC, XMLJ from glXMGL")),
              QStringList{QStringLiteral("5|00005|主变|./工程文件/a.kova")});
    // A reference table that the template fills keeps the template's rows.
    EXPECT_EQ(sysRows(QStringLiteral("select SF, CS from glSFCS")), QStringList{QStringLiteral("新省|新市")});
    // New rows are numbered after the user's.
    sysExec(QStringLiteral("insert into glGZML (ML) values ('/data/新')"));
    // With the user's IDs 1 and 2 in place, the insert gets 3.
    EXPECT_EQ(sysRows(QStringLiteral("select max(ID) from glGZML")), QStringList{QStringLiteral("3")});
}

// When the user's glGZML has no rows, the template's seed row stays instead of the table ending up
// empty.
TEST_F(SeededTemplateConversionTest, UsersTableWithoutRowsKeepsTheTemplatesSeed)
{
    sysExec(QStringLiteral("delete from glGZML"));

    const ConversionResult result = VersionConversion(dm()).upgradeManageDBA();

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(sysRows(QStringLiteral("select ID, ML, MR from glGZML")), QStringList{QStringLiteral("1|./工程文件|1")});
}

// The working copy SysDBFile and the container Data/GL.xgl are compared byte for byte. The
// database that stays open is also queried, to show that a failed conversion changes nothing.
TEST_F(SystemConversionTest, FailedConversionLeavesTheSystemDatabaseOpenAndUnchanged)
{
    // The template's glYHGL.YHM may not be empty: the copy fails half-way.
    sysExec(QStringLiteral("insert into glYHGL (YHM, MM) values (null, 'q')"));
    const QByteArray workingCopy = readFile(SysDBFile);
    const QByteArray container = readFile(AppPath + QStringLiteral("Data/GL.xgl"));

    const ConversionResult result = VersionConversion(dm()).upgradeManageDBA();

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(readFile(SysDBFile), workingCopy);
    EXPECT_EQ(readFile(AppPath + QStringLiteral("Data/GL.xgl")), container);
    // The password in the clear was not hashed, because nothing was written.
    EXPECT_EQ(password("张三"), QStringLiteral("abc"));
    // glGZML is missing from the template, yet it still holds its one row.
    EXPECT_EQ(sysRows(QStringLiteral("select count(*) from glGZML")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(leftovers(), QStringList());
}

// Without GL.bgl the error names the template, and the working copy stays exactly as it was.
TEST_F(SystemConversionTest, MissingTemplateIsReported)
{
    QFile::remove(AppPath + QStringLiteral("BZ/GL.bgl"));
    const QByteArray workingCopy = readFile(SysDBFile);

    const ConversionResult result = VersionConversion(dm()).upgradeManageDBA();

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("GL.bgl"))) << result.error.toStdString();
    EXPECT_EQ(readFile(SysDBFile), workingCopy);
}

} // namespace
