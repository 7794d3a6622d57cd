#include "core/data/DataFileContainer.h"
#include "core/jobs/BackgroundJob.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>
#include <zip.h>

#include <csignal>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The password of a project file's entry, derived as the program derives it for every
// container; files written before keep opening only while this derivation stays.
QByteArray projectEntryPassword()
{
    const DataPasswords passwords = testPasswords();
    const QByteArray material = passwords.archive + '\0' + passwords.project;
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(material.constData()),
                       static_cast<unsigned long long>(material.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
}

// Writes a project container holding data as its one entry, as anyone with the passwords could.
bool writeContainer(const QString &path, const QByteArray &data, zip_int32_t method = ZIP_CM_DEFLATE)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr)
        return false;
    zip_source_t *source = zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    const zip_int64_t index = zip_file_add(archive, "x.lsdt", source, 0);
    const bool ok = index >= 0 && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 1) == 0
        && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_128,
                                   projectEntryPassword().constData()) == 0;
    if (!ok || zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

// Sets a big-endian number of four bytes at offset.
void putBigEndian(QByteArray *bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[offset + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xff);
}

// bytes with the byte at offset changed by mask.
QByteArray withByteChanged(QByteArray bytes, qsizetype offset, char mask)
{
    bytes[offset] = static_cast<char>(bytes[offset] ^ mask);
    return bytes;
}

// The ways a writer may keep an entry's data: our own containers deflate, others may store.
const struct {
    const char *what;
    zip_int32_t method;
} EntryMethods[] = {{"deflated", ZIP_CM_DEFLATE}, {"stored", ZIP_CM_STORE}};

// Where the entry's data, ending in its authentication code, ends: the central directory begins there.
int endOfEntryData(const QByteArray &container)
{
    return static_cast<int>(qFromLittleEndian<quint32>(container.constData() + container.size() - 22 + 16));
}

class ContainerTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString work() const { return m_dir.filePath(QStringLiteral("work")); }

    void SetUp() override { QDir().mkpath(work()); }

    // A small database with three rows.
    QString makeSource(const QString &name = QStringLiteral("source.lsdt")) const
    {
        const QString source = path(name);
        QFile::remove(source);
        EXPECT_TRUE(makeDatabase(source, {QStringLiteral("create table T (ID integer, MC text)"),
                                          QStringLiteral("insert into T values (1,'甲'),(2,'乙'),(3,'丙')")}));
        return source;
    }

    // The bytes of a container at target packed from a fresh small database.
    QByteArray packedSource(const QString &target) const
    {
        QString error;
        EXPECT_TRUE(m_container.pack(makeSource(), target, false, &error)) << error.toStdString();
        return readFile(target);
    }

    static QStringList namesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

    static int rowCount(const QString &database)
    {
        return readCount(OpenedDatabase(database).connection(), QStringLiteral("select count(*) from T"));
    }

    DataFileContainer m_container{testPasswords()};
    QTemporaryDir m_dir;
};

TEST_F(ContainerTest, PackedDatabaseExtractsIntoAFreshWorkingCopy)
{
    QString error;
    ASSERT_TRUE(m_container.pack(makeSource(), path(QStringLiteral("a.kova")), false, &error)) << error.toStdString();
    const QString copy = m_container.extract(path(QStringLiteral("a.kova")), work());
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(QFileInfo(copy).fileName().contains(QRegularExpression(QStringLiteral("^temp_\\d{11}(-\\d\\d)?\\.lsdt$"))));
    EXPECT_EQ(rowCount(copy), 3);
    const QString second = m_container.extract(path(QStringLiteral("a.kova")), work());
    EXPECT_NE(second, copy);
    EXPECT_EQ(rowCount(second), 3);
}

TEST_F(ContainerTest, ContainerIsAZipWithOneAesEntry)
{
    QString error;
    ASSERT_TRUE(m_container.pack(makeSource(), path(QStringLiteral("GL.xgl")), false, &error));
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path(QStringLiteral("GL.xgl"))).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
    EXPECT_EQ(stat.encryption_method, ZIP_EM_AES_128);
    EXPECT_STREQ(stat.name, "source.lsdt");
    zip_discard(archive);
}

