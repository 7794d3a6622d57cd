#include "core/formula/Rounding.h"
#include "core/data/SqliteConnection.h"

#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class JetFunctionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath(QStringLiteral("a.db"));
        ASSERT_TRUE(makeDatabase(path, {QStringLiteral("create table T (PX integer, V real, MC text)"),
                                        QStringLiteral("insert into T values (1, 3, 'c'), (2, 1, 'a'), (3, 2, 'b')")}));
        QString error;
        m_db = openSqliteConnection(QStringLiteral("jet"), path, &error);
        ASSERT_TRUE(m_db.isOpen()) << error.toStdString();
    }
    void TearDown() override
    {
        m_db = QSqlDatabase();
        closeSqliteConnection(QStringLiteral("jet"));
    }

    QVariant value(const QString &expression)
    {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("select ") + expression) || !query.next())
            return QString(QStringLiteral("error: ") + query.lastError().text());
        return query.value(0);
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

TEST_F(JetFunctionTest, FunctionsGiveWhatTheStatementsExpect)
{
    const struct {
        const char *expression;
        QVariant expected;
    } cases[] = {
        {"cstr(0.1+0.2)", QStringLiteral("0.3")},
        {"cstr(1/3.0)", QStringLiteral("0.333333333333333")},
        {"cstr(5)", QStringLiteral("5")},
        {"cstr('甲')", QStringLiteral("甲")},
        {"cstr(null) is null", 1},
        {"cint(2.5)", 2},
        {"cint(3.5)", 4},
        {"cint(-2.5)", -2},
        {"cint(2.6)", 3},
        {"clng('12.5')", 12},
        {"cdbl('1.25')", 1.25},
        {"isnumeric('12.5')", 1},
        {"isnumeric(' 3 ')", 1},
        {"isnumeric('-1e3')", 1},
        {"isnumeric('abc')", 0},
        {"isnumeric('')", 0},
        {"isnumeric(null)", 0},
        {"isnumeric(7)", 1},
        {"wktround(2.675, 2)", 2.68},
        {"wktround(-2.675, 2)", -2.68},
        {"wktround(0.125, 2)", 0.13},
        {"wktround(1234.5, 0)", 1235.0},
        {"wktround(null, 2) is null", 1},
        {"(select first(V) from T)", 3.0},
        {"(select first(MC) from (select MC from T order by MC))", QStringLiteral("a")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(value(QString::fromUtf8(c.expression)), c.expected) << c.expression;
}

TEST_F(JetFunctionTest, SqlRoundingAgreesWithTheProgramsRounding)
{
    const double values[] = {0.005, 1.005, 2.675, -2.675, 1.115, 123456.785, -0.5, 0.5, 1.5, 2.5, 1e7 + 0.5};
    for (double x : values) {
        for (int n : {0, 1, 2, 3}) {
            QSqlQuery query(m_db);
            ASSERT_TRUE(query.prepare(QStringLiteral("select wktround(?, ?)")));
            query.addBindValue(x);
            query.addBindValue(n);
            ASSERT_TRUE(query.exec() && query.next());
            EXPECT_EQ(query.value(0).toDouble(), wktRound(x, n)) << x << " " << n;
        }
    }
}

TEST_F(JetFunctionTest, DoubleQuotesNameColumnsAndNeverMakeText)
{
    EXPECT_TRUE(value(QStringLiteral("\"abc\"")).toString().startsWith(QStringLiteral("error: ")));
    EXPECT_EQ(value(QStringLiteral("\"MC\" from T where PX=2")), QStringLiteral("a"));
}

} // namespace
