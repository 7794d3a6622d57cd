// The material and machine summary: consumptions, mixes split into parts, grouping by name,
// model (规格), unit and budget price, amounts, differences and the totals 39 and 59.
#include "core/data/AttachedDatabase.h"
#include "core/data/uDM.h"
#include "workbench/engine/CalculationEngine.h"
#include "workbench/engine/StepRunner.h"
#include "workbench/quantity/SheetLibraries.h"

#include "OpenProjectTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Component {
    int quota;
    QString code;
    QString name;
    QVariant spec;
    QString unit;
    double perUnit;
    double price;
    double marketPrice;
    int kind; // 1 labour, 2 mix, 3 material, 5 machine
};

class MaterialsMachinesStepTest : public EngineTest
{
protected:
    // Quota rows: 1001 (2.5) and 1002 (4) on the installation sheet, 1003 (10) on the building
    // sheet. The library splits the mix P001 into 0.25 t cement and 1.1 m3 sand per m3; sand is
    // listed under two versions and must count once.
    void SetUp() override
    {
        context.amountDecimals = 2;
        context.priceDecimals = 2;
        for (const auto &[id, sheet, quantity] : {std::tuple{1001, 2, 2.5}, {1002, 2, 4.0}, {1003, 1, 10.0}})
            exec(u"insert into GCL(ID,GCID,ZLB,SJLB,SL) values(?,7,?,33,?)"_s, {id, sheet, quantity});
        context.resourceLibrary = makeLibrary(
            {u"create table dePJF(zDH text,fDH text,DWYL real)"_s,
             u"create table deRCJ(ID integer primary key,DH text,MC text,GG text,DW text,JG real,SCJG real,"
             "LY text,BeiZhu text,BZ integer)"_s,
             u"insert into dePJF values('P001','C01',0.25),('P001','C02',1.1)"_s,
             u"insert into deRCJ(DH,MC,GG,DW,JG,SCJG,LY,BZ) values('C01','水泥','32.5','t',300,320,'A',0),"
             "('C02','砂',null,'m3',60,70,'A',0),('C02','砂',null,'m3',60,70,'B',0)"_s});
        m_databases = attachedDatabases();
        m_workingCopies = workingCopies();
    }

    // A library file packed as the program packs it, made from the statements.
    QString makeLibrary(const QStringList &statements)
    {
        const QString database = m_libraryFolder.filePath(u"library.db"_s);
        const QString library = m_libraryFolder.filePath(u"RCJ.bde"_s);
        QFile::remove(database);
        EXPECT_TRUE(makeDatabase(database, statements));
        EXPECT_TRUE(fixture.dm().EncDataFile(database, library, true));
        return library;
    }