TEST_F(ContainerTest, ReadingNeverWritesTheContainer)
{
    QString error;
    const QString container = path(QStringLiteral("a.kova"));
    ASSERT_TRUE(m_container.pack(makeSource(), container, false, &error));
    const QByteArray before = readFile(container);
    const QDateTime modified = QFileInfo(container).lastModified();
    ASSERT_FALSE(m_container.extract(container, work()).isEmpty());
    EXPECT_EQ(readFile(container), before);
    EXPECT_EQ(QFileInfo(container).lastModified(), modified);
}

TEST_F(ContainerTest, FileOfAnotherKindDoesNotOpen)
{
    QString error;
    ASSERT_TRUE(m_container.pack(makeSource(), path(QStringLiteral("a.kova")), false, &error));
    const struct {
        const char *name;
    } others[] = {{"a.xgl"}, {"a.bde"}, {"a.jgsc"}, {"a.bgl"}};
    for (const auto &other : others) {
        QFile::copy(path(QStringLiteral("a.kova")), path(QLatin1String(other.name)));
        EXPECT_EQ(m_container.extract(path(QLatin1String(other.name)), work()), QString()) << other.name;
    }
    EXPECT_TRUE(namesIn(work()).isEmpty());
    QFile::copy(path(QStringLiteral("a.kova")), path(QStringLiteral("b.bxm")));
    EXPECT_FALSE(m_container.extract(path(QStringLiteral("b.bxm")), work()).isEmpty());
}

TEST_F(ContainerTest, BrokenContainersGiveNothingAndLeaveNothing)
{
    const QString good = path(QStringLiteral("good.kova"));
    const QByteArray bytes = packedSource(good);
    const QByteArray flipped = withByteChanged(bytes, bytes.size() / 2, 0x5A);
    ASSERT_TRUE(writeFile(path(QStringLiteral("truncated.kova")), bytes.left(bytes.size() / 2)));
    ASSERT_TRUE(writeFile(path(QStringLiteral("flipped.kova")), flipped));
    ASSERT_TRUE(writeFile(path(QStringLiteral("plain.kova")), readFile(makeSource(QStringLiteral("plain.db")))));
    ASSERT_TRUE(writeFile(path(QStringLiteral("empty.kova")), {}));
    DataFileContainer otherPasswords(DataPasswords{"x-archive", "x-lib", "x-sys", "x-item", "x-other"});

    EXPECT_EQ(m_container.extract(path(QStringLiteral("missing.kova")), work()), QString());
    EXPECT_EQ(m_container.extract(path(QStringLiteral("truncated.kova")), work()), QString());
    EXPECT_EQ(m_container.extract(path(QStringLiteral("flipped.kova")), work()), QString());
    EXPECT_EQ(m_container.extract(path(QStringLiteral("plain.kova")), work()), QString());
    EXPECT_EQ(m_container.extract(path(QStringLiteral("empty.kova")), work()), QString());
    EXPECT_EQ(otherPasswords.extract(good, work()), QString());
    EXPECT_TRUE(namesIn(work()).isEmpty());
}

TEST_F(ContainerTest, HostileEntryNamesAreNeverFollowed)
{
    const char *hostileNames[] = {"../evil.lsdt", "sub/dir/evil.lsdt", "/tmp/evil.lsdt"};
    for (const char *hostile : hostileNames) {
        QString error;
        const QString container = path(QStringLiteral("h.kova"));
        ASSERT_TRUE(m_container.pack(makeSource(), container, false, &error));
        int code = 0;
        zip_t *archive = zip_open(QFile::encodeName(container).constData(), 0, &code);
        ASSERT_NE(archive, nullptr);
        ASSERT_EQ(zip_file_rename(archive, 0, hostile, ZIP_FL_ENC_UTF_8), 0);
        ASSERT_EQ(zip_close(archive), 0);

        const QString copy = m_container.extract(container, work());
        ASSERT_FALSE(copy.isEmpty()) << hostile;
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(work()).absoluteFilePath());
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("evil.lsdt"))));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil.lsdt")));
        EXPECT_FALSE(QFileInfo::exists(work() + QStringLiteral("/sub")));
    }
}

