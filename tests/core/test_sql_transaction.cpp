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
        ASSERT_TRUE(makeDatabase(path, {QStringLiteral("create table T (V integer)")}));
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
        ASSERT_TRUE(query.exec(QStringLiteral("insert into T values (%1)").arg(value)));
    }

    QString values()
    {
        return readLines(m_db, QStringLiteral("select coalesce(group_concat(V), '') from (select V from T order by V)"))
            .join(u',');
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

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
