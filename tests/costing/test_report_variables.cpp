// The variables the report templates read, and the display formats of prices and amounts.
#include "costing/print/ReportVariables.h"
#include "costing/reports/DisplayFormat.h"

#include "OpenProjectTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Tests check how ReportVariables keeps name/value pairs for report templates, how DisplayFormat
// renders numbers with a fixed count of decimals, and how listWithPauseCommas joins entries. They
// also check how setCoverVariables, addNotesVariables and addFeeRateVariables fill a variable list
// from a project database. The database tests derive from OpenProjectTest, where SetUp inserts
// JBXX, GCCS and HZB rows before each test and the helper values reads results back by name. Each
// fill function returns false and writes into its error string when it cannot finish.
TEST(ReportVariableList, LooksNamesUpIgnoringCaseAndTheFirstWins)
{
    ReportVariables variables;
    variables.add(u"GCMC"_s, u"第一"_s);
    variables.add(u"gcmc"_s, u"第二"_s);
    variables.add(u"BZR"_s, QString());
    // "gcmc" differs from "GCMC" only in case, so lookup finds the first entry, "第一". An entry
    // whose value is an empty QString still counts as present and gives an engaged optional, not
    // nullopt.
    EXPECT_EQ(variables.value(u"Gcmc"_s), std::optional<QString>(u"第一"_s));
    EXPECT_EQ(variables.value(u"bzr"_s), std::optional<QString>(QString()));
    // A name the list does not hold stays with the template.
    EXPECT_EQ(variables.value(u"XS10"_s), std::nullopt);
    variables.clear();
    EXPECT_EQ(variables.value(u"GCMC"_s), std::nullopt);
}

// Prices and amounts show exactly their decimals and at least one integer digit.
TEST(ReportDisplayFormats, ByDecimals)
{
    struct Case {
        int decimals;
        const char16_t *notation;
        const char16_t *mask;
        double value;
        const char16_t *shown;
    };
    // 1234.5 is padded to "1234.50", 0.25 keeps its zero integer digit, 7.25 and 0.4 at zero
    // decimals show "7" and "0", and 1.5 at three decimals shows "1.500".
    const Case cases[] = {{2, u"00.00", u"0.00", 1234.5, u"1234.50"},
                          {2, u"00.00", u"0.00", 0.25, u"0.25"},
                          {0, u"00", u"0", 7.25, u"7"},
                          {0, u"00", u"0", 0.4, u"0"},
                          {3, u"00.000", u"0.000", 1.5, u"1.500"}};
    for (const Case &c : cases) {
        const reports::DisplayFormat format = reports::DisplayFormat::fixedDecimals(c.decimals);
        EXPECT_EQ(format.notation(), QString::fromUtf16(c.notation)) << c.decimals;
        EXPECT_EQ(format.mask(), QString::fromUtf16(c.mask)) << c.decimals;
        // Streaming the value names the failing case in the test output.
        EXPECT_EQ(format.apply(c.value), QString::fromUtf16(c.shown)) << c.value;
    }
}

TEST(ReportListText, EntriesWithSeparatorsAreQuoted)
{
    // Entries holding no comma, space or quote are joined by "、" without quotes.
    EXPECT_EQ(listWithPauseCommas({u"主变-变电工程"_s, u"线路-架空线路"_s}), u"主变-变电工程、线路-架空线路"_s);
    // A comma inside an entry becomes "、" and the entry is quoted, a space alone also forces
    // quotes, and embedded double quotes are doubled.
    EXPECT_EQ(listWithPauseCommas({u"A,B-电缆线路"_s, u"一 期-通信工程"_s, u"\"新\"-变电工程"_s}),
              u"\"A、B-电缆线路\"、\"一 期-通信工程\"、\"\"\"新\"\"-变电工程\""_s);
    EXPECT_EQ(listWithPauseCommas({}), QString());
}