TEST_F(ContainerTest, OversizedEntryIsRefused)
{
    QString error;
    ASSERT_TRUE(m_container.pack(makeSource(), path(QStringLiteral("a.kova")), false, &error));
    DataFileContainer limited(testPasswords());
    limited.setSizeLimit(1024);
    EXPECT_EQ(limited.extract(path(QStringLiteral("a.kova")), work()), QString());
    EXPECT_TRUE(namesIn(work()).isEmpty());
}

TEST_F(ContainerTest, MoveRemovesTheWorkingCopyAndKeepLeavesItUsable)
{
    QString error;
    const QString kept = makeSource(QStringLiteral("kept.lsdt"));
    ASSERT_TRUE(m_container.pack(kept, path(QStringLiteral("kept.kova")), false, &error));
    EXPECT_EQ(rowCount(kept), 3);
    const QString moved = makeSource(QStringLiteral("moved.lsdt"));
    ASSERT_TRUE(m_container.pack(moved, path(QStringLiteral("moved.kova")), true, &error));
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_EQ(rowCount(m_container.extract(path(QStringLiteral("moved.kova")), work())), 3);
}

TEST_F(ContainerTest, FailedPackLeavesTheTargetAsItWas)
{
    QString error;
    const QString target = path(QStringLiteral("t.kova"));
    ASSERT_TRUE(m_container.pack(makeSource(), target, false, &error));
    const QByteArray before = readFile(target);
    ASSERT_TRUE(writeFile(path(QStringLiteral("empty.lsdt")), {}));
    QDir().mkpath(path(QStringLiteral("folder.kova")));

    EXPECT_FALSE(m_container.pack(path(QStringLiteral("missing.lsdt")), target, false, &error));
    EXPECT_FALSE(m_container.pack(path(QStringLiteral("empty.lsdt")), target, false, &error));
    ASSERT_TRUE(writeFile(path(QStringLiteral("junk.lsdt")), "not a database at all"));
    EXPECT_FALSE(m_container.pack(path(QStringLiteral("junk.lsdt")), target, false, &error));
    EXPECT_FALSE(m_container.pack(makeSource(), path(QStringLiteral("no/such/folder/t.kova")), false, &error));
    EXPECT_FALSE(m_container.pack(makeSource(), path(QStringLiteral("folder.kova")), false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(target), before);
}

TEST_F(ContainerTest, WriteFailingHalfWayLeavesTheTargetAndNoLeftovers)
{
    QString error;
    const QString target = path(QStringLiteral("big.kova"));
    const QString source = path(QStringLiteral("big.lsdt"));
    ASSERT_TRUE(makeDatabase(source, {QStringLiteral("create table T (B blob)"),
                                      QStringLiteral("insert into T values (randomblob(4000000))")}));
    ASSERT_TRUE(m_container.pack(makeSource(), target, false, &error));
    const QByteArray before = readFile(target);

    // Files may grow to 1 MB only: the copy of a 4 MB database fails part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 1 << 20;
    setrlimit(RLIMIT_FSIZE, &limited);
    const bool packed = m_container.pack(source, target, true, &error);
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(packed);
    EXPECT_EQ(readFile(target), before);
    EXPECT_TRUE(QFileInfo::exists(source));
    const QStringList left = namesIn(m_dir.path());
    EXPECT_EQ(left, QStringList({QStringLiteral("big.kova"), QStringLiteral("big.lsdt"), QStringLiteral("source.lsdt")}));
}

TEST_F(ContainerTest, PackOnAJobReportsTheBytesWrittenUpToTheWhole)
{
    const QString source = path(QStringLiteral("big.lsdt"));
    ASSERT_TRUE(makeDatabase(source, {QStringLiteral("create table T (B blob)"),
                                      QStringLiteral("insert into T values (randomblob(4000000))")}));
    const qint64 size = QFileInfo(source).size();
    const QString target = path(QStringLiteral("big.kova"));
    BackgroundJob job([&](JobContext &, QString *error) { return m_container.pack(source, target, false, error); });
    QList<std::pair<qint64, qint64>> reports;
    QObject::connect(&job, &BackgroundJob::progressed, &job,
                     [&reports](qint64 done, qint64 total) { reports.append({done, total}); });
    job.startAndWait();

    ASSERT_EQ(job.status(), JobStatus::Succeeded) << job.error().toStdString();
    ASSERT_GT(reports.size(), 2);
    EXPECT_EQ(reports.last(), std::pair(size, size));
    for (qsizetype i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);
    EXPECT_EQ(rowCount(m_container.extract(target, work())), 1);
}

// Cancelling a pack, while the database is compacted or written or once it is complete but not
// yet in place, leaves the old file, the working copy and no temporary file.
TEST_F(ContainerTest, CancellingAPackLeavesTheTargetTheSourceAndNoLeftovers)
{
    const QStringList plain{QStringLiteral("create table T (B blob)"),
                            QStringLiteral("insert into T values (randomblob(4000000))")};
    const QStringList sparse{QStringLiteral("create table T (ID integer, B blob)"),
                             QStringLiteral("insert into T values (1, randomblob(4000000))"),
                             QStringLiteral("insert into T values (2, randomblob(100))"),
                             QStringLiteral("delete from T where ID=1")};
    const struct {
        const char *name;
        QStringList statements;
        bool whenComplete;
    } cases[] = {
        {"written, at once", plain, false},
        {"written, when complete", plain, true},
        {"compacted, at once", sparse, false},
        {"compacted, when complete", sparse, true},
    };
    const QString target = path(QStringLiteral("t.kova"));
    QString error;
    ASSERT_TRUE(m_container.pack(makeSource(), target, false, &error));
    const QByteArray before = readFile(target);
    for (const auto &c : cases) {
        const QString source = path(QStringLiteral("cancelled.lsdt"));
        QFile::remove(source);
        ASSERT_TRUE(makeDatabase(source, c.statements)) << c.name;
        const QStringList files = namesIn(m_dir.path());
        BackgroundJob job([&](JobContext &, QString *reason) { return m_container.pack(source, target, true, reason); });
        // Cancelled on the job's own thread as the progress is reported, so that the point is exact.
        const bool whenComplete = c.whenComplete;
        QObject::connect(
            &job, &BackgroundJob::progressed, &job,
            [&job, whenComplete](qint64 done, qint64 total) {
                if (!whenComplete || done == total)
                    job.cancel();
            },
            Qt::DirectConnection);
        job.startAndWait();

        EXPECT_EQ(job.status(), JobStatus::Cancelled) << c.name;
        EXPECT_EQ(job.error(), QStringLiteral("已取消写入文件［%1］").arg(target)) << c.name;
        EXPECT_EQ(readFile(target), before) << c.name;
        EXPECT_EQ(namesIn(m_dir.path()), files) << c.name;
    }
}

TEST(ContainerNames, KindFollowsTheExtensionInLowerCase)
{
    const struct {
        const char *file;
        DataFileKind kind;
    } cases[] = {
        {"Data/GL.XGL", DataFileKind::System}, {"BZ/GL.bgl", DataFileKind::System},
        {"x.kova", DataFileKind::Project},     {"BZ/XM.bxm", DataFileKind::Project},
        {"RCJ.bde", DataFileKind::Library},    {"a.BQF", DataFileKind::Library},
        {"a.btf", DataFileKind::Library},      {"x.jgsc", DataFileKind::Other},
        {"x.mdb", DataFileKind::Other},        {"BZ/SoftInfo.bxx", DataFileKind::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataFileContainer::kindOfFile(QLatin1String(c.file)), c.kind) << c.file;
}

TEST(ContainerNames, WorkingCopyNameCarriesDayToMillisecond)
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 12, 5), QTime(7, 8, 9, 12));
    EXPECT_EQ(QFileInfo(DataFileContainer::workingCopyName(dir.path(), when)).fileName(),
              QStringLiteral("temp_05070809012.lsdt"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("temp_05070809012.lsdt")), "x"));
    EXPECT_EQ(QFileInfo(DataFileContainer::workingCopyName(dir.path(), when)).fileName(),
              QStringLiteral("temp_05070809012-01.lsdt"));
}

