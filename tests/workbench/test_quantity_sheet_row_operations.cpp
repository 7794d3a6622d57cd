// Changes of several quota rows at once: deleting, deleting rows without a quantity, pasting
// copied rows and moving rows within their division.
#include "workbench/quantity/QuotaRows.h"
#include "workbench/quantity/RowOperations.h"

#include "QuantitySheetFixture.h"


#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class RowOperationsTest : public QuantitySheetTest
{
protected:
    void SetUp() override
    {
        QuantitySheetTest::SetUp();
        rows.emplace(db, 7, 2);
        rows->setVersionKeyword(u"10技改"_s);
        operations.emplace(db, 7, 2);
    }

    // A priced row at the end of the leaf with the code and, when given, the quantity formula.
    int priced(const QString &leaf, const QString &code, const QString &formula = {})
    {
        const RowOutcome blank = rows->insertRow(divisionId(leaf), false, false, &prefix);
        EXPECT_TRUE(blank.ok) << blank.message.toStdString();
        EXPECT_TRUE(rows->enterCode(blank.rowId, code, &prefix).ok);
        if (!formula.isEmpty()) {
            EXPECT_TRUE(rows->setFormula(blank.rowId, formula).ok);
        }
        return blank.rowId;
    }

    // "code formula" of the leaf's quota rows in their order.
    QStringList rowsOf(const QString &leaf)
    {
        return readLines(db, u"select trim(coalesce(BH,'')||' '||coalesce(JSS,'')) from GCL where SJLB=33 and FLID=? order by PX"_s,
                         {leaf});
    }

    int lines(int id) { return readValue(db, u"select count(*) from ZMCJ where DEID=?"_s, {id}).toInt(); }
    int flag(const QString &division) { return readValue(db, u"select HFSJ2 from GCL where ZLID=?"_s, {division}).toInt(); }
    int order(int id) { return readValue(db, u"select PX from GCL where ID=?"_s, {id}).toInt(); }

    std::optional<QuotaRows> rows;
    std::optional<RowOperations> operations;
    CodePrefix prefix{u"JD"_s, u"JD7"_s};
};

} // namespace

TEST_F(RowOperationsTest, DeletedRowsTakeTheirLinesAndFlagsWithThem)
{
    const int a1 = priced(u"HF010101"_s, u"JD7-12"_s, u"100"_s);
    const int a2 = priced(u"HF010101"_s, u"JD1-1"_s, u"2"_s);
    const int b1 = priced(u"HF010102"_s, u"JD7-12"_s, u"300"_s);
    const int after = priced(u"HF990101"_s, u"JD1-1"_s, u"5"_s);
    const int orderAfter = order(after);

    // A division among the chosen rows is skipped.
    const RowOutcome outcome = operations->deleteRows({a1, b1, divisionId(u"HF010101"_s)});
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(rowsOf(u"HF010101"_s), QStringList{u"JD1-1 2"_s});
    EXPECT_EQ(rowsOf(u"HF010102"_s), QStringList());
    EXPECT_EQ(lines(a1) + lines(b1), 0);
    EXPECT_EQ(lines(a2), 1);
    EXPECT_EQ(order(after), orderAfter - 2);
    EXPECT_EQ(readValue(db, u"select count(*) from GCL where ZLID='HF010101'"_s).toInt(), 1);
    // The leaf left without a priced row loses its flag; its group keeps it for 1.1.
    EXPECT_EQ(flag(u"HF010101"_s), 1);
    EXPECT_EQ(flag(u"HF010102"_s), 0);
    EXPECT_EQ(flag(u"HF0101"_s), 1);

    ASSERT_TRUE(operations->deleteRows({a2}).ok);
    EXPECT_EQ(flag(u"HF010101"_s), 0);
    EXPECT_EQ(flag(u"HF0101"_s), 0);
    EXPECT_EQ(flag(u"HF99"_s), 1);
}

TEST_F(RowOperationsTest, RowsWithoutAQuantityAreDeleted)
{
    const int zero = priced(u"HF010101"_s, u"JD7-12"_s);
    const int counted = priced(u"HF010101"_s, u"JD1-1"_s, u"3"_s);
    const RowOutcome blank = rows->insertRow(divisionId(u"HF010102"_s), false, false, &prefix);
    const RowOutcome lumpSum = rows->insertRow(divisionId(u"HF010102"_s), true, false, &prefix);
    ASSERT_TRUE(blank.ok && lumpSum.ok);

    ASSERT_TRUE(operations->deleteZeroQuantityRows().ok);
    EXPECT_EQ(rowsOf(u"HF010101"_s), QStringList{u"JD1-1 3"_s});
    EXPECT_EQ(rowsOf(u"HF010102"_s), QStringList{u"1"_s});
    EXPECT_EQ(lines(zero), 0);
    EXPECT_EQ(lines(counted), 1);
    EXPECT_EQ(readValue(db, u"select count(*) from GCL where ID=?"_s, {blank.rowId}).toInt(), 0);
    EXPECT_EQ(flag(u"HF010101"_s), 1);
}