class ReportVariablesTest : public OpenProjectTest
{
protected:
    void SetUp() override
    {
        // Row 1 has XM 1 and holds the cover fields; GCZJ 10.049 lets the tests see rounding.
        exec(u"insert into JBXX(ID,XM,GCPC,GCMC,GCBH,YSLX,GCZJ,SHR,SHZH,BZR,BZZH,BZRQ,PX) values"
             "(1,1,'批次一','示例工程','BH-01','预算',10.049,'审核人','审-1','编制人','编-1','2010-05-08',0)"_s);
        // Rows 7 to 9 have XM 0. PX orders them 8, 7, 9, which is why GCLB lists "A、B" before
        // "主变".
        exec(u"insert into JBXX(ID,XM,GCMC,GCLX,GCMS,BZDW,PX) values"
             "(7,0,'主变','变电工程','更换主变',  '设计院',2),(8,0,'A,B','架空线路','',  '施工单位',1),"
             "(9,0,'其他','电缆线路','不在列表',  '',3)"_s);
        // Only sub-project 7 has GCCS parameters, so a list starting with 8 fails.
        exec(u"insert into GCCS(GCID,csName,csValue) values(7,'xxGDYL','0,5,0,0,0'),"
             "(7,'xxDXBL','70,30,0,0,0,0,0,0'),(7,'xxJGTZ','电定造〔2011〕6号')"_s);
        // With ids {7, 8}, JTTZ sums 100.5 and 200 to "300.50". Row 9's 1000 is left out because 9
        // is never passed.
        exec(u"insert into HZB(GCID,SJLB,HJ) values(7,28,100.5),(8,28,200),(9,28,1000)"_s);
        // The SJLB 98 row of project 1 feeds FYMX and DTTZ, whose HJ 15 shows as "15.00".
        exec(u"insert into HZB(GCID,SJLB,CCGCF,JZGCF,AZGCF,SBGZF,QTFY,HJ) values(1,98,1,2,3,4,5,15),"
             "(1,99,9,9,9,9,9,9)"_s);
    }

    // The values of the names, in the order asked.
    static QStringList values(const ReportVariables &variables, const QStringList &names)
    {
        QStringList found;
        for (const QString &name : names)
            found.append(variables.value(name).value_or(u"<none>"_s));
        return found;
    }

    QSqlDatabase db = document.connection();
};

TEST_F(ReportVariablesTest, CoverOfASubProject)
{
    ReportVariables variables;
    variables.add(u"XS10"_s, u"(10%)"_s);
    QString error;
    ASSERT_TRUE(setCoverVariables(db, 7, 2, variables, &error)) << error.toStdString();
    EXPECT_EQ(values(variables, {u"GCPC"_s, u"GCMC"_s, u"GCBH"_s, u"YSLX"_s, u"GCZJ"_s, u"GCZJDX"_s, u"SHR"_s,
                                 u"SHZH"_s, u"BZR"_s, u"BZZH"_s, u"BZRQ"_s, u"GCMCLX"_s, u"BZDW"_s, u"XS10"_s}),
              (QStringList{u"批次一"_s, u"示例工程"_s, u"BH-01"_s, u"预算"_s, u"10.05"_s, u"壹拾元零伍分整"_s,
                           u"审核人"_s, u"审-1"_s, u"编制人"_s, u"编-1"_s, u"2010年05月08日"_s,
                           u"示例工程-主变-变电工程"_s, u"设计院"_s, u"<none>"_s}));
    // With zero decimals GCZJ shows "10". GCMCLX leaves "A,B" unquoted, unlike list text.
    ASSERT_TRUE(setCoverVariables(db, 8, 0, variables, &error)) << error.toStdString();
    EXPECT_EQ(values(variables, {u"GCZJ"_s, u"GCMCLX"_s, u"BZDW"_s}),
              (QStringList{u"10"_s, u"示例工程-A,B-架空线路"_s, u"施工单位"_s}));
}

