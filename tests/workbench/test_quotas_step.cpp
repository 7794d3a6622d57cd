// The quota lines of the budget table: lines priced from the quantity sheet, quota adjustments
// with their conditions, quota subtotals and totals, the material and equipment bands and the
// division subtotals.
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct QuotaRow {
    QString zlid;
    QString leaf;
    QString code;
    QString unit;
    double quantity;
    double labour;
    double material;
    double machine;
    int order;
    bool lumpSum = false;
    double lumpPrice = 0.0;
};

struct Adjustment {
    QString name;
    QString total;
    QString labour;
    QString machine;
    QString condition;
    int order;
    bool applied = true;
};

class QuotasStepTest : public EngineTest
{
protected:
    void SetUp() override { context.amountDecimals = 2; }

    void division(const QString &zlid, const QString &flid, int level, int order, bool leaf)
    {
        exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,HFDC,HFPX,HFSJ1,HFSJ2,HFSJ3) "
             "values(7,0,?,?,?,'',?,'项',?,?,0,1,0)"_s,
             {level, zlid, flid, QString(u"划分"_s + zlid), leaf ? 1 : 0, order});
    }

    // A quota row as the quantity sheet keeps it: unit price the sum of its parts, or the typed
    // price of a lump sum.
    void quota(const QuotaRow &r)
    {
        const double price = r.lumpSum ? r.lumpPrice : r.labour + r.material + r.machine;
        exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,SL,JJ,RG,CL,JX,YCFY,HFPX,PX) values(7,2,33,?,?,?,?,?,?,?,"
             "?,?,?,?,(select HFPX from GCL where GCID=7 and ZLID=? and SJLB<10),?)"_s,
             {r.zlid, r.leaf, r.code, QString(u"定额"_s + r.zlid), r.unit, r.quantity, price, r.labour, r.material,
              r.machine, r.lumpSum ? 1 : 0, r.leaf, r.order});
    }

    void adjustment(const Adjustment &a)
    {
        exec(u"insert into DETZ(GCID,ZLB,LX,XM,XM2,HJ,RGHJ,CLHJ,JXHJ,TZ,[SQL],PX,HJFY) "
             "values(7,2,'调整',?,'',?,?,'0',?,?,?,?,99)"_s,
             {a.name, a.total, a.labour, a.machine, a.applied ? 1 : 0, a.condition, a.order});
    }

    // A row of pZCSB as the main-material step leaves it.
    void material(int kind, const QString &zlid, const QString &leaf, const QString &name, const QVariant &spec,
                  double quantity, double price, const QString &supplier, int order)
    {
        exec(u"insert into pZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,GG,DW,ZSL,SCJG,HJ,LY,HFPX,PX) values(7,2,?,?,?,?,?,?,"
             "'m',?,?,?,?,(select HFPX from GCL where GCID=7 and ZLID=? and SJLB<10),?)"_s,
             {kind, zlid, leaf, QString(u"D"_s + zlid), name, spec, quantity, price, quantity * price, supplier, leaf,
              order});
    }

    void setting(const QString &name, const QString &value)
    {
        exec(u"insert into GCCS(GCID,csName,csValue) values(7,?,?)"_s, {name, value});
    }

    //   HF      root, not a leaf
    //   HF01    leaf, order 1
    //   HF02    leaf, order 2
    void makeTree()
    {
        division(u"HF"_s, u""_s, 0, 0, false);
        division(u"HF01"_s, u"HF"_s, 1, 1, true);
        division(u"HF02"_s, u"HF"_s, 1, 2, true);
    }

    bool calc(int zlb = 2)
    {
        QString error;
        CalculationEngine engine(fixture.dm(), context);
        const bool ok = engine.calcDivision(zlb, &error) && engine.calcQuotas(zlb, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // Rows of pYSB of sheet 2 as "SJLB|ZLID|FLID|XH|BZYJ|XMMC|DW|SL|DEJJ|QZGZ|FYJE|QZGZ|CL|JX|YCFY|PX", by HFPX, PX.
    QStringList rows(const QString &filter)
    {
        return readLines(db, u"select SJLB,ZLID,FLID,XH,BZYJ,XMMC,DW,SL,DEJJ,QZGZ,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX,YCFY,PX "
                             "from pYSB where GCID=7 and ZLB=2 and ("_s
                                 + filter + u") order by HFPX,PX,ID"_s);
    }

    // Material columns of pYSB: "SJLB|ZLID|FLID|BZYJ|XMMC|SL|ZCJG|SBJG|HJ_ZC|HJ_SB|PX".
    QStringList materialRows(const QString &filter)
    {
        return readLines(db, u"select SJLB,ZLID,FLID,BZYJ,XMMC,SL,ZCJG,SBJG,HJ_ZC,HJ_SB,PX from pYSB "
                             "where GCID=7 and ZLB=2 and ("_s
                                 + filter + u") order by HFPX,PX,ID"_s);
    }

    // The sheet of the worked example:
    //   HF01: 00001 YX1-1  3 基      labour 40    material 50.15 machine 10.1 -> price 100.25
    //         00002 YX2-5  2.5 100m  (the quantity sheet wrote (250)/100)
    //                                labour 30.4  material 40.6  machine 9    -> price 80
    //         00003 lump sum, 1 at 500
    //   HF02: 00004 YX1-2  2 基      labour 20    material 30    machine 10   -> price 60
    //   HF (no leaf): 00005, dropped; HF01: LS00006, a blank row, dropped.
    void makeSheet()
    {
        makeTree();
        quota({u"00001"_s, u"HF01"_s, u"YX1-1"_s, u"基"_s, 3, 40, 50.15, 10.1, 1});
        quota({u"00002"_s, u"HF01"_s, u"YX2-5"_s, u"100m"_s, 2.5, 30.4, 40.6, 9, 2});
        quota({u"00003"_s, u"HF01"_s, u""_s, u"项"_s, 1, 0, 0, 0, 3, true, 500});
        quota({u"00004"_s, u"HF02"_s, u"YX1-2"_s, u"基"_s, 2, 20, 30, 10, 1});
        quota({u"00005"_s, u"HF"_s, u"YX1-1"_s, u"基"_s, 1, 10, 0, 0, 1});
        quota({u"LS00006"_s, u"HF01"_s, u""_s, u""_s, 0, 0, 0, 0, 4});
    }
};

// Quota lines, two decimals of amounts:
//   00001: 3 × 100.25 = 300.75; labour 3 × 40 = 120; material 3 × 50.15 = 150.45; machine 3 × 10.1 = 30.3
//   00002: 2.5 × 80 = 200;      labour 76;             material 101.5;             machine 22.5
//   00003: 500, lump sum, no parts
//   00004: 2 × 60 = 120;        labour 40;             material 60;                machine 20
// Adjustment 高海拔 on BH like 'YX1-%': total 人工×10%+机械×20%, labour 人工×10%, machine 机械×20%.
//   HF01 (00001 only): 12 + 6.06 = 18.06; labour 12; machine 6.06.
//   HF02 (00004):      4 + 4 = 8;         labour 4;  machine 4.
// Subtotals without the lump sum: HF01 300.75 + 200 = 500.75 | 196 | 251.95 | 52.8; HF02 120 | 40 | 60 | 20.
// Totals: HF01 500.75 + 18.06 = 518.81 | 208 | 251.95 | 58.86; HF02 128 | 44 | 60 | 24.
TEST_F(QuotasStepTest, WorkedSheetWithAnAdjustment)
{
    makeSheet();
    adjustment({u"高海拔"_s, u"人工*10%+机械*20%"_s, u"人工*10%"_s, u"机械*20%"_s, u"BH like 'YX1-%'"_s, 1});
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(u"SJLB between 31 and 68"_s),
              (QStringList{
                  u"33|00001|HF01|1|YX1-1|定额00001|基|3|100.25|40|300.75|120|150.45|30.3|0|1"_s,
                  u"33|00002|HF01|2|YX2-5|定额00002|100m|2.5|80|30.4|200|76|101.5|22.5|0|2"_s,
                  u"33|00003|HF01|3||定额00003|项|1|500|0|500|0|0|0|1|3"_s,
                  u"36|DEXJ0136|HF01|||定额小计||0|0|0|500.75|196|251.95|52.8|0|60000"_s,
                  u"37|DETZ0137|HF01|||高海拔(调整) 人工*10%+机械*20%||0|0|0|18.06|12|0|6.06|0|70001"_s,
                  u"38|DEHJ0138|HF01|||定额合计||0|0|0|518.81|208|251.95|58.86|0|80000"_s,
                  u"66|DLXJ0166|HF01|||划分HF01小计||0|0|0|518.81|208|251.95|58.86|0|600000"_s,
                  u"33|00004|HF02|1|YX1-2|定额00004|基|2|60|20|120|40|60|20|0|1"_s,
                  u"36|DEXJ0236|HF02|||定额小计||0|0|0|120|40|60|20|0|60000"_s,
                  u"37|DETZ0237|HF02|||高海拔(调整) 人工*10%+机械*20%||0|0|0|8|4|0|4|0|70001"_s,
                  u"38|DEHJ0238|HF02|||定额合计||0|0|0|128|44|60|24|0|80000"_s,
                  u"66|DLXJ0266|HF02|||划分HF02小计||0|0|0|128|44|60|24|0|600000"_s,
              }));
    // DETZ keeps the amounts of the last division evaluated.
    EXPECT_EQ(readLines(db, u"select XM,HJFY,RGFY,CLFY,JXFY from DETZ order by PX"_s),
              (QStringList{u"高海拔|8|4|0|4"_s}));
    EXPECT_EQ(fixture.notifier().waitText, u"正在计算定额，请稍候..."_s);
}