TEST(ContainerNames, UniqueNameCountsOnFromAnExistingCounter)
{
    const struct {
        std::vector<const char *> existing;
        const char *asked;
        const char *given;
    } cases[] = {
        {{}, "a.lsdt", "a.lsdt"},
        {{"a.lsdt"}, "a.lsdt", "a-01.lsdt"},
        {{"a.lsdt", "a-01.lsdt"}, "a.lsdt", "a-02.lsdt"},
        {{"b-07.lsdt"}, "b-07.lsdt", "b-08.lsdt"},
        {{"c-xy.lsdt"}, "c-xy.lsdt", "c-xy-01.lsdt"},
    };
    for (const auto &c : cases) {
        QTemporaryDir folder;
        for (const char *name : c.existing)
            ASSERT_TRUE(writeFile(folder.filePath(QLatin1String(name)), "x"));
        EXPECT_EQ(QFileInfo(DataFileContainer::uniqueFileName(folder.filePath(QLatin1String(c.asked)))).fileName(),
                  QLatin1String(c.given));
    }
    // A link takes its name as a file does, even one that points nowhere.
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nowhere")), folder.filePath(QStringLiteral("d.lsdt"))));
    EXPECT_EQ(QFileInfo(DataFileContainer::uniqueFileName(folder.filePath(QStringLiteral("d.lsdt")))).fileName(),
              QStringLiteral("d-01.lsdt"));
}

