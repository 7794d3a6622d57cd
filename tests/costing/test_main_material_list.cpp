// The main-material and equipment lists of the material summary (insert, take from the library,
// delete, order, flags), its division tree (add and delete items) and the adjustment lines.
#include "costing/materials/LibraryCategories.h"
#include "costing/materials/MainMaterialList.h"
#include "costing/materials/MaterialAdjustments.h"
#include "costing/materials/SummaryDivisions.h"

#include "QuantitySheetFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class MainMaterialListTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(addSampleDivisions(db, 7));
        // Five main materials of the installation sheet: A, B under 1.1, C, D, E under 1.2.
        const char16_t *names[] = {u"A", u"B", u"C", u"D", u"E"};
        for (int i = 0; i < 5; ++i) {
            const QString leaf = i < 2 ? u"HF010101"_s : u"HF010102"_s;
            exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,MC,SL,HFPX,PX) values(7,2,33,?,?,?,1,?,?)"_s,
                 {u"%1"_s.arg(i + 1, 5, 10, QLatin1Char('0')), leaf, QString::fromUtf16(names[i]), i < 2 ? 3 : 4, i + 1});
        }
        exec(u"update ZCSB set ID=ZLID+100 where SJLB=33"_s);
        exec(u"update ZCSB set ZLID=printf('%05d',ID) where SJLB=33"_s);
        exec(u"update ZCSB set HFSJ2=1 where SJLB between 0 and 9 and ZLID in ('HF01','HF0101','HF010101','HF010102','HF99')"_s);
    }

    int idOf(const QString &name)
    {
        return readValue(db, u"select ID from ZCSB where SJLB=33 and MC=?"_s, {name}).toInt();
    }

    // The list in the order it shows: division order, then item order; blank rows as "-".
    QStringList order()
    {
        return readColumn(db, u"select coalesce(MC,'-') as MC from ZCSB where GCID=7 and ZLB=2 and SJLB=33 "
                              "order by HFPX,PX"_s,
                          {}, u"MC"_s);
    }

    QStringList flagged()
    {
        return readColumn(db, u"select ZLID from ZCSB where SJLB between 0 and 9 and HFSJ2<>0 order by HFPX"_s, {},
                          u"ZLID"_s);
    }

    QSqlDatabase db = document.connection();
    MainMaterialList list{db, 7, 2, 33};
};

// Inserting on the third of five items puts a blank row in its place; the old third and the
// ones after it move one down.
TEST_F(MainMaterialListTest, InsertTakesTheItemsPlace)
{
    QString error;
    const std::optional<int> id = list.insertBefore(idOf(u"C"_s), &error);
    ASSERT_TRUE(id) << error.toStdString();
    EXPECT_EQ(order(), (QStringList{u"A"_s, u"B"_s, u"-"_s, u"C"_s, u"D"_s, u"E"_s}));
    EXPECT_EQ(readLines(db, u"select ZLID,FLID,HFPX,PX from ZCSB where ID=?"_s, {*id}),
              QStringList{u"LS%1|HF010102|4|3"_s.arg(*id, 5, 10, QLatin1Char('0'))});
    EXPECT_EQ(readColumn(db, u"select PX from ZCSB where SJLB=33 and MC is not null order by PX"_s, {}, u"PX"_s),
              (QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"6"_s}));
}

TEST_F(MainMaterialListTest, AppendGoesToTheEndOfTheDivision)
{
    QString error;
    const std::optional<int> id = list.appendTo(u"HF010101"_s, 3, &error);
    ASSERT_TRUE(id) << error.toStdString();
    EXPECT_EQ(order(), (QStringList{u"A"_s, u"B"_s, u"-"_s, u"C"_s, u"D"_s, u"E"_s}));
}

