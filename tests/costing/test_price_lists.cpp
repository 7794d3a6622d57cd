// The material and machine price lists: market prices and their amounts, the subtotal row,
// restoring budget prices, remarks, and the workbook export read back from its sheet XML.
#include "costing/materials/PriceList.h"
#include "costing/materials/PriceListExport.h"

#include "OpenProjectTest.h"
#include "WorkbookReadBack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class PriceListTest : public OpenProjectTest
{
protected:
    // A row of pCLJX of sub-project 7, sheet 2; its ID.
    int row(int kind, const QString &name, double quantity, double budgetPrice, double marketPrice)
    {
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,DH,MC,DW,SL,JG,SCJG,HJG,HSCJG) values(7,2,?,?,?,'kg',?,?,?,?,?)"_s,
             {kind, QString(u"D-"_s + name), name, quantity, budgetPrice, marketPrice, quantity * budgetPrice,
              quantity * marketPrice});
        return readValue(db, u"select max(ID) from pCLJX"_s).toInt();
    }

    void subtotal(int kind)
    {
        exec(u"insert into pCLJX(GCID,ZLB,CJLB,MC,HJG,HSCJG,JHJ) values(7,2,?,'合计',0,99,99)"_s, {kind * 10 + 9});
    }

    QStringList subtotals() { return readLines(db, u"select CJLB,HSCJG,JHJ from pCLJX where CJLB>9 order by CJLB"_s); }

    // The material list of sub-project 7, sheet 2, exported and read back.
    WorkbookSheet exportedMaterials(const PriceList::Decimals &decimals)
    {
        QString error;
        QTemporaryDir folder;
        const QString path = folder.filePath(u"材料汇总.xlsx"_s);
        EXPECT_TRUE(exportPriceList(db, PriceList(db, 7, 2, PriceList::Materials, decimals), u"材料汇总"_s, path, &error))
            << error.toStdString();
        Workbook workbook;
        EXPECT_TRUE(readWorkbook(path, workbook, &error)) << error.toStdString();
        const WorkbookSheet *sheet = workbook.sheet(u"材料汇总"_s);
        return sheet != nullptr ? *sheet : WorkbookSheet();
    }

    QSqlDatabase db = document.connection();
};

struct PriceCase {
    double quantity;
    double budgetPrice;
    double marketPrice;
    int priceDecimals;
    int amountDecimals;
    QString expected; // SCJG|HSCJG|JDJ|JHJ
};

// 12.5 × 3.456 = 43.2 -> 43; 3.456 − 3.2 = 0.256 -> 0.26; 43 − 40 = 3.
// 2.5 × 1 and −2.5 × 1 lie half-way at 0 decimals and go away from zero.
// 3 × 0.125 = 0.375 -> 0.38 at two decimals (a decimal half), 0.125 − 0.1 = 0.025 -> 0.03.
TEST_F(PriceListTest, MarketPriceGivesAmountsAndDifferences)
{
    const PriceCase cases[] = {
        {12.5, 3.2, 3.456, 2, 0, u"3.456|43|0.26|3"_s},
        {2.5, 0, 1, 2, 0, u"1|3|1|3"_s},
        {-2.5, 0, 1, 2, 0, u"1|-3|1|-3"_s},
        {3, 0.1, 0.125, 2, 2, u"0.125|0.38|0.03|0.08"_s},
        {4, 5, 5, 2, 0, u"5|20|0|0"_s},
    };
    for (const PriceCase &c : cases) {
        exec(u"delete from pCLJX"_s);
        const int id = row(PriceList::Materials, u"钢材"_s, c.quantity, c.budgetPrice, c.budgetPrice);
        PriceList list(db, 7, 2, PriceList::Materials, {c.priceDecimals, c.amountDecimals});
        QString error;
        ASSERT_TRUE(list.setMarketPrice(id, c.marketPrice, &error)) << error.toStdString();
        EXPECT_EQ(readLines(db, u"select SCJG,HSCJG,JDJ,JHJ from pCLJX where ID=?"_s, {id}), QStringList{c.expected})
            << c.quantity << " × " << c.marketPrice;
    }
}

// Materials 钢材 20 × 5 -> 6 (HSCJG 120, JHJ 20) and 导线 30 at 1.5 (45, JHJ 15 once priced);
// the machine list and its subtotal stay as they were.
TEST_F(PriceListTest, SubtotalSumsTheListsRows)
{
    const int steel = row(PriceList::Materials, u"钢材"_s, 20, 5, 5);
    const int wire = row(PriceList::Materials, u"导线"_s, 30, 1, 1);
    row(PriceList::Machines, u"吊车"_s, 1, 120, 120);
    subtotal(PriceList::Materials);
    subtotal(PriceList::Machines);
    PriceList list(db, 7, 2, PriceList::Materials, {2, 0});
    QString error;
    ASSERT_TRUE(list.setMarketPrice(steel, 6, &error)) << error.toStdString();
    ASSERT_TRUE(list.setMarketPrice(wire, 1.5, &error)) << error.toStdString();
    EXPECT_EQ(subtotals(), (QStringList{u"39|165|35"_s, u"59|99|99"_s}));
}

