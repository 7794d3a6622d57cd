// Commands over a whole main-material or equipment list or a selection of its items: bulk
// delete and clear, uniform settings and the restore from the equipment-material library.
#include "costing/materials/MainMaterialBulk.h"

#include "QuantitySheetFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Bulk = MainMaterialBulk::Bulk;

class MainMaterialBulkTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(addSampleDivisions(db, 7));
        // Main materials of the installation sheet: A (SL 2, price 10) and B (SL 0, price 0) under
        // 1.1, C (SL 3, price 0) under 1.2; one equipment item E under 1.2 and one main material of
        // the building sheet, which the commands of the installation list never touch.
        addItem(u"A"_s, u"HF010101"_s, 33, 2, 2, 10);
        addItem(u"B"_s, u"HF010101"_s, 33, 2, 0, 0);
        addItem(u"C"_s, u"HF010102"_s, 33, 2, 3, 0);
        addItem(u"E"_s, u"HF010102"_s, 43, 2, 0, 0);
        addItem(u"Z"_s, u"HF010102"_s, 33, 1, 0, 0);
        exec(u"update ZCSB set HFSJ2=1 where SJLB between 0 and 9 and ZLID in ('HF01','HF0101','HF010101','HF010102')"_s);
    }

    void addItem(const QString &name, const QString &division, int kind, int zlb, double quantity, double price)
    {
        exec(u"insert into ZCSB(GCID,ZLB,SJLB,FLID,MC,DW,SL,SCJG,HFPX,PX) values(7,?,?,?,?,'t',?,?,3,?)"_s,
             {zlb, kind, division, name, quantity, price, ++m_order});
        exec(u"update ZCSB set ZLID=printf('%05d',ID) where MC=?"_s, {name});
    }

    int idOf(const QString &name)
    {
        return readValue(db, u"select ID from ZCSB where MC=?"_s, {name}).toInt();
    }

    QStringList items(const QString &columns)
    {
        return readLines(db, u"select MC,%1 from ZCSB where SJLB>9 order by MC"_s.arg(columns), {});
    }

    QStringList flagged()
    {
        return readColumn(db, u"select ZLID from ZCSB where SJLB between 0 and 9 and HFSJ2<>0 order by HFPX"_s, {},
                          u"ZLID"_s);
    }

    QSqlDatabase db = document.connection();
    MainMaterialBulk bulk{db, 7, 2, 33};
    int m_order = 0;
};

// Each bulk item over the installation main materials; deleting "数量为零" removes only B, while
// clearing every quantity keeps all rows.
TEST_F(MainMaterialBulkTest, BulkItems)
{
    const struct {
        Bulk bulk;
        QStringList items;
        QStringList flagged;
    } cases[] = {
        {Bulk::DeleteAll, {u"E|0|0"_s, u"Z|0|0"_s}, {}},
        {Bulk::DeleteZeroQuantity, {u"A|2|10"_s, u"C|3|0"_s, u"E|0|0"_s, u"Z|0|0"_s},
         {u"HF01"_s, u"HF0101"_s, u"HF010101"_s, u"HF010102"_s, u"HF99"_s}},
        {Bulk::DeleteZeroPrice, {u"A|2|10"_s, u"E|0|0"_s, u"Z|0|0"_s},
         {u"HF01"_s, u"HF0101"_s, u"HF010101"_s, u"HF99"_s}},
        {Bulk::ClearQuantities, {u"A|0|10"_s, u"B|0|0"_s, u"C|0|0"_s, u"E|0|0"_s, u"Z|0|0"_s}, {}},
        {Bulk::ClearPrices, {u"A|2|0"_s, u"B|0|0"_s, u"C|3|0"_s, u"E|0|0"_s, u"Z|0|0"_s}, {}},
    };
    const QStringList untouchedFlags = flagged();
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bulk));
        ASSERT_TRUE(db.transaction());
        QString error;
        ASSERT_TRUE(bulk.run(c.bulk, &error)) << error.toStdString();
        EXPECT_EQ(items(u"SL,SCJG"_s), c.items);
        // Clearing leaves the flags as they were; deleting rebuilds them.
        EXPECT_EQ(flagged(), c.flagged.isEmpty() && c.bulk != Bulk::DeleteAll ? untouchedFlags : c.flagged);
        ASSERT_TRUE(db.rollback());
    }
}

