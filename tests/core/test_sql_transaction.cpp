/*
 * Tests the SQL helpers against a scratch SQLite file. runStatement and runStatementOrThrow bind
 * values by position and report failures as a user message followed by a detail line.
 * SqlTransaction nests, so inner units commit or roll back inside an outer one. runInTransaction
 * keeps work only when the callable returns true and the commit succeeds, and wouldChangeRows runs
 * writes without keeping them. Each fixture test gets a fresh table T under a temporary folder,
 * opened as the connection named "transaction" and closed again in TearDown; WriteMark and the
 * system-database packing test use no fixture.
 */
#include "core/data/CopyStamp.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/SqliteConnection.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each test gets a new t.db whose table T has an integer V, a text MC and a real SL; the insert
// and values helpers touch only V.
class SqlTransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // m_dir is a QTemporaryDir member, so the file lies in a folder that goes away with the
        // fixture.
        const QString path = m_dir.filePath(QStringLiteral("t.db"));
        // A fatal assertion in SetUp stops the test before its body, so no test runs against a
        // missing file or a closed connection.
        ASSERT_TRUE(makeDatabase(path, {QStringLiteral("create table T (V integer, MC text, SL real)")}));
        QString error;
        m_db = openSqliteConnection(QStringLiteral("transaction"), path, &error);
        ASSERT_TRUE(m_db.isOpen());
    }
    void TearDown() override
    {
        // The handle is dropped before closeSqliteConnection, so the fixture holds no copy of the
        // named connection while it is closed.
        m_db = QSqlDatabase();
        closeSqliteConnection(QStringLiteral("transaction"));
    }

    void insert(int value)
    {
        QSqlQuery query(m_db);
        // The int is put into the text with arg rather than bound; the tests of binding go through
        // runStatement instead.
        ASSERT_TRUE(query.exec(QStringLiteral("insert into T(V) values (%1)").arg(value)));
    }

    QString values()
    {
        // group_concat gives null for an empty table and coalesce turns that into '', so an empty
        // T reads as an empty string. The inner order by sorts the values, so rows 3 and 1 read
        // "1,3". The aggregate yields one line, which join returns unchanged.
        return readLines(m_db, QStringLiteral("select coalesce(group_concat(V), '') from (select V from T order by V)"))
            .join(u',');
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

// Statements run on the same scratch database.
using SqlStatementTest = SqlTransactionTest;

// Values go in by position, as values: a quote, a "?" and SQL in the text change nothing.
TEST_F(SqlStatementTest, ValuesAreBoundInOrder)
{
    QSqlQuery query(m_db);
    QString error;
    // The text holds a quote, a question mark and a second statement. If it were spliced into the
    // SQL, it would break the statement or add a placeholder, so reading it back unchanged shows
    // it was bound as a value.
    const QString text = QStringLiteral("o'x ?; drop table T; --");
    // An invalid QVariant is bound for SL, and the select below reads it back as null.
    ASSERT_TRUE(runStatement(query, QStringLiteral("insert into T(V,MC,SL) values(?,?,?)"), {7, text, QVariant()},
                             &error))
        << error.toStdString();
    // The row is looked up by binding the same text to MC, so a match means the stored value
    // equals it exactly.
    ASSERT_TRUE(runStatement(query, QStringLiteral("select V,MC,SL is null from T where MC=?"), {text}, &error));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 7);
    EXPECT_EQ(query.value(1).toString(), text);
    EXPECT_TRUE(query.value(2).toBool());
    // Exactly one row comes back: neither the drop nor anything else in the text ran.
    EXPECT_FALSE(query.next());
}

TEST_F(SqlStatementTest, FailureGivesTheDatabasesReason)
{
    QSqlQuery query(m_db);
    QString error;
    // runStatement signals failure by returning false and filling error, which must name the
    // missing table.
    EXPECT_FALSE(runStatement(query, QStringLiteral("select * from NoSuchTable where ID=?"), {1}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("NoSuchTable"))) << error.toStdString();
    try {
        // runStatementOrThrow signals the same kind of failure with a DatabaseError whose text
        // names the unknown column; reaching FAIL means nothing was thrown.
        runStatementOrThrow(query, QStringLiteral("insert into T(Nothing) values(?)"), {1});
        FAIL() << "no DatabaseError";
    } catch (const DatabaseError &failure) {
        EXPECT_TRUE(failure.text().contains(QStringLiteral("Nothing"))) << failure.what();
    }
}

