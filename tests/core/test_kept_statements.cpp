/*
 * Checks KeptQuery, which runs an SQL text on a named SQLite connection and reuses one prepared
 * statement for each text. Each test starts from two files in a private folder: a.db, whose t
 * holds rows 1 to 3, and b.db, whose t has its columns the other way round and holds one row. Only
 * a.db is opened, under one fixed name. The tests compare the raw statement handle to show reuse,
 * and read back rows to show that a reused statement follows schema changes, value binding,
 * failures and closing of the connection.
 */
#include "core/data/KeptStatements.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqliteConnection.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test opens under this one name, so a later test can close and reopen the same name on
// another file.
const QString Connection = QStringLiteral("kept");

class KeptStatementsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeDatabase(path(QStringLiteral("a.db")),
                                 {QStringLiteral("create table t (k integer, v text)"),
                                  QStringLiteral("insert into t values (1,'one'),(2,'two'),(3,'three')")}));
        // Because b.db swaps the columns of t, reading "uno" through a text first run on a.db
        // shows the statement was prepared for b.db.
        ASSERT_TRUE(makeDatabase(path(QStringLiteral("b.db")),
                                 {QStringLiteral("create table t (v text, k integer)"),
                                  QStringLiteral("insert into t values ('uno',1)")}));
        open(QStringLiteral("a.db"));
    }
    void TearDown() override
    {
        // The fixture's copy of the handle is dropped first, so no QSqlDatabase still refers to
        // the connection when it is closed.
        m_db = QSqlDatabase();
        closeSqliteConnection(Connection);
    }

    void open(const QString &name)
    {
        // The previous handle is released before the same connection name is opened again.
        m_db = QSqlDatabase();
        QString error;
        m_db = openSqliteConnection(Connection, path(name), &error);
        // A fatal failure inside this helper returns only from open, not from the calling test.
        ASSERT_TRUE(m_db.isOpen()) << error.toStdString();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The values of column 0 of the rows sql reads, joined by commas.
    QString read(const QString &sql, const QVariantList &values = {})
    {
        // For "select v from t order by k" this reads one, two and three, and returns
        // "one,two,three". With no rows it returns an empty string.
        KeptQuery query(m_db, sql, values);
        QStringList read;
        while (query.next())
            read.append(query.value(0).toString());
        return read.join(u',');
    }

    // Gives tests the raw sqlite3 handle, so two queries can be checked for sharing one statement.
    static sqlite3_stmt *statementOf(KeptQuery &query) { return query.statement(); }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

TEST_F(KeptStatementsTest, TheSameTextRunsAgainOnItsPreparedStatementWithTheNewValues)
{
    const QString sql = QStringLiteral("select v from t where k>=? order by k");
    sqlite3_stmt *first = nullptr;
    {
        // Bound with 2, this query yields "two" first and is destroyed while one row is still
        // unread.
        KeptQuery query(m_db, sql, {2});
        first = statementOf(query);
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("two"));
        // Let go before its rows are all read: it goes back reset.
    }
    KeptQuery again(m_db, sql, {3});
    // The second run of the same text must get back the very statement the first one let go.
    EXPECT_EQ(statementOf(again), first);
    // A REPREPARE count of zero shows that SQLite never compiled the statement again. The
    // statement was only reset and bound anew.
    EXPECT_EQ(sqlite3_stmt_status(first, SQLITE_STMTSTATUS_REPREPARE, 0), 0);
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.value(0).toString(), QStringLiteral("three"));
    // With 3 bound, only the row k=3 matches. No row is left over from the first run.
    EXPECT_FALSE(again.next());
}