TEST_F(ContainerTest, DatabaseMostlyFreePagesIsCompactedWhenPacked)
{
    const QString source = path(QStringLiteral("sparse.lsdt"));
    ASSERT_TRUE(makeDatabase(source, {QStringLiteral("create table T (ID integer, B blob)"),
                                      QStringLiteral("insert into T values (1, randomblob(2000000))"),
                                      QStringLiteral("insert into T values (2, randomblob(100))"),
                                      QStringLiteral("delete from T where ID=1")}));
    QString error;
    ASSERT_TRUE(m_container.pack(source, path(QStringLiteral("sparse.kova")), false, &error));
    const QString copy = m_container.extract(path(QStringLiteral("sparse.kova")), work());
    EXPECT_LT(QFileInfo(copy).size(), QFileInfo(source).size() / 10);
    EXPECT_EQ(rowCount(copy), 1);
}

TEST_F(ContainerTest, CompactingInPlaceKeepsTheRows)
{
    const QString source = makeSource();
    QString error;
    ASSERT_TRUE(DataFileContainer::compactInPlace(source, &error)) << error.toStdString();
    EXPECT_EQ(rowCount(source), 3);
    ASSERT_TRUE(writeFile(path(QStringLiteral("junk.lsdt")), "not a database at all"));
    EXPECT_FALSE(DataFileContainer::compactInPlace(path(QStringLiteral("junk.lsdt")), &error));
    EXPECT_EQ(readFile(path(QStringLiteral("junk.lsdt"))), QByteArray("not a database at all"));
}

} // namespace

