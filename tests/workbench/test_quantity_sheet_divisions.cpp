// The division tree of the quantity sheet, its flags and the sheet's libraries.
#include "core/data/AttachedDatabase.h"
#include "core/data/uDM.h"
#include "workbench/quantity/DivisionTree.h"
#include "workbench/quantity/QuotaRows.h"
#include "workbench/quantity/SheetLibraries.h"

#include "QuantitySheetFixture.h"

#include <QDir>

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every test here runs on project 7: the tree, the quota rows written by priceUnder and the
// queries in divisions and flag all use that id, so a change to one must be matched in the others.
class DivisionTreeTest : public QuantitySheetTest
{
protected:
    // "code|parent|number|name|order" of every division row of GCL, and the same from ZCSB, in order.
    QStringList divisions(const QString &table = u"GCL"_s)
    {
        // GCL and ZCSB name their number and name columns differently, BH/XM against DH/MC, so
        // each table gets its own pair and the two results can be compared line for line.
        const QString number = table == u"GCL"_s ? u"BH"_s : u"DH"_s;
        const QString name = table == u"GCL"_s ? u"XM"_s : u"MC"_s;
        // Ordering by HFPX gives the rows in tree order, which is what the whole-list comparisons
        // in the tests rely on.
        return readLines(db, u"select ZLID,FLID,%1,%2,HFPX from %3 where GCID=7 and SJLB between 0 and 9 order by HFPX"_s.arg(
                                 number, name, table));
    }

    // A priced quota row of sheet 2 under the leaf.
    int priceUnder(const QString &leaf)
    {
        // This builds a separate QuotaRows for sheet 2, so the quota row is written through the
        // same code path the sheet uses, not by a direct insert.
        QuotaRows rows(db, 7, 2);
        rows.setVersionKeyword(u"10技改"_s);
        CodePrefix prefix{u"JD"_s, u"JD7"_s};
        // Library index 2 prices JD1-1 in the fixture's book, as the library test in the rows
        // tests shows, so every row this helper adds carries that code.
        const RowOutcome outcome = rows.putLibraryQuota(divisionId(leaf), 2, &prefix);
        // This uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the
        // function, and that only compiles in a function returning void, not one returning int.
        EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
        return outcome.rowId;
    }

    // The flag lives in one column per sheet, HFSJ1, HFSJ2 and so on, so passing 1 reads a
    // different sheet's flag on the same division row.
    int flag(const QString &code, int sheet = 2)
    {
        return readValue(db, u"select HFSJ%1 from GCL where GCID=7 and ZLID=?"_s.arg(sheet), {code}).toInt();
    }

    void SetUp() override
    {
        QuantitySheetTest::SetUp();
        // The tree can only be built after the base SetUp has opened db, which is why it is held
        // in an optional and emplaced here.
        tree.emplace(db, 7, 2);
    }

    std::optional<DivisionTree> tree;
};

} // namespace

TEST_F(DivisionTreeTest, DuplicatingALeafTakesAFreeCodeAndTheNextNumber)
{
    // Each case gives the leaf to duplicate and a line the copy must produce. The cases run
    // against the same tree, so the second one sees the rows the first one added.
    const struct {
        QString leaf;
        QString expected;
    } cases[] = {
        // old+1 would be HF010102, which the leaf 1.2 already has; 1.2 keeps its number.
        {u"HF010101"_s, u"HF010103|HF0101|1.2|××kV进线|4"_s},
        // 9.9 goes on to 9.10, never to 10; a code past 32767 as a number stays a code.
        {u"HF990101"_s, u"HF990102|HF9901|9.10|杂项|9"_s},
    };
    // After every duplication, ZCSB must hold exactly the same division rows as GCL, in the same
    // order.
    for (const auto &c : cases) {
        const DivisionChange change = tree->duplicate(divisionId(c.leaf));
        ASSERT_TRUE(change.ok) << change.message.toStdString();
        const QStringList rows = divisions();
        EXPECT_TRUE(rows.contains(c.expected)) << rows.join(u", "_s).toStdString();
        EXPECT_EQ(rows, divisions(u"ZCSB"_s));
    }
    // The original 1.2 moves from order 4 to 5 to make room for the copy of 1.1, but it keeps its
    // number, so two rows are numbered 1.2.
    EXPECT_TRUE(divisions().contains(u"HF010102|HF0101|1.2|35kV出线|5"_s));
    // Duplicating again never meets an existing code.
    ASSERT_TRUE(tree->duplicate(divisionId(u"HF010101"_s)).ok);
    // HF010102 and HF010103 are both taken now, so the next copy gets HF010104. It again goes to
    // order 4, directly after its source at 3.
    EXPECT_TRUE(divisions().contains(u"HF010104|HF0101|1.2|××kV进线|4"_s)) << divisions().join(u", "_s).toStdString();
}