// A second reader of the same text, while the first still reads, gets a statement of its own.
TEST_F(KeptStatementsTest, ANestedRunOfTheSameTextLeavesTheOuterRowsAlone)
{
    const QString sql = QStringLiteral("select v from t where k>=? order by k");
    KeptQuery outer(m_db, sql, {1});
    QStringList read;
    while (outer.next()) {
        read.append(outer.value(0).toString());
        // The inner read of the same text runs while outer is still active. If it took outer's
        // statement, outer would lose its place and the list below would differ.
        EXPECT_EQ(this->read(sql, {3}), QStringLiteral("three"));
    }
    EXPECT_EQ(read, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
}

// SQLite prepares a kept statement again when the schema under it changed.
TEST_F(KeptStatementsTest, AKeptStatementFollowsTheSchema)
{
    const QString sql = QStringLiteral("select v from t where k=?");
    EXPECT_EQ(read(sql, {1}), QStringLiteral("one"));
    // Building a KeptQuery runs its statement at once, so a temporary is enough for statements
    // that return no rows.
    KeptQuery(m_db, QStringLiteral("drop table t"));
    // The new t puts v first, so the kept select has to be prepared again to find "eins".
    KeptQuery(m_db, QStringLiteral("create table t (v text, k integer)"));
    KeptQuery(m_db, QStringLiteral("insert into t values ('eins',1)"));
    EXPECT_EQ(read(sql, {1}), QStringLiteral("eins"));

    const QString attached = QStringLiteral("select v from lib.t where k=?");
    KeptQuery(m_db, QStringLiteral("attach database ? as lib"), {path(QStringLiteral("b.db"))});
    EXPECT_EQ(read(attached, {1}), QStringLiteral("uno"));
    KeptQuery(m_db, QStringLiteral("detach database lib"));
    // Once lib is detached, lib.t no longer exists, so the kept attached select must fail with
    // DatabaseError.
    EXPECT_THROW(read(attached, {1}), DatabaseError);
    ASSERT_TRUE(makeDatabase(path(QStringLiteral("c.db")), {QStringLiteral("create table t (k integer, v text)"),
                                                            QStringLiteral("insert into t values (1,'un')")}));
    KeptQuery(m_db, QStringLiteral("attach database ? as lib"), {path(QStringLiteral("c.db"))});
    // The alias lib now names c.db, and the same text reads that file's row.
    EXPECT_EQ(read(attached, {1}), QStringLiteral("un"));
}

TEST_F(KeptStatementsTest, AFailedStatementSaysWhyAndIsPreparedAnewNextTime)
{
    const QString sql = QStringLiteral("insert into u values (?)");
    try {
        KeptQuery(m_db, sql, {1});
        FAIL() << "the statement ran";
    } catch (const DatabaseError &error) {
        // The message starts with the program's own prefix and then carries SQLite's reason.
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("写入数据失败"))) << error.what();
        EXPECT_TRUE(error.text().contains(QStringLiteral("no such table"))) << error.what();
    }
    KeptQuery(m_db, QStringLiteral("create table u (k integer)"));
    // The text that failed before is prepared anew now that table u exists, and it inserts 7.
    KeptQuery(m_db, sql, {7});
    EXPECT_EQ(read(QStringLiteral("select k from u")), QStringLiteral("7"));
    // A constraint broken by the values, the statement itself sound.
    KeptQuery(m_db, QStringLiteral("create unique index uk on u (k)"));
    // The second 7 breaks the unique index, so the insert throws even though the statement itself
    // is sound.
    EXPECT_THROW(KeptQuery(m_db, sql, {7}), DatabaseError);
    KeptQuery(m_db, sql, {8});
    // After failing on its values, the kept insert still works: 8 goes in and the table reads
    // "7,8".
    EXPECT_EQ(read(QStringLiteral("select group_concat(k) from u")), QStringLiteral("7,8"));
}