namespace {

TEST_F(ContainerTest, PackReadsOnlyACommittedStateOrRefuses)
{
    const struct {
        const char *what;
        std::vector<const char *> writer;
        bool packs;
    } cases[] = {
        {"uncommitted rows in the writer's cache", {"begin", "insert into T values (4,'丁')"}, true},
        {"writer holding the exclusive lock", {"begin exclusive", "insert into T values (4,'丁')"}, false},
        {"uncommitted rows spilled into the file",
         {"pragma cache_size=10", "begin",
          "with recursive n(i) as (select 1 union all select i+1 from n where i<300)"
          " insert into T select 100+i, hex(randomblob(2000)) from n"},
         false},
    };
    for (const auto &c : cases) {
        QString error;
        const QString source = makeSource();
        const QString target = path(QStringLiteral("w.kova"));
        ASSERT_TRUE(m_container.pack(source, target, false, &error));
        const QByteArray before = readFile(target);
        sqlite3 *writer = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &writer), SQLITE_OK);
        for (const char *statement : c.writer)
            ASSERT_EQ(sqlite3_exec(writer, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;

        error.clear();
        const bool packed = m_container.pack(source, target, false, &error);
        sqlite3_exec(writer, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(writer);

        EXPECT_EQ(packed, c.packs) << c.what;
        if (c.packs) {
            EXPECT_EQ(rowCount(m_container.extract(target, work())), 3) << c.what;
        } else {
            EXPECT_FALSE(error.isEmpty()) << c.what;
            EXPECT_EQ(readFile(target), before) << c.what;
        }
    }
}

TEST_F(ContainerTest, DatabaseIsStoredAsItsFileHoldsIt)
{
    const QString source = makeSource();
    QString error;
    ASSERT_TRUE(m_container.pack(source, path(QStringLiteral("a.kova")), false, &error)) << error.toStdString();
    EXPECT_EQ(readFile(m_container.extract(path(QStringLiteral("a.kova")), work())), readFile(source));
}

TEST_F(ContainerTest, WriteAheadLogDatabaseIsStoredWithTheRowsOfItsLog)
{
    const QString source = path(QStringLiteral("wal.lsdt"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &db), SQLITE_OK);
    // While this connection stays open the rows live in the log, not in the file.
    ASSERT_EQ(sqlite3_exec(db, "pragma journal_mode=wal; create table T (ID integer, MC text);"
                               " insert into T values (1,'甲'),(2,'乙')", nullptr, nullptr, nullptr), SQLITE_OK);
    QString error;
    const bool packed = m_container.pack(source, path(QStringLiteral("wal.kova")), false, &error);
    sqlite3_close(db);
    ASSERT_TRUE(packed) << error.toStdString();
    EXPECT_EQ(rowCount(m_container.extract(path(QStringLiteral("wal.kova")), work())), 2);
}

TEST_F(ContainerTest, ContainerOfAnotherWriterWithThePasswordsOpens)
{
    ASSERT_TRUE(writeContainer(path(QStringLiteral("other.kova")), readFile(makeSource())));
    EXPECT_EQ(rowCount(m_container.extract(path(QStringLiteral("other.kova")), work())), 3);
}

TEST_F(ContainerTest, EntryOfSeveralMegabytesComesOutByteForByte)
{
    // Random bytes stay as large deflated and zeros shrink to almost nothing, so the entry is read
    // in many pieces that each yield a different amount.
    const QString source = makeSource();
    ASSERT_TRUE(makeDatabase(source, {QStringLiteral("insert into T values (4, randomblob(3000000))"),
                                      QStringLiteral("insert into T values (5, zeroblob(3000000))")}));
    const QByteArray database = readFile(source);
    for (const auto &c : EntryMethods) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeContainer(path(QStringLiteral("large.kova")), database, c.method));
        const QString copy = m_container.extract(path(QStringLiteral("large.kova")), work());
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_TRUE(readFile(copy) == database);
        QFile::remove(copy);
    }
}

TEST_F(ContainerTest, EntryThatIsNoSoundDatabaseIsRefused)
{
    const QByteArray database = readFile(makeSource());
    ASSERT_EQ(database.size(), 2 * 4096);
    QByteArray damagedSchema = database;
    damagedSchema.replace(100, 50, QByteArray(50, '\xff'));
    QByteArray logMode = database;
    logMode[18] = logMode[19] = 2;
    const struct {
        const char *what;
        QByteArray data;
    } cases[] = {
        {"text", "not a database at all"},
        {"header alone", database.left(100)},
        {"a page missing", database.left(4096)},
        {"damaged schema page", damagedSchema},
        {"write-ahead-log file", logMode},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(writeContainer(path(QStringLiteral("bad.kova")), c.data)) << c.what;
        EXPECT_EQ(m_container.extract(path(QStringLiteral("bad.kova")), work()), QString()) << c.what;
    }
    EXPECT_TRUE(namesIn(work()).isEmpty());
}

