// The word search, class filters and additions of the equipment-material picker, over the
// sample library linked into a project working copy.
#include "core/data/uDM.h"
#include "workbench/pickers/EquipmentSearch.h"
#include "workbench/project/ProjectDocument.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test starts from a project that has the sample library linked and a division with GCID 7,
// ZLID HF01 and HFPX 5.
class EquipmentSearchTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        const QString library =
            fixture.dm().DecDataFile(QStringLiteral(KOVA_PROGRAM_DIR "/设备材料库/2008华中送电装材.jgsc"));
        // An empty result stops SetUp before the link, so no test runs without the library.
        ASSERT_FALSE(library.isEmpty());
        // The linked table's name is "SC" followed by the string DecDataFile returned.
        fixture.dm().LinkTable(document.connection(), u"SC"_s + library);
        // The division the rows are added under, fifth in the tree.
        exec(u"insert into GCL(GCID,ZLB,ZLID,FLID,BH,XM,SJLB,HFDC,HFPX) values(7,0,'HF01','HF01','一','主变压器系统',0,1,5)"_s);
    }

    // Runs the statement that EquipmentSearch builds from the filter, with its bound values, and
    // returns the DH column in the query's own order.
    QStringList codes(const EquipmentFilter &filter)
    {
        const BoundStatement statement = EquipmentSearch::rowsStatement(filter);
        return readColumn(document.connection(), statement.sql, statement.values, u"DH"_s);
    }

    // value(0) on an empty result gives an empty list, so a missing row reads as isEmpty() rather
    // than failing.
    QVariantList sheetRow(qint64 px, int sjlb)
    {
        return readRows(document.connection(),
                        u"select GCID,ZLB,FLID,HFPX,DH,MC,SL,SCJG,YSFL,ZLID,ID from ZCSB where PX=? and SJLB=?"_s,
                        {px, sjlb})
            .value(0);
    }
};

TEST_F(EquipmentSearchTest, FiltersTheSampleLibrary)
{
    const QStringList wires{u"C0101"_s, u"C0102"_s, u"C0201"_s};
    // Words split on spaces or commas, and every part must match: 绞线 alone gives three wires, 绞线
    // 240 only C0101. Quotes, %, _, backslashes and SQL text match nothing, so they are taken as
    // literal characters.
    const struct {
        EquipmentFilter filter;
        QStringList codes;
    } cases[] = {
        {{false, {}, {}, u"绞线"_s}, wires},
        {{false, {}, {}, u"钢绞线"_s}, {u"C0201"_s}},
        {{false, {}, {}, u"gxljx"_s}, {u"C0101"_s, u"C0102"_s}},
        {{false, {}, {}, u"绞线 240"_s}, {u"C0101"_s}},
        {{false, {}, {}, u"ljx,185"_s}, {u"C0102"_s}},
        {{false, {}, {}, u"40/3"_s}, {u"C0101"_s, u"C0401"_s}},
        {{false, {}, {}, u"\"绞线 240\""_s}, {}},
        {{false, {}, {}, u"%"_s}, {}},
        {{false, {}, {}, u"_"_s}, {}},
        {{false, {}, {}, u"线%夹"_s}, {}},
        {{false, {}, {}, u"' or 1=1 --"_s}, {}},
        {{false, {}, {}, u"\\"_s}, {}},
        {{false, u"线材"_s, {}, {}}, wires},
        {{false, {}, u"导线"_s, {}}, {u"C0101"_s, u"C0102"_s}},
        {{true, {}, {}, {}}, {u"S0101"_s, u"S0201"_s}},
        {{true, u"塔材"_s, {}, {}}, {}},
        {{true, {}, {}, u"d"_s}, {u"S0101"_s, u"S0201"_s}},
    };
    // A failure prints the case's words and transport class, so the failing row can be found.
    for (const auto &c : cases)
        EXPECT_EQ(codes(c.filter), c.codes) << c.filter.words.toStdString() << c.filter.transportClass.toStdString();
    // Blank words filter nothing.
    const QStringList all = codes({false, {}, {}, {}});
    EXPECT_TRUE(all.contains(u"C0101"_s) && all.contains(u"C0401"_s) && all.contains(u"S0101"_s));
    // Words of only spaces give the same list as no words.
    EXPECT_EQ(codes({false, {}, {}, u"  "_s}), all);
}

