#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/SqliteConnection.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SqlTransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath(QStringLiteral("t.db"));
        ASSERT_TRUE(makeDatabase(path, {QStringLiteral("create table T (V integer, MC text, SL real)")}));
        QString error;
        m_db = openSqliteConnection(QStringLiteral("transaction"), path, &error);
        ASSERT_TRUE(m_db.isOpen());
    }
    void TearDown() override
    {
        m_db = QSqlDatabase();
        closeSqliteConnection(QStringLiteral("transaction"));
    }

    void insert(int value)
    {
        QSqlQuery query(m_db);
        ASSERT_TRUE(query.exec(QStringLiteral("insert into T(V) values (%1)").arg(value)));
    }

    QString values()
    {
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
    const QString text = QStringLiteral("o'x ?; drop table T; --");
    ASSERT_TRUE(runStatement(query, QStringLiteral("insert into T(V,MC,SL) values(?,?,?)"), {7, text, QVariant()},
                             &error))
        << error.toStdString();
    ASSERT_TRUE(runStatement(query, QStringLiteral("select V,MC,SL is null from T where MC=?"), {text}, &error));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 7);
    EXPECT_EQ(query.value(1).toString(), text);
    EXPECT_TRUE(query.value(2).toBool());
    EXPECT_FALSE(query.next());
}

TEST_F(SqlStatementTest, FailureGivesTheDatabasesReason)
{
    QSqlQuery query(m_db);
    QString error;
    EXPECT_FALSE(runStatement(query, QStringLiteral("select * from NoSuchTable where ID=?"), {1}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("NoSuchTable"))) << error.toStdString();
    try {
        runStatementOrThrow(query, QStringLiteral("insert into T(Nothing) values(?)"), {1});
        FAIL() << "no DatabaseError";
    } catch (const DatabaseError &failure) {
        EXPECT_TRUE(failure.text().contains(QStringLiteral("Nothing"))) << failure.what();
    }
}

// The same query runs one statement after another; a failure in between leaves it usable.
TEST_F(SqlStatementTest, OneQueryRunsStatementAfterStatement)
{
    QSqlQuery query(m_db);
    QString error;
    ASSERT_TRUE(runStatement(query, {QStringLiteral("insert into T(V) values(?)"), {1}}, &error));
    EXPECT_FALSE(runStatement(query, QStringLiteral("insert into NoSuchTable values(?)"), {2}, &error));
    ASSERT_TRUE(runStatement(query, {QStringLiteral("insert into T(V) values(?)"), {3}}, &error));
    ASSERT_TRUE(runStatement(query, QStringLiteral("select group_concat(V) from T"), {}, &error));
    ASSERT_TRUE(query.next());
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
    EXPECT_TRUE(outer.commit());
    EXPECT_EQ(values(), QStringLiteral("1,2"));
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
        ASSERT_TRUE(query.exec(QStringLiteral("delete from T")));
    }
}

TEST_F(SqlTransactionTest, RunInTransactionSaysWhyItCouldNotBegin)
{
    m_db.close();
    bool ran = false;
    QString error;
    EXPECT_FALSE(runInTransaction(m_db, [&] {
        ran = true;
        return true;
    }, &error));
    EXPECT_FALSE(ran);
    EXPECT_EQ(error, QStringLiteral("数据库未打开"));
}

// A commit that the database refuses (here a deferred key check) is a failure, not a success.
TEST_F(SqlTransactionTest, RunInTransactionReportsARefusedCommit)
{
    QSqlQuery query(m_db);
    ASSERT_TRUE(query.exec(QStringLiteral("pragma foreign_keys=on")));
    ASSERT_TRUE(query.exec(QStringLiteral("create table P (ID integer primary key)")));
    ASSERT_TRUE(query.exec(QStringLiteral("create table C (PID integer references P(ID) deferrable initially deferred)")));
    QString error;
    EXPECT_FALSE(runInTransaction(m_db, [&] {
        return runStatement(query, QStringLiteral("insert into C values(?)"), {5}, &error);
    }, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("FOREIGN KEY"))) << error.toStdString();
    ASSERT_TRUE(query.exec(QStringLiteral("select count(*) from C")) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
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
        EXPECT_EQ(readFile(container), before);
        ASSERT_TRUE(transaction.commit());
    }
    fixture.dm().SaveSystemDatabaseIfChanged();
    EXPECT_NE(readFile(container), before);
}

} // namespace