    void add(const Component &c)
    {
        exec(u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB,DEPX) values(7,?,?,?,?,?,?,?,?,?,?)"_s,
             {c.quota, c.code, c.name, c.spec, c.unit, c.perUnit, c.price, c.marketPrice, c.kind, c.quota});
    }

    // Consumptions: 钢筋 2.5*0.1234=0.3085 and 4*0.05=0.2 (same group, sum 0.5085); 铁丝 with a
    // missing and an empty model (规格) 2.5*1.2=3 and 4*0.3=1.2 (one group, 4.2); 铁丝 at
    // another price 4*0.5=2; mix 2.5*0.4=1; machine 2.5*0.2=0.5; labour 2.5*3=7.5.
    void addInstallationComponents()
    {
        add({1001, u"R01"_s, u"人工"_s, QVariant(), u"工日"_s, 3, 80, 90, 1});
        add({1001, u"M01"_s, u"钢筋"_s, u"Φ10"_s, u"t"_s, 0.1234, 3500, 3800, 3});
        add({1002, u"M01"_s, u"钢筋"_s, u"Φ10"_s, u"t"_s, 0.05, 3500, 3900, 3});
        add({1001, u"M02"_s, u"铁丝"_s, QVariant(), u"kg"_s, 1.2, 5.5, 5.5, 3});
        add({1002, u"M02"_s, u"铁丝"_s, u""_s, u"kg"_s, 0.3, 5.5, 5.5, 3});
        add({1002, u"M03"_s, u"铁丝"_s, u""_s, u"kg"_s, 0.5, 6, 6.5, 3});
        add({1001, u"P001"_s, u"砂浆M5"_s, QVariant(), u"m3"_s, 0.4, 200, 210, 2});
        add({1001, u"J01"_s, u"搅拌机"_s, QVariant(), u"台班"_s, 0.2, 150.333, 160, 5});
    }

    bool calc(int zlb = 2)
    {
        QString error;
        const bool ok = CalculationEngine(fixture.dm(), context).calcMaterialsMachines(zlb, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // The step after only the quantities of the rows changed.
    bool calcOfRows(const QVariantList &quotaRows, int zlb = 2)
    {
        QString error;
        const bool ok = CalculationEngine(fixture.dm(), context).calcMaterialsMachinesOfRows(zlb, quotaRows, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // The step's failure; it must say why.
    QString failure(int zlb = 2)
    {
        QString error;
        EXPECT_FALSE(CalculationEngine(fixture.dm(), context).calcMaterialsMachines(zlb, &error));
        EXPECT_FALSE(error.isEmpty());
        return error;
    }

    QStringList attachedDatabases() { return readLines(db, u"select name from pragma_database_list"_s); }
    static QStringList workingCopies() { return QDir(UserDataPath).entryList({u"*.lsdt"_s}, QDir::Files); }

    // The library is attached for the step only and its working copy removed after it: the
    // connection and the per-user folder are as they were before the step.
    void expectLibraryReleased()
    {
        EXPECT_EQ(attachedDatabases(), m_databases);
        EXPECT_EQ(workingCopies(), m_workingCopies);
    }
    // A step list leaves the library attached under alias for the next one, through the one
    // working copy that calculations share while the library is unchanged (which stays until
    // the data module ends); attaching anything else to the connection detaches it.
    void expectLibraryKeptAfterList(const QString &library, const QString &alias = CalculationEngine::LibraryAlias)
    {
        EXPECT_EQ(attachedDatabases(), m_databases + QStringList{alias});
        const std::shared_ptr<const ExtractedFile> shared = fixture.dm().sharedDataFile(library);
        ASSERT_NE(shared, nullptr);
        QStringList copies = workingCopies();
        EXPECT_EQ(copies.removeAll(QFileInfo(shared->path()).fileName()), 1);
        EXPECT_EQ(copies, m_workingCopies);
        const AttachedDatabase other(db, shared->path(), u"other"_s);
        EXPECT_EQ(attachedDatabases(), m_databases + QStringList{u"other"_s});
    }

    // Rows of pCLJX as "CJLB|DH|MC|GG|DW|SL|JG|SCJG|HJG|HSCJG|JDJ|JHJ", by kind and code.
    QStringList rows(int zlb = 2, int gcid = 7)
    {
        return readLines(db, u"select CJLB,DH,MC,GG,DW,SL,JG,SCJG,HJG,HSCJG,JDJ,JHJ from pCLJX where GCID=? and ZLB=? "
                             "order by CJLB,DH,JG"_s,
                         {gcid, zlb});
    }

    QStringList consumptions() { return readLines(db, u"select SL from ZMCJ where GCID=7 order by ID"_s); }

    // The figures of pCLJX as the doubles they are, by kind and code.
    QStringList exactRows()
    {
        return readLines(db, u"select CJLB,DH,MC,GG,DW,quote(SL),quote(HJG),quote(HSCJG),quote(JDJ),quote(JHJ) "
                             "from pCLJX where GCID=7 and ZLB=2 order by CJLB,DH,JG"_s);
    }

    QTemporaryDir m_libraryFolder;
    QStringList m_databases;
    QStringList m_workingCopies;
};

// Amounts with 2 decimals:
//   钢筋   0.5085*3500=1779.75, 0.5085*3800=1932.3 (first market price), JDJ 300, JHJ 152.55
//   水泥   0.25*300=75, 0.25*320=80, JDJ 20, JHJ 5        (part of the mix, 1*0.25)
//   砂     1.1*60=66, 1.1*70=77, JDJ 10, JHJ 11           (part of the mix, 1*1.1)
//   铁丝   4.2*5.5=23.1 both, JDJ 0, JHJ 0; at 6: 2*6=12, 2*6.5=13, JDJ 0.5, JHJ 1
//   搅拌机 0.5*150.333=75.1665 -> 75.17, 0.5*160=80, JDJ 9.667 -> 9.67, JHJ 80-75.17=4.83
//   39: 1779.75+75+66+23.1+12=1955.85, 1932.3+80+77+23.1+13=2125.4, 152.55+5+11+0+1=169.55
const QStringList expectedInstallation = {
    u"3|C01|水泥|32.5|t|0.25|300|320|75|80|20|5"_s,
    u"3|C02|砂||m3|1.1|60|70|66|77|10|11"_s,
    u"3|M01|钢筋|Φ10|t|0.5085|3500|3800|1779.75|1932.3|300|152.55"_s,
    u"3|M02|铁丝||kg|4.2|5.5|5.5|23.1|23.1|0|0"_s,
    u"3|M03|铁丝||kg|2|6|6.5|12|13|0.5|1"_s,
    u"5|J01|搅拌机||台班|0.5|150.333|160|75.17|80|9.67|4.83"_s,
    u"39||合计|||0|0|0|1955.85|2125.4|0|169.55"_s,
    u"59||合计|||0|0|0|75.17|80|0|4.83"_s,
};

TEST_F(MaterialsMachinesStepTest, BuildsGroupedRowsAmountsAndTotals)
{
    addInstallationComponents();
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), expectedInstallation);
    EXPECT_EQ(consumptions(), (QStringList{u"7.5"_s, u"0.3085"_s, u"0.2"_s, u"3"_s, u"1.2"_s, u"2"_s, u"1"_s,
                                           u"0.5"_s}));
}

TEST_F(MaterialsMachinesStepTest, SecondRunGivesTheSameRowsAndKeepsPartPrices)
{
    addInstallationComponents();
    ASSERT_TRUE(calc());
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), expectedInstallation);

    // The user prices cement at 330: 0.25*330=82.5, JDJ 30, JHJ 7.5; 39 becomes 2127.9 and 172.05.
    exec(u"update pCLJX set SCJG=330 where GCID=7 and ZLB=2 and CJLB=3 and MC='水泥'"_s);
    ASSERT_TRUE(calc());
    const QStringList result = rows();
    EXPECT_TRUE(result.contains(u"3|C01|水泥|32.5|t|0.25|300|330|75|82.5|30|7.5"_s));
    EXPECT_TRUE(result.contains(u"39||合计|||0|0|0|1955.85|2127.9|0|172.05"_s));
}