// A failure tells the user in Chinese what failed and what to do; the database's own text
// follows on a detail line, the driver's "Unable to fetch row" nowhere.
TEST_F(SqlStatementTest, FailureSaysWhatFailedAndWhatToDoWithTheDatabasesTextAsDetail)
{
    // path is the fixture's own t.db. It is attached below as lib, so that the case that attaches
    // it again fails.
    const QString path = m_dir.filePath(QStringLiteral("t.db"));
    QFile garbage(m_dir.filePath(QStringLiteral("garbage.db")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file that the last case opens but cannot read as a database.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    QSqlQuery setup(m_db);
    // K holds ID 1, so inserting ID 1 again breaks the primary key.
    ASSERT_TRUE(setup.exec(QStringLiteral("create table K (ID integer primary key)")));
    ASSERT_TRUE(setup.exec(QStringLiteral("insert into K values (1)")));
    ASSERT_TRUE(setup.exec(QStringLiteral("attach database '%1' as lib").arg(path)));

    // A second connection to the same file, read-only or not waiting for a lock.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    // Each case gives the connection to use, its connect options, whether a write lock is held
    // first, the failing SQL with its values, the exact first line expected, and a fragment of the
    // database text expected on the second line.
    const struct {
        const char *connection; // "" for the test's own
        const char *options;
        bool locked; // the test's own connection holds the write lock meanwhile
        const char *sql;
        QVariantList values;
        const char *message;
        const char *detail;
    } cases[] = {
        {"", "", false, "select * from NoSuchTable", {},
         "读取数据失败：数据文件缺少本程序需要的表或字段，可能来自其他版本或已损坏。请转换或修复该文件后重试。",
         "no such table: NoSuchTable"},
        {"", "", false, "insert into K(ID) values(?)", {1},
         "写入数据失败：数据不符合要求（编号重复或必填的内容为空）。请检查所填的数据后重试。",
         "UNIQUE constraint failed: K.ID"},
        {"", "", false, "attach database ? as lib", {path},
         "连接数据文件失败：该数据文件已经连接。请关闭其他使用它的窗口后重试。", "database lib is already in use"},
        {"t.db", "QSQLITE_OPEN_READONLY", false, "update T set V=?", {2},
         "写入数据失败：数据文件只读。请检查文件及所在文件夹是否允许写入。", "readonly database"},
        {"t.db", "QSQLITE_BUSY_TIMEOUT=0", true, "insert into T(V) values(?)", {3},
         "写入数据失败：数据正被其他操作占用。请稍候重试，或关闭其他使用这些数据的窗口后重试。",
         "database is locked"},
        {"garbage.db", "", false, "select count(*) from sqlite_master", {},
         "读取数据失败：数据文件已损坏或不是本程序的数据文件。请改用备份的文件。", "file is not a database"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        QSqlDatabase database = m_db;
        // An empty connection name means the fixture's connection. Any other name reopens the
        // second connection on that file with the case's options; it is closed first because the
        // name and options take effect on open.
        if (*c.connection != '\0') {
            other.close();
            other.setDatabaseName(m_dir.filePath(QString::fromUtf8(c.connection)));
            other.setConnectOptions(QString::fromUtf8(c.options));
            ASSERT_TRUE(other.open());
            database = other;
        }
        // The optional keeps the transaction alive until the end of the iteration. The fixture
        // connection therefore holds the lock while the second connection, set not to wait, tries
        // its insert; the destructor then rolls back, leaving T as it was.
        std::optional<SqlTransaction> holdingLock;
        if (c.locked) {
            holdingLock.emplace(m_db);
            // Writing through setup inside that transaction makes sure the lock is held, whatever
            // kind of begin SqlTransaction uses.
            ASSERT_TRUE(setup.exec(QStringLiteral("insert into T(V) values(9)")));
        }
        QSqlQuery query(database);
        QString error;
        EXPECT_FALSE(runStatement(query, QString::fromUtf8(c.sql), c.values, &error));
        // The error must be exactly two lines: the message, then a line that starts with the
        // detail prefix and carries the database's text.
        const QStringList lines = error.split(u'\n');
        ASSERT_EQ(lines.size(), 2) << error.toStdString();
        EXPECT_EQ(lines.at(0), QString::fromUtf8(c.message));
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("详细信息："))) << error.toStdString();
        EXPECT_TRUE(lines.at(1).contains(QString::fromUtf8(c.detail))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("Unable to fetch row")) || error.contains(QStringLiteral("无法获取行")));
    }
    // The second connection is closed and its handle dropped before removeDatabase, so no copy of
    // it is in use when the name is removed.
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

// The same query runs one statement after another; a failure in between leaves it usable.
TEST_F(SqlStatementTest, OneQueryRunsStatementAfterStatement)
{
    QSqlQuery query(m_db);
    QString error;
    // This overload takes the SQL and its values as one braced pair.
    ASSERT_TRUE(runStatement(query, {QStringLiteral("insert into T(V) values(?)"), {1}}, &error));
    // The failed insert must not leave the query unusable: the next runStatement on the same
    // object still works.
    EXPECT_FALSE(runStatement(query, QStringLiteral("insert into NoSuchTable values(?)"), {2}, &error));
    ASSERT_TRUE(runStatement(query, {QStringLiteral("insert into T(V) values(?)"), {3}}, &error));
    ASSERT_TRUE(runStatement(query, QStringLiteral("select group_concat(V) from T"), {}, &error));
    ASSERT_TRUE(query.next());
    // Only 1 and 3 were stored; the failed insert of 2 added nothing.
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("1,3"));
}

