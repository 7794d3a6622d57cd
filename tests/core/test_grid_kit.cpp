/*
 * Tests the grid kit's number formatting and its two models over SQL. formatDisplayNumber follows
 * display formats of up to three sections, positive, negative and zero. GridTableModel reads rows
 * with a select and bound values, shows each GridColumn by its kind (text, number, lookup or
 * check) and writes an edit back to the named table by the row's key, ID unless another field is
 * given. GridTreeModel builds a tree from key, parent and order fields and can read single rows
 * again in place. Each test opens a fresh database file on a named connection in SetUp and closes
 * it in TearDown.
 */
#include "core/gridkit/GridKit.h"
#include "core/data/SqliteConnection.h"

#include "TestSupport.h"

#include <QBrush>
#include <QColor>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

struct FormatCase {
    double value;
    const char *format;
    const char *expected;
};

// Lets gtest name a failing case by its value and format instead of printing its bytes.
void PrintTo(const FormatCase &c, std::ostream *out)
{
    *out << c.value << " as \"" << c.format << '"';
}

class DisplayFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(DisplayFormat, FormatsLikeTheDisplayFormat)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(formatDisplayNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected));
}

// # leaves out a leading zero or an unused decimal, while 0 always shows its digit, so 2 as 0.##
// is 2 and 0.5 as #.## is .5.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayFormat, testing::Values(
    FormatCase{0.0, "0.00;;  ", "  "},
    FormatCase{0.004, "0.00;;  ", "  "},          // rounds to zero: the zero section
    FormatCase{12.345, "0.00;;  ", "12.35"},      // an exact-looking half goes away from zero
    FormatCase{-3.2, "0.00;;  ", "-3.20"},         // empty negative section: minus and the positive one
    FormatCase{-3.2, "0.00;(0.00)", "(3.20)"},
    FormatCase{7.0, "0;;  ", "7"},
    FormatCase{1234567.5, "#,##0.00", "1,234,567.50"},
    FormatCase{1.5, "0.##", "1.5"},
    FormatCase{2.0, "0.##", "2"},
    FormatCase{0.5, "#.##", ".5"},
    FormatCase{0.0, "0.00", "0.00"}));

// A small database of the shape grids show: a key, text, an amount, a kind and a 0/1 flag.
class GridKitTest : public testing::Test
{
protected:
    // N shapes the tree cases: 1 and 2 are roots, 3 and 4 children of 1 stored against their PX
    // order, 5 names a parent 99 that does not exist, and 6 and 7 name each other as parents.
    void SetUp() override
    {
        const QString path = m_dir.filePath(u"grid.db"_s);
        ASSERT_TRUE(makeDatabase(path, {
            u"create table T (ID integer primary key, BH text unique, MC text not null, JE real, LX integer, SZ integer)"_s,
            u"insert into T values (1, 'a', '甲', 0, 1, 0)"_s,
            u"insert into T values (2, 'b', '乙', 12.5, 2, 1)"_s,
            u"insert into T values (3, 'c', '丙', -4, 3, 0)"_s,
            u"create table N (ID integer primary key, FID integer, PX integer, MC text)"_s,
            u"insert into N values (1, 0, 2, '二')"_s,
            u"insert into N values (2, 0, 1, '一')"_s,
            u"insert into N values (3, 1, 2, '二.2')"_s,
            u"insert into N values (4, 1, 1, '二.1')"_s,
            u"insert into N values (5, 99, 0, '孤')"_s,
            u"insert into N values (6, 7, 5, '环甲')"_s,
            u"insert into N values (7, 6, 6, '环乙')"_s}));
        QString error;
        m_db = openSqliteConnection(u"grid_kit_test"_s, path, &error);
        ASSERT_TRUE(m_db.isOpen()) << error.toStdString();
    }
    // The fixture's handle is released first so that it holds no copy of the connection when the
    // connection is closed by name.
    void TearDown() override
    {
        m_db = {};
        closeSqliteConnection(u"grid_kit_test"_s);
    }

    // ID and BH get no column, so value() is the only way to read them; the | in the amount's
    // title is kept whole in headerData.
    QList<GridColumn> columns() const
    {
        return {GridColumn::text(u"MC"_s, u"名称"_s, true),
                GridColumn::number(u"JE"_s, u"金额|合计"_s, u"0.00;;  "_s, true),
                GridColumn::lookupOf(u"LX"_s, u"类型"_s, {{1, u"主材"_s}, {2, u"设备"_s}}, true),
                GridColumn::check(u"SZ"_s, u"打印"_s)};
    }