// A list without rows has nothing to sum: its subtotal becomes 0, not NULL or an error.
TEST_F(PriceListTest, EmptyListSubtotalIsZero)
{
    subtotal(PriceList::Machines);
    PriceList list(db, 7, 2, PriceList::Machines, {2, 0});
    QString error;
    ASSERT_TRUE(list.updateSubtotal(&error)) << error.toStdString();
    EXPECT_EQ(subtotals(), QStringList{u"59|0|0"_s});
}

// Restoring works on both lists; a row at its budget price and the subtotal row have nothing
// to restore.
TEST_F(PriceListTest, RestoreBudgetPriceOnBothLists)
{
    for (const PriceList::Kind kind : {PriceList::Materials, PriceList::Machines}) {
        exec(u"delete from pCLJX"_s);
        const int changed = row(kind, u"甲"_s, 2, 5, 8);
        const int same = row(kind, u"乙"_s, 2, 5, 5);
        subtotal(kind);
        const int total = readValue(db, u"select max(ID) from pCLJX"_s).toInt();
        PriceList list(db, 7, 2, kind, {2, 0});
        bool restored = false;
        QString error;
        ASSERT_TRUE(list.restoreBudgetPrice(changed, &restored, &error)) << error.toStdString();
        EXPECT_TRUE(restored) << kind;
        EXPECT_EQ(readLines(db, u"select SCJG,HSCJG,JDJ,JHJ from pCLJX where ID=?"_s, {changed}),
                  QStringList{u"5|10|0|0"_s});
        for (const int id : {same, total}) {
            ASSERT_TRUE(list.restoreBudgetPrice(id, &restored, &error)) << error.toStdString();
            EXPECT_FALSE(restored) << kind << " row " << id;
        }
        EXPECT_EQ(readLines(db, u"select HSCJG,JHJ from pCLJX where ID=?"_s, {total}), QStringList{u"20|0"_s});
    }
}

// A remark with a quote is stored as typed.
TEST_F(PriceListTest, RemarkIsStoredAsTyped)
{
    const int id = row(PriceList::Materials, u"钢材"_s, 1, 1, 1);
    PriceList list(db, 7, 2, PriceList::Materials, {2, 0});
    QString error;
    ASSERT_TRUE(list.setRemark(id, u"O'Neil \"甲\"'); drop table pCLJX; --"_s, &error)) << error.toStdString();
    EXPECT_EQ(readValue(db, u"select BeiZhu from pCLJX where ID=?"_s, {id}).toString(),
              u"O'Neil \"甲\"'); drop table pCLJX; --"_s);
}