TEST_F(RowOperationsTest, PastedRowsComeBeforeTheCurrentRowOrAtTheEndOfTheDivision)
{
    const int a1 = priced(u"HF010101"_s, u"JD7-12"_s, u"100"_s);
    const int a2 = priced(u"HF010101"_s, u"JD1-1"_s, u"2"_s);
    const RowOutcome blank = rows->insertRow(divisionId(u"HF010101"_s), false, false, &prefix);
    const int b1 = priced(u"HF010102"_s, u"JD10-1"_s, u"1"_s);
    const int b2 = priced(u"HF010102"_s, u"JD1-1"_s, u"7"_s);

    // On a row of another division: before it, under that division, with formulas and lines;
    // a blank row among the copied ones is not pasted.
    const RowOutcome onRow = operations->pasteRows(b2, {a1, blank.rowId, a2});
    ASSERT_TRUE(onRow.ok) << onRow.message.toStdString();
    EXPECT_EQ(rowsOf(u"HF010102"_s),
              (QStringList{u"JD10-1 1"_s, u"JD7-12 (100)/100"_s, u"JD1-1 2"_s, u"JD1-1 7"_s}));
    EXPECT_EQ(order(b2), order(onRow.rowId) + 1);
    EXPECT_EQ(readValue(db, u"select HFPX from GCL where ID=?"_s, {onRow.rowId}),
              readValue(db, u"select HFPX from GCL where ZLID='HF010102'"_s));
    EXPECT_DOUBLE_EQ(readValue(db, u"select HJ from GCL where ID=?"_s, {onRow.rowId}).toDouble(), 400);
    EXPECT_EQ(readValue(db, u"select ZLID from GCL where ID=?"_s, {onRow.rowId}).toString(),
              u"%1"_s.arg(onRow.rowId, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(readValue(db, u"select sum(DEPX=?) from ZMCJ where DEID=?"_s, {order(onRow.rowId), onRow.rowId}).toInt(), 1);
    EXPECT_EQ(readValue(db, u"select count(*) from ZMCJ where DEID in (select ID from GCL where FLID='HF010102')"_s).toInt(),
              2 + 1 + 1);
    EXPECT_EQ(rowsOf(u"HF010101"_s).size(), 3);
    EXPECT_LT(order(b1), order(onRow.rowId));

    // On a leaf whose last row is the sheet's last row: after that row, at the division's end.
    ASSERT_TRUE(operations->pasteRows(divisionId(u"HF010102"_s), {a1}).ok);
    EXPECT_EQ(rowsOf(u"HF010102"_s).constLast(), u"JD7-12 (100)/100"_s);
    EXPECT_EQ(flag(u"HF010102"_s), 1);

    // On a leaf without rows: its flag follows.
    ASSERT_TRUE(operations->pasteRows(divisionId(u"HF990101"_s), {a2}).ok);
    EXPECT_EQ(rowsOf(u"HF990101"_s), QStringList{u"JD1-1 2"_s});
    EXPECT_EQ(flag(u"HF990101"_s), 1);
}

TEST_F(RowOperationsTest, APasteThatCannotBeDoneChangesNothing)
{
    const int a1 = priced(u"HF010101"_s, u"JD7-12"_s, u"100"_s);
    const int rowsBefore = readValue(db, u"select count(*) from GCL"_s).toInt();
    const struct {
        int current;
        QList<int> copied;
    } cases[] = {
        {divisionId(u"HF0101"_s), {a1}}, // a group holds no quota rows
        {a1, {a1 + 1000}},               // the copied row is gone
        {a1 + 1000, {a1}},               // the current row is gone
    };
    for (const auto &c : cases) {
        const RowOutcome outcome = operations->pasteRows(c.current, c.copied);
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.message.isEmpty());
        EXPECT_EQ(readValue(db, u"select count(*) from GCL"_s).toInt(), rowsBefore);
    }
}

TEST_F(RowOperationsTest, MovingSwapsARowWithItsNeighbourInTheDivision)
{
    const int a1 = priced(u"HF010101"_s, u"JD7-12"_s, u"100"_s);
    const int a2 = priced(u"HF010101"_s, u"JD1-1"_s, u"2"_s);
    const int b1 = priced(u"HF010102"_s, u"JD10-1"_s, u"1"_s);
    const int first = order(a1);
    const int second = order(a2);

    ASSERT_TRUE(operations->moveRow(a2, true).ok);
    EXPECT_EQ(rowsOf(u"HF010101"_s), (QStringList{u"JD1-1 2"_s, u"JD7-12 (100)/100"_s}));
    EXPECT_EQ(order(a2), first);
    EXPECT_EQ(order(a1), second);

    const struct {
        int id;
        bool up;
    } refused[] = {{a2, true}, {a1, false}, {b1, true}, {b1, false}};
    for (const auto &c : refused) {
        const RowOutcome outcome = operations->moveRow(c.id, c.up);
        EXPECT_FALSE(outcome.ok) << c.id;
        EXPECT_FALSE(outcome.message.isEmpty());
    }
    EXPECT_EQ(order(a2), first);
    EXPECT_EQ(rowsOf(u"HF010102"_s), QStringList{u"JD10-1 1"_s});
}
