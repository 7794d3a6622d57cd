// Reads of a database from outside are bounded in time and in rows.
#include "core/data/ForeignReads.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Three rows in deB give the row count cases a known size on either side of their limits.
class ForeignReadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeDatabase(m_dir.filePath(QStringLiteral("t.db")),
                                 {QStringLiteral("create table deB (BH text)"),
                                  QStringLiteral("insert into deB values ('A'),('B'),('C')")}));
        m_db = std::make_unique<OpenedDatabase>(m_dir.filePath(QStringLiteral("t.db")));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<OpenedDatabase> m_db;
};

// The recursive query never ends by itself; the limit stops it, records that it expired and words
// a refusal naming the file. Once the limit is destroyed at the closing brace, a long but finite
// query on the same connection runs to its end.
TEST_F(ForeignReadsTest, EndlessStatementIsStoppedAndTheLimitEndsWithItsObject)
{
    const QString endless =
        QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n) select count(*) from n");
    {
        const StatementTimeLimit limit(m_db->connection(), 200ms);
        const auto started = std::chrono::steady_clock::now();
        QSqlQuery query(m_db->connection());
        EXPECT_FALSE(query.exec(endless));
        // Ten seconds only bounds the wait far above the 200ms limit, so a slow machine does not
        // fail the test.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_TRUE(limit.expired());
        EXPECT_TRUE(limit.refusal(QStringLiteral("/x/坏.bqf")).contains(QStringLiteral("坏.bqf")));
    }
    QSqlQuery query(m_db->connection());
    EXPECT_TRUE(query.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<300000) "
                                          "select count(*) from n")));
}

TEST_F(ForeignReadsTest, RowsAreCountedOnlyUpToOnePastTheLimit)
{
    const struct {
        qint64 limit;
        qint64 rows;
    } cases[] = {{3, 3}, {10, 3}, {2, -1}, {0, -1}};
    for (const auto &c : cases) {
        QString refusal;
        EXPECT_EQ(rowCountAtMost(m_db->connection(), QStringLiteral("main.deB"), c.limit, &refusal), c.rows) << c.limit;
        EXPECT_EQ(refusal.contains(QStringLiteral("deB的行数超过")), c.rows < 0) << refusal.toStdString();
    }
    QString refusal;
    // A table that does not exist also gives -1, and its refusal text is not empty.
    EXPECT_EQ(rowCountAtMost(m_db->connection(), QStringLiteral("main.QFB"), 10, &refusal), -1);
    EXPECT_FALSE(refusal.isEmpty());
}

} // namespace