TEST_F(DivisionTreeTest, DuplicatingAGroupCopiesItsItemsAfterIt)
{
    // The quota is priced before the duplication so that the test can check that quota rows keep
    // following their leaf's order.
    const int quota = priceUnder(u"HF010102"_s);
    const DivisionChange change = tree->duplicate(divisionId(u"HF0101"_s));
    ASSERT_TRUE(change.ok) << change.message.toStdString();
    // Order 5 comes right after the source group (2) and its two leaves (3 and 4). The new group's
    // leaves follow it at 6 and 7, and HF99 moves from 5 to 8.
    EXPECT_EQ(change.HFPX, 5);
    // The copied group gets the next code HF0102 and the number 2. Its leaves take the group's
    // code plus their own endings and the numbers 2.1 and 2.2, and keep their names. HF99's number
    // is empty.
    EXPECT_EQ(divisions(), (QStringList{
        u"HF01|HF01|一|主变压器系统|1"_s, u"HF0101|HF01|1|1号主变|2"_s, u"HF010101|HF0101|1.1|110kV进线|3"_s,
        u"HF010102|HF0101|1.2|35kV出线|4"_s, u"HF0102|HF01|2|××号主变|5"_s, u"HF010201|HF0102|2.1|110kV进线|6"_s,
        u"HF010202|HF0102|2.2|35kV出线|7"_s, u"HF99|HF99||其他|8"_s, u"HF9901|HF99|9|其他项目|9"_s,
        u"HF990101|HF9901|9.9|杂项|10"_s}));
    EXPECT_EQ(divisions(u"ZCSB"_s), divisions());
    // The quota row keeps the order of its leaf.
    EXPECT_EQ(readValue(db, u"select HFPX from GCL where ID=?"_s, {quota}).toInt(), 4);
}

TEST_F(DivisionTreeTest, DeletingALeafRenumbersTheFollowingOnes)
{
    // The copy of 1.2 becomes HF010103 with the number 1.3. The quota row added next under it
    // shows that quota rows follow their leaf when it is renumbered.
    ASSERT_TRUE(tree->duplicate(divisionId(u"HF010102"_s)).ok); // 1.3 after 1.2
    const int quota = priceUnder(u"HF010103"_s);
    ASSERT_TRUE(tree->duplicate(divisionId(u"HF010103"_s)).ok);  // HF010104 1.4 after 1.3
    // Removing 1.2 shifts the later leaves down by one in both number and order: HF010103 goes
    // from 1.3 at 5 to 1.2 at 4, and HF010104 from 1.4 at 6 to 1.3 at 5.
    const DivisionChange change = tree->remove(divisionId(u"HF010102"_s));
    ASSERT_TRUE(change.ok) << change.message.toStdString();
    const QStringList rows = divisions();
    EXPECT_TRUE(rows.contains(u"HF010103|HF0101|1.2|××kV出线|4"_s)) << rows.join(u", "_s).toStdString();
    EXPECT_TRUE(rows.contains(u"HF010104|HF0101|1.3|××kV出线|5"_s)) << rows.join(u", "_s).toStdString();
    EXPECT_TRUE(rows.contains(u"HF99|HF99||其他|6"_s));
    EXPECT_EQ(divisions(u"ZCSB"_s), rows);
    // The quota row's HFPX moved with its leaf from 5 to 4.
    EXPECT_EQ(readValue(db, u"select HFPX from GCL where ID=?"_s, {quota}).toInt(), 4);
}

