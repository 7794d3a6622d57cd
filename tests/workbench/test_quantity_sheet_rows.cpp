// Quota rows of the quantity sheet: codes completed and resolved, units with divisors,
// formulas, quantities, prices, inserted rows and quotas taken from the library.
#include "workbench/quantity/QuotaLibrary.h"
#include "workbench/quantity/QuotaRows.h"

#include "QuantitySheetFixture.h"

#include <QFileInfo>

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(UnitDivisor, ReadsTheNumberAsWritten)
{
    // Each case gives a unit and the number read from its start, as text and as a value, and
    // whether that number is zero. Leading spaces are skipped.
    const struct {
        QString unit;
        QString text;
        double value;
        bool zero;
    } cases[] = {
        {u"100m"_s, u"100"_s, 100, false}, {u"0.5t"_s, u"0.5"_s, 0.5, false}, {u" 10 m3"_s, u"10"_s, 10, false},
        {u"m"_s, u""_s, 0, false},         {u"0t"_s, u"0"_s, 0, true},        {u""_s, u""_s, 0, false},
    };
    for (const auto &c : cases) {
        const UnitDivisor divisor = unitDivisor(c.unit);
        EXPECT_EQ(divisor.text, c.text) << c.unit.toStdString();
        EXPECT_DOUBLE_EQ(divisor.value, c.value) << c.unit.toStdString();
        EXPECT_EQ(divisor.zero(), c.zero) << c.unit.toStdString();
    }
}

