// The main materials and equipment of a division (label, deleting, replacing, setting a column
// of several items) and the result table's tree.
#include "core/gridkit/GridTreeModel.h"
#include "workbench/quantity/DivisionMaterials.h"
#include "workbench/quantity/ResultTable.h"

#include "QuantitySheetFixture.h"

#include <QSqlField>

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Items of the leaf 1.1 of the installation sheet: main materials M1, M2, M3 and equipment E1,
// E2 (PX 1, 2, 3 and 1, 2); the main material M9 of the leaf 1.2 comes after them (PX 4).
class MaterialTest : public QuantitySheetTest
{
protected:
    // The base SetUp has to run first so that db is open before the DivisionMaterials for
    // sub-project 7, sheet 2 is emplaced into the optional.
    void SetUp() override
    {
        QuantitySheetTest::SetUp();
        materials.emplace(db, 7, 2);
        // PX runs per kind across the whole sheet rather than per division, which is why M9 under
        // HF010102 holds main-material PX 4 after M1..M3.
        exec(u"insert into ZCSB(GCID,ZLB,FLID,SJLB,PX,DH,MC,SL,LY) values"
             "(7,2,'HF010101',33,1,'M1','钢芯铝绞线',10,'乙供'),(7,2,'HF010101',33,2,'M2','绝缘子',20,''),"
             "(7,2,'HF010101',33,3,'M3','金具',30,''),(7,2,'HF010101',43,1,'E1','变压器',1,''),"
             "(7,2,'HF010101',43,2,'E2','开关柜',2,''),(7,2,'HF010102',33,4,'M9','电缆',5,'')"_s);
    }

    // Looks an item up by its code; the codes are unique in these fixtures.
    int item(const QString &code) { return readValue(db, u"select ID from ZCSB where DH=?"_s, {code}).toInt(); }
    QStringList order()
    {
        // Sheet 2 as "code:PX" sorted by kind and then PX, so main materials (33) come before
        // equipment (43): M1:1, M2:2, M3:3, M9:4, E1:1, E2:2 before any change.
        return readColumn(db, u"select DH||':'||PX as O from ZCSB where ZLB=2 order by SJLB,PX"_s, {}, u"O"_s);
    }

    std::optional<DivisionMaterials> materials;
};

} // namespace

// Kind 33 names main materials and kind 43 equipment, or 配件 when the second argument is true; any
// other kind gives an empty name.
TEST(DivisionMaterialKinds, NamedByKindAndProject)
{
    EXPECT_EQ(DivisionMaterials::kindName(33, false), u"主材"_s);
    EXPECT_EQ(DivisionMaterials::kindName(43, false), u"设备"_s);
    EXPECT_EQ(DivisionMaterials::kindName(43, true), u"配件"_s);
    EXPECT_EQ(DivisionMaterials::kindName(0, false), QString());
}

TEST_F(MaterialTest, TheLabelNamesTheDivisionAndItsAncestors)
{
    QString error;
    // Each level from the top division down to the leaf contributes its number and name followed
    // by a backslash; the false flag ends the label with 主材及设备, the true flag with 配件, and HF99
    // has no number, so only 其他 appears.
    EXPECT_EQ(materials->label(u"HF010101"_s, false, &error), u"项目［一主变压器系统\\11号主变\\1.1110kV进线\\］下主材及设备："_s);
    EXPECT_EQ(materials->label(u"HF990101"_s, true, &error), u"项目［其他\\9其他项目\\9.9杂项\\］下配件："_s);
    EXPECT_EQ(error, QString());
}

TEST_F(MaterialTest, TheListHoldsTheDivisionsItemsByKindAndOrder)
{
    // Only HF010101's items are listed, main materials first, each kind by PX; M9 of HF010102 is
    // left out.
    const BoundStatement statement = materials->listStatement(u"HF010101"_s);
    EXPECT_EQ(readColumn(db, statement.sql, statement.values, u"DH"_s),
              (QStringList{u"M1"_s, u"M2"_s, u"M3"_s, u"E1"_s, u"E2"_s}));
}