TEST_F(ContainerTest, DatabaseThatRunsItsMakersCodeIsRefusedWithTheReason)
{
    const QString endless = QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n) select i from n");
    const struct {
        const char *what;
        QString statement;
        const char *reason;
    } cases[] = {
        {"view", QStringLiteral("create view deB as ") + endless, "视图［deB］"},
        {"trigger", QStringLiteral("create trigger grow after insert on T begin insert into T select * from T; end"),
         "触发器［grow］"},
        {"virtual table", QStringLiteral("create virtual table QFB using fts4(XM)"), "虚拟表［QFB］"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = makeSource(QStringLiteral("hostile.lsdt"));
        ASSERT_TRUE(makeDatabase(source, {c.statement}));
        ASSERT_TRUE(writeContainer(path(QStringLiteral("hostile.kova")), readFile(source)));
        QString refusal;
        EXPECT_EQ(m_container.extract(path(QStringLiteral("hostile.kova")), work(), &refusal), QString());
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.reason))) << refusal.toStdString();
    }
    EXPECT_TRUE(namesIn(work()).isEmpty());
}

TEST_F(ContainerTest, EntryThatInflatesFarBeyondItsSizeIsRefused)
{
    // A sound database followed by 100 MB of zero pages that its header counts: it deflates to
    // a tenth of a megabyte and opens like any database once written out.
    QByteArray bomb = readFile(makeSource());
    bomb.append(QByteArray(100 << 20, '\0'));
    putBigEndian(&bomb, 28, static_cast<quint32>(bomb.size() / 4096));
    ASSERT_TRUE(writeContainer(path(QStringLiteral("bomb.kova")), bomb));
    ASSERT_LT(QFileInfo(path(QStringLiteral("bomb.kova"))).size(), 1 << 20);
    EXPECT_EQ(m_container.extract(path(QStringLiteral("bomb.kova")), work()), QString());
    EXPECT_TRUE(namesIn(work()).isEmpty());
}

TEST_F(ContainerTest, ChangedAuthenticationCodeIsRefused)
{
    QString error;
    const QString good = path(QStringLiteral("good.kova"));
    ASSERT_TRUE(m_container.pack(makeSource(), good, false, &error));
    const QByteArray bytes = readFile(good);
    // The code is the last ten bytes of the entry's data.
    const int centralDirectory = endOfEntryData(bytes);
    for (const int offset : {-10, -1}) {
        QByteArray changed = bytes;
        changed[centralDirectory + offset] = static_cast<char>(changed[centralDirectory + offset] ^ 0x01);
        ASSERT_TRUE(writeFile(path(QStringLiteral("changed.kova")), changed));
        EXPECT_EQ(m_container.extract(path(QStringLiteral("changed.kova")), work()), QString()) << offset;
    }
    EXPECT_TRUE(namesIn(work()).isEmpty());
}

TEST_F(ContainerTest, EntryChangedNearItsEndIsRefusedAndNothingOfItIsLeft)
{
    // The last encrypted byte is the last byte the entry yields, read after all the data before
    // it was written out; stored as it is, the change even leaves a sound database.
    const QByteArray database = readFile(makeSource());
    for (const auto &c : EntryMethods) {
        SCOPED_TRACE(c.what);
        const QString container = path(QStringLiteral("tail.kova"));
        ASSERT_TRUE(writeContainer(container, database, c.method));
        ASSERT_EQ(rowCount(m_container.extract(container, work())), 3);
        QDir(work()).removeRecursively();
        QDir().mkpath(work());
        QByteArray changed = readFile(container);
        const int lastDataByte = endOfEntryData(changed) - 11;
        changed[lastDataByte] = static_cast<char>(changed[lastDataByte] ^ 0x01);
        ASSERT_TRUE(writeFile(container, changed));
        EXPECT_EQ(m_container.extract(container, work()), QString());
        EXPECT_TRUE(namesIn(work()).isEmpty());
    }
}