// Split off, the mix is a material at its own price: 1*200=200, 1*210=210, JDJ 10, JHJ 10.
TEST_F(MaterialsMachinesStepTest, MixesStayMaterialsWhenSplitIsOff)
{
    add({1001, u"P001"_s, u"砂浆M5"_s, QVariant(), u"m3"_s, 0.4, 200, 210, 2});
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjFJPB','0')"_s);
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), (QStringList{u"3|P001|砂浆M5||m3|1|200|210|200|210|10|10"_s,
                                   u"39||合计|||0|0|0|200|210|0|10"_s}));
}

// The differences round without the nudge, an exact half to the even neighbour, while the
// amounts round halves away from zero: 1*10.125 gives 10.13, 10.125-10 gives 0.12.
TEST_F(MaterialsMachinesStepTest, DifferencesRoundExactHalvesToEven)
{
    add({1001, u"M05"_s, u"角钢"_s, QVariant(), u"kg"_s, 0.4, 10, 10.125, 3});
    add({1001, u"M06"_s, u"扁钢"_s, QVariant(), u"kg"_s, 0.4, 10.125, 10, 3});
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), (QStringList{u"3|M05|角钢||kg|1|10|10.125|10|10.13|0.12|0.13"_s,
                                   u"3|M06|扁钢||kg|1|10.125|10|10.13|10|-0.12|-0.13"_s,
                                   u"39||合计|||0|0|0|20.13|20.13|0|0"_s}));
}

// A deduction with no decimals of amounts: -0.1 kg a unit of quota row 1001 (2.5) is -0.25 kg;
// at 18 the amounts are -4.5, rounded with the nudge towards +∞ to -4, and the total is -4.
TEST_F(MaterialsMachinesStepTest, NegativeHalvesRoundUp)
{
    context.amountDecimals = 0;
    add({1001, u"M07"_s, u"垫铁"_s, QVariant(), u"kg"_s, -0.1, 18, 18, 3});
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), (QStringList{u"3|M07|垫铁||kg|-0.25|18|18|-4|-4|0|0"_s, u"39||合计|||0|0|0|-4|-4|0|0"_s}));
}