TEST(QuotaCodes, TypedCodesAreCompletedWithTheBookPrefix)
{
    const CodePrefix prefix{u"JD"_s, u"JD7"_s};
    // Each case is typed text and the code it completes to under the prefix JD/JD7.
    const struct {
        QString typed;
        QString code;
    } cases[] = {
        {u"12"_s, u"JD7-12"_s}, {u"7-12"_s, u"JD7-12"_s}, {u"1-5"_s, u"JD1-5"_s},
        {u"abc-5"_s, u"ABC-5"_s}, {u" jd7-3 "_s, u"JD7-3"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuotaRows::completeCode(c.typed, prefix), c.code) << c.typed.toStdString();
    // CodeLetters keeps the leading letters of a chapter and drops its digits.
    EXPECT_EQ(QuotaLibrary::CodeLetters(u"JD7"_s), u"JD"_s);
    EXPECT_EQ(QuotaLibrary::CodeLetters(u"XX8"_s), u"XX"_s);
}

TEST(QuantityFormulas, AQuantityWrittenAsAFormulaEvaluatesBackToItself)
{
    // The formula is the quantity times the divisor, in parentheses, over the divisor's text. For
    // example, 1.234 with 100m gives (123.4)/100. A unit without a number gives the plain
    // quantity, as with 1.5 for m.
    const struct {
        double quantity;
        QString unit;
        QString formula;
    } cases[] = {
        {1.234, u"100m"_s, u"(123.4)/100"_s}, {2.5, u"100m"_s, u"(250)/100"_s}, {0.333, u"0.5t"_s, u"(0.1665)/0.5"_s},
        {1.5, u"m"_s, u"1.5"_s},              {0.001, u"1000m"_s, u"(1)/1000"_s}, {123456.789, u"10m"_s, u"(1234567.89)/10"_s},
    };
    for (const auto &c : cases) {
        const QString formula = QuotaRows::quantityFormula(c.quantity, unitDivisor(c.unit));
        EXPECT_EQ(formula, c.formula) << c.unit.toStdString();
        EXPECT_DOUBLE_EQ(QuotaRows::evaluateFormula(formula).value, c.quantity) << formula.toStdString();
    }
    // The loop checks that the formula evaluates back to its quantity within 1e-12, for quantities
    // from 0.001 to 2.999 in steps of 0.007 and three divisors.
    for (int thousandths = 1; thousandths < 3000; thousandths += 7) {
        const double quantity = thousandths / 1000.0;
        for (const QString &unit : {u"100m"_s, u"0.5t"_s, u"3t"_s}) {
            const QString formula = QuotaRows::quantityFormula(quantity, unitDivisor(unit));
            EXPECT_NEAR(QuotaRows::evaluateFormula(formula).value, quantity, 1e-12) << formula.toStdString();
        }
    }
}

TEST(QuantityFormulas, WrapperAndEvaluation)
{
    const UnitDivisor hundred = unitDivisor(u"100m"_s);
    EXPECT_EQ(QuotaRows::wrapFormula(u"250"_s, hundred), u"(250)/100"_s);
    // A formula that already ends with the divisor is not wrapped a second time, and a unit
    // without a number leaves the formula as it is.
    EXPECT_EQ(QuotaRows::wrapFormula(u"250/100"_s, hundred), u"250/100"_s);
    EXPECT_EQ(QuotaRows::wrapFormula(u"250"_s, unitDivisor(u"m"_s)), u"250"_s);
    EXPECT_EQ(QuotaRows::unwrapFormula(u"([2*3]+[4])/100"_s, hundred), u"[2*3]+[4]"_s);
    // The outer parentheses are stripped only when they enclose the whole formula. In
    // "(2)+(3)/100" they do not, so only "/100" is removed.
    EXPECT_EQ(QuotaRows::unwrapFormula(u"(2)+(3)/100"_s, hundred), u"(2)+(3)"_s);
    EXPECT_EQ(QuotaRows::unwrapFormula(u"250/100"_s, hundred), u"250"_s);
    // "^" is a power here as in the calculators and the formula editor, never an XOR.
    EXPECT_DOUBLE_EQ(QuotaRows::evaluateFormula(u"2^3"_s).value, 8);
    // Square brackets group like parentheses: [2+3]*2 is 10.
    EXPECT_DOUBLE_EQ(QuotaRows::evaluateFormula(u"[2+3]*2"_s).value, 10);
    EXPECT_FALSE(QuotaRows::evaluateFormula(u"2+*"_s).error.isEmpty());
}

namespace {

class QuotaRowsTest : public QuantitySheetTest
{
protected:
    void SetUp() override
    {
        QuantitySheetTest::SetUp();
        rows.emplace(db, 7, 2);
        rows->setVersionKeyword(u"10技改"_s);
        // With two amount decimals, HJ is rounded, so 1234.567 is stored as 1234.57.
        rows->setAmountDecimals(2);
    }

    // A new blank row at the end of the leaf 1.1.
    int blankRow()
    {
        // The flags false, false give a blank row at the end of the leaf. The first flag makes a
        // lump-sum row and the second puts the row at the end of the current row's division.
        const RowOutcome outcome = rows->insertRow(divisionId(u"HF010101"_s), false, false, &prefix);
        EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
        return outcome.rowId;
    }

    int pricedRow(const QString &code)
    {
        const int id = blankRow();
        // The code goes through the same prefix completion as typed input, so "12" becomes JD7-12.
        EXPECT_TRUE(rows->enterCode(id, code, &prefix).ok);
        return id;
    }

    QVariant field(int id, const QString &column)
    {
        return readValue(db, u"select %1 from GCL where ID=?"_s.arg(column), {id});
    }

    int lines(int id) { return readValue(db, u"select count(*) from ZMCJ where DEID=?"_s, {id}).toInt(); }

    std::optional<QuotaRows> rows;
    CodePrefix prefix{u"JD"_s, u"JD7"_s};
};

} // namespace

TEST_F(QuotaRowsTest, EnteringACodePricesTheRowFromTheBook)
{
    const struct {
        QString typed;
        QString code;
        double price;
        int lines;
        QString chapter;
    } cases[] = {
        {u"12"_s, u"JD7-12"_s, 1000, 2, u"JD7"_s},
        {u"1-1"_s, u"JD1-1"_s, 200, 1, u"JD1"_s},   // never JD10-1, which the book lists first
        {u"jd10-1"_s, u"JD10-1"_s, 100, 0, u"JD10"_s},
    };
    for (const auto &c : cases) {
        prefix = {u"JD"_s, u"JD7"_s};
        const int id = blankRow();
        const RowOutcome outcome = rows->enterCode(id, c.typed, &prefix);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.isEmpty());
        EXPECT_EQ(field(id, u"BH"_s).toString(), c.code);
        EXPECT_DOUBLE_EQ(field(id, u"JJ"_s).toDouble(), c.price);
        EXPECT_DOUBLE_EQ(field(id, u"bzJJ"_s).toDouble(), c.price);
        // A priced row's ZLID is its own id padded with zeros to five digits.
        EXPECT_EQ(field(id, u"ZLID"_s).toString(), u"%1"_s.arg(id, 5, 10, QLatin1Char('0')));
        EXPECT_EQ(lines(id), c.lines) << c.code.toStdString();
        EXPECT_EQ(prefix.chapter, c.chapter);
        EXPECT_EQ(prefix.letters, u"JD"_s);
    }
    // The components take the resources of the chosen version only: the cable at 10, not 11.
    EXPECT_DOUBLE_EQ(readValue(db, u"select JG from ZMCJ where DH='C1'"_s).toDouble(), 10);
    EXPECT_DOUBLE_EQ(readValue(db, u"select DWYL from ZMCJ where DH='C1'"_s).toDouble(), 101);
}