    // Reads the table directly, past the model, to see what a write really stored; no row gives an
    // invalid QVariant.
    QVariant stored(const QString &sql)
    {
        QSqlQuery query(m_db);
        query.exec(sql);
        return query.next() ? query.value(0) : QVariant();
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

// Display text follows each column's kind while RawValueRole, value() and PickTextsRole expose
// what lies under it; rowOfKey maps ID 3 to row 2 in this order.
TEST_F(GridKitTest, ReadsRowsWithBoundValuesAndShowsThemByColumn)
{
    GridTableModel model(m_db, columns(), u"T"_s);
    // The bound 1 keeps every row, so rows 0 to 2 are IDs 1 to 3.
    ASSERT_TRUE(model.select(u"select * from T where ID>=? order by ID"_s, {1}));
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), u"  "_s);            // zero blank
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), u"12.50"_s);
    EXPECT_EQ(model.data(model.index(0, 1), GridRole::RawValueRole).toDouble(), 0.0);
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), u"设备"_s);
    EXPECT_EQ(model.data(model.index(2, 2)).toString(), u"3"_s);              // no text for 3: the value
    EXPECT_EQ(model.data(model.index(1, 3), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model.data(model.index(1, 3)).toString().isEmpty());
    EXPECT_EQ(model.value(2, u"BH"_s).toString(), u"c"_s);                    // field without a column
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"金额|合计"_s);
    EXPECT_EQ(model.data(model.index(0, 2), GridRole::PickTextsRole).toStringList(),
              QStringList({u"主材"_s, u"设备"_s}));
    EXPECT_EQ(model.rowOfKey(3), 2);
}

// Each setData writes its one field of the row with that ID at once: the lookup is given the
// stored value 1, not its text, and the check its state through CheckStateRole.
TEST_F(GridKitTest, EditsAreWrittenBackByKey)
{
    GridTableModel model(m_db, columns(), u"T"_s);
    ASSERT_TRUE(model.select(u"select * from T order by ID"_s));
    EXPECT_TRUE(model.setData(model.index(1, 0), u"新"_s));
    EXPECT_TRUE(model.setData(model.index(1, 2), 1));
    EXPECT_TRUE(model.setData(model.index(0, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(stored(u"select MC from T where ID=2"_s).toString(), u"新"_s);
    EXPECT_EQ(stored(u"select LX from T where ID=2"_s).toInt(), 1);
    EXPECT_EQ(stored(u"select SZ from T where ID=1"_s).toInt(), 1);
    EXPECT_EQ(stored(u"select MC from T where ID=1"_s).toString(), u"甲"_s);  // other rows untouched
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), u"新"_s);
    // A check column is toggled through its state, not opened in an editor.
    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 3)) & Qt::ItemIsUserCheckable);
}

// A number shown with two decimals is edited with all of its digits, so that no editor (a spin
// box keeps two) rounds a quantity of three decimals away; typed text is read with ".".
TEST_F(GridKitTest, NumbersAreEditedWithEveryDigit)
{
    GridTableModel model(m_db, columns(), u"T"_s);
    ASSERT_TRUE(model.select(u"select * from T order by ID"_s));
    const QModelIndex amount = model.index(1, 1);
    // EditRole gives the shortest text of the stored 12.5, not the two decimals shown.
    EXPECT_EQ(model.data(amount, Qt::EditRole), QVariant(u"12.5"_s));

    struct Edit {
        QString typed;
        bool accepted;
        QVariant stored;
    };
    const Edit edits[] = {
        {u"1.234"_s, true, 1.234},
        {u" 0.1665 "_s, true, 0.1665},
        {u""_s, true, QVariant()},
        {u"1,5"_s, false, QVariant()},
        {u"abc"_s, false, QVariant()},
    };
    // Each edit starts from 7.0, so a refused text is seen to leave it in place; an empty text
    // stores null, and a comma or letters are refused.
    for (const Edit &edit : edits) {
        ASSERT_TRUE(model.setData(amount, 7.0));
        EXPECT_EQ(model.setData(amount, edit.typed), edit.accepted) << edit.typed.toStdString();
        const QVariant expected = edit.accepted ? edit.stored : QVariant(7.0);
        const QVariant written = stored(u"select JE from T where ID=2"_s);
        EXPECT_EQ(written.isNull(), expected.isNull()) << edit.typed.toStdString();
        EXPECT_EQ(written.toDouble(), expected.toDouble()) << edit.typed.toStdString();
    }
}

// With BH as key the write goes to the row whose BH is c, ID 3, though the select reads no ID.
TEST_F(GridKitTest, AGivenKeyFieldIdentifiesTheRow)
{
    GridTableModel model(m_db, {GridColumn::text(u"MC"_s, u"名称"_s, true)}, u"T"_s, u"BH"_s);
    ASSERT_TRUE(model.select(u"select BH, MC from T where BH=?"_s, {u"c"_s}));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.setData(model.index(0, 0), u"丁"_s));
    EXPECT_EQ(stored(u"select MC from T where ID=3"_s).toString(), u"丁"_s);
}