// A deduction with no decimals of amounts: -0.5 of a quota at 9 (labour 5, material 2,
// machine 2) is -4.5, labour -2.5, material and machine -1; the halves round up with the
// nudge towards +∞ to -4 and -2, and the division's total carries them.
TEST_F(QuotasStepTest, NegativeHalvesRoundUp)
{
    context.amountDecimals = 0;
    makeTree();
    quota({u"00001"_s, u"HF01"_s, u"YX1-1"_s, u"基"_s, -0.5, 5, 2, 2, 1});
    ASSERT_TRUE(calc());
    EXPECT_EQ(readLines(db, u"select SJLB,HJ_FYJE,HJ_QZGZ,HJ_CL,HJ_JX from pYSB where GCID=7 and ZLB=2 "
                            "and SJLB in (33,38,66) order by SJLB"_s),
              (QStringList{u"33|-4|-2|-1|-1"_s, u"38|-4|-2|-1|-1"_s, u"66|-4|-2|-1|-1"_s}));
}

// Without applied lines there is no subtotal and the total is the sum of the lines less the
// lump sum. A line whose total is negative applies (the subtotal stays) but shows no line and
// adds nothing; a line matching no row of a division leaves that division without subtotal.
TEST_F(QuotasStepTest, SubtotalsStayOnlyWhereAnAdjustmentApplies)
{
    struct Case {
        const char *name;
        QList<Adjustment> lines;
        QStringList rows;
    };
    const QList<Case> cases{
        {"no applied line",
         {{u"不调"_s, u"人工"_s, u"0"_s, u"0"_s, u"BH like '%'"_s, 1, false}},
         {u"38|DEHJ0138|HF01|500.75"_s, u"38|DEHJ0238|HF02|120"_s}},
        {"negative total",
         {{u"降效"_s, u"-人工*10%"_s, u"0"_s, u"0"_s, u"BH='YX1-2'"_s, 1}},
         {u"38|DEHJ0138|HF01|500.75"_s, u"36|DEXJ0236|HF02|120"_s, u"38|DEHJ0238|HF02|120"_s}},
        {"zero total",
         {{u"零"_s, u"人工*0"_s, u"0"_s, u"0"_s, u"BH like 'YX%'"_s, 1}},
         {u"38|DEHJ0138|HF01|500.75"_s, u"38|DEHJ0238|HF02|120"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"delete from GCL"_s);
        exec(u"delete from DETZ"_s);
        makeSheet();
        for (const Adjustment &line : c.lines)
            adjustment(line);
        ASSERT_TRUE(calc());
        EXPECT_EQ(readLines(db, u"select SJLB,ZLID,FLID,HJ_FYJE from pYSB where GCID=7 and ZLB=2 and SJLB in "
                                "(36,37,38) order by HFPX,PX"_s),
                  c.rows);
    }
    EXPECT_EQ(readLines(db, u"select HJFY from DETZ"_s), QStringList{u"0"_s});
}

// A condition from the quota book that is not a plain condition on the code is never run: the
// line is reported by name, takes no part, and the step still writes its totals.
TEST_F(QuotasStepTest, InvalidConditionIsReportedAndLeftOut)
{
    makeSheet();
    exec(u"create table Victim(ID integer)"_s);
    adjustment({u"注入"_s, u"人工"_s, u"0"_s, u"0"_s, u"BH='x'); drop table Victim; --"_s, 1});
    adjustment({u"全部"_s, u"人工"_s, u"0"_s, u"0"_s, u"BH='YX1-1' or 1=1"_s, 2});
    adjustment({u"空"_s, u"人工"_s, u"0"_s, u"0"_s, u""_s, 3});
    adjustment({u"未用"_s, u"人工"_s, u"0"_s, u"0"_s, u"junk("_s, 4, false});
    adjustment({u"有效"_s, u"人工*10%"_s, u"0"_s, u"0"_s, u"BH in ('YX1-1','YX2-5')"_s, 5});
    ASSERT_TRUE(calc());
    EXPECT_EQ(fixture.notifier().messages,
              (QStringList{u"定额调整［注入］的条件无效，未计算：BH='x'); drop table Victim; --"_s,
                           u"定额调整［全部］的条件无效，未计算：BH='YX1-1' or 1=1"_s,
                           u"定额调整［空］的条件无效，未计算："_s}));
    EXPECT_EQ(readCount(db, u"select count(*) from Victim"_s), 0);
    // HF01: (120 + 76) × 10% = 19.6 on 500.75; HF02 has no such code.
    EXPECT_EQ(readLines(db, u"select SJLB,FLID,HJ_FYJE from pYSB where GCID=7 and ZLB=2 and SJLB in (36,37,38) "
                            "order by HFPX,PX"_s),
              (QStringList{u"36|HF01|500.75"_s, u"37|HF01|19.6"_s, u"38|HF01|520.35"_s, u"38|HF02|120"_s}));
    // The last division (HF02) applied nothing: every line of the sheet reads 0.
    EXPECT_EQ(readLines(db, u"select HJFY from DETZ order by PX"_s),
              (QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
}

// pZCSB of the worked sheet: 电缆 YJV-3x70 101.5 m at 12 = 1218 under HF01 with its 合计; 变压器
// 2 at 5000 = 10000 under HF02 with its 合计.
TEST_F(QuotasStepTest, MaterialAndEquipmentBandsEnterTheDivisionSubtotal)
{
    makeSheet();
    material(33, u"M1"_s, u"HF01"_s, u"电缆"_s, u"YJV-3x70"_s, 101.5, 12, u"乙供"_s, 1);
    material(38, u"CLHJ0138"_s, u"HF01"_s, u"合计"_s, QVariant(), 0, 0, u"乙供"_s, 80000);
    exec(u"update pZCSB set HJ=1218 where SJLB=38"_s);
    material(43, u"E1"_s, u"HF02"_s, u"变压器"_s, QVariant(), 2, 5000, u"乙供"_s, 1);
    material(48, u"CLHJ0248"_s, u"HF02"_s, u"合计"_s, QVariant(), 0, 0, u"乙供"_s, 80000);
    exec(u"update pZCSB set HJ=10000 where SJLB=48"_s);
    ASSERT_TRUE(calc());
    EXPECT_EQ(materialRows(u"SJLB between 41 and 66"_s),
              (QStringList{
                  u"41|ZCBT0141|HF01||［主材］|0|0|0|0|0|400000"_s,
                  u"43|ZCM1|HF01|DM1|电缆 YJV-3x70|101.5|12|0|1218|0|400001"_s,
                  u"48|ZCCLHJ0138|HF01|DCLHJ0138|合计|0|0|0|1218|0|480000"_s,
                  u"66|DLXJ0166|HF01||划分HF01小计|0|0|0|1218|0|600000"_s,
                  u"51|SBBT0251|HF02||［设备］|0|0|0|0|0|500000"_s,
                  u"53|SBE1|HF02|DE1|变压器|2|0|5000|0|10000|500001"_s,
                  u"58|SBCLHJ0248|HF02|DCLHJ0248|合计|0|0|0|0|10000|580000"_s,
                  u"66|DLXJ0266|HF02||划分HF02小计|0|0|0|0|10000|600000"_s,
              }));
    EXPECT_EQ(readLines(db, u"select FLID,HJ_FYJE from pYSB where SJLB=66 order by HFPX"_s),
              (QStringList{u"HF01|500.75"_s, u"HF02|120"_s}));
}

// Supplier split: 甲供 电缆 300 and 乙供 电缆 1218 under HF01, each with its 合计. The
// owner-supplied total enters the subtotal only when the settings count it.
TEST_F(QuotasStepTest, SupplierSplitBandsAndOwnerSuppliedTotals)
{
    struct Case {
        const char *name;
        QString countOwnerSupplied;
        const char *subtotal;
    };
    const Case cases[] = {{"owner-supplied left out", u"0"_s, "1218"}, {"owner-supplied counted", u"-1"_s, "1518"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"delete from GCL"_s);
        exec(u"delete from GCCS"_s);
        exec(u"delete from pZCSB"_s);
        makeTree();
        setting(u"cjJGYG"_s, u"True"_s);
        setting(u"cjJQJGC"_s, c.countOwnerSupplied);
        material(33, u"M1"_s, u"HF01"_s, u"电缆"_s, u"YJV"_s, 101.5, 12, u"乙供"_s, 1);
        material(33, u"M2"_s, u"HF01"_s, u"电缆"_s, u"VV"_s, 30, 10, u"甲供"_s, 2);
        material(38, u"CLHJ0138"_s, u"HF01"_s, u"合计"_s, QVariant(), 0, 0, u"乙供"_s, 80000);
        material(38, u"CLHJ0138"_s, u"HF01"_s, u"合计"_s, QVariant(), 0, 0, u"甲供"_s, 80000);
        exec(u"update pZCSB set HJ=(case when LY='甲供' then 300 else 1218 end) where SJLB=38"_s);
        ASSERT_TRUE(calc());
        EXPECT_EQ(materialRows(u"SJLB between 41 and 48"_s),
                  (QStringList{
                      u"41|甲供ZCBT0141|HF01||［甲供主材］|0|0|0|0|0|100000"_s,
                      u"43|甲供ZCM2|HF01|DM2|电缆 VV|30|10|0|300|0|100002"_s,
                      u"48|甲供ZCCLHJ0138|HF01|DCLHJ0138|合计|0|0|0|300|0|180000"_s,
                      u"41|乙供ZCBT0141|HF01||［乙供主材］|0|0|0|0|0|200000"_s,
                      u"43|乙供ZCM1|HF01|DM1|电缆 YJV|101.5|12|0|1218|0|200001"_s,
                      u"48|乙供ZCCLHJ0138|HF01|DCLHJ0138|合计|0|0|0|1218|0|280000"_s,
                  }));
        EXPECT_EQ(readLines(db, u"select HJ_ZC from pYSB where SJLB=66"_s), QStringList{QString::fromLatin1(c.subtotal)});
    }
}

// Rows of an earlier run go whether the sheet is hidden or has lost its divisions; other kinds stay.
TEST_F(QuotasStepTest, SheetWithoutDivisionsOrHiddenIsCleared)
{
    struct Case {
        const char *name;
        bool shown;
    };
    for (const Case c : {Case{"no divisions left", true}, Case{"hidden", false}}) {
        SCOPED_TRACE(c.name);
        exec(u"delete from GCL"_s);
        exec(u"delete from pYSB"_s);
        context.sheetShown = {false, true, true, true};
        makeSheet();
        ASSERT_TRUE(calc());
        ASSERT_GT(readCount(db, u"select count(*) from pYSB where SJLB between 31 and 68"_s), 0);
        exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID) values(7,2,73,'QF1')"_s);
        if (c.shown)
            exec(u"delete from GCL where SJLB between 0 and 9"_s);
        context.sheetShown.at(2) = c.shown;
        QString error;
        ASSERT_TRUE(CalculationEngine(fixture.dm(), context).calcQuotas(2, &error)) << error.toStdString();
        EXPECT_EQ(readCount(db, u"select count(*) from pYSB where SJLB between 31 and 68"_s), 0);
        EXPECT_EQ(readCount(db, u"select count(*) from pYSB where SJLB=73"_s), 1);
    }
}

TEST_F(QuotasStepTest, FailingStepKeepsTheRowsOfTheLastRun)
{
    makeSheet();
    ASSERT_TRUE(calc());
    const QStringList before = rows(u"SJLB between 31 and 68"_s);
    exec(u"alter table DETZ rename to DETZ_gone"_s);
    QString error;
    EXPECT_FALSE(CalculationEngine(fixture.dm(), context).calcQuotas(2, &error));
    EXPECT_TRUE(error.contains(u"DETZ"_s)) << error.toStdString();
    EXPECT_EQ(rows(u"SJLB between 31 and 68"_s), before);
    EXPECT_FALSE(CalculationEngine(fixture.dm(), context).calcQuotas(0, &error));
}

} // namespace