TEST_F(DivisionTreeTest, DeletingIsRefusedWhileTheItemHoldsData)
{
    const struct {
        QString code;
        QString message;
    } refused[] = {
        {u"HF010101"_s, u"项目［1.1 110kV进线］是第一项，不能删除。"_s},
        {u"HF9901"_s, u"项目［9 其他项目］不能删除。"_s},
    };
    // The first leaf of a group and HF9901 are refused whatever they hold, each with its own
    // message.
    for (const auto &c : refused) {
        const DivisionChange change = tree->remove(divisionId(c.code));
        EXPECT_FALSE(change.ok);
        EXPECT_EQ(change.message, c.message);
    }
    const int quota = priceUnder(u"HF010102"_s);
    DivisionChange change = tree->remove(divisionId(u"HF010102"_s));
    EXPECT_FALSE(change.ok);
    EXPECT_EQ(change.message, u"安装工程量项目［1.2 35kV出线］下含有定额，不能删除。"_s);
    // After the quota row is gone, a ZCSB row whose FLID is the leaf still blocks removal, this
    // time with a different message. Only this check looks at ok.
    exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID) values(7,1,43,'00001','HF010102')"_s);
    exec(u"delete from GCL where ID=?"_s, {quota});
    change = tree->remove(divisionId(u"HF010102"_s));
    EXPECT_EQ(change.message, u"建筑设备项目［1.2 35kV出线］下含有数据，不能删除。"_s);
    exec(u"delete from ZCSB where SJLB=43"_s);
    EXPECT_TRUE(tree->remove(divisionId(u"HF010102"_s)).ok);
    // The fixture has seven division rows, so one removal leaves six.
    EXPECT_EQ(divisions().size(), 6);
}

TEST_F(DivisionTreeTest, FlagsFollowThePricedRows)
{
    const int quota = priceUnder(u"HF010102"_s);
    // One priced row under HF010102 sets the flag on that leaf and on its ancestors HF0101 and
    // HF01, and the test also expects HF99 to be set.
    for (const QString &code : {u"HF010102"_s, u"HF0101"_s, u"HF01"_s, u"HF99"_s})
        EXPECT_EQ(flag(code), 1) << code.toStdString();
    for (const QString &code : {u"HF010101"_s, u"HF9901"_s, u"HF990101"_s})
        EXPECT_EQ(flag(code), 0) << code.toStdString();
    // Flags are kept per sheet, so sheet 1's flag on the same leaf stays 0.
    EXPECT_EQ(flag(u"HF010102"_s, 1), 0);

    // A direct delete leaves the flags stale. refreshItemDataFlags then recomputes the named leaf
    // and clears it and its ancestors.
    exec(u"delete from GCL where ID=?"_s, {quota});
    QString error;
    ASSERT_TRUE(tree->refreshItemDataFlags(u"HF010102"_s, &error)) << error.toStdString();
    for (const QString &code : {u"HF010102"_s, u"HF0101"_s, u"HF01"_s})
        EXPECT_EQ(flag(code), 0) << code.toStdString();

    // A full rebuild after rows were written without the flags.
    exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID) values(7,2,33,'00077','HF990101'),(7,2,33,'LS00078','HF010101')"_s);
    // An empty code rebuilds every flag. This is how the two rows inserted above without flags get
    // counted.
    ASSERT_TRUE(tree->refreshItemDataFlags(QString(), &error));
    EXPECT_EQ(flag(u"HF990101"_s), 1);
    EXPECT_EQ(flag(u"HF9901"_s), 1);
    // The row under HF010101 has a ZLID starting with LS, which is the mark of a blank row in the
    // rows tests, and the rebuild does not count it.
    EXPECT_EQ(flag(u"HF010101"_s), 0); // blank rows do not count
}

TEST_F(DivisionTreeTest, RenamingReachesBothTables)
{
    QString error;
    ASSERT_TRUE(tree->rename(divisionId(u"HF010101"_s), u"220kV进线"_s, &error)) << error.toStdString();
    // A rename written through the tree also reaches ZCSB's MC column.
    EXPECT_EQ(readValue(db, u"select MC from ZCSB where GCID=7 and ZLID='HF010101'"_s).toString(), u"220kV进线"_s);
    EXPECT_FALSE(tree->rename(divisionId(u"HF9901"_s), u"x"_s, &error));
    EXPECT_EQ(error, u"项目［9 其他项目］不能改名。"_s);
}