// Deleting M2 closes the gap in its kind only: M3 moves to PX 2 and M9 to PX 3, equipment keeps 1
// and 2, and M3 becomes the current item.
TEST_F(MaterialTest, DeletingClosesTheOrderOfTheItemsKind)
{
    const struct {
        QStringList deleted;
        QStringList order;
        QString next;
    } cases[] = {
        {{u"M2"_s}, {u"M1:1"_s, u"M3:2"_s, u"M9:3"_s, u"E1:1"_s, u"E2:2"_s}, u"M3"_s},
        {{u"M1"_s, u"E2"_s, u"M3"_s}, {u"M2:1"_s, u"M9:2"_s, u"E1:1"_s}, u"E1"_s},
        {{u"E1"_s, u"E2"_s}, {u"M1:1"_s, u"M2:2"_s, u"M3:3"_s, u"M9:4"_s}, u"M3"_s},
    };
    for (const auto &c : cases) {
        // The six rows are restored before each case, so no case sees an earlier case's deletions.
        exec(u"delete from ZCSB where ZLB=2"_s);
        exec(u"insert into ZCSB(GCID,ZLB,FLID,SJLB,PX,DH) values(7,2,'HF010101',33,1,'M1'),(7,2,'HF010101',33,2,'M2'),"
             "(7,2,'HF010101',33,3,'M3'),(7,2,'HF010101',43,1,'E1'),(7,2,'HF010101',43,2,'E2'),"
             "(7,2,'HF010102',33,4,'M9')"_s);
        QList<int> ids;
        for (const QString &code : c.deleted)
            ids.append(item(code));
        // One call may remove items of both kinds, as in the second case (M1, E2, M3), which
        // renumbers each kind separately.
        const MaterialOutcome outcome = materials->remove(ids);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_EQ(order(), c.order) << c.deleted.join(u","_s).toStdString();
        // itemId is the item to select after the deletion; in the third case no equipment is left,
        // and M3 is chosen.
        EXPECT_EQ(outcome.itemId, item(c.next)) << c.deleted.join(u","_s).toStdString();
    }
}

// The library record carries its own ID 55 and SL 99; neither may reach the item.
TEST_F(MaterialTest, ReplacingKeepsQuantityKindAndOrder)
{
    QSqlRecord library;
    const std::pair<QString, QVariant> fields[] = {
        {u"ID"_s, 55},        {u"DH"_s, u"S1"_s},    {u"MC"_s, u"复合绝缘子"_s}, {u"GG"_s, u"FXBW-110"_s},
        {u"DW"_s, u"支"_s},   {u"SCJG"_s, 820.5},    {u"DZ"_s, 6.5},            {u"BZXS"_s, 1.1},
        {u"YSFL"_s, u"绝缘子"_s}, {u"XHXS"_s, 0.5}, {u"LY"_s, u"甲供"_s},        {u"ZL"_s, u"材料"_s},
        {u"CLYT"_s, u"线路"_s}, {u"Ini"_s, u"FHJYZ"_s}, {u"ppbz"_s, u"1"_s},     {u"BeiZhu"_s, u"新"_s},
        {u"SL"_s, 99},
    };
    for (const auto &[name, value] : fields) {
        // Each field takes the value's own meta type, so typed values (double, int, string) reach
        // replace.
        QSqlField field(name, value.metaType());
        field.setValue(value);
        library.append(field);
    }
    const int id = item(u"M2"_s);
    const MaterialOutcome outcome = materials->replace(id, library);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    // SL stays 20, SJLB 33, PX 2 and FLID HF010101; the last column checks that ZLID is the item's
    // own ID printed as five digits (ID 2 gives 00002), not the library ID.
    EXPECT_EQ(readRows(db, u"select SL,SJLB,PX,FLID,DH,MC,GG,DW,SCJG,DZ,BZXS,YSFL,XHXS,LY,ZL,CLYT,Ini,ppbz,BeiZhu,"
                           "ZLID=printf('%05d',ID) from ZCSB where ID=?"_s,
                       {id})
                  .value(0),
              (QVariantList{20.0, 33, 2, u"HF010101"_s, u"S1"_s, u"复合绝缘子"_s, u"FXBW-110"_s, u"支"_s, 820.5, 6.5,
                            1.1, u"绝缘子"_s, 0.5, u"甲供"_s, u"材料"_s, u"线路"_s, u"FHJYZ"_s, u"1"_s, u"新"_s, 1}));
}