// A mix the library does not split stays in the summary: 10*0.3=3, 3*180=540, 3*200=600.
// The building sheet has no machines, so it gets no total 59.
TEST_F(MaterialsMachinesStepTest, MixWithoutPartsIsKeptAndNoMachineTotal)
{
    add({1003, u"P009"_s, u"灰浆"_s, QVariant(), u"m3"_s, 0.3, 180, 200, 2});
    ASSERT_TRUE(calc(1));
    EXPECT_EQ(rows(1), (QStringList{u"3|P009|灰浆||m3|3|180|200|540|600|20|60"_s,
                                    u"39||合计|||0|0|0|540|600|0|60"_s}));
}

// Groups are written in the order of their first rows by DEPX, PX and ID, parts of mixes after
// every component; also where a row's place falls outside the usual ranges of DEPX and PX.
TEST_F(MaterialsMachinesStepTest, WritesGroupsInTheOrderOfTheirFirstRows)
{
    const struct {
        const char *what;
        QString change;
        QStringList codes;
    } cases[] = {
        {"as entered", u"select 1"_s, {u"M01"_s, u"M02"_s, u"J01"_s, u"M03"_s, u"C01"_s, u"C02"_s}},
        {"PX puts the machine first", u"update ZMCJ set PX=10 where DH<>'J01'"_s,
         {u"J01"_s, u"M01"_s, u"M02"_s, u"M03"_s, u"C01"_s, u"C02"_s}},
        {"a negative DEPX", u"update ZMCJ set DEPX=-1 where DEID=1002"_s,
         {u"M01"_s, u"M02"_s, u"M03"_s, u"J01"_s, u"C01"_s, u"C02"_s}},
        {"a DEPX beyond a million", u"update ZMCJ set DEPX=5000000 where DEID=1001"_s,
         {u"M01"_s, u"M02"_s, u"M03"_s, u"J01"_s, u"C01"_s, u"C02"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(u"delete from ZMCJ"_s);
        exec(u"delete from pCLJX"_s);
        addInstallationComponents();
        exec(c.change);
        ASSERT_TRUE(calc());
        EXPECT_EQ(readLines(db, u"select DH from pCLJX where GCID=7 and ZLB=2 and CJLB in (3,5) order by ID"_s),
                  c.codes);
    }
}

// Mix rows of one code and quantity are split once and counted per row, each part rounded as
// for one row: 1001 0.4*2.5=1 and 1002 0.25*4=1; 1002 0.00003*4=0.0001 and 1001 0.00004*2.5=0.0001.
// 水泥 1*0.25 twice, 0.0001*0.25=0.000025 rounds to 0 twice: 0.5 (rounding the mixes' sum
// 2.0002 would give 0.5001); 砂 1*1.1 twice and 0.00011 -> 0.0001 twice: 2.2002.
// Amounts: 0.5*300=150, 0.5*320=160; 2.2002*60=132.012 -> 132.01, 2.2002*70=154.014 -> 154.01.
TEST_F(MaterialsMachinesStepTest, SplitsMixRowsOfOneQuantityOnceAndCountsEachRow)
{
    add({1001, u"P001"_s, u"砂浆M5"_s, QVariant(), u"m3"_s, 0.4, 200, 210, 2});
    add({1002, u"P001"_s, u"砂浆M5"_s, QVariant(), u"m3"_s, 0.25, 200, 210, 2});
    add({1002, u"P001"_s, u"砂浆M5"_s, QVariant(), u"m3"_s, 0.00003, 200, 210, 2});
    add({1001, u"P001"_s, u"砂浆M5"_s, QVariant(), u"m3"_s, 0.00004, 200, 210, 2});
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), (QStringList{u"3|C01|水泥|32.5|t|0.5|300|320|150|160|20|10"_s,
                                   u"3|C02|砂||m3|2.2002|60|70|132.01|154.01|10|22"_s,
                                   u"39||合计|||0|0|0|282.01|314.01|0|32"_s}));
}

