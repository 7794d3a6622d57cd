// The first cell of the first row a statement reads.
#include "core/data/FirstValue.h"
#include "core/data/SqlStatement.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Rows 1 to 3, the second without a name.
QString fixtureDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(u"t.db"_s);
    makeDatabase(path, {u"create table T (ID integer, MC text)"_s,
                        u"insert into T values (1, '钢芯铝绞线'), (2, null), (3, '电缆')"_s});
    return path;
}

class FirstValueTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    // Declared after m_dir, since members are initialised in order of declaration: the folder must
    // exist before the database is made in it and opened.
    OpenedDatabase m_opened{fixtureDatabase(m_dir)};
    QSqlDatabase m_db = m_opened.connection();
};

// The bound 3 leaves only ID 3, and the value returned is the first column of the select list, MC,
// by both the optional form and the throwing one.
TEST_F(FirstValueTest, ReadsTheFirstCellOfTheFirstRowWithValuesBound)
{
    const QString sql = u"select MC, ID from T where ID>=? order by ID"_s;
    EXPECT_EQ(firstValue(m_db, sql, {3}, nullptr).value_or(QVariant()).toString(), u"电缆"_s);
    EXPECT_EQ(firstValueOrThrow(m_db, sql, {3}).toString(), u"电缆"_s);
}

// No row gives an engaged optional holding an invalid QVariant, while a null cell gives a valid
// but null one, so callers can tell the two apart.
TEST_F(FirstValueTest, NoRowIsAnInvalidValueAndANullCellANullOne)
{
    const std::optional<QVariant> none = firstValue(m_db, u"select MC from T where ID=?"_s, {9}, nullptr);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->isValid());
    EXPECT_FALSE(firstValueOrThrow(m_db, u"select MC from T where ID=?"_s, {9}).isValid());

    const QVariant null = firstValueOrThrow(m_db, u"select MC from T where ID=?"_s, {2});
    EXPECT_TRUE(null.isValid());
    EXPECT_TRUE(null.isNull());
}

// On failure the optional is empty and the error names the missing table; a null error pointer is
// accepted, and the throwing form raises DatabaseError.
TEST_F(FirstValueTest, AFailedStatementSaysWhy)
{
    const QString sql = u"select MC from Missing"_s;
    QString error;
    EXPECT_FALSE(firstValue(m_db, sql, {}, &error));
    EXPECT_TRUE(error.contains(u"Missing"_s)) << error.toStdString();
    EXPECT_FALSE(firstValue(m_db, sql, {}, nullptr));
    EXPECT_THROW(firstValueOrThrow(m_db, sql), DatabaseError);
}

} // namespace