// "乙供" on a selection that takes in division rows and an equipment item changes only the
// selected main materials; the empty entry clears the column again.
TEST_F(MainMaterialBulkTest, SupplierOnSelectionWithDivisions)
{
    const int division = readValue(db, u"select ID from ZCSB where ZLID='HF010101'"_s).toInt();
    QString error;
    ASSERT_TRUE(bulk.setForItems(u"LY"_s, u"乙供"_s, {division, idOf(u"A"_s), idOf(u"C"_s), idOf(u"E"_s)}, &error))
        << error.toStdString();
    EXPECT_EQ(items(u"coalesce(LY,'-')"_s), (QStringList{u"A|乙供"_s, u"B|-"_s, u"C|乙供"_s, u"E|-"_s, u"Z|-"_s}));
    EXPECT_EQ(readValue(db, u"select coalesce(LY,'-') from ZCSB where ID=?"_s, {division}).toString(), u"-"_s);
    ASSERT_TRUE(bulk.setForItems(u"LY"_s, u""_s, {idOf(u"A"_s)}, &error));
    EXPECT_TRUE(readValue(db, u"select LY from ZCSB where MC='A'"_s).isNull());
}

// The focused cell's value (市场价格 120) goes into every selected item; a column the list does
// not let the user set, or a value over its limit, is refused and changes nothing.
TEST_F(MainMaterialBulkTest, CurrentValueIntoSelection)
{
    QString error;
    ASSERT_TRUE(bulk.setForItems(u"SCJG"_s, 120, {idOf(u"A"_s), idOf(u"B"_s)}, &error)) << error.toStdString();
    EXPECT_EQ(items(u"SCJG"_s), (QStringList{u"A|120"_s, u"B|120"_s, u"C|0"_s, u"E|0"_s, u"Z|0"_s}));
    EXPECT_FALSE(bulk.setForItems(u"GCID"_s, 8, {idOf(u"A"_s)}, &error));
    EXPECT_FALSE(bulk.setForItems(u"BZXS"_s, 101, {idOf(u"A"_s)}, &error));
    EXPECT_EQ(error, u"输入的值不能大于100。"_s);
    EXPECT_EQ(readLines(db, u"select GCID,BZXS from ZCSB where MC='A'"_s, {}), QStringList{u"7|0"_s});
}

class MainMaterialRestoreTest : public MainMaterialBulkTest
{
protected:
    void SetUp() override
    {
        MainMaterialBulkTest::SetUp();
        exec(u"create table SCB(ID integer primary key,PX int,DH text,MC text,GG text,DW text,SB int,SCJG real,DZ real,"
             "BZXS real,YSFL text,XHXS real,LY text,ZL text,ZJF text,CLYT text,Ini text,ppbz int,BeiZhu text)"_s);
        // Library row 1 matches A by name, model and unit; row 2 matches C by code only.
        exec(u"insert into SCB(ID,DH,MC,GG,DW,SCJG,DZ,YSFL,XHXS,LY) values(1,'L1','A',null,'t',50,1.5,'线材',9,'甲供')"_s);
        exec(u"insert into SCB(ID,DH,MC,GG,DW,SCJG,DZ,YSFL,XHXS,LY) values(2,'K9','other','x','m',70,2.5,'塔材',9,'乙供')"_s);
        exec(u"update ZCSB set DH='K9',XHXS=1 where MC in ('C','E')"_s);
        exec(u"update ZCSB set DH='A0',XHXS=1 where MC='A'"_s);
    }
};

TEST_F(MainMaterialRestoreTest, RestoreByDescriptionOrCode)
{
    const struct {
        MainMaterialBulk::Restore restore;
        QStringList items;
    } cases[] = {
        {MainMaterialBulk::Restore::Properties,
         {u"A|10|1.5|线材|1|甲供"_s, u"B|0|0|-|0|-"_s, u"C|0|0|-|1|-"_s, u"E|0|0|-|1|-"_s, u"Z|0|0|-|0|-"_s}},
        {MainMaterialBulk::Restore::PropertiesAndPrice,
         {u"A|50|1.5|线材|1|甲供"_s, u"B|0|0|-|0|-"_s, u"C|0|0|-|1|-"_s, u"E|0|0|-|1|-"_s, u"Z|0|0|-|0|-"_s}},
        // Only C carries a library code; the equipment item with the same code is another list.
        {MainMaterialBulk::Restore::ByCode,
         {u"A|10|0|-|1|-"_s, u"B|0|0|-|0|-"_s, u"C|70|2.5|塔材|1|乙供"_s, u"E|0|0|-|1|-"_s, u"Z|0|0|-|0|-"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.restore));
        ASSERT_TRUE(db.transaction());
        QString error;
        ASSERT_TRUE(bulk.restoreFromLibrary(c.restore, &error)) << error.toStdString();
        EXPECT_EQ(items(u"SCJG,DZ,coalesce(YSFL,'-'),XHXS,coalesce(LY,'-')"_s), c.items);
        ASSERT_TRUE(db.rollback());
    }
}

} // namespace