// JD7-12 with the formula (250)/100, its two lines and a changed price, retyped to a code the
// book lacks, or restored (还原) while the chosen version lacks its code: nothing changes.
TEST_F(QuotaRowsTest, AnUnknownCodeLeavesAPricedRowAsItWas)
{
    const struct {
        const char *name;
        QString typed;
        bool otherVersion;
    } cases[] = {{"retyped", u"JD7-99"_s, false}, {"restored", u"JD7-12"_s, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prefix = {u"JD"_s, u"JD7"_s};
        const int id = pricedRow(u"12"_s);
        ASSERT_TRUE(rows->setFormula(id, u"250"_s).ok);
        // The name and RG are edited by hand so that any rewrite of the row would show in the
        // whole-row comparison below.
        exec(u"update GCL set XM=XM||'(定额×1.1)',RG=550 where ID=?"_s, {id});
        ASSERT_EQ(lines(id), 2);
        const QList<QVariantList> before = readRows(db, u"select * from GCL where ID=?"_s, {id});
        const QList<QVariantList> linesBefore = readRows(db, u"select * from ZMCJ where DEID=? order by ID"_s, {id});
        if (c.otherVersion) {
            ASSERT_EQ(libraries->attachBook(files->otherBook()), QString());
        }

        const RowOutcome outcome = rows->enterCode(id, c.typed, &prefix);
        // An unknown code is reported through the message while ok stays true. The row, its lines
        // and the prefix's chapter are left untouched.
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.message, u"无此定额编号！"_s);
        EXPECT_EQ(readRows(db, u"select * from GCL where ID=?"_s, {id}), before);
        EXPECT_EQ(readRows(db, u"select * from ZMCJ where DEID=? order by ID"_s, {id}), linesBefore);
        EXPECT_EQ(field(id, u"BH"_s).toString(), u"JD7-12"_s);
        EXPECT_DOUBLE_EQ(field(id, u"JJ"_s).toDouble(), 1000);
        EXPECT_EQ(prefix.chapter, u"JD7"_s);
    }
}

// A blank row keeps the code typed, unpriced, for the user to correct; a lump-sum row restored
// (its code empty) keeps its price, amount and flag.
TEST_F(QuotaRowsTest, AnUnknownCodeKeepsABlankRowsTextAndALumpSum)
{
    const int blank = blankRow();
    const RowOutcome typed = rows->enterCode(blank, u" jd7-99 "_s, &prefix);
    EXPECT_TRUE(typed.ok);
    EXPECT_EQ(typed.message, u"无此定额编号！"_s);
    // The typed text is kept trimmed and upper-cased. The ZLID gets the LS mark of a blank row and
    // the price stays 0.
    EXPECT_EQ(field(blank, u"BH"_s).toString(), u"JD7-99"_s);
    EXPECT_TRUE(field(blank, u"ZLID"_s).toString().startsWith(u"LS"_s));
    EXPECT_DOUBLE_EQ(field(blank, u"JJ"_s).toDouble(), 0);

    const RowOutcome lumpSum = rows->insertRow(divisionId(u"HF010101"_s), true, false, &prefix);
    ASSERT_TRUE(lumpSum.ok);
    ASSERT_TRUE(rows->setPrice(lumpSum.rowId, 123.45).ok);
    // A lump-sum row's BH is empty, so restoring it looks up an empty code and fails, and the
    // price, amount and YCFY flag survive.
    const RowOutcome restored = rows->enterCode(lumpSum.rowId, field(lumpSum.rowId, u"BH"_s).toString(), &prefix);
    EXPECT_EQ(restored.message, u"无此定额编号！"_s);
    EXPECT_EQ(readLines(db, u"select JJ,HJ,YCFY,XM from GCL where ID=?"_s, {lumpSum.rowId}),
              QStringList{u"123.45|123.45|1|自定义费用"_s});
}