TEST_F(EquipmentSearchTest, ListsCategoriesInLibraryOrder)
{
    // 全部 comes first, ahead of the library's own categories.
    EXPECT_EQ(EquipmentSearch::categories(document.connection()),
              (QStringList{u"全部"_s, u"导线"_s, u"地线"_s, u"绝缘子"_s, u"金具"_s, u"铁塔"_s, u"电杆"_s,
                           u"开关设备"_s, u"变压器"_s}));
}

TEST_F(EquipmentSearchTest, AddsRowsAtTheEndOfTheirKind)
{
    const MainMaterialTarget target{7, 2, u"HF01"_s};
    QString error;
    // Library row 8 lands in kind 43 and rows 1 and 3 in kind 33. Each kind numbers its PX from 1
    // on its own.
    const auto equipment = addLibraryRowToMainMaterials(document.connection(), target, 8, 0, &error);
    ASSERT_TRUE(equipment.has_value()) << error.toStdString();
    EXPECT_EQ(equipment->sjlb, 43);
    EXPECT_EQ(equipment->px, 1);
    const auto first = addLibraryRowToMainMaterials(document.connection(), target, 1, 12.5, &error);
    const auto second = addLibraryRowToMainMaterials(document.connection(), target, 3, 0, &error);
    ASSERT_TRUE(first && second) << error.toStdString();
    EXPECT_EQ(first->sjlb, 33);
    EXPECT_EQ(first->px, 1);
    // The second row of kind 33 follows the first, so PX is the next number within that kind.
    EXPECT_EQ(second->px, 2);

    const QVariantList row = sheetRow(1, 33);
    ASSERT_EQ(row.size(), 11);
    EXPECT_EQ(row[0].toInt(), 7);
    EXPECT_EQ(row[1].toInt(), 2);
    EXPECT_EQ(row[2].toString(), u"HF01"_s);
    // HFPX 5 is copied from the division inserted in SetUp, not from the target.
    EXPECT_EQ(row[3].toInt(), 5);
    EXPECT_EQ(row[4].toString(), u"C0101"_s);
    EXPECT_EQ(row[5].toString(), u"钢芯铝绞线"_s);
    EXPECT_DOUBLE_EQ(row[6].toDouble(), 12.5);
    // SCJG 16800 comes from library row 1. SL is the quantity passed in.
    EXPECT_DOUBLE_EQ(row[7].toDouble(), 16800);
    EXPECT_EQ(row[8].toString(), u"线材"_s);
    // ZLID is the row's ID padded with zeros to five digits, for example ID 12 gives "00012".
    EXPECT_EQ(row[9].toString(), u"%1"_s.arg(row[10].toInt(), 5, 10, QLatin1Char('0')));
    // The quantity 0 given for row 8 is stored as 0.
    EXPECT_DOUBLE_EQ(sheetRow(1, 43).value(6).toDouble(), 0);
}

TEST_F(EquipmentSearchTest, AMissingLibraryRowOrDivisionAddsNothing)
{
    const struct {
        const char *name;
        MainMaterialTarget target;
        qint64 libraryId;
        QString error;
    } cases[] = {
        {"library row", {7, 2, u"HF01"_s}, 999, u"设备材料库中没有这一行。"_s},
        {"division", {7, 2, u"HF02"_s}, 1, u"分部分项已不存在，请重新选择后再添加。"_s},
        {"division of another sub-project", {8, 2, u"HF01"_s}, 1, u"分部分项已不存在，请重新选择后再添加。"_s},
    };
    // One case fails on library id 999. The other two fail on a division that does not match GCID
    // 7 and ZLID HF01.
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(addLibraryRowToMainMaterials(document.connection(), c.target, c.libraryId, 1, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // After each failure, no row exists at PX 1 in either kind, so nothing was partly written.
        EXPECT_TRUE(sheetRow(1, 33).isEmpty());
        EXPECT_TRUE(sheetRow(1, 43).isEmpty());
    }
}

} // namespace