// Null into the not null MC fails in the database: setData returns false, writeFailed is emitted
// once, the error is set, and the model and the table keep the old text.
TEST_F(GridKitTest, AFailedWriteKeepsTheValueAndIsReported)
{
    GridTableModel model(m_db, columns(), u"T"_s);
    ASSERT_TRUE(model.select(u"select * from T order by ID"_s));
    QSignalSpy failures(&model, &GridTableModel::writeFailed);
    EXPECT_FALSE(model.setData(model.index(0, 0), QVariant()));  // MC is not null
    EXPECT_EQ(failures.count(), 1);
    EXPECT_FALSE(model.lastError().isEmpty());
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), u"甲"_s);
    EXPECT_EQ(stored(u"select MC from T where ID=1"_s).toString(), u"甲"_s);

    // Without the editable flag, the text column refuses setData.
    GridTableModel readOnly(m_db, {GridColumn::text(u"MC"_s, u"名称"_s)}, u"T"_s);
    ASSERT_TRUE(readOnly.select(u"select * from T"_s));
    EXPECT_FALSE(readOnly.setData(readOnly.index(0, 0), u"x"_s));
}

// A failed select clears the rows read before it instead of keeping them.
TEST_F(GridKitTest, AFailedSelectLeavesNoRowsAndSaysWhy)
{
    GridTableModel model(m_db, columns(), u"T"_s);
    ASSERT_TRUE(model.select(u"select * from T"_s));
    EXPECT_FALSE(model.select(u"select * from NoSuchTable"_s));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.lastError().isEmpty());
}

// A project window closes and reopens its connection under the same name while its grids stay.
TEST_F(GridKitTest, AModelFollowsItsConnectionThroughAClosingAndAReopening)
{
    const QString name = u"grid_kit_reopened"_s;
    const QString path = m_dir.filePath(u"grid.db"_s);
    QString error;
    // The model is built on the handle that opening returns; closing the name makes writes and
    // reselect fail, and opening the same name again lets both work with no new model.
    GridTableModel model(openSqliteConnection(name, path, &error), columns(), u"T"_s);
    ASSERT_TRUE(model.select(u"select * from T order by ID"_s)) << error.toStdString();
    closeSqliteConnection(name);
    EXPECT_FALSE(model.setData(model.index(0, 0), u"新"_s));
    EXPECT_FALSE(model.reselect());
    EXPECT_FALSE(model.lastError().isEmpty());

    ASSERT_TRUE(openSqliteConnection(name, path, &error).isOpen()) << error.toStdString();
    EXPECT_TRUE(model.reselect());
    EXPECT_TRUE(model.setData(model.index(0, 0), u"新"_s));
    EXPECT_EQ(stored(u"select MC from T where ID=1"_s).toString(), u"新"_s);
    closeSqliteConnection(name);
}

// The hook is asked for each role; an invalid QVariant leaves the role to the model, so only the
// tooltip of row 2, whose JE is -4, comes from the hook.
TEST_F(GridKitTest, TheRoleHookOverridesColoursAndHints)
{
    GridTableModel model(m_db, columns(), u"T"_s);
    model.setRoleHook([&model](const QModelIndex &index, int role) -> QVariant {
        if (role == Qt::ToolTipRole && model.value(index.row(), u"JE"_s).toDouble() < 0)
            return u"负数"_s;
        return {};
    });
    ASSERT_TRUE(model.select(u"select * from T order by ID"_s));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::ToolTipRole).toString(), u"负数"_s);
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), u"丙"_s);            // other roles fall through
}

// The orphan 5 and the loop of 6 and 7 stay at the top level, and siblings go by PX: 孤 0, 一 1, 二
// 2, 环甲 5, 环乙 6. Under key 1, 二.1 (PX 1) comes before 二.2 (PX 2), though stored the other way
// round.
TEST_F(GridKitTest, TreeOrdersSiblingsAndKeepsOrphansAndLoopsAtTheTop)
{
    GridTreeModel tree(m_db, {GridColumn::text(u"MC"_s, u"名称"_s, true)}, u"N"_s,
                       {u"ID"_s, u"FID"_s, u"PX"_s});
    ASSERT_TRUE(tree.select(u"select * from N"_s));
    QStringList top;
    for (int row = 0; row < tree.rowCount(); ++row)
        top.append(tree.index(row, 0).data().toString());
    EXPECT_EQ(top, QStringList({u"孤"_s, u"一"_s, u"二"_s, u"环甲"_s, u"环乙"_s}));
    const QModelIndex second = tree.indexOfKey(1);
    ASSERT_TRUE(second.isValid());
    ASSERT_EQ(tree.rowCount(second), 2);
    EXPECT_EQ(tree.index(0, 0, second).data().toString(), u"二.1"_s);
    EXPECT_EQ(tree.index(1, 0, second).data().toString(), u"二.2"_s);
    EXPECT_EQ(tree.parent(tree.index(1, 0, second)), second);
    EXPECT_FALSE(tree.parent(second).isValid());
}