// A library row fills the blank row: its columns come over, the quantity stays, the key
// becomes the ID as five digits.
TEST_F(MainMaterialListTest, TakeFromTheLibrary)
{
    exec(u"create table SCB(ID integer primary key,PX int,DH text,MC text,GG text,DW text,SB int,SCJG real,DZ real,"
         "BZXS real,YSFL text,XHXS real,LY text,ZL text,ZJF text,CLYT text,Ini text,ppbz int,BeiZhu text)"_s);
    exec(u"insert into SCB values(5,1,'C0101','钢芯铝绞线','LGJ-240/30','t',0,16800,1000,1.05,'线材',0.8,'甲供','导线',"
         "'GXLJX','导线',null,0,'样品')"_s);
    QString error;
    const std::optional<int> id = list.appendTo(u"HF010101"_s, 3, &error);
    ASSERT_TRUE(id);
    exec(u"update ZCSB set SL=7 where ID=?"_s, {*id});
    ASSERT_TRUE(list.take(*id, ItemSource::Library, 5, &error)) << error.toStdString();
    EXPECT_EQ(readLines(db, u"select ZLID,DH,MC,GG,DW,SL,SCJG,DZ,BZXS,YSFL,XHXS,LY,ZL,BeiZhu,FLID from ZCSB where ID=?"_s,
                        {*id}),
              QStringList{u"%1|C0101|钢芯铝绞线|LGJ-240/30|t|7|16800|1000|1.05|线材|0.8|甲供|导线|样品|HF010101"_s.arg(
                  *id, 5, 10, QLatin1Char('0'))});
    EXPECT_FALSE(list.take(*id, ItemSource::Library, 99, &error));
    EXPECT_EQ(error, u"设备材料库中没有这一行。"_s);
}

// "插入相同项": a copy above the item, with its quantity.
TEST_F(MainMaterialListTest, InsertSameCopiesTheItem)
{
    exec(u"update ZCSB set SL=3.5,GG='G',LY='乙供' where MC='D'"_s);
    QString error;
    const std::optional<int> id = list.insertSame(idOf(u"D"_s), &error);
    ASSERT_TRUE(id) << error.toStdString();
    EXPECT_EQ(order(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"D"_s, u"E"_s}));
    EXPECT_EQ(readLines(db, u"select MC,GG,SL,LY,PX from ZCSB where ID=?"_s, {*id}), QStringList{u"D|G|3.5|乙供|4"_s});
}