// Consumptions are summed as the decimals they are: 2.5*0.04=0.1 and 4*0.05=0.2 make 0.3, not
// the 0.30000000000000004 of adding their doubles; after 1002 goes to 14, 0.1+0.7=0.8 whether the
// group moves by the edit or is summed whole (the doubles give 0.7999999999999999 either way).
TEST_F(MaterialsMachinesStepTest, GroupsHoldTheDecimalSumOfTheirConsumptions)
{
    add({1001, u"M08"_s, u"圆钉"_s, QVariant(), u"kg"_s, 0.04, 10, 10, 3});
    add({1002, u"M08"_s, u"圆钉"_s, QVariant(), u"kg"_s, 0.05, 10, 10, 3});
    const QString consumption = u"select quote(SL) from pCLJX where MC='圆钉'"_s;
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), (QStringList{u"3|M08|圆钉||kg|0.3|10|10|3|3|0|0"_s, u"39||合计|||0|0|0|3|3|0|0"_s}));
    EXPECT_EQ(readLines(db, consumption), QStringList{u"0.3"_s});
    exec(u"update GCL set SL=14 where ID=1002"_s);
    const QStringList moved = {u"3|M08|圆钉||kg|0.8|10|10|8|8|0|0"_s, u"39||合计|||0|0|0|8|8|0|0"_s};
    ASSERT_TRUE(calcOfRows({1002}));
    EXPECT_EQ(rows(), moved);
    EXPECT_EQ(readLines(db, consumption), QStringList{u"0.8"_s});
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), moved);
    EXPECT_EQ(readLines(db, consumption), QStringList{u"0.8"_s});
}

// After quantity edits only the groups the edited rows' components (and the parts of their
// mixes) fall in move, by what their consumptions change; they, the amounts and the totals come
// out as the whole step gives them. Where the summary has no row or two rows for a moved
// group, the whole step runs instead.
//   1002 from 4 to 7: 钢筋 0.3085+7*0.05=0.6585, *3500=2304.75, *3800=2502.3, JHJ 197.55;
//   铁丝 3+7*0.3=5.1, *5.5=28.05; 铁丝 at 6 7*0.5=3.5, *6=21, *6.5=22.75, JHJ 1.75;
//   39: 2304.75+75+66+28.05+21=2494.8, 2502.3+80+77+28.05+22.75=2710.1, 197.55+5+11+1.75=215.3.
//   1002 from 4 to 0: 钢筋 0.3085, 1079.75, 1172.3, JHJ 92.55; 铁丝 3, 16.5; 铁丝 at 6 0;
//   39: 75+66+1079.75+16.5=1237.25, 80+77+1172.3+16.5=1345.8, 5+11+92.55=108.55.
//   1001 from 2.5 to 3: mix 3*0.4=1.2, 水泥 1.2*0.25=0.3: 90, 96, JHJ 6; 砂 1.2*1.1=1.32: 79.2,
//   92.4, JHJ 13.2; 钢筋 3*0.1234+0.2=0.5702: 1995.7, 2166.76, JHJ 171.06; 铁丝 3*1.2+1.2=4.8:
//   26.4; 搅拌机 3*0.2=0.6: 0.6*150.333=90.1998 -> 90.2, 96, JHJ 5.8;
//   39: 90+79.2+1995.7+26.4+12=2203.3, 96+92.4+2166.76+26.4+13=2394.56, 6+13.2+171.06+1=191.26.
TEST_F(MaterialsMachinesStepTest, EditedRowsMoveTheirGroups)
{
    const QString cement = u"3|C01|水泥|32.5|t|0.25|300|320|75|80|20|5"_s;
    const QString sand = u"3|C02|砂||m3|1.1|60|70|66|77|10|11"_s;
    const QString wireAt6 = u"3|M03|铁丝||kg|2|6|6.5|12|13|0.5|1"_s;
    const QString mixer = u"5|J01|搅拌机||台班|0.5|150.333|160|75.17|80|9.67|4.83"_s;
    const QString mixerTotal = u"59||合计|||0|0|0|75.17|80|0|4.83"_s;
    const QStringList seven = {cement,
                               sand,
                               u"3|M01|钢筋|Φ10|t|0.6585|3500|3800|2304.75|2502.3|300|197.55"_s,
                               u"3|M02|铁丝||kg|5.1|5.5|5.5|28.05|28.05|0|0"_s,
                               u"3|M03|铁丝||kg|3.5|6|6.5|21|22.75|0.5|1.75"_s,
                               mixer,
                               u"39||合计|||0|0|0|2494.8|2710.1|0|215.3"_s,
                               mixerTotal};
    const struct {
        const char *what;
        int row;
        double quantity;
        QString before; // run on the computed summary, before the edit
        QStringList expected;
    } cases[] = {
        {"materials of two rows", 1002, 7, {}, seven},
        {"a quantity of 0", 1002, 0, {},
         {cement, sand, u"3|M01|钢筋|Φ10|t|0.3085|3500|3800|1079.75|1172.3|300|92.55"_s,
          u"3|M02|铁丝||kg|3|5.5|5.5|16.5|16.5|0|0"_s, u"3|M03|铁丝||kg|0|6|6.5|0|0|0.5|0"_s, mixer,
          u"39||合计|||0|0|0|1237.25|1345.8|0|108.55"_s, mixerTotal}},
        {"a mix split into parts, and a machine", 1001, 3, {},
         {u"3|C01|水泥|32.5|t|0.3|300|320|90|96|20|6"_s, u"3|C02|砂||m3|1.32|60|70|79.2|92.4|10|13.2"_s,
          u"3|M01|钢筋|Φ10|t|0.5702|3500|3800|1995.7|2166.76|300|171.06"_s,
          u"3|M02|铁丝||kg|4.8|5.5|5.5|26.4|26.4|0|0"_s, wireAt6,
          u"5|J01|搅拌机||台班|0.6|150.333|160|90.2|96|9.67|5.8"_s, u"39||合计|||0|0|0|2203.3|2394.56|0|191.26"_s,
          u"59||合计|||0|0|0|90.2|96|0|5.8"_s}},
        {"a group without its row", 1002, 7, u"delete from pCLJX where MC='钢筋'"_s, seven},
        {"a group with two rows", 1002, 7,
         u"insert into pCLJX(GCID,ZLB,DH,MC,GG,DW,SL,JG,SCJG,CJLB) select GCID,ZLB,DH,MC,GG,DW,SL,JG,SCJG,CJLB "
         "from pCLJX where MC='钢筋'"_s,
         seven},
    };
    addInstallationComponents();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(u"update GCL set SL=case ID when 1001 then 2.5 when 1002 then 4 else SL end"_s);
        ASSERT_TRUE(calc());
        if (!c.before.isEmpty())
            exec(c.before);
        exec(u"update GCL set SL=? where ID=?"_s, {c.quantity, c.row});
        ASSERT_TRUE(calcOfRows({c.row}));
        EXPECT_EQ(rows(), c.expected);
        const QStringList moved = exactRows();
        ASSERT_TRUE(calc());
        EXPECT_EQ(exactRows(), moved);
        EXPECT_EQ(rows(), c.expected);
    }
}