// indexOfKey finds the node of ID 3 beneath its parent; the write goes to N by that key and the
// node then shows the new text.
TEST_F(GridKitTest, TreeEditsAreWrittenBackByKey)
{
    GridTreeModel tree(m_db, {GridColumn::text(u"MC"_s, u"名称"_s, true)}, u"N"_s,
                       {u"ID"_s, u"FID"_s, u"PX"_s});
    ASSERT_TRUE(tree.select(u"select * from N"_s));
    const QModelIndex leaf = tree.indexOfKey(3);
    ASSERT_TRUE(leaf.isValid());
    EXPECT_TRUE(tree.setData(leaf, u"改"_s));
    EXPECT_EQ(stored(u"select MC from N where ID=3"_s).toString(), u"改"_s);
    EXPECT_EQ(tree.data(leaf).toString(), u"改"_s);
}

// The tree reads N but writes to a table that does not exist, so the write fails, emits
// writeFailed once and leaves node and row as they were.
TEST_F(GridKitTest, ATreeWriteThatFailsKeepsTheValueAndIsReported)
{
    GridTreeModel tree(m_db, {GridColumn::text(u"MC"_s, u"名称"_s, true)}, u"NoSuchTable"_s,
                       {u"ID"_s, u"FID"_s, u"PX"_s});
    ASSERT_TRUE(tree.select(u"select * from N"_s));
    QSignalSpy failures(&tree, &GridTreeModel::writeFailed);
    const QModelIndex leaf = tree.indexOfKey(3);
    EXPECT_FALSE(tree.setData(leaf, u"改"_s));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(tree.data(leaf).toString(), u"二.2"_s);
    EXPECT_EQ(stored(u"select MC from N where ID=3"_s).toString(), u"二.2"_s);
}

// A row read again in place: only when it is still read and stays where it was; otherwise the
// model is left as it was for the caller to read it all again.
struct RereadCase {
    // name titles the instance, change is run against the table before the reread, and inPlace is
    // what rereadRows must return.
    const char *name;
    const char *change;
    bool inPlace;
};

class TreeRowReadAgain : public GridKitTest, public testing::WithParamInterface<RereadCase> {};

// The select drops rows named 隐, so the filtered case leaves the result. When only the text
// changed, one dataChanged spans the leaf from its first column to its second; any other change
// leaves the model alone and returns false, with no reset in either case.
TEST_P(TreeRowReadAgain, InPlaceOnlyWhenTheRowKeepsItsPlace)
{
    GridTreeModel tree(m_db, {GridColumn::text(u"MC"_s, u"名称"_s, true), GridColumn::text(u"PX"_s, u"序"_s)}, u"N"_s,
                       {u"ID"_s, u"FID"_s, u"PX"_s});
    ASSERT_TRUE(tree.select(u"select * from N where MC<>'隐' and FID<? order by ID"_s, {10}));
    const QModelIndex leaf = tree.indexOfKey(3);
    ASSERT_TRUE(leaf.isValid());
    QSignalSpy resets(&tree, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy changes(&tree, &QAbstractItemModel::dataChanged);
    // stored() runs the change; an update or delete has no row to read, so it gives an invalid
    // QVariant, which is null.
    ASSERT_TRUE(stored(QString::fromUtf8(GetParam().change)).isNull());
    EXPECT_EQ(tree.rereadRows({leaf}, u"ID"_s), GetParam().inPlace);
    EXPECT_EQ(resets.count(), 0);
    if (GetParam().inPlace) {
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>(), leaf);
        EXPECT_EQ(changes.at(0).at(1).value<QModelIndex>(), leaf.siblingAtColumn(1));
        EXPECT_EQ(tree.data(leaf).toString(), u"改"_s);
    } else {
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(tree.data(leaf).toString(), u"二.2"_s);
    }
    // Either way the leaf stays under key 1, as a refused reread changes nothing.
    EXPECT_EQ(tree.parent(leaf), tree.indexOfKey(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeRowReadAgain, testing::Values(
    RereadCase{"text", "update N set MC='改' where ID=3", true},
    RereadCase{"order", "update N set MC='改',PX=0 where ID=3", false},
    RereadCase{"parent", "update N set MC='改',FID=2 where ID=3", false},
    RereadCase{"filtered out", "update N set MC='隐' where ID=3", false},
    RereadCase{"deleted", "delete from N where ID=3", false}),
    [](const testing::TestParamInfo<RereadCase> &rereadCase) {
        std::string name = rereadCase.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
