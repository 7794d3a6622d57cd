/*
 * Checks the SQL functions available on a connection opened with openSqliteConnection (cstr, cint,
 * clng, cdbl, isnumeric, wktround, round and the aggregate first) by running select statements
 * against a throwaway SQLite database. JetDatabase builds the database in a temporary directory,
 * opens it under the connection name "jet" and closes that name when it is destroyed.
 * JetFunctionTest holds one JetDatabase per test. One test requires the SQL rounding functions to
 * agree exactly with wktRound and roundHalfToEven, and another repeats number parsing under a
 * locale whose decimal separator is a comma.
 */
#include "../formula/CommaDecimalLocale.h"
#include "core/formula/Rounding.h"
#include "core/data/SqliteConnection.h"

#include "TestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A database with a small table T, open on a connection that has the functions.
class JetDatabase
{
public:
    // The rows are inserted so that the order by PX differs from the order by V and by MC, which
    // lets first be checked both on stored order and on a sorted subquery.
    JetDatabase()
    {
        const QString path = m_dir.filePath(QStringLiteral("a.db"));
        EXPECT_TRUE(makeDatabase(path, {QStringLiteral("create table T (PX integer, V real, MC text)"),
                                        QStringLiteral("insert into T values (1, 3, 'c'), (2, 1, 'a'), (3, 2, 'b')")}));
        QString error;
        m_db = openSqliteConnection(QStringLiteral("jet"), path, &error);
        EXPECT_TRUE(m_db.isOpen()) << error.toStdString();
    }
    ~JetDatabase()
    {
        // m_db drops its handle before the connection name is closed, so no open copy of that
        // connection remains.
        m_db = QSqlDatabase();
        closeSqliteConnection(QStringLiteral("jet"));
    }
    // Copying is deleted because two copies would each close the same connection name when
    // destroyed.
    JetDatabase(const JetDatabase &) = delete;
    JetDatabase &operator=(const JetDatabase &) = delete;

    const QSqlDatabase &db() const { return m_db; }

    QVariant value(const QString &expression) const
    {
        QSqlQuery query(m_db);
        // A failed statement or an empty result becomes text starting with "error: ", so callers
        // can compare it with an expected value or test for that prefix.
        if (!query.exec(QStringLiteral("select ") + expression) || !query.next())
            return QString(QStringLiteral("error: ") + query.lastError().text());
        return query.value(0);
    }

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

struct SqlCase {
    const char *expression;
    QVariant expected;
};

class JetFunctionTest : public ::testing::Test
{
protected:
    QVariant value(const QString &expression) const { return m_database.value(expression); }

    JetDatabase m_database;
};

// The cases show cint and clng rounding halves to even (2.5 gives 2, 3.5 gives 4, -2.5 gives -2),
// while wktround rounds halves away from zero (2.675 gives 2.68, -4.5 gives -5). isnumeric accepts
// signs, surrounding spaces and exponents, but rejects hex, commas, overflow and nan. Text
// arguments to the rounding functions are read as numbers, and a null in either argument gives
// null.
TEST_F(JetFunctionTest, FunctionsGiveWhatTheStatementsExpect)
{
    const SqlCase cases[] = {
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
        {"isnumeric('+5')", 1},
        {"isnumeric('.5')", 1},
        {"isnumeric('+-5')", 0},
        {"isnumeric('0x10')", 0},
        {"isnumeric('1,5')", 0},
        {"isnumeric('1e999')", 0},
        {"isnumeric('nan')", 0},
        {"wktround(2.675, 2)", 2.68},
        {"wktround(-2.675, 2)", -2.68},
        {"wktround(0.125, 2)", 0.13},
        {"wktround(1234.5, 0)", 1235.0},
        {"wktround(null, 2) is null", 1},
        {"wktround('2.675', 2)", 2.68},
        {"round(10.125-10, 2)", 0.12},
        {"round(-0.125, 2)", -0.12},
        {"round(2.675, 2)", 2.67},
        {"round(0.025, 2)", 0.03},
        {"round(2.5)", 2.0},
        {"round(3.5, 0)", 4.0},
        {"round(0.125+0.0000000001, 2)", 0.13},
        {"round(-4.5+0.0000000001, 0)", -4.0},
        {"round(-0.0005+0.0000000001, 3)", 0.0},
        {"wktround(-4.5, 0)", -5.0},
        {"wktround(-0.0005, 3)", -0.001},
        {"round('0.375', 2)", 0.38},
        {"round(null, 2) is null", 1},
        {"round(1.5, null) is null", 1},
        {"(select first(V) from T)", 3.0},
        {"(select first(MC) from (select MC from T order by MC))", QStringLiteral("a")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(value(QString::fromUtf8(c.expression)), c.expected) << c.expression;
}

TEST_F(JetFunctionTest, SqlRoundingIsTheProgramsRounding)
{
    // The values put halves at several places and include sums such as 10.125 - 10 whose stored
    // double is not the written decimal, which is where the two rules can differ.
    const double values[] = {0.005, 0.015, 0.025, 1.005, 2.675, -2.675, 1.115, 10.125 - 10, 123456.785, -0.5, 0.5,
                             1.5, 2.5, 1e7 + 0.5};
    const struct {
        const char *function;
        double (*rule)(double, int);
    } rules[] = {{"wktround", wktRound}, {"round", roundHalfToEven}};
    for (const auto &rule : rules) {
        QSqlQuery query(m_database.db());
        // One prepared statement per function is rebound for every value and place count, and
        // EXPECT_EQ on doubles requires the SQL and C++ results to be identical, not merely close.
        ASSERT_TRUE(query.prepare(QStringLiteral("select %1(?, ?)").arg(QLatin1String(rule.function))));
        for (double x : values) {
            for (int n : {0, 1, 2, 3}) {
                query.addBindValue(x);
                query.addBindValue(n);
                ASSERT_TRUE(query.exec() && query.next());
                EXPECT_EQ(query.value(0).toDouble(), rule.rule(x, n)) << rule.function << " " << x << " " << n;
            }
        }
    }
}

TEST_F(JetFunctionTest, DoubleQuotesNameColumnsAndNeverMakeText)
{
    // A double-quoted word that names no column is an error, not a string literal, while the same
    // quotes around MC name that column.
    EXPECT_TRUE(value(QStringLiteral("\"abc\"")).toString().startsWith(QStringLiteral("error: ")));
    EXPECT_EQ(value(QStringLiteral("\"MC\" from T where PX=2")), QStringLiteral("a"));
}

using JetFunctionsUnderCommaLocale = CommaDecimalLocale;

// Under the comma locale, text numbers must still be read with a point: '1,5' is not numeric,
// '2.5' gives 2 and '3.5' gives 4 by half-to-even.
TEST_F(JetFunctionsUnderCommaLocale, ReadNumbersInTextWithAPoint)
{
    // A local JetDatabase is built here because this fixture holds none, and it is created in the
    // test body, after the fixture's setup has run.
    const JetDatabase database;
    const SqlCase cases[] = {
        {"isnumeric('12.5')", 1},
        {"isnumeric('1,5')", 0},
        {"cdbl('1.25')", 1.25},
        {"cint('2.5')", 2},
        {"clng('3.5')", 4},
        {"wktround('2.675', 2)", 2.68},
        {"round('0.125', 2)", 0.12},
    };
    for (const SqlCase &c : cases)
        EXPECT_EQ(database.value(QString::fromUtf8(c.expression)), c.expected) << c.expression;
}

} // namespace