TEST_F(QuotaRowsTest, ResolvingALumpSumRowClearsItsFlag)
{
    const RowOutcome lumpSum = rows->insertRow(divisionId(u"HF010101"_s), true, false, &prefix);
    ASSERT_TRUE(lumpSum.ok);
    // A new lump-sum row has a fixed name, the formula "1" and YCFY set to 1, so its amount is its
    // price times 1.
    EXPECT_EQ(field(lumpSum.rowId, u"XM"_s).toString(), u"自定义费用"_s);
    EXPECT_EQ(field(lumpSum.rowId, u"JSS"_s).toString(), u"1"_s);
    EXPECT_EQ(field(lumpSum.rowId, u"YCFY"_s).toInt(), 1);
    ASSERT_TRUE(rows->setPrice(lumpSum.rowId, 1234.567).ok);
    EXPECT_DOUBLE_EQ(field(lumpSum.rowId, u"HJ"_s).toDouble(), 1234.57);

    // Pricing the row from the book clears YCFY and takes the book price of 200. After that,
    // setPrice is refused and the price stays 200.
    ASSERT_TRUE(rows->enterCode(lumpSum.rowId, u"1-1"_s, &prefix).ok);
    EXPECT_EQ(field(lumpSum.rowId, u"YCFY"_s).toInt(), 0);
    EXPECT_DOUBLE_EQ(field(lumpSum.rowId, u"JJ"_s).toDouble(), 200);
    EXPECT_FALSE(rows->setPrice(lumpSum.rowId, 5).ok);
    EXPECT_DOUBLE_EQ(field(lumpSum.rowId, u"JJ"_s).toDouble(), 200);
}

TEST_F(QuotaRowsTest, QuantitiesAndFormulasKeepTheirExactValue)
{
    const struct {
        QString code;
        bool byQuantity;
        QString typed;
        QString formula;
        double quantity;
        double amount;
    } cases[] = {
        {u"JD7-12"_s, true, u"1.234"_s, u"(123.4)/100"_s, 1.234, 1234},
        {u"JD7-12"_s, false, u"250"_s, u"(250)/100"_s, 2.5, 2500},
        {u"JD7-12"_s, false, u"[100]+[150]"_s, u"([100]+[150])/100"_s, 2.5, 2500},
        {u"JD7-12"_s, false, u"250/100"_s, u"250/100"_s, 2.5, 2500},
        {u"JD7-13"_s, true, u"0.333"_s, u"(0.1665)/0.5"_s, 0.333, 16.65},
        {u"JD1-1"_s, false, u"2^3"_s, u"2^3"_s, 8, 1600},
        {u"JD1-1"_s, true, u"2.5"_s, u"2.5"_s, 2.5, 500},
    };
    for (const auto &c : cases) {
        const int id = pricedRow(c.code);
        const RowOutcome outcome = c.byQuantity ? rows->setQuantity(id, c.typed.toDouble()) : rows->setFormula(id, c.typed);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_EQ(field(id, u"JSS"_s).toString(), c.formula);
        EXPECT_DOUBLE_EQ(field(id, u"SL"_s).toDouble(), c.quantity) << c.typed.toStdString();
        EXPECT_DOUBLE_EQ(field(id, u"HJ"_s).toDouble(), c.amount) << c.typed.toStdString();
        // Recalculating from the stored formula gives the stored quantity.
        EXPECT_DOUBLE_EQ(QuotaRows::evaluateFormula(field(id, u"JSS"_s).toString()).value, c.quantity);
    }
}