// Values go in and come out as the driver binds and reads them, so that a statement kept or not
// stores and reads the same.
TEST_F(KeptStatementsTest, ValuesAreBoundAndReadAsTheDriverDoes)
{
    const QVariantList values = {42,
                                 true,
                                 QVariant::fromValue<qlonglong>(1LL << 40),
                                 QVariant::fromValue<uint>(4000000000U),
                                 2.5,
                                 QStringLiteral("二号杆"),
                                 QString(),
                                 QStringLiteral(""),
                                 QVariant(),
                                 QByteArray("\x01\x00z", 3),
                                 QByteArray(),
                                 QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5, 120)),
                                 QDate(2026, 12, 15),
                                 QTime(9, 30, 5, 120)};
    // Column v has no declared type, so each value is stored with the storage class the binder
    // gave it.
    KeptQuery(m_db, QStringLiteral("create table kept (n integer, v)"));
    KeptQuery(m_db, QStringLiteral("create table driver (n integer, v)"));
    for (qsizetype n = 0; n < values.size(); ++n) {
        KeptQuery(m_db, QStringLiteral("insert into kept values (?,?)"), {n, values.at(n)});
        QSqlQuery query(m_db);
        runStatementOrThrow(query, QStringLiteral("insert into driver values (?,?)"), {n, values.at(n)});
    }
    // Each row renders as n, typeof(v) and quote(v), for example "0:integer:42". Equal strings
    // mean both paths stored the same class and bytes.
    const QString stored = QStringLiteral("select group_concat(n||':'||typeof(v)||':'||quote(v),' ') from (select * from %1 order by n)");
    EXPECT_EQ(read(stored.arg(u"kept")), read(stored.arg(u"driver")));

    KeptQuery kept(m_db, QStringLiteral("select v from kept order by n"));
    QSqlQuery driver(m_db);
    runStatementOrThrow(driver, QStringLiteral("select v from kept order by n"), {});
    for (qsizetype n = 0; n < values.size(); ++n) {
        ASSERT_TRUE(kept.next());
        ASSERT_TRUE(driver.next());
        // Each read value must match the driver's in type, in nullness and in value, row by row.
        EXPECT_EQ(kept.value(0).metaType(), driver.value(0).metaType()) << n;
        EXPECT_EQ(kept.isNull(0), driver.isNull(0)) << n;
        EXPECT_EQ(kept.value(0).isNull(), driver.value(0).isNull()) << n;
        EXPECT_EQ(kept.value(0), driver.value(0)) << n;
    }
    EXPECT_FALSE(kept.next());
    // Past the last row, value gives an invalid QVariant.
    EXPECT_FALSE(kept.value(0).isValid());
}

TEST_F(KeptStatementsTest, AWrongCountOfValuesIsRefused)
{
    // One placeholder bound with no values, or with two, is refused instead of being run.
    EXPECT_THROW(KeptQuery(m_db, QStringLiteral("select v from t where k=?"), {}), DatabaseError);
    EXPECT_THROW(KeptQuery(m_db, QStringLiteral("select v from t where k=?"), {1, 2}), DatabaseError);
    // A refused count leaves the text usable: bound properly, it reads "two".
    EXPECT_EQ(read(QStringLiteral("select v from t where k=?"), {2}), QStringLiteral("two"));
}

// A reader whose connection closes under it reads no further, and lets go without harm.
TEST_F(KeptStatementsTest, AReaderLetsGoOfAConnectionClosedUnderIt)
{
    // Held through a unique_ptr, so the reader can be destroyed at a chosen point after its
    // connection has closed.
    auto reader = std::make_unique<KeptQuery>(m_db, QStringLiteral("select v from t order by k"));
    ASSERT_TRUE(reader->next());
    EXPECT_EQ(reader->value(0).toString(), QStringLiteral("one"));
    m_db.close();
    EXPECT_FALSE(m_db.isOpen());
    // After the close, the reader returns no further rows and gives invalid values.
    EXPECT_FALSE(reader->next());
    EXPECT_FALSE(reader->value(0).isValid());
    // The reader is destroyed only after the connection is gone. Reopening and reading afterwards
    // shows that nothing was left in a bad state.
    reader.reset();
    open(QStringLiteral("a.db"));
    EXPECT_EQ(read(QStringLiteral("select v from t order by k")), QStringLiteral("one,two,three"));
}

// A connection closed and opened again under the same name, on another file, starts afresh.
TEST_F(KeptStatementsTest, TheStatementsGoWithTheirConnection)
{
    const QString sql = QStringLiteral("select v from t where k=?");
    EXPECT_EQ(read(sql, {1}), QStringLiteral("one"));
    closeSqliteConnection(Connection);
    open(QStringLiteral("b.db"));
    // "uno" shows that no statement prepared on a.db was carried over to the new connection of the
    // same name.
    EXPECT_EQ(read(sql, {1}), QStringLiteral("uno"));
    // Closed without a word to the kept statements.
    m_db.close();
    m_db = QSqlDatabase();
    // This closes and removes the connection through Qt alone, bypassing closeSqliteConnection.
    QSqlDatabase::removeDatabase(Connection);
    open(QStringLiteral("a.db"));
    EXPECT_EQ(read(sql, {1}), QStringLiteral("one"));
}

} // namespace