TEST_F(SqlStatementTest, PlaceholderListTakesOneValueEach)
{
    const struct {
        qsizetype count;
        const char *list;
    } cases[] = {{1, "?"}, {3, "?,?,?"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(placeholderList(c.count), QString::fromLatin1(c.list));
        QVariantList values;
        for (qsizetype i = 0; i < c.count; ++i)
            values.append(i);
        QSqlQuery query(m_db);
        QString error;
        // The list runs in a real statement with one bound value per mark, 0 to count-1.
        // runStatement succeeding shows the marks and values match, and since 0 is among them the
        // select returns its row.
        ASSERT_TRUE(runStatement(query, QStringLiteral("select 1 where 0 in (%1)").arg(placeholderList(c.count)), values,
                                 &error))
            << error.toStdString();
        EXPECT_TRUE(query.next());
    }
}

TEST_F(SqlTransactionTest, UncommittedWorkIsRolledBack)
{
    {
        SqlTransaction transaction(m_db);
        ASSERT_TRUE(transaction.isActive());
        insert(1);
    }
    // Leaving the scope without a commit discards the insert, so T reads empty.
    EXPECT_EQ(values(), QString());
}

TEST_F(SqlTransactionTest, InnerUnitsCommitOrRollBackInsideAnOuterOne)
{
    SqlTransaction outer(m_db);
    insert(1);
    {
        SqlTransaction kept(m_db);
        insert(2);
        EXPECT_TRUE(kept.commit());
    }
    {
        SqlTransaction dropped(m_db);
        insert(3);
        dropped.rollback();
    }
    // The inner commit kept 2 and the inner rollback dropped 3, but both take effect only with
    // this outer commit, leaving 1 and 2.
    EXPECT_TRUE(outer.commit());
    EXPECT_EQ(values(), QStringLiteral("1,2"));
    // A second commit on a transaction that has already ended returns false.
    EXPECT_FALSE(outer.commit());
}

// Work stays only when it succeeds; a failure comes back with its reason and leaves nothing.
TEST_F(SqlTransactionTest, RunInTransactionKeepsOnlyWorkThatSucceeds)
{
    enum class Outcome { Succeeds, Fails, Throws };
    const struct {
        const char *name;
        Outcome outcome;
        bool done;
        const char *kept;
        const char *reason;
    } cases[] = {{"succeeds", Outcome::Succeeds, true, "1", ""},
                 {"returns false", Outcome::Fails, false, "", "stopped"},
                 {"throws", Outcome::Throws, false, "", "thrown"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // The callable inserts 1 and then ends in one of three ways. A false return keeps the
        // reason it put in error, and a thrown DatabaseError yields its text as the reason; only a
        // true return keeps the row.
        const bool done = runInTransaction(m_db, [&] {
            insert(1);
            if (c.outcome == Outcome::Throws)
                throw DatabaseError("thrown");
            if (c.outcome == Outcome::Fails)
                error = QStringLiteral("stopped");
            return c.outcome == Outcome::Succeeds;
        }, &error);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(error, QString::fromLatin1(c.reason));
        EXPECT_EQ(values(), QString::fromLatin1(c.kept));
        QSqlQuery query(m_db);
        // T is emptied between cases, so each case starts with no rows.
        ASSERT_TRUE(query.exec(QStringLiteral("delete from T")));
    }
}

TEST_F(SqlTransactionTest, RunInTransactionSaysWhyItCouldNotBegin)
{
    // With the connection closed, the begin fails: the callable must not run and error gets the
    // not-open message.
    m_db.close();
    bool ran = false;
    QString error;
    EXPECT_FALSE(runInTransaction(m_db, [&] {
        ran = true;
        return true;
    }, &error));
    EXPECT_FALSE(ran);
    EXPECT_EQ(error, QStringLiteral("数据库操作失败：数据库未打开。请关闭窗口，重新打开后再试。"));
}

// A commit that the database refuses (here a deferred key check) is a failure, not a success.
TEST_F(SqlTransactionTest, RunInTransactionReportsARefusedCommit)
{
    QSqlQuery query(m_db);
    // foreign_keys is set per connection. Because the reference is deferred, the insert of PID 5
    // with no matching P row succeeds, and the check fails only at commit.
    ASSERT_TRUE(query.exec(QStringLiteral("pragma foreign_keys=on")));
    ASSERT_TRUE(query.exec(QStringLiteral("create table P (ID integer primary key)")));
    ASSERT_TRUE(query.exec(QStringLiteral("create table C (PID integer references P(ID) deferrable initially deferred)")));
    QString error;
    EXPECT_FALSE(runInTransaction(m_db, [&] {
        return runStatement(query, QStringLiteral("insert into C values(?)"), {5}, &error);
    }, &error));
    // The refused commit puts the database's foreign key text into error, and the row in C is
    // gone.
    EXPECT_TRUE(error.contains(QStringLiteral("FOREIGN KEY"))) << error.toStdString();
    ASSERT_TRUE(query.exec(QStringLiteral("select count(*) from C")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
}

// The check runs the very statements of a write and tells whether they would change a row,
// leaving the rows, and the file with its change counter, as they were; inside an open
// transaction too, whose own work stays.
TEST_F(SqlTransactionTest, WouldChangeRowsAsksTheWritesAndLeavesTheFileAsItWas)
{
    insert(1);
    const QString path = m_dir.filePath(QStringLiteral("t.db"));
    // The stamp, including the file's change counter, is taken before any check, so the
    // comparisons below show the file untouched.
    const CopyStamp stamp = copyStamp(path);
    QSqlQuery query(m_db);
    QString error;
    // setTo returns a callable that sets V to value wherever it differs. With T holding 1,
    // setTo(1) changes nothing and setTo(2) changes a row. The inner lambda copies value, which no
    // longer exists once setTo returns, while query and error stay captured by reference.
    const auto setTo = [&](int value) {
        return [&, value] {
            return runStatement(query, QStringLiteral("update T set V=? where V is not ?"), {value, value}, &error);
        };
    };
    EXPECT_EQ(wouldChangeRows(m_db, setTo(1), &error), std::optional<bool>(false)) << error.toStdString();
    EXPECT_EQ(wouldChangeRows(m_db, setTo(2), &error), std::optional<bool>(true)) << error.toStdString();
    // After both checks T still holds 1 and the stamp is unchanged, so the writes of setTo(2) were
    // undone.
    EXPECT_EQ(values(), QStringLiteral("1"));
    EXPECT_EQ(copyStamp(path), stamp);
    // A callable that returns false gives no answer: the result is nullopt, not false.
    EXPECT_EQ(wouldChangeRows(m_db, [] { return false; }, &error), std::nullopt);
    {
        // Inside an open transaction the check undoes only its own writes: the pending insert of 3
        // stays and is committed.
        SqlTransaction outer(m_db);
        insert(3);
        EXPECT_EQ(wouldChangeRows(m_db, setTo(2), &error), std::optional<bool>(true));
        EXPECT_EQ(values(), QStringLiteral("1,3"));
        ASSERT_TRUE(outer.commit());
    }
    EXPECT_EQ(values(), QStringLiteral("1,3"));
    // The commit did write the file and moved its change counter, which shows that the earlier
    // equal stamp was a real check.
    EXPECT_NE(copyStamp(path).changeCounter, stamp.changeCounter);
}

// A mark holds only for the values it was set with while every stamp is what it was then.
TEST(WriteMark, HoldsForItsValuesWhileNoStampMoved)
{
    const CopyStamp first{7, 4096, QDateTime::fromMSecsSinceEpoch(1000)};
    // written differs from first only in changeCounter.
    CopyStamp written = first;
    ++written.changeCounter;
    WriteMark<QString> mark;
    // A new mark holds for nothing.
    EXPECT_FALSE(mark.holds(QStringLiteral("a"), {first}));
    mark.set(QStringLiteral("a"), {first, first});
    EXPECT_TRUE(mark.holds(QStringLiteral("a"), {first, first}));
    EXPECT_FALSE(mark.holds(QStringLiteral("b"), {first, first}));
    EXPECT_FALSE(mark.holds(QStringLiteral("a"), {first, written}));
    // A default CopyStamp differs from first, so it breaks the mark too.
    EXPECT_FALSE(mark.holds(QStringLiteral("a"), {first, CopyStamp{}}));
    int writes = 0;
    // write counts its calls and returns true.
    const auto write = [&] { return ++writes > 0; };
    const auto stamps = [&] { return std::vector<CopyStamp>{first, first}; };
    // The mark already holds for "a" with equal stamps, so write is skipped and the call still
    // reports true.
    EXPECT_TRUE(mark.writeUnlessHeld(QStringLiteral("a"), stamps, write));
    EXPECT_EQ(writes, 0);
    // For "b" the write runs once, and the mark is then set for "b" with these stamps.
    EXPECT_TRUE(mark.writeUnlessHeld(QStringLiteral("b"), stamps, write));
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(mark.holds(QStringLiteral("b"), {first, first}));
    // A failed write returns false and leaves the mark holding for nothing, not even "b".
    EXPECT_FALSE(mark.writeUnlessHeld(QStringLiteral("c"), stamps, [] { return false; }));
    EXPECT_FALSE(mark.holds(QStringLiteral("b"), {first, first}));
}

TEST(SystemDatabasePacking, ChangesInsideATransactionArePackedAfterTheCommit)
{
    ProgramFolderFixture fixture;
    ASSERT_TRUE(fixture.start());
    const QString container = AppPath + QStringLiteral("Data/GL.xgl");
    const QByteArray before = readFile(container);
    {
        SqlTransaction transaction(fixture.dm().acSys());
        ASSERT_TRUE(fixture.dm().ExecSQL(fixture.dm().acSys(), QStringLiteral("insert into glXMGL (GCMC) values (?)"),
                                         {QStringLiteral("甲工程")}));
        // Before the commit the container's bytes are unchanged, because the pending change is not
        // yet packed.
        EXPECT_EQ(readFile(container), before);
        ASSERT_TRUE(transaction.commit());
    }
    // After the commit, SaveSystemDatabaseIfChanged packs the change, so the container's bytes
    // differ.
    fixture.dm().SaveSystemDatabaseIfChanged();
    EXPECT_NE(readFile(container), before);
}

} // namespace