// A move too small to change an amount (4.001*0.5=2.0005: 2.0005*6=12.003 -> 12, 2.0005*6.5=
// 13.00325 -> 13) writes the group's consumption and leaves the totals unwritten.
TEST_F(MaterialsMachinesStepTest, TotalsAreWrittenOnlyWhenTheyChange)
{
    add({1002, u"M03"_s, u"铁丝"_s, u""_s, u"kg"_s, 0.5, 6, 6.5, 3});
    ASSERT_TRUE(calc());
    exec(u"create temp table totalsWritten(ID integer)"_s);
    exec(u"create temp trigger totalsWritten after update on main.pCLJX when new.CJLB in (39,59) "
         "begin insert into totalsWritten values(new.ID); end"_s);
    exec(u"update GCL set SL=4.001 where ID=1002"_s);
    ASSERT_TRUE(calcOfRows({1002}));
    EXPECT_EQ(rows(), (QStringList{u"3|M03|铁丝||kg|2.0005|6|6.5|12|13|0.5|1"_s, u"39||合计|||0|0|0|12|13|0|1"_s}));
    EXPECT_EQ(readLines(db, u"select count(*) from totalsWritten"_s), QStringList{u"0"_s});
    exec(u"drop trigger totalsWritten"_s);
    exec(u"drop table totalsWritten"_s);
}

TEST_F(MaterialsMachinesStepTest, LeavesOtherSheetsAndSubProjectsAlone)
{
    addInstallationComponents();
    add({1003, u"M09"_s, u"水泥"_s, QVariant(), u"t"_s, 0.1, 300, 300, 3});
    exec(u"insert into pCLJX(GCID,ZLB,CJLB,MC,SL) values(8,2,3,'别的工程',1),(7,1,3,'建筑材料',2)"_s);
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(2, 8), QStringList{u"3||别的工程|||1|0|0|0|0|0|0"_s});
    EXPECT_EQ(rows(1), QStringList{u"3||建筑材料|||2|0|0|0|0|0|0"_s});
    EXPECT_EQ(consumptions().last(), u"0"_s); // the building sheet's component is not recomputed
}