TEST_F(ReportVariablesTest, NotesOfTheListedSubProjects)
{
    ReportVariables variables;
    QString error;
    ASSERT_TRUE(addNotesVariables(db, {7, 8}, 0, 2, variables, &error)) << error.toStdString();
    // GCMS begins with CRLF and four spaces. Sub-project 8's empty description adds nothing.
    EXPECT_EQ(values(variables, {u"GCMS"_s, u"GCLB"_s, u"GDYS"_s, u"DXDM"_s, u"TZWJ"_s, u"JTTZ"_s, u"DTTZ"_s}),
              (QStringList{u"\r\n    更换主变"_s, u"\"A、B-架空线路\"、主变-变电工程"_s, u"汽车运距5.00公里"_s,
                           u"平地70%、丘陵30%"_s, u"电定造〔2011〕6号"_s, u"300.50"_s, u"15.00"_s}));
    EXPECT_EQ(variables.value(u"FYMX"_s), std::optional<QString>(u"拆除工程费：1.00元；建筑工程费：2.00元；"
                                                                 "安装工程费：3.00元；设备购置费：4.00元；其他费用：5.00元"_s));
    ReportVariables maintenance;
    // With 1 as the third argument, FYMX uses other labels and only AZGCF, SBGZF and QTFY (3, 4,
    // 5). At zero decimals JTTZ 100.5 shows "101".
    ASSERT_TRUE(addNotesVariables(db, {7}, 1, 0, maintenance, &error)) << error.toStdString();
    EXPECT_EQ(maintenance.value(u"FYMX"_s),
              std::optional<QString>(u"检修工程费：3元；配件购置费：4元；其他费用：5元"_s));
    EXPECT_EQ(maintenance.value(u"JTTZ"_s), std::optional<QString>(u"101"_s));
    // The first sub-project of the list gives the haul distances: 8 has none.
    EXPECT_FALSE(addNotesVariables(db, {8, 7}, 1, 0, maintenance, &error));
    // The error names the missing parameter.
    EXPECT_TRUE(error.contains(u"xxGDYL"_s)) << error.toStdString();
}

struct ParameterCase {
    const char16_t *haul;
    const char16_t *terrain;
    const char16_t *distances; // nullptr: the preparation stops
    const char16_t *shares;
};

// Haul takes five numbers and terrain eight. Zero entries are left out, all zeros give empty text,
// and a wrong count or a non-numeric field fails.
const ParameterCase ParameterCases[] = {
    {u"0,5,0,0,0", u"100,0,0,0,0,0,0,0", u"汽车运距5.00公里", u"平地100%"},
    {u"0,0,0,0,0", u"0,0,0,0,0,0,0,0", u"", u""},
    {u"0.5,12,0,0,1.25", u"0,0,0,0,0,0,40,60", u"人力运距0.50公里、汽车运距12.00公里、索道运距1.25公里",
     u"河网40%、沙漠60%"},
    {u"1,2", u"0,0,0,0,0,0,0,0", nullptr, nullptr},
    {u"a,0,0,0,0", u"0,0,0,0,0,0,0,0", nullptr, nullptr},
    {u"0,0,0,0,0", u"50,50", nullptr, nullptr},
};

TEST_F(ReportVariablesTest, HaulDistancesAndTerrainOfTheFirstSubProject)
{
    for (const ParameterCase &c : ParameterCases) {
        // The loop runs in one fixture, so each case rewrites 7's parameters before preparing.
        exec(u"update GCCS set csValue=? where GCID=7 and csName='xxGDYL'"_s, {QString::fromUtf16(c.haul)});
        exec(u"update GCCS set csValue=? where GCID=7 and csName='xxDXBL'"_s, {QString::fromUtf16(c.terrain)});
        ReportVariables variables;
        QString error;
        const bool done = addNotesVariables(db, {7}, 0, 2, variables, &error);
        if (c.distances == nullptr) {
            EXPECT_FALSE(done) << QString::fromUtf16(c.haul).toStdString();
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(done) << error.toStdString();
        EXPECT_EQ(values(variables, {u"GDYS"_s, u"DXDM"_s}),
                  (QStringList{QString::fromUtf16(c.distances), QString::fromUtf16(c.shares)}));
    }
}

TEST_F(ReportVariablesTest, FeeRatesOfOneSheet)
{
    exec(u"insert into QFB(GCID,ZLB,XM,lsDW,lsSL) values(7,2,'临时设施费','%',10),(7,2,'利润','%',4.5),"
         "(7,2,'税金','元',3.41),(7,1,'企业管理费','%',50),(8,2,'企业管理费','%',60),(7,2,'住房公积金','%',0)"_s);
    ReportVariables variables;
    QString error;
    ASSERT_TRUE(addFeeRateVariables(db, 7, 2, variables, &error)) << error.toStdString();
    QStringList names;
    for (int n = 10; n <= 21; ++n)
        names.append(u"XS"_s + QString::number(n));
    EXPECT_EQ(values(variables, names),
              (QStringList{u"(10%)"_s, QString(), QString(), QString(), QString(), QString(), QString(), u"(0%)"_s,
                           QString(), QString(), u"(4.5%)"_s, QString()}));
}

} // namespace