TEST_F(QuotaRowsTest, AZeroUnitAndABadFormulaAreRefusedOrReported)
{
    const int zero = pricedRow(u"JD7-14"_s);
    // JD7-14's unit reads as the zero divisor 0t. Both a quantity and a formula are refused and SL
    // stays 0.
    const RowOutcome refused = rows->setQuantity(zero, 3);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(u"0t"_s));
    EXPECT_DOUBLE_EQ(field(zero, u"SL"_s).toDouble(), 0);
    EXPECT_FALSE(rows->setFormula(zero, u"3"_s).ok);

    const int id = pricedRow(u"JD1-1"_s);
    ASSERT_TRUE(rows->setQuantity(id, 4).ok);
    // A bad formula is not refused: ok is true with a message, and SL and HJ drop from the 4 set
    // before to 0.
    const RowOutcome bad = rows->setFormula(id, u"2+*"_s);
    EXPECT_TRUE(bad.ok);
    EXPECT_FALSE(bad.message.isEmpty());
    EXPECT_DOUBLE_EQ(field(id, u"SL"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(field(id, u"HJ"_s).toDouble(), 0);
}

// The editor's terms are in base units: its sum is divided by the unit's number unless the
// formula already ends with it; a term the parser rejects counts 0 in that sum.
TEST_F(QuotaRowsTest, TheFormulaEditorsSumBecomesTheQuantity)
{
    const struct {
        QString code;
        QString terms;
        QString formula;
        double quantity;
        double amount;
    } cases[] = {
        {u"JD7-12"_s, u"[2*3]+[4]"_s, u"([2*3]+[4])/100"_s, 0.1, 100},   // 10 / 100; 0.1 × 1000
        {u"JD7-12"_s, u"[abc]+[250]"_s, u"([abc]+[250])/100"_s, 2.5, 2500}, // (0 + 250) / 100
        {u"JD1-1"_s, u"[abc]+[2]"_s, u"[abc]+[2]"_s, 2, 400},             // 0 + 2; 2 × 200
        {u"JD7-12"_s, u"250/100"_s, u"250/100"_s, 2.5, 2500},
        {u"JD1-1"_s, QString(), QString(), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.terms.toStdString());
        const int id = pricedRow(c.code);
        // The quantity is set to 9 first so that each case shows the composed formula replacing
        // it.
        ASSERT_TRUE(rows->setQuantity(id, 9).ok);
        ComposedFormula composed = composeQuantityFormula(
            loadQuantityFormula(c.terms, {}, [this](const QString &term) { return fixture.dm().JSGS(term); }));
        // The descriptions are stored in JSSSM next to the formula.
        composed.descriptions = u"长,宽"_s;
        const RowOutcome outcome = rows->setComposedFormula(id, composed);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_EQ(outcome.message, QString());
        EXPECT_EQ(field(id, u"JSS"_s).toString(), c.formula);
        EXPECT_EQ(field(id, u"JSSSM"_s).toString(), u"长,宽"_s);
        EXPECT_DOUBLE_EQ(field(id, u"SL"_s).toDouble(), c.quantity);
        EXPECT_DOUBLE_EQ(field(id, u"HJ"_s).toDouble(), c.amount);
    }
}

TEST_F(QuotaRowsTest, InsertedRowsTakeTheirPlace)
{
    const int first = pricedRow(u"12"_s);
    const int second = pricedRow(u"13"_s);
    const int firstOrder = field(first, u"PX"_s).toInt();

    // Before the current quota row, with its code up to the last "-".
    const RowOutcome before = rows->insertRow(first, false, false, &prefix);
    ASSERT_TRUE(before.ok);
    // codeText is the current row's code up to and including its last "-", ready for the user to
    // complete.
    EXPECT_EQ(before.codeText, u"JD7-"_s);
    // The new row takes the current row's PX and the current row moves down by one.
    EXPECT_EQ(field(before.rowId, u"PX"_s).toInt(), firstOrder);
    EXPECT_EQ(field(first, u"PX"_s).toInt(), firstOrder + 1);
    EXPECT_EQ(field(before.rowId, u"FLID"_s).toString(), u"HF010101"_s);

    // At the end of the row's division (the Enter key on its last cell).
    const RowOutcome atEnd = rows->insertRow(first, false, true, &prefix);
    ASSERT_TRUE(atEnd.ok);
    EXPECT_GT(field(atEnd.rowId, u"PX"_s).toInt(), field(second, u"PX"_s).toInt());

    // Not under a group.
    EXPECT_FALSE(rows->insertRow(divisionId(u"HF0101"_s), false, false, &prefix).ok);
}

TEST_F(QuotaRowsTest, LibraryQuotasGoIntoTheSheet)
{
    // On a leaf: a new row of that leaf.
    const RowOutcome onLeaf = rows->putLibraryQuota(divisionId(u"HF010102"_s), 3, &prefix);
    ASSERT_TRUE(onLeaf.ok) << onLeaf.message.toStdString();
    EXPECT_EQ(field(onLeaf.rowId, u"BH"_s).toString(), u"JD7-12"_s);
    EXPECT_EQ(field(onLeaf.rowId, u"FLID"_s).toString(), u"HF010102"_s);
    EXPECT_EQ(lines(onLeaf.rowId), 2);
    EXPECT_EQ(readValue(db, u"select HFSJ2 from GCL where ZLID='HF010102'"_s).toInt(), 1);

    // On a priced row: appended at the end of its division, the row itself unchanged.
    const int later = pricedRow(u"JD1-1"_s);
    const RowOutcome onPriced = rows->putLibraryQuota(later, 1, &prefix);
    ASSERT_TRUE(onPriced.ok);
    EXPECT_NE(onPriced.rowId, later);
    EXPECT_EQ(field(later, u"BH"_s).toString(), u"JD1-1"_s);
    EXPECT_EQ(field(onPriced.rowId, u"BH"_s).toString(), u"JD10-1"_s);
    // Index 1 gives JD10-1, and the prefix moves to that quota's chapter.
    EXPECT_EQ(prefix.chapter, u"JD10"_s);

    // On a blank row: that row is priced.
    const int blank = blankRow();
    const RowOutcome onBlank = rows->putLibraryQuota(blank, 2, &prefix);
    ASSERT_TRUE(onBlank.ok);
    // On a blank row, the row itself is priced, so the returned id is the blank row's id.
    EXPECT_EQ(onBlank.rowId, blank);
    EXPECT_EQ(field(blank, u"BH"_s).toString(), u"JD1-1"_s);
}

TEST_F(QuotaRowsTest, AFailedChangeLeavesTheSheetAsItWas)
{
    const int before = readValue(db, u"select count(*) from GCL where SJLB=33"_s).toInt();
    // Without the labour/material/machine library the components cannot be built.
    libraries->attachLibraries(files->folder() + u"/missing.bde"_s, files->equipment());
    const RowOutcome outcome = rows->putLibraryQuota(divisionId(u"HF010101"_s), 3, &prefix);
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.message.isEmpty());
    // No row is added and the prefix keeps JD7, so a failure changes nothing.
    EXPECT_EQ(readValue(db, u"select count(*) from GCL where SJLB=33"_s).toInt(), before);
    EXPECT_EQ(prefix.chapter, u"JD7"_s);
}