// A hidden sheet keeps nothing of an earlier run that counts: no amounts, differences or
// totals. Its rows keep the market prices, among them the one the user gave a part of a mix
// (cement at 330), which has nowhere else to live and is back when the sheet is shown again.
// Other sheets keep their rows whole.
TEST_F(MaterialsMachinesStepTest, HiddenSheetClearsItsAmountsAndKeepsEnteredPrices)
{
    addInstallationComponents();
    exec(u"insert into pCLJX(GCID,ZLB,CJLB,MC,SL) values(7,1,3,'建筑材料',2)"_s);
    ASSERT_TRUE(calc());
    exec(u"update pCLJX set SCJG=330 where GCID=7 and ZLB=2 and CJLB=3 and MC='水泥'"_s);
    const QStringList computed = consumptions();
    exec(u"update GCL set SL=5 where ID=1001"_s);
    context.sheetShown = {false, true, false, true};
    ASSERT_TRUE(calc());
    EXPECT_EQ(consumptions(), computed); // not recomputed for a hidden sheet
    EXPECT_EQ(rows(), (QStringList{u"3|C01|水泥|32.5|t|0|300|330|0|0|0|0"_s, u"3|C02|砂||m3|0|60|70|0|0|0|0"_s,
                                   u"3|M01|钢筋|Φ10|t|0|3500|3800|0|0|0|0"_s, u"3|M02|铁丝||kg|0|5.5|5.5|0|0|0|0"_s,
                                   u"3|M03|铁丝||kg|0|6|6.5|0|0|0|0"_s,
                                   u"5|J01|搅拌机||台班|0|150.333|160|0|0|0|0"_s}));
    EXPECT_EQ(rows(1), QStringList{u"3||建筑材料|||2|0|0|0|0|0|0"_s});

    exec(u"update GCL set SL=2.5 where ID=1001"_s);
    context.sheetShown = {false, true, true, true};
    ASSERT_TRUE(calc());
    const QStringList shown = rows();
    EXPECT_TRUE(shown.contains(u"3|C01|水泥|32.5|t|0.25|300|330|75|82.5|30|7.5"_s)) << shown.join(u", "_s).toStdString();
    EXPECT_TRUE(shown.contains(u"39||合计|||0|0|0|1955.85|2127.9|0|172.05"_s));
}

// The step reads the library from its packed file, not from tables of the project connection.
TEST_F(MaterialsMachinesStepTest, ReadsTheLibraryOnlyWhileTheStepRuns)
{
    addInstallationComponents();
    ASSERT_TRUE(calc());
    EXPECT_EQ(rows(), expectedInstallation);
    expectLibraryReleased();
}