// Reading a container's database for a look refuses every container that extracting it refuses,
// for the same reason, whether it holds the database in memory or in a working copy, reads what
// a sound one holds and leaves nothing behind.
TEST_F(ContainerTest, ReadingForALookRefusesWhatExtractingRefuses)
{
    const QString good = path(QStringLiteral("good.kova"));
    const QByteArray bytes = packedSource(good);
    const QByteArray flipped = withByteChanged(bytes, bytes.size() / 2, 0x5A);
    const QByteArray changedCode = withByteChanged(bytes, endOfEntryData(bytes) - 1, 0x01);
    QByteArray damagedSchema = readFile(makeSource(QStringLiteral("damaged.lsdt")));
    damagedSchema.replace(100, 50, QByteArray(50, '\xff'));
    const QString view = makeSource(QStringLiteral("view.lsdt"));
    ASSERT_TRUE(makeDatabase(view, {QStringLiteral("create view deB as select * from T")}));
    QByteArray bomb = readFile(makeSource(QStringLiteral("bomb.lsdt")));
    bomb.append(QByteArray(100 << 20, '\0'));
    putBigEndian(&bomb, 28, static_cast<quint32>(bomb.size() / 4096));
    const struct {
        const char *name;
        QByteArray container; // written as it is when given
        QByteArray database;  // else packed as anyone with the passwords could
    } cases[] = {
        {"good.kova", bytes, {}},
        {"stored.kova", {}, readFile(makeSource(QStringLiteral("stored.lsdt")))},
        {"truncated.kova", bytes.left(bytes.size() / 2), {}},
        {"flipped.kova", flipped, {}},
        {"code.kova", changedCode, {}},
        {"plain.kova", readFile(makeSource(QStringLiteral("plain.lsdt"))), {}},
        {"empty.kova", "", {}},
        {"a.xgl", bytes, {}},
        {"schema.kova", {}, damagedSchema},
        {"view.kova", {}, readFile(view)},
        {"bomb.kova", {}, bomb},
    };
    for (const auto &c : cases) {
        const QString file = path(QLatin1String(c.name));
        if (c.database.isEmpty())
            ASSERT_TRUE(writeFile(file, c.container)) << c.name;
        else
            ASSERT_TRUE(writeContainer(file, c.database, qstrcmp(c.name, "stored.kova") == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE));
    }
    for (const qint64 inMemory : {qint64(64) << 20, qint64(0)}) {
        DataFileContainer container(testPasswords());
        container.setInMemoryLimit(inMemory);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inMemory == 0 ? " through a working copy" : " in memory"));
            const QString file = path(QLatin1String(c.name));
            QString extractRefusal;
            const QString copy = container.extract(file, work(), &extractRefusal);
            QFile::remove(copy);
            int rows = -1;
            const auto count = [&rows](sqlite3 *db) {
                sqlite3_stmt *statement = nullptr;
                sqlite3_prepare_v2(db, "select count(*) from T", -1, &statement, nullptr);
                rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
                sqlite3_finalize(statement);
                return true;
            };
            QString refusal;
            EXPECT_EQ(container.readDatabase(file, work(), count, &refusal), !copy.isEmpty());
            EXPECT_EQ(rows, copy.isEmpty() ? -1 : 3);
            if (copy.isEmpty()) {
                EXPECT_EQ(refusal, extractRefusal);
            }
            EXPECT_TRUE(namesIn(work()).isEmpty());
        }
    }
    // A reader's own failure is the call's.
    QString refusal;
    EXPECT_FALSE(m_container.readDatabase(good, work(), [](sqlite3 *) { return false; }, &refusal));
}

mode_t permissionsOf(const QString &file)
{
    struct stat info {};
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(ContainerTest, SavingKeepsThePermissionBits)
{
    QString error;
    const QString target = path(QStringLiteral("p.kova"));
    for (const mode_t mode : {0664, 0644, 0640, 0600}) {
        ASSERT_TRUE(m_container.pack(makeSource(), target, false, &error));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        ASSERT_TRUE(m_container.pack(makeSource(), target, false, &error));
        EXPECT_EQ(permissionsOf(target), mode) << std::oct << mode;
    }

    // A new file gets what the file-creation mask leaves of read and write for everyone.
    const mode_t savedMask = ::umask(027);
    const bool packed = m_container.pack(makeSource(), path(QStringLiteral("new.kova")), false, &error);
    ::umask(savedMask);
    ASSERT_TRUE(packed);
    EXPECT_EQ(permissionsOf(path(QStringLiteral("new.kova"))), mode_t(0640));

    const QString workingCopy = makeSource();
    ASSERT_EQ(::chmod(QFile::encodeName(workingCopy).constData(), 0664), 0);
    ASSERT_TRUE(DataFileContainer::compactInPlace(workingCopy, &error));
    EXPECT_EQ(permissionsOf(workingCopy), mode_t(0664));
}

} // namespace