TEST_F(QuotaRowsTest, TheLibraryPanelFindsChaptersNotesAndTheDefaultChapter)
{
    QuotaLibrary library(db);
    // JD10-1 comes first in the book but is not a quota of JD1.
    EXPECT_EQ(library.defaultChapter(u"JD1"_s), u"01"_s);
    EXPECT_EQ(library.defaultChapter(u"JD7"_s), u"0107"_s);
    EXPECT_EQ(library.defaultChapter(u"XD1"_s), QString());
    // Notes and work content are joined with CRLF line breaks under their headings. Only the parts
    // a quota has are included, and a quota with neither gives an empty string.
    EXPECT_EQ(library.quotaNotes(u"JD7-12"_s),
              u"【定额注释】\r\n电缆长度按设计计算。\r\n\r\n【工作内容】\r\n开挖、敷设、回填。"_s);
    EXPECT_EQ(library.quotaNotes(u"JD1-1"_s), u"【工作内容】\r\n搬运、安装。"_s);
    EXPECT_EQ(library.quotaNotes(u"JD10-1"_s), QString());
    EXPECT_EQ(library.chapterOfQuota(u"JD7-12"_s), u"010701"_s);

    // The statement lists the quotas of a chapter by its code. 0107 gives the three JD7 quotas in
    // code order.
    const BoundStatement chapter = QuotaLibrary::quotasOfChapter(u"0107"_s);
    EXPECT_EQ(readColumn(db, chapter.sql, chapter.values, u"BH"_s), (QStringList{u"JD7-12"_s, u"JD7-13"_s, u"JD7-14"_s}));
}

TEST(QuotaLibraryPrefix, DefaultPrefixBySubProjectEngineeringAndSheet)
{
    const struct {
        int FXMC, GCLX, ZLB;
        QString letters, chapter;
    } cases[] = {
        {0, 0, 1, u"JD"_s, u"JD7"_s}, {0, 0, 2, u"JD"_s, u"JD1"_s}, {0, 0, 3, u"CD"_s, u"CD1"_s},
        {0, 1, 2, u"JX"_s, u"JX4"_s}, {0, 1, 1, u""_s, u""_s},      {0, 3, 1, u"JT"_s, u"JT1"_s},
        {0, 3, 2, u"JT"_s, u"JT1"_s}, {1, 1, 3, u"XX"_s, u"XX8"_s}, {1, 0, 2, u"XD"_s, u"XD1"_s},
    };
    for (const auto &c : cases) {
        const CodePrefix prefix = QuotaLibrary::defaultPrefix(c.FXMC, c.GCLX, c.ZLB);
        EXPECT_EQ(prefix.letters, c.letters) << c.FXMC << c.GCLX << c.ZLB;
        EXPECT_EQ(prefix.chapter, c.chapter) << c.FXMC << c.GCLX << c.ZLB;
    }
}