// A library that cannot be had fails the step, which says so; the previous summary stays whole,
// with no working rows left behind. Without splitting, the library is not needed.
TEST_F(MaterialsMachinesStepTest, MissingLibraryFailsAndKeepsThePreviousSummary)
{
    addInstallationComponents();
    ASSERT_TRUE(calc());
    const QString missing = m_libraryFolder.filePath(u"无此库.bde"_s);
    const struct {
        QString library;
        const char *reason;
    } cases[] = {{missing, "无此库.bde"},
                 {makeLibrary({u"create table deRCJ(ID integer primary key,DH text)"_s}), "dePJF"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        context.resourceLibrary = c.library;
        EXPECT_TRUE(failure().contains(QString::fromUtf8(c.reason)));
        EXPECT_EQ(rows(), expectedInstallation);
        expectLibraryReleased();
    }
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjFJPB','0')"_s);
    context.resourceLibrary = missing;
    EXPECT_TRUE(calc());
}

// A step list reads the library attached once for all its sheets, inside its one transaction,
// and releases it after the list. The building sheet's mix: 10*0.1 = 1 m3, so 0.25 t cement
// (75 and 80, JDJ 20, JHJ 5) and 1.1 m3 sand (66 and 77, JDJ 10, JHJ 11); 39: 141, 157, 16.
// A missing library fails the list at that step and keeps the previous summary.
TEST_F(MaterialsMachinesStepTest, StepListAttachesTheLibraryOnceForAllItsSheets)
{
    addInstallationComponents();
    add({1003, u"P001"_s, u"砂浆M5"_s, QVariant(), u"m3"_s, 0.1, 200, 210, 2});
    const StepList steps = {{CalculationStep::MaterialsMachines, 2},
                            {CalculationStep::MaterialsMachines, 1},
                            {CalculationStep::MaterialsMachines, 2}};
    QString error;
    ASSERT_TRUE(runCalculationSteps(fixture.dm(), context, steps, &error)) << error.toStdString();
    EXPECT_EQ(rows(), expectedInstallation);
    const QStringList building = {u"3|C01|水泥|32.5|t|0.25|300|320|75|80|20|5"_s,
                                  u"3|C02|砂||m3|1.1|60|70|66|77|10|11"_s, u"39||合计|||0|0|0|141|157|0|16"_s};
    EXPECT_EQ(rows(1), building);
    const QString library = context.resourceLibrary;
    expectLibraryKeptAfterList(library);

    context.resourceLibrary = m_libraryFolder.filePath(u"无此库.bde"_s);
    EXPECT_FALSE(runCalculationSteps(fixture.dm(), context, steps, &error));
    EXPECT_TRUE(error.contains(u"无此库.bde"_s)) << error.toStdString();
    EXPECT_EQ(rows(), expectedInstallation);
    EXPECT_EQ(rows(1), building);
    EXPECT_EQ(attachedDatabases(), m_databases);
}

// A step list sizes the page cache for its sorts, whether it succeeds or fails, and the cache
// keeps that size, so that the next list finds the pages this one read; a larger cache is left
// as it is.
TEST_F(MaterialsMachinesStepTest, StepListGrowsThePageCacheForGood)
{
    addInstallationComponents();
    struct Case {
        QString before;
        QString during;
    };
    const Case cases[] = {{u"123"_s, u"-65536"_s}, {u"-2000"_s, u"-65536"_s}, {u"40000"_s, u"40000"_s},
                          {u"-100000"_s, u"-100000"_s}};
    for (const Case &c : cases) {
        exec(u"pragma cache_size="_s + c.before);
        QStringList sizeDuringList;
        const StepReplacement readSize = [&](CalculationEngine &, const StepCall &, QString *) -> std::optional<bool> {
            sizeDuringList = readLines(db, u"pragma cache_size"_s);
            return std::nullopt;
        };
        QString error;
        ASSERT_TRUE(runCalculationSteps(fixture.dm(), context, {{CalculationStep::MaterialsMachines, 2}}, &error, {},
                                        readSize))
            << error.toStdString();
        EXPECT_EQ(sizeDuringList, QStringList{c.during}) << c.before.toStdString();
        EXPECT_EQ(readLines(db, u"pragma cache_size"_s), QStringList{c.during}) << c.before.toStdString();
        exec(u"pragma cache_size="_s + c.before);
        EXPECT_FALSE(runCalculationSteps(fixture.dm(), context, {{CalculationStep::MaterialsMachines, 9}}, &error));
        EXPECT_EQ(readLines(db, u"pragma cache_size"_s), QStringList{c.during}) << c.before.toStdString();
    }
    EXPECT_EQ(rows(), expectedInstallation);
}

// A quantity sheet keeps its own copy of the library attached while its result view runs the
// steps on the same connection: the list reads a copy of its own beside it and leaves the
// sheet's in place.
TEST_F(MaterialsMachinesStepTest, StepListRunsBesideTheLibraryOfAnOpenSheet)
{
    addInstallationComponents();
    SheetLibraries sheet(fixture.dm(), db);
    sheet.attachLibraries(context.resourceLibrary, QString());
    ASSERT_TRUE(sheet.resourcesAttached());
    const QStringList withSheet = attachedDatabases();
    QString error;
    ASSERT_TRUE(runCalculationSteps(fixture.dm(), context, {{CalculationStep::MaterialsMachines, 2}}, &error))
        << error.toStdString();
    EXPECT_EQ(rows(), expectedInstallation);
    EXPECT_EQ(attachedDatabases(), withSheet);
    sheet.detachAll();
    expectLibraryKeptAfterList(context.resourceLibrary, u"rcjlib"_s);
}

TEST_F(MaterialsMachinesStepTest, RefusesAnUnknownSheet)
{
    QString error;
    EXPECT_FALSE(CalculationEngine(fixture.dm(), context).calcMaterialsMachines(4, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