// Deleting closes the order's gaps; deleting the last items of a division clears its flag and
// those of ancestors without other items; deleting every item clears the top rows' flag.
TEST_F(MainMaterialListTest, DeleteKeepsOrderAndFlags)
{
    QString error;
    ASSERT_TRUE(list.remove({idOf(u"A"_s), idOf(u"B"_s)}, &error)) << error.toStdString();
    EXPECT_EQ(order(), (QStringList{u"C"_s, u"D"_s, u"E"_s}));
    EXPECT_EQ(readColumn(db, u"select PX from ZCSB where SJLB=33 order by PX"_s, {}, u"PX"_s),
              (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // The top rows stand for the whole list.
    EXPECT_EQ(flagged(), (QStringList{u"HF01"_s, u"HF0101"_s, u"HF010102"_s, u"HF99"_s}));
    ASSERT_TRUE(list.remove({idOf(u"C"_s), idOf(u"D"_s), idOf(u"E"_s)}, &error));
    EXPECT_TRUE(order().isEmpty());
    EXPECT_TRUE(flagged().isEmpty());
}

// Moving swaps with the neighbour in the same division only.
TEST_F(MainMaterialListTest, MoveWithinTheDivision)
{
    QString error;
    ASSERT_TRUE(list.move(idOf(u"D"_s), true, &error)) << error.toStdString();
    EXPECT_EQ(order(), (QStringList{u"A"_s, u"B"_s, u"D"_s, u"C"_s, u"E"_s}));
    ASSERT_TRUE(list.move(idOf(u"D"_s), true, &error));
    EXPECT_EQ(order(), (QStringList{u"A"_s, u"B"_s, u"D"_s, u"C"_s, u"E"_s}));
    ASSERT_TRUE(list.move(idOf(u"A"_s), false, &error));
    EXPECT_EQ(order(), (QStringList{u"B"_s, u"A"_s, u"D"_s, u"C"_s, u"E"_s}));
}

// A typed value makes a blank row an item, which flags its division (here on the demolition of
// the flags by an empty list first).
TEST_F(MainMaterialListTest, ConfirmedBlankRowFlagsItsDivision)
{
    MainMaterialList equipment(db, 7, 2, 43);
    EXPECT_EQ(equipment.flagIndex(), 4);
    QString error;
    const std::optional<int> id = equipment.appendTo(u"HF990101"_s, 7, &error);
    ASSERT_TRUE(id);
    ASSERT_TRUE(equipment.refreshFlags(&error));
    EXPECT_EQ(readCount(db, u"select count(*) from ZCSB where HFSJ4<>0"_s), 0);
    ASSERT_TRUE(equipment.confirm(*id, &error)) << error.toStdString();
    EXPECT_EQ(readColumn(db, u"select ZLID from ZCSB where SJLB between 0 and 9 and HFSJ4<>0 order by HFPX"_s, {},
                         u"ZLID"_s),
              (QStringList{u"HF01"_s, u"HF99"_s, u"HF9901"_s, u"HF990101"_s}));
}

TEST_F(MainMaterialListTest, ATypedValueIsWrittenUnlessItIsRefused)
{
    const int id = idOf(u"B"_s);
    const struct {
        const char *field;
        QVariant value;
        bool written;
        const char *stored;
    } cases[] = {{"SL", 12.5, true, "12.5"}, {"BZXS", 100, true, "100"}, {"XHXS", 100.5, false, ""},
                 {"MC", u"B改"_s, true, "B改"}};
    for (const auto &c : cases) {
        const QString field = QString::fromLatin1(c.field);
        const QString before = readValue(db, u"select coalesce(%1,'') from ZCSB where ID=?"_s.arg(field), {id}).toString();
        QString error;
        EXPECT_EQ(list.setValue(id, field, c.value, &error), c.written) << c.field;
        EXPECT_EQ(error.isEmpty(), c.written) << c.field;
        EXPECT_EQ(readValue(db, u"select coalesce(%1,'') from ZCSB where ID=?"_s.arg(field), {id}).toString(),
                  c.written ? QString::fromUtf8(c.stored) : before)
            << c.field;
    }
}

TEST(MainMaterialValues, PackingAndLossAtMostHundred)
{
    EXPECT_TRUE(MainMaterialList::checkValue(u"BZXS"_s, 100).isEmpty());
    EXPECT_FALSE(MainMaterialList::checkValue(u"XHXS"_s, 100.5).isEmpty());
    EXPECT_TRUE(MainMaterialList::checkValue(u"SL"_s, 1000).isEmpty());
    EXPECT_TRUE(MainMaterialList::checkValue(u"BZXS"_s, QVariant()).isEmpty());
}

// Adding on any division of a group appends after the group's last one; after 9.9 comes 9.10,
// never a number or code that exists.
TEST_F(MainMaterialListTest, AddDivisionAfterTheLastOfItsGroup)
{
    SummaryDivisions divisions(db, 7);
    const DivisionChange first = divisions.addItem(u"HF010101"_s);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    const QString tree = u"select ZLID,FLID,DH,MC,HFPX from ZCSB where SJLB between 0 and 9 and FLID=? order by HFPX"_s;
    EXPECT_EQ(readLines(db, tree, {u"HF0101"_s}),
              (QStringList{u"HF010101|HF0101|1.1|110kV进线|3"_s, u"HF010102|HF0101|1.2|35kV出线|4"_s,
                           u"HF010103|HF0101|1.3|××kV出线|5"_s}));
    EXPECT_EQ(readValue(db, u"select XM from GCL where ZLID='HF010103'"_s).toString(), u"××kV出线"_s);
    // The items of 1.2 moved with it; the later divisions one down.
    EXPECT_EQ(readColumn(db, u"select distinct HFPX from ZCSB where SJLB=33 and FLID='HF010102'"_s, {}, u"HFPX"_s),
              QStringList{u"4"_s});
    const DivisionChange second = divisions.addItem(u"HF990101"_s);
    ASSERT_TRUE(second.ok) << second.message.toStdString();
    EXPECT_EQ(readLines(db, tree, {u"HF9901"_s}),
              (QStringList{u"HF990101|HF9901|9.9|杂项|8"_s, u"HF990102|HF9901|9.10|杂项|9"_s}));
}

// Deleting renumbers the later items of the group; the first item and one holding rows stay.
TEST_F(MainMaterialListTest, DeleteDivision)
{
    SummaryDivisions divisions(db, 7);
    ASSERT_TRUE(divisions.addItem(u"HF010101"_s).ok);
    const DivisionChange withRows = divisions.removeItem(u"HF010102"_s);
    EXPECT_FALSE(withRows.ok);
    EXPECT_EQ(withRows.message, u"安装主材项目［1.2 35kV出线］下含有数据，不能删除。"_s);
    const DivisionChange firstOne = divisions.removeItem(u"HF010101"_s);
    EXPECT_FALSE(firstOne.ok);
    QString error;
    ASSERT_TRUE(list.remove({idOf(u"C"_s), idOf(u"D"_s), idOf(u"E"_s)}, &error));
    const DivisionChange removed = divisions.removeItem(u"HF010102"_s);
    ASSERT_TRUE(removed.ok) << removed.message.toStdString();
    EXPECT_EQ(readLines(db, u"select ZLID,DH,HFPX from ZCSB where SJLB between 0 and 9 and FLID='HF0101' order by HFPX"_s),
              (QStringList{u"HF010101|1.1|3"_s, u"HF010103|1.2|4"_s}));
    EXPECT_EQ(readLines(db, u"select ZLID,BH from GCL where SJLB between 0 and 9 and FLID='HF0101' order by HFPX"_s),
              (QStringList{u"HF010101|1.1"_s, u"HF010103|1.2"_s}));
}

TEST_F(MainMaterialListTest, ADivisionsNameAndRemarkAreWrittenToItsRow)
{
    const QVariant id = readValue(db, u"select ID from ZCSB where SJLB between 0 and 9 and ZLID='HF010102'"_s);
    QString error;
    ASSERT_TRUE(SummaryDivisions(db, 7).setValue(id, u"MC"_s, u"35kV出线改"_s, &error)) << error.toStdString();
    ASSERT_TRUE(SummaryDivisions(db, 7).setValue(id, u"BeiZhu"_s, u"备注"_s, &error)) << error.toStdString();
    EXPECT_EQ(readLines(db, u"select MC,BeiZhu from ZCSB where ID=?"_s, {id}), QStringList{u"35kV出线改|备注"_s});
}

TEST_F(MainMaterialListTest, DivisionTreeShowsFlaggedOnlyWhenAsked)
{
    SummaryDivisions divisions(db, 7);
    const BoundStatement all = divisions.treeStatement(2, false);
    const BoundStatement flaggedOnly = divisions.treeStatement(2, true);
    EXPECT_EQ(readColumn(db, all.sql, all.values, u"ZLID"_s).size(), 7);
    EXPECT_EQ(readColumn(db, flaggedOnly.sql, flaggedOnly.values, u"ZLID"_s),
              (QStringList{u"HF01"_s, u"HF0101"_s, u"HF010101"_s, u"HF010102"_s, u"HF99"_s}));
    const BoundStatement top = divisions.topRowsStatement(true);
    EXPECT_EQ(readLines(db, top.sql, top.values).size(), 2);
}

// The category roots of a library: only those with values, their values in the order of the
// first row holding each; a supplier narrows the rows, equipment only on the equipment page.
TEST_F(MainMaterialListTest, LibraryCategories)
{
    exec(u"create table SCB(ID integer primary key,PX int,MC text,SB int,YSFL text,ZL text,LY text)"_s);
    exec(u"insert into SCB values(1,3,'a',0,'塔材','铁塔',''),(2,1,'b',1,'线材','导线',null),(3,2,'c',0,'塔材','导线',null)"_s);
    QList<LibraryCategory> categories;
    QString error;
    ASSERT_TRUE(readLibraryCategories(db, &categories, &error)) << error.toStdString();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].title, u"运输分类"_s);
    EXPECT_EQ(categories[0].values, (QStringList{u"线材"_s, u"塔材"_s}));
    EXPECT_EQ(categories[1].values, (QStringList{u"导线"_s, u"铁塔"_s}));

    exec(u"update SCB set LY='甲供' where ID in (1,2)"_s);
    ASSERT_TRUE(readLibraryCategories(db, &categories, &error));
    EXPECT_EQ(categories.last().title, u"供给方"_s);
    const BoundStatement all = categoryStatement(LibraryCategory::Supplier, u"甲供"_s, false);
    EXPECT_EQ(readColumn(db, all.sql, all.values, u"MC"_s), (QStringList{u"b"_s, u"a"_s}));
    const BoundStatement equipment = categoryStatement(LibraryCategory::Supplier, u"甲供"_s, true);
    EXPECT_EQ(readColumn(db, equipment.sql, equipment.values, u"MC"_s), QStringList{u"b"_s});
    const BoundStatement root = categoryStatement(LibraryCategory::Transport, QString(), false);
    EXPECT_EQ(readColumn(db, root.sql, root.values, u"MC"_s).size(), 3);
}

class AdjustmentLinesTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        exec(u"insert into ZSTZ(ID,GCID,ZLB,SJLB,TZ,XM,GX,BZTZ,bzGX,PX) values(1,7,2,33,1,'税金','主材费×0.1',1,"
             "'主材费×0.1',1),(2,7,2,33,0,'运费','主材费×0.05',0,null,2),(3,7,2,43,1,'设备运费','设备费×0.01',1,"
             "'设备费×0.01',1)"_s);
    }

    QSqlDatabase db = document.connection();
    MaterialAdjustments adjustments{db, 7, 2, 33};
};

TEST_F(AdjustmentLinesTest, FormulaStoredWithTimesSign)
{
    EXPECT_EQ(MaterialAdjustments::storedFormula(u"主材费*0.1*2"_s), u"主材费×0.1×2"_s);
    EXPECT_EQ(MaterialAdjustments::storedFormula(u"主材费×0.1"_s), u"主材费×0.1"_s);
    QString error;
    ASSERT_TRUE(adjustments.setFormula(1, u"主材费*0.2"_s, &error)) << error.toStdString();
    ASSERT_TRUE(adjustments.restoreStandard(2, &error));
    EXPECT_EQ(readColumn(db, u"select GX from ZSTZ order by ID"_s, {}, u"GX"_s),
              (QStringList{u"主材费×0.2"_s, u"主材费×0.05"_s, u"设备费×0.01"_s}));
    ASSERT_TRUE(adjustments.restoreStandard(1, &error));
    EXPECT_EQ(readValue(db, u"select GX from ZSTZ where ID=1"_s).toString(), u"主材费×0.1"_s);
}

// The title click gives every line of the list the negation of the first line's tick.
TEST_F(AdjustmentLinesTest, ToggleAllFollowsTheFirstLine)
{
    QString error;
    ASSERT_TRUE(adjustments.toggleAll(&error)) << error.toStdString();
    EXPECT_EQ(readColumn(db, u"select TZ from ZSTZ order by ID"_s, {}, u"TZ"_s),
              (QStringList{u"0"_s, u"0"_s, u"1"_s}));
    ASSERT_TRUE(adjustments.toggleAll(&error));
    EXPECT_EQ(readColumn(db, u"select TZ from ZSTZ order by ID"_s, {}, u"TZ"_s),
              (QStringList{u"1"_s, u"1"_s, u"1"_s}));
}

} // namespace