TEST_F(PriceListTest, UnknownRowIsRefused)
{
    PriceList list(db, 7, 2, PriceList::Materials, {2, 0});
    QString error;
    EXPECT_FALSE(list.setMarketPrice(4711, 3, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The workbook has the grid's two-row titles, one row per list row with its number formats
// (prices two decimals, amounts none here) and the subtotal row in bold.
TEST_F(PriceListTest, ExportedWorkbookReadsBack)
{
    const int steel = row(PriceList::Materials, u"钢材"_s, 20, 5, 5);
    subtotal(PriceList::Materials);
    PriceList list(db, 7, 2, PriceList::Materials, {2, 0});
    QString error;
    ASSERT_TRUE(list.setMarketPrice(steel, 6.5, &error)) << error.toStdString();
    exec(u"update pCLJX set BeiZhu='市场' where ID=?"_s, {steel});
    QTemporaryDir folder;
    const QString path = folder.filePath(u"材料汇总.xlsx"_s);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(exportPriceList(db, list, u"材料汇总"_s, path, &error)) << error.toStdString();

    Workbook workbook;
    ASSERT_TRUE(readWorkbook(path, workbook, &error)) << error.toStdString();
    const WorkbookSheet *sheet = workbook.sheet(u"材料汇总"_s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->mergedRanges.contains(u"F1:H1"_s));
    EXPECT_TRUE(sheet->mergedRanges.contains(u"I1:K1"_s));
    EXPECT_TRUE(sheet->mergedRanges.contains(u"A1:A2"_s));
    EXPECT_EQ(sheet->cells.value(u"F1"_s).value, u"单价"_s);
    EXPECT_EQ(sheet->cells.value(u"G2"_s).value, u"市场价"_s);
    EXPECT_EQ(sheet->cells.value(u"J2"_s).value, u"市场价"_s);
    // 20 × 6.5 = 130; JDJ 1.5; HJG 100; JHJ 30.
    const struct {
        const char *cell;
        QString value;
        QString format;
    } expected[] = {{"A3", u"D-钢材"_s, u"General"_s}, {"B3", u"钢材"_s, u"General"_s},
                    {"E3", u"20"_s, u"0.0000;-0.0000;  "_s}, {"F3", u"5"_s, u"0.00;-0.00;  "_s},
                    {"G3", u"6.5"_s, u"0.00;-0.00;  "_s},    {"H3", u"1.5"_s, u"0.00;-0.00;  "_s},
                    {"I3", u"100"_s, u"0;-0;  "_s},          {"J3", u"130"_s, u"0;-0;  "_s},
                    {"K3", u"30"_s, u"0;-0;  "_s},           {"L3", u"市场"_s, u"General"_s},
                    {"B4", u"合计"_s, u"General"_s},         {"J4", u"130"_s, u"0;-0;  "_s},
                    {"K4", u"30"_s, u"0;-0;  "_s}};
    for (const auto &e : expected) {
        const WorkbookCell cell = sheet->cells.value(QString::fromLatin1(e.cell));
        EXPECT_EQ(cell.value, e.value) << e.cell;
        EXPECT_EQ(cell.numberFormat, e.format) << e.cell;
        EXPECT_EQ(cell.bold, e.cell[1] == '4') << e.cell;
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"材料汇总.xlsx"_s});
    // It prints A4 across, every column (the remarks too) on one page width, the titles on every page.
    EXPECT_EQ(sheet->pageSetup.value(u"orientation"_s), u"landscape"_s);
    EXPECT_EQ(sheet->pageSetup.value(u"paperSize"_s), u"9"_s);
    EXPECT_EQ(sheet->pageSetup.value(u"fitToPage"_s), u"1"_s);
    EXPECT_EQ(sheet->pageSetup.value(u"fitToWidth"_s, u"1"_s), u"1"_s);
    EXPECT_EQ(sheet->pageSetup.value(u"fitToHeight"_s), u"0"_s);
    EXPECT_TRUE(workbook.definedNames.value(u"_xlnm.Print_Titles"_s).endsWith(u"!$1:$2"_s));
}

// Each number is stored as it shows, never with the noise of binary fractions; the subtotal
// row leaves its quantity and unit prices empty, as the page does, and keeps its amounts.
TEST_F(PriceListTest, ExportStoresNumbersAsShownAndTheSubtotalOnlyItsAmounts)
{
    const int wire = row(PriceList::Materials, u"镀锌铁丝"_s, 1.23456789, 0.1 + 0.2, 90.73999999999999);
    exec(u"update pCLJX set JDJ=?,JHJ=-5 where ID=?"_s, {90.73999999999999 - 0.3, wire});
    subtotal(PriceList::Materials);
    exec(u"update pCLJX set SL=0,JG=0,SCJG=0,JDJ=0 where CJLB=39"_s);
    const WorkbookSheet sheet = exportedMaterials({2, 2});
    const struct {
        const char *cell;
        QString value;
        bool isNumber;
    } expected[] = {{"E3", u"1.2346"_s, true}, {"F3", u"0.3"_s, true},  {"G3", u"90.74"_s, true},
                    {"H3", u"90.44"_s, true},  {"K3", u"-5"_s, true},   {"E4", QString(), false},
                    {"F4", QString(), false},  {"G4", QString(), false}, {"H4", QString(), false},
                    {"J4", u"99"_s, true},     {"K4", u"99"_s, true}};
    for (const auto &e : expected) {
        const WorkbookCell cell = sheet.cells.value(QString::fromLatin1(e.cell));
        EXPECT_EQ(cell.value, e.value) << e.cell;
        EXPECT_EQ(cell.isNumber, e.isNumber) << e.cell;
    }
}

// Where the page shows a blank the workbook prints one: a zero keeps its value under a format
// whose zero section is empty, and the 合计 row leaves an amount that sums to nothing empty.
TEST_F(PriceListTest, ZerosPrintBlankAsOnThePage)
{
    row(PriceList::Materials, u"钢材"_s, 20, 5, 5); // at its budget price: no difference
    subtotal(PriceList::Materials);
    exec(u"update pCLJX set HJG=100,HSCJG=100,JHJ=0 where CJLB=39"_s);
    const WorkbookSheet sheet = exportedMaterials({2, 0});
    const struct {
        const char *cell;
        QString value;
        bool isNumber;
    } expected[] = {{"H3", u"0"_s, true}, {"K3", u"0"_s, true}, {"J4", u"100"_s, true}, {"K4", QString(), false}};
    for (const auto &e : expected) {
        const WorkbookCell cell = sheet.cells.value(QString::fromLatin1(e.cell));
        EXPECT_EQ(cell.value, e.value) << e.cell;
        EXPECT_EQ(cell.isNumber, e.isNumber) << e.cell;
        const QStringList sections = cell.numberFormat.split(u';');
        if (e.isNumber) {
            EXPECT_TRUE(sections.size() == 3 && sections.at(2).trimmed().isEmpty()) << e.cell;
        }
    }
}

// A folder that cannot be written to fails with a reason and leaves nothing behind.
TEST_F(PriceListTest, ExportIntoMissingFolderFails)
{
    PriceList list(db, 7, 2, PriceList::Materials, {2, 0});
    QString error;
    EXPECT_FALSE(exportPriceList(db, list, u"材料汇总"_s, u"/nonexistent-folder/x.xlsx"_s, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