TEST_F(MaterialTest, SettingAColumnWritesOnlyEditableColumnsOfTheChosenItems)
{
    // M9 is left out so that the check can show it is not written.
    const QList<int> five = {item(u"M1"_s), item(u"M2"_s), item(u"M3"_s), item(u"E1"_s), item(u"E2"_s)};
    ASSERT_TRUE(materials->setField(five, u"LY"_s, u"甲供"_s).ok);
    // M9 keeps its empty LY; E1 and E2 sort after M9 because the order is by kind first.
    EXPECT_EQ(readColumn(db, u"select DH||':'||LY as L from ZCSB where ZLB=2 order by SJLB,PX"_s, {}, u"L"_s),
              (QStringList{u"M1:甲供"_s, u"M2:甲供"_s, u"M3:甲供"_s, u"M9:"_s, u"E1:甲供"_s, u"E2:甲供"_s}));
    // Kind, order, division, sub-project and ID are refused: each call fails with a message.
    for (const QString &field : {u"SJLB"_s, u"PX"_s, u"FLID"_s, u"GCID"_s, u"ID"_s}) {
        const MaterialOutcome outcome = materials->setField(five, field, 43);
        EXPECT_FALSE(outcome.ok) << field.toStdString();
        EXPECT_FALSE(outcome.message.isEmpty());
    }
    // M1, M2, M3 and M9 are still kind 33, so no refused call changed a row, even partly.
    EXPECT_EQ(readCount(db, u"select count(*) from ZCSB where ZLB=2 and SJLB=33"_s), 4);
}

TEST_F(MaterialTest, TheResultTreeHangsEveryRowUnderItsDivision)
{
    // The top row's own ID, written as five digits, is the key of a quota row further down.
    exec(u"insert into pYSB(ID,GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFPX,PX) values"
         "(12,7,2,0,'HF01','HF01','主变压器系统',1,0),(13,7,2,1,'HF0101','HF01','1号主变',2,0),"
         "(14,7,2,2,'HF010101','HF0101','110kV进线',3,0),(15,7,2,33,'00012','HF010101','电缆敷设',3,1),"
         "(16,7,2,0,'HF99','HF99','其他',5,0),(17,7,1,0,'HF01','HF01','建筑',1,0)"_s);
    // Rows link by ZLID to a parent's FLID; a top division carries its own code as FLID (HF01
    // under HF01) and is shown only by XMMC.
    GridTreeModel tree(db, {GridColumn::text(u"XMMC"_s, u"项目名称"_s)}, u"pYSB"_s, {u"ZLID"_s, u"FLID"_s, {}});
    // Limited to sub-project 7, sheet 2, so row 17 of sheet 1 stays out of the tree.
    const BoundStatement statement = ResultTable::statement(7, 2);
    ASSERT_TRUE(tree.select(statement.sql, statement.values)) << tree.lastError().toStdString();
    ASSERT_EQ(tree.rowCount(), 2);
    const QModelIndex top = tree.index(0, 0);
    EXPECT_EQ(top.data().toString(), u"主变压器系统"_s);
    EXPECT_EQ(tree.index(1, 0).data().toString(), u"其他"_s);
    const QModelIndex group = tree.index(0, 0, top);
    const QModelIndex leaf = tree.index(0, 0, group);
    const QModelIndex quota = tree.index(0, 0, leaf);
    EXPECT_EQ(group.data().toString(), u"1号主变"_s);
    EXPECT_EQ(leaf.data().toString(), u"110kV进线"_s);
    EXPECT_EQ(quota.data().toString(), u"电缆敷设"_s);
    // No row has FLID 00012, so the quota row, whose key equals the top row's ID, gets no
    // children.
    EXPECT_EQ(tree.rowCount(quota), 0);
}