TEST_F(DivisionTreeTest, TheGridShowsTheChosenSubtree)
{
    // Quotas are priced under two leaves so that the grid of HF010101 can be seen to leave out the
    // row under HF990101.
    priceUnder(u"HF010101"_s);
    priceUnder(u"HF990101"_s);
    DivisionRow leaf;
    ASSERT_TRUE(tree->read(divisionId(u"HF010101"_s), &leaf));
    const BoundStatement statement = tree->gridStatement(leaf, false);
    QStringList codes;
    for (const QString &code : readColumn(db, statement.sql, statement.values, u"ZLID"_s))
        codes.append(code.left(2));
    codes.sort();
    EXPECT_EQ(codes, (QStringList{u"00"_s, u"HF"_s}));

    // With true, only divisions that have rows are listed, so HF010102, which has none, drops out.
    const BoundStatement onlyWithRows = tree->treeStatement(true);
    EXPECT_EQ(readColumn(db, onlyWithRows.sql, onlyWithRows.values, u"ZLID"_s),
              (QStringList{u"HF01"_s, u"HF0101"_s, u"HF010101"_s, u"HF99"_s, u"HF9901"_s, u"HF990101"_s}));
}

TEST(QuotaVersions, TheDefaultVersionFollowsTheSubProjectAndSheet)
{
    // The first argument picks the sub-project and the second the sheet. In sub-project 0, sheets
    // 1 and 2 share 10技改 while sheet 3 gets 10拆除.
    EXPECT_EQ(defaultVersionKeyword(0, 1), u"10技改"_s);
    EXPECT_EQ(defaultVersionKeyword(0, 2), u"10技改"_s);
    EXPECT_EQ(defaultVersionKeyword(0, 3), u"10拆除"_s);
    EXPECT_EQ(defaultVersionKeyword(1, 3), u"10检修"_s);
    const QList<QuotaVersion> versions = {{u"a"_s, u"a.bde"_s, u"10技改"_s}, {u"b"_s, u"b.bde"_s, u"10检修"_s}};
    // versionIndexOf matches the third field of each version and returns -1 when no version has
    // that keyword.
    EXPECT_EQ(versionIndexOf(versions, u"10检修"_s), 1);
    EXPECT_EQ(versionIndexOf(versions, u"10拆除"_s), -1);
}

TEST_F(DivisionTreeTest, MissingOrDamagedLibrariesAreNamedAndTheOthersKeptForTheNextSheet)
{
    const QString missing = files->folder() + u"/缺少.bde"_s;
    // A missing or damaged book returns a message naming its path and stays unattached, while the
    // resources attached before it stay attached.
    QString message = libraries->attachBook(missing);
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();
    EXPECT_FALSE(libraries->bookAttached());
    message = libraries->attachBook(files->damaged());
    EXPECT_TRUE(message.contains(files->damaged())) << message.toStdString();
    EXPECT_FALSE(libraries->bookAttached());
    EXPECT_TRUE(libraries->resourcesAttached());

    EXPECT_EQ(libraries->attachBook(files->book()), QString());
    const QString attached = u"pragma database_list"_s;
    // Five databases are attached: main, the register, and the three libraries.
    EXPECT_EQ(readColumn(db, attached, {}, u"name"_s).size(), 5); // main, the register and the three libraries
    // The file list of the user data folder is taken here to show later that attaching again makes
    // no new copies.
    const QStringList before = QDir(UserDataPath).entryList(QDir::Files);
    const QStringList names = readColumn(db, attached, {}, u"name"_s);
    libraries->detachAll();
    // Kept attached, from the same copies, for the sheet opened next: attaching them again
    // finds them.
    EXPECT_EQ(readColumn(db, attached, {}, u"name"_s), names);
    // Attaching the same book after detachAll finds the libraries that were kept, so the attached
    // list is unchanged.
    EXPECT_EQ(libraries->attachBook(files->book()), QString());
    EXPECT_EQ(readColumn(db, attached, {}, u"name"_s), names);
    EXPECT_EQ(QDir(UserDataPath).entryList(QDir::Files), before);
    // Anything else attached to the connection detaches those no sheet holds.
    libraries->detachAll();
    // The shared copy of the book is attached under the alias other. After that, only main, the
    // system alias and other remain.
    const AttachedDatabase other(db, fixture.dm().sharedDataFile(files->book())->path(), u"other"_s);
    EXPECT_EQ(readColumn(db, attached, {}, u"name"_s),
              (QStringList{u"main"_s, ProjectDocument::SystemAlias, u"other"_s}));
}
