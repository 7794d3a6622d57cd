// Column letters, the roles of each import kind, header detection and scheme file names.
#include "costing/excelimport/ColumnRoles.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ExcelRoles, ColumnLettersCountInBase26WithoutZero)
{
    // Each pair is a 1-based column number and its expected letters; with no zero digit, 26 stays
    // "Z" and 27 rolls over to "AA"; 16384 is the last column of an xlsx sheet.
    const QList<std::pair<int, QString>> cases = {{1, u"A"_s},   {26, u"Z"_s},   {27, u"AA"_s},  {28, u"AB"_s},
                                                  {30, u"AD"_s}, {52, u"AZ"_s},  {53, u"BA"_s},  {702, u"ZZ"_s},
                                                  {703, u"AAA"_s}, {16384, u"XFD"_s}};
    // Streaming the column number names the failing case, because one loop runs every pair.
    for (const auto &[column, letters] : cases)
        EXPECT_EQ(columnLetters(column), letters) << column;
}

TEST(ExcelRoles, HeaderCellsGiveTheFirstMatchingRoleOfTheKind)
{
    struct Case {
        ImportKind kind;
        QStringList cells;
        QString role;
    };
    // Each case gives an import kind, the header cells of one column from top to bottom, and the
    // expected role. An empty role means no cell of that column names a role of the kind.
    const QList<Case> cases = {
        // quantities: either of the price headers is a unit price; the whole cell must match
        {{1, 0, 1}, {u"序号"_s, u"定额基价"_s}, u"单价"_s},
        {{1, 0, 1}, {u"单价"_s}, u"单价"_s},
        {{1, 0, 1}, {u"编制依据"_s, u"项目名称"_s}, u"编号"_s},
        {{1, 0, 1}, {u"单位 "_s, u"计量单位"_s}, QString()},
        {{1, 0, 1}, {u"人工费"_s}, u"人工"_s},
        // market prices by name or by code
        {{2, 33, 1}, {u"单价|市场价"_s}, u"价格"_s},
        {{3, 5, 1}, {u"规格程式"_s}, u"规格"_s},
        {{3, 5, 2}, {u"代号"_s}, u"编号"_s},
        {{4, 0, 2}, {u"名称"_s}, QString()},
        {{7, 0, 1}, {u"编号"_s}, QString()},
        // library rows: 设备 and 总类 but no 数量
        {{5, 0, 1}, {u"设备"_s}, u"设备"_s},
        {{5, 0, 1}, {u"数量"_s}, QString()},
        {{5, 0, 1}, {u"运输|系数"_s}, u"包装系数"_s},
        {{5, 0, 1}, {u"编号"_s, u"名称"_s}, u"编号"_s},
        // list rows: a later pass replaces an earlier one; equipment skips the second pass
        {{6, 33, 1}, {u"价格"_s, u"来源"_s}, u"供给方"_s},
        {{6, 33, 1}, {u"单价"_s, u"单重"_s}, u"单重"_s},
        {{6, 43, 1}, {u"单价"_s, u"单重"_s}, u"价格"_s},
        {{6, 43, 1}, {u"损耗%"_s}, QString()},
        {{6, 33, 1}, {u"损耗%"_s}, u"损耗(%)"_s},
        {{6, 43, 1}, {u"设备"_s}, QString()},
        {{6, 43, 1}, {u"ppbz"_s}, u"ppbz"_s},
    };
    // The failure message joins the cells with commas, which shows which header stack did not give
    // the expected role.
    for (const Case &test : cases)
        EXPECT_EQ(detectRole(test.kind, test.cells), test.role)
            << test.kind.kind << "/" << test.kind.dataKind << " " << test.cells.join(u',').toStdString();
}

TEST(ExcelRoles, EachKindOffersItsRolesAndHasItsSchemeFile)
{
    struct Case {
        ImportKind kind;
        qsizetype roleCount;
        QString lastRole;
        QString scheme;
    };
    // Each row fixes how many role words the kind offers, the last of them, and the scheme file
    // that stores its column choices.
    const QList<Case> cases = {
        {{1, 0, 1}, 9, u"备注"_s, u"读Excel方案(工程量).dat"_s},
        {{2, 33, 1}, 4, u"价格"_s, u"读Excel方案(主材汇总_导入市场价).dat"_s},
        {{2, 43, 2}, 2, u"价格"_s, u"读Excel方案(设备汇总_导入市场价).dat"_s},
        {{3, 3, 1}, 4, u"价格"_s, u"读Excel方案(材料汇总_导入市场价).dat"_s},
        {{3, 5, 2}, 2, u"价格"_s, u"读Excel方案(机械汇总_导入市场价).dat"_s},
        {{4, 0, 1}, 4, u"价格"_s, u"读Excel方案(维护设备材料库_导入市场价).dat"_s},
        {{5, 0, 1}, 12, u"总类"_s, u"读Excel方案(设备材料库).dat"_s},
        {{6, 33, 1}, 12, u"备注"_s, u"读Excel方案(主材汇总).dat"_s},
        {{6, 43, 1}, 8, u"备注"_s, u"读Excel方案(设备汇总).dat"_s},
        {{7, 0, 2}, 2, u"价格"_s, u"读Excel方案(维护人材机_导入市场价).dat"_s},
    };
    for (const Case &test : cases) {
        const QStringList roles = roleWords(test.kind);
        EXPECT_EQ(roles.size(), test.roleCount) << test.kind.kind << "/" << test.kind.dataKind;
        // value() gives an empty string for index -1, so a kind with no roles fails this check
        // instead of reading out of range.
        EXPECT_EQ(roles.value(roles.size() - 1), test.lastRole) << test.kind.kind;
        EXPECT_EQ(schemeFileName(test.kind), test.scheme) << test.kind.kind << "/" << test.kind.dataKind;
    }
    // Kind {2,33,1} offers four roles ending in 价格, while {2,33,2} leads with 编号.
    EXPECT_EQ(roleWords({2, 33, 2}).first(), u"编号"_s);
    // The main-material list kind leaves out 设备, though the library kind {5,0,1} detects it.
    EXPECT_FALSE(roleWords({6, 33, 1}).contains(u"设备"_s));
}

TEST(ExcelRoles, TitlesCarryTheLetterAndTheRole)
{
    // A title joins the letters and the role with '|' and ends in '↓'; with no role, only "AB|↓"
    // remains.
    EXPECT_EQ(columnTitle(u"C"_s, u"单位"_s), u"C|单位↓"_s);
    EXPECT_EQ(columnTitle(u"AB"_s, {}), u"AB|↓"_s);
    EXPECT_EQ(roleOfTitle(u"C|单位↓"_s), u"单位"_s);
    EXPECT_EQ(roleOfTitle(u"AB|↓"_s), QString());
    // Without a '|' separator, as in "损耗", the title yields no role.
    EXPECT_EQ(roleOfTitle(u"损耗"_s), QString());
}
