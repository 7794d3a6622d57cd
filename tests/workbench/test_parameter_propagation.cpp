// Template rows and rates that a sub-project takes when its parameters change.
#include "core/data/uDM.h"
#include "workbench/engine/KindChange.h"
#include "workbench/engine/ParameterPropagation.h"
#include "workbench/project/ProjectDocument.h"

#include "OpenProjectTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

QString sourceText(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(KOVA_SOURCE_DIR "/resources/sql/") + name));
}

class ParameterPropagationTest : public OpenProjectTest
{
protected:
    // Adds the quota libraries before creating the sub-project. A fatal failure in SetUp stops the
    // test body from running, so no test runs with gcid still 0.
    void SetUp() override
    {
        ASSERT_TRUE(fixture.addQuotaLibraries());
        // createProject returns an empty optional when it cannot create the project. The id it
        // returns keys every query helper below.
        const std::optional<int> first = project.createProject(u"测试工程"_s);
        ASSERT_TRUE(first.has_value());
        gcid = *first;
    }

    // A fee (".bqf") or other-cost (".btf") template whose lines carry the template's name in SM.
    void makeTemplate(const QString &folder, const QString &name, bool fee)
    {
        // The scratch database sits in the user data folder and is deleted first, so each template
        // starts from an empty schema, not from the previous template's lines.
        const QString scratch = fixture.userDataPath() + u"scratch.db"_s;
        QFile::remove(scratch);
        // The fee schema holds the QFB table and the other-cost schema holds QTF. The insert below
        // picks its table by the same flag.
        ASSERT_TRUE(makeDatabase(scratch, {sourceText(fee ? u"fee_template_schema.sql"_s
                                                           : u"other_cost_template_schema.sql"_s)}));
        {
            // The inner braces close this connection before EncDataFile reads the scratch file.
            const OpenedDatabase db(scratch);
            // Each line is code, name, formula and remark. The remark is filled only on the third
            // line.
            const QList<QStringList> lines = {{u"01"_s, u"直接费"_s, u"人工费+材料费"_s, QString()},
                                              {u"02"_s, u"冬雨季施工增加费"_s, u"人工费×0%"_s, QString()},
                                              {u"03"_s, u"税金"_s, u"直接费×3%"_s, u"营业税及附加"_s}};
            // The pre-increment numbers PX from 1, so PX order matches list order.
            int px = 0;
            for (const QStringList &line : lines) {
                // statementError returns an empty string on success, so each insert is asserted.
                // ZLID and FLID both get the code, making every line its own parent. XH is an
                // empty literal, and the formula is bound to both YJ and bzYJ.
                ASSERT_EQ(statementError(db.connection(),
                                         u"insert into %1(ZLID,FLID,XH,XM,YJ,BeiZhu,SM,PX,bzYJ) values(?,?,'',?,?,?,?,?,?)"_s
                                             .arg(fee ? u"QFB"_s : u"QTF"_s),
                                         {line[0], line[0], line[1], line[2], line[3], name, ++px, line[2]}),
                          QString());
            }
        }
        // The encrypted copy goes to QuotaLibPath/标准费用/<folder>/<name> plus the extension, which
        // is where propagation looks for templates.
        const QString extension = fee ? u".bqf"_s : u".btf"_s;
        ASSERT_TRUE(fixture.dm().EncDataFile(scratch, QuotaLibPath + u"标准费用/"_s + folder + u"/"_s + name + extension,
                                             true));
    }

    // Builds five fee templates and two other-cost templates: three sheet kinds for the substation
    // renovation and two for overhead-line renovation.
    void makeRenovationTemplates()
    {
        for (const QString &name : {u"变电技改_变电工程_1建筑取费表"_s, u"变电技改_变电工程_2安装取费表"_s,
                                    u"变电技改_变电工程_3拆除取费表"_s, u"线路技改_架空_1架空取费表"_s,
                                    u"线路技改_架空_2拆除取费表"_s})
            makeTemplate(u"取费文件"_s, name, true);
        for (const QString &name : {u"变电技改_变电工程_其他费"_s, u"线路技改_架空_其他费"_s})
            makeTemplate(u"其他费文件"_s, name, false);
    }

    // Builds the input for the test's sub-project with province 河南省 and an empty price-adjustment
    // document. Tests change the parameters afterwards.
    PropagationInput input(const QString &kind, const QString &engineering)
    {
        PropagationInput in;
        in.gcid = gcid;
        in.fields.kind = kind;
        in.fields.engineering = engineering;
        in.quotaLibPath = QuotaLibPath;
        in.province = u"河南省"_s;
        in.parameters.priceAdjustment = QString();
        return in;
    }

    // A fresh ParameterPropagation runs on each call against the open document. An empty returned
    // list means nothing was reported.
    QStringList propagate(const PropagationInput &in, const PropagationMarks &marks)
    {
        ParameterPropagation propagation(fixture.dm(), document.connection(), in);
        propagation.apply(marks);
        return propagation.messages();
    }

    // Statements on the sub-project: its key is the first value.
    QList<QVariantList> rows(const QString &sql, const QVariantList &more = {})
    {
        // gcid is prepended to the bound values, so the first placeholder in every statement must
        // be the GCID filter.
        return readRows(document.connection(), sql, QVariantList{gcid} + more);
    }
    QStringList lines(const QString &sql, const QVariantList &more = {})
    {
        return readLines(document.connection(), sql, QVariantList{gcid} + more);
    }

    // The first cell a statement on the sub-project reads.
    QString text(const QString &sql)
    {
        const QList<QVariantList> found = rows(sql);
        return found.isEmpty() ? u"<none>"_s : found.first().first().toString();
    }

    // "group:count" per group of a table of the sub-project, e.g. "2:20".
    QStringList counts(const QString &table, const QString &group = u"ZLB"_s)
    {
        // The group expression goes into both the select and the group by, so it may be a
        // concatenation such as "ZLB||YJ". Rows sort by that text, so sheet kind 1 comes before 2.
        return lines(u"select %1||':'||count(*) from %2 where GCID=? group by %1 order by %1"_s.arg(group, table));
    }

    // The lines of a table of a quota book in the quota folder, as "sheet kind:count" for a sheet kind.
    QString bookLines(const QString &book, int sheetKind)
    {
        const QString copy = fixture.dm().DecDataFile(QuotaLibPath + book + u".bde"_s);
        const QString count = readLines(OpenedDatabase(copy).connection(), u"select count(*) from deTM"_s).join(u',');
        QFile::remove(copy);
        return u"%1:%2"_s.arg(sheetKind).arg(count);
    }

    // Stays 0 until SetUp stores the new sub-project's id.
    int gcid = 0;
};

// What a kind of project loads, each line named by where it comes from.
struct KindCase {
    // kind and engineering are also looked up by index in FXMCItems and GCLXItems to derive the
    // expected other-fee template name.
    QString kind;
    QString engineering;
    QStringList fees;         // QFB lines by sheet kind: the three lines of each test template
    QStringList feeSources;   // "sheet kind|template" whose lines each sheet kind's fee lines are
    QStringList divisions;    // GCL division rows (names in order)
    QStringList materials;    // "sheet kind/row kind|LX": ZSTZ lines that are the system lines of LX
    QStringList differences;  // sheet kinds whose BZJC lines are the system lines of that sheet kind
    QStringList headers;      // BZJC header lines "sheet kind|XH|XM"
    QStringList adjustments;  // "sheet kind|book": DETZ lines that are the book's adjustment lines
};

// Each case is propagated twice with the same marks. Both runs must report nothing, and the counts
// checked afterwards prove the second run replaced the lines rather than adding to them.
TEST_F(ParameterPropagationTest, FirstSetUpLoadsTheTemplatesOfTheKindsOnce)
{
    makeRenovationTemplates();
    makeTemplate(u"取费文件"_s, u"线路检修_架空_取费表"_s, true);
    makeTemplate(u"其他费文件"_s, u"线路检修_架空_其他费"_s, false);
    // The three cases cover one maintenance kind and two renovation kinds. Their sheet kinds
    // differ: 2 alone, 1 to 3, and 2 to 3.
    const std::vector<KindCase> cases = {
        {u"检修工程"_s, u"架空线路"_s, {u"2:3"_s}, {u"2|线路检修_架空_取费表"_s}, {u"线路检修工程"_s, u"杆塔检修"_s, u"导线检修"_s, u"其他"_s, u"其他项目"_s},
         {u"2/43|3"_s}, {u"2"_s}, {u"2|一|检修工程"_s}, {u"2|2010检修定额"_s}},
        {u"技改工程"_s, u"变电工程"_s, {u"1:3"_s, u"2:3"_s, u"3:3"_s},
         {u"1|变电技改_变电工程_1建筑取费表"_s, u"2|变电技改_变电工程_2安装取费表"_s, u"3|变电技改_变电工程_3拆除取费表"_s},
         {u"变电工程"_s, u"主变压器系统"_s, u"主变压器"_s, u"配电装置"_s, u"其他"_s, u"其他项目"_s},
         {u"1/33|1"_s, u"1/43|2"_s, u"2/33|1"_s, u"2/43|2"_s}, {u"1"_s, u"2"_s, u"3"_s},
         {u"1|一|建筑工程"_s, u"2|二|安装工程"_s, u"3|三|拆除工程"_s},
         {u"1|2010技改定额"_s, u"2|2010技改定额"_s, u"3|2010拆除定额"_s}},
        {u"技改工程"_s, u"架空线路"_s, {u"2:3"_s, u"3:3"_s}, {u"2|线路技改_架空_1架空取费表"_s, u"3|线路技改_架空_2拆除取费表"_s},
         {u"架空线路工程"_s, u"基础工程"_s, u"杆塔工程"_s, u"架线工程"_s, u"其他"_s, u"其他项目"_s}, {u"2/33|1"_s, u"2/43|2"_s}, {u"2"_s, u"3"_s},
         {u"2|一|安装工程"_s, u"3|二|拆除工程"_s}, {u"2|2010技改定额"_s, u"3|2010拆除定额"_s}},
    };
    // The file listing taken before any run is compared at the end to prove that every decrypted
    // working copy was deleted.
    const QStringList filesBefore = QDir(UserDataPath).entryList(QDir::Files);
    for (const KindCase &c : cases) {
        SCOPED_TRACE(QString(c.kind + c.engineering).toStdString());
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(propagate(input(c.kind, c.engineering), {7}), QStringList());
        EXPECT_EQ(counts(u"QFB"_s), c.fees);
        // makeTemplate writes the template name into SM, so the distinct sheet kind and SM pairs
        // of the 直接费 line show which template fed each sheet kind.
        EXPECT_EQ(lines(u"select distinct ZLB,SM from QFB where GCID=? and XM='直接费' order by ZLB"_s), c.feeSources);
        // Three QTF lines means exactly one other-cost template was loaded, even after two runs.
        EXPECT_EQ(text(u"select count(*) from QTF where GCID=?"_s), u"3"_s);
        EXPECT_EQ(lines(u"select XM from GCL where GCID=? and SJLB between 0 and 9 order by HFPX"_s), c.divisions);
        QStringList materialGroups;
        // Each "group|LX" entry compares that group's ZSTZ lines, in PX order, with the system
        // rows of type LX.
        for (const QString &material : c.materials) {
            const QString group = material.section(u'|', 0, 0);
            materialGroups.append(group);
            EXPECT_EQ(lines(u"select XM from ZSTZ where GCID=? and ZLB||'/'||SJLB=? order by PX"_s, {group}),
                      readLines(document.connection(), u"select XM from sys.glZSTZ where LX=? order by PX"_s,
                                {material.section(u'|', 1)}))
                << material.toStdString();
        }
        // This proves no other ZSTZ group exists. It also requires each case to list its material
        // groups in sorted order.
        EXPECT_EQ(lines(u"select distinct ZLB||'/'||SJLB from ZSTZ where GCID=? order by 1"_s), materialGroups);
        EXPECT_EQ(lines(u"select distinct ZLB from BZJC where GCID=? order by ZLB"_s), c.differences);
        // Each sheet kind's BZJC lines must match the system lines of that sheet kind, code for
        // code, in PX order.
        for (const QString &sheet : c.differences)
            EXPECT_EQ(lines(u"select ZLID from BZJC where GCID=? and ZLB=? order by PX"_s, {sheet}),
                      readLines(document.connection(), u"select ZLID from sys.glBZJC where ZLB=? order by PX"_s, {sheet}))
                << sheet.toStdString();
        EXPECT_EQ(lines(u"select ZLB,XH,XM from BZJC where GCID=? and SJLB=1 order by ZLB"_s), c.headers);
        QStringList adjustments;
        for (const QString &adjustment : c.adjustments)
            adjustments.append(bookLines(adjustment.section(u'|', 1), adjustment.section(u'|', 0, 0).toInt()));
        EXPECT_EQ(counts(u"DETZ"_s), adjustments);
        // The qtBM parameter must hold the other-fee template name derived from the list indexes
        // of the kind and the engineering.
        EXPECT_EQ(text(u"select csValue from GCCS where GCID=? and csName='qtBM'"_s),
                  ParameterPropagation::otherFeeTemplateName(static_cast<int>(FXMCItems.indexOf(c.kind)),
                                                             static_cast<int>(GCLXItems.indexOf(c.engineering))));
    }
    // The working copies of templates and quota books are gone.
    EXPECT_EQ(QDir(UserDataPath).entryList(QDir::Files), filesBefore);
}

// Moving from substation to overhead line drops sheet kind 1. Sheet kind 2 is reloaded from the
// overhead template, and qfBM3 records the overhead demolition template.
TEST_F(ParameterPropagationTest, ChangingTheEngineeringKindReloadsOnlyItsSheetKinds)
{
    makeRenovationTemplates();
    ASSERT_EQ(propagate(input(u"技改工程"_s, u"变电工程"_s), {7}), QStringList());
    ASSERT_EQ(propagate(input(u"技改工程"_s, u"架空线路"_s), {7}), QStringList());
    EXPECT_EQ(counts(u"QFB"_s), (QStringList{u"2:3"_s, u"3:3"_s}));
    EXPECT_EQ(text(u"select group_concat(distinct SM) from QFB where GCID=? and ZLB=2"_s),
              u"线路技改_架空_1架空取费表"_s);
    EXPECT_EQ(text(u"select csValue from GCCS where GCID=? and csName='qfBM3'"_s), u"线路技改_架空_2拆除取费表"_s);
}

TEST_F(ParameterPropagationTest, AMissingTemplateIsReportedAndLeavesItsLinesAsTheyWere)
{
    makeRenovationTemplates();
    const PropagationInput renovation = input(u"技改工程"_s, u"变电工程"_s);
    ASSERT_EQ(propagate(renovation, {7}), QStringList());
    // The direct-cost lines and all other-cost lines are marked by hand, so lines the propagation
    // did not rewrite can be recognised afterwards.
    exec(u"update QFB set YJ='手工' where GCID=? and XM='直接费'"_s, {gcid});
    exec(u"update QTF set YJ='手工' where GCID=?"_s, {gcid});
    const QString fee = QuotaLibPath + u"标准费用/取费文件/变电技改_变电工程_2安装取费表.bqf"_s;
    const QString other = QuotaLibPath + u"标准费用/其他费文件/变电技改_变电工程_其他费.btf"_s;
    ASSERT_TRUE(QFile::remove(fee));
    ASSERT_TRUE(QFile::remove(other));

    // Each mark value reports its own missing file with the full path. The other fee templates are
    // still processed.
    EXPECT_EQ(propagate(renovation, {21}), QStringList{u"取费文件［"_s + fee + u"］不存在，请检查。"_s});
    EXPECT_EQ(propagate(renovation, {22}), QStringList{u"其他费文件［"_s + other + u"］不存在，请检查。"_s});

    // Sheet kinds 1 and 3 were reloaded; sheet kind 2 and the other costs kept the user's lines.
    EXPECT_EQ(counts(u"QFB"_s), (QStringList{u"1:3"_s, u"2:3"_s, u"3:3"_s}));
    // Sheet kinds 1 and 3 get the template's 直接费 formula back, but sheet kind 2 keeps 手工. The
    // winter and tax lines show 2.1% and 3.41% instead of the template's 0% and 3%, so those rates
    // are rewritten after the lines are loaded.
    EXPECT_EQ(counts(u"QFB"_s, u"ZLB||YJ"_s),
              (QStringList{u"1人工费+材料费:1"_s, u"1人工费×2.1%:1"_s, u"1直接费×3.41%:1"_s, u"2人工费×2.1%:1"_s,
                           u"2手工:1"_s, u"2直接费×3.41%:1"_s, u"3人工费+材料费:1"_s, u"3人工费×1%:1"_s,
                           u"3直接费×3.41%:1"_s}));
    EXPECT_EQ(counts(u"QTF"_s, u"YJ"_s), QStringList{u"手工:3"_s});
}

// This test creates no templates of its own. It runs on the maintenance templates already in the
// quota folder.
TEST_F(ParameterPropagationTest, BatchReloadOfOtherCostsKeepsTheLinesUnder01)
{
    const PropagationInput maintenance = input(u"检修工程"_s, u"架空线路"_s);
    ASSERT_EQ(propagate(maintenance, {7}), QStringList());
    const QString under01 = u"select ZLID from QTF where GCID=? and FLID='01' order by ZLID"_s;
    const QString others = u"select ZLID,YJ from QTF where GCID=? and FLID<>'01' order by ZLID"_s;
    const QStringList kept = lines(under01);
    const QStringList fromTemplate = lines(others);
    ASSERT_FALSE(kept.isEmpty());
    exec(u"update QTF set YJ='手工' where GCID=? and FLID in ('01','02')"_s, {gcid});
    ASSERT_EQ(propagate(maintenance, {22}), QStringList());
    EXPECT_EQ(lines(under01), kept);
    EXPECT_EQ(lines(u"select distinct YJ from QTF where GCID=? and FLID='01'"_s), QStringList{u"手工"_s});
    EXPECT_EQ(lines(others), fromTemplate);
}

TEST_F(ParameterPropagationTest, WinterRateFollowsTheRegionClassOfTheEngineeringKind)
{
    makeRenovationTemplates();
    struct Case {
        QString kind, engineering, region;
        QStringList rates; // sheet kind and formula of 冬雨季施工增加费
    };
    const std::vector<Case> cases = {
        {u"检修工程"_s, u"架空线路"_s, u"Ⅲ类"_s, {u"2 人工费×2.9%"_s}},
        // The rows of other engineering kinds in the rate table do not overwrite this one's.
        {u"技改工程"_s, u"架空线路"_s, u"Ⅱ类"_s, {u"2 人工费×2.4%"_s, u"3 人工费×1%"_s}},
        {u"技改工程"_s, u"变电工程"_s, u"Ⅴ类"_s, {u"1 人工费×3.6%"_s, u"2 人工费×3.6%"_s, u"3 人工费×1.6%"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.kind + c.engineering + c.region).toStdString());
        PropagationInput in = input(c.kind, c.engineering);
        ASSERT_EQ(propagate(in, {7}), QStringList());
        // After the initial load, only the region changes, and the run uses marks whose second
        // member is true.
        in.parameters.region = c.region;
        ASSERT_EQ(propagate(in, {0, true}), QStringList());
        QStringList rates;
        for (const QVariantList &row : rows(u"select ZLB,YJ,bzYJ from QFB where GCID=? and XM='冬雨季施工增加费' "
                                            "order by ZLB"_s)) {
            // The propagated formula is written to both YJ and bzYJ.
            EXPECT_EQ(row[1], row[2]);
            rates.append(row[0].toString() + u" "_s + row[1].toString());
        }
        EXPECT_EQ(rates, c.rates);
    }
}

TEST_F(ParameterPropagationTest, TaxRateFollowsTheProjectClass)
{
    PropagationInput in = input(u"检修工程"_s, u"架空线路"_s);
    ASSERT_EQ(propagate(in, {7}), QStringList());
    // std::map visits its keys in sorted order. Each category must rewrite the tax line in both
    // QFB and BZJC, with only the rate differing.
    for (const auto &[category, rate] : std::map<QString, QString>{{u"市区"_s, u"3.48"_s}, {u"乡村"_s, u"3.28"_s}}) {
        in.parameters.category = category;
        ASSERT_EQ(propagate(in, {0, false, false, true}), QStringList());
        EXPECT_EQ(text(u"select YJ||'|'||bzYJ from QFB where GCID=? and XM='税金'"_s),
                  u"(检修直接费+措施费+间接费+利润)×%1%|(检修直接费+措施费+间接费+利润)×%1%"_s.arg(rate));
        EXPECT_EQ(text(u"select YJ||'|'||bzYJ from BZJC where GCID=? and XM='税金'"_s),
                  u"小计×%1%|小计×%1%"_s.arg(rate));
    }
}

TEST_F(ParameterPropagationTest, SpecialRegionSetsItsRateAndOneSupervisionFactor)
{
    PropagationInput in = input(u"检修工程"_s, u"架空线路"_s);
    ASSERT_EQ(propagate(in, {7}), QStringList());
    // High altitude is applied twice so a repeat run cannot stack a second ×1.1 on the supervision
    // fee. Hot regions keep the factor; the cold and general regions remove it.
    const std::vector<std::array<QString, 3>> steps = {
        {u"高海拔地区"_s, u"人工费×10%"_s, u"检修工程费×1.5%×1.1"_s},
        {u"高海拔地区"_s, u"人工费×10%"_s, u"检修工程费×1.5%×1.1"_s},
        {u"酷热地区"_s, u"人工费×7%"_s, u"检修工程费×1.5%×1.1"_s},
        {u"高纬度寒冷地区"_s, u"人工费×6%"_s, u"检修工程费×1.5%"_s},
        {u"一般地区"_s, u"人工费×0%"_s, u"检修工程费×1.5%"_s},
    };
    for (const auto &[area, rate, supervision] : steps) {
        SCOPED_TRACE(area.toStdString());
        in.parameters.specialArea = area;
        ASSERT_EQ(propagate(in, {0, false, false, false, true}), QStringList());
        EXPECT_EQ(text(u"select YJ||'|'||bzYJ from QFB where GCID=? and XM='特殊地区施工增加费'"_s),
                  rate + u"|"_s + rate);
        EXPECT_EQ(text(u"select YJ||'|'||bzYJ from QTF where GCID=? and XM='工程监理费'"_s),
                  supervision + u"|"_s + supervision);
    }
    // A rate that merely begins with 1.1 is not the region's factor.
    exec(u"update QTF set YJ='检修工程费×1.15%' where GCID=? and XM='工程监理费'"_s, {gcid});
    in.parameters.specialArea = u"高纬度寒冷地区"_s;
    ASSERT_EQ(propagate(in, {0, false, false, false, true}), QStringList());
    EXPECT_EQ(text(u"select YJ from QTF where GCID=? and XM='工程监理费'"_s), u"检修工程费×1.15%"_s);
}

TEST_F(ParameterPropagationTest, PriceDifferenceRatesFollowTheDocumentProvinceAndVoltage)
{
    struct Case {
        QString document, province, voltage;
        QString labour, material, machine;
    };
    // In the last two cases no rate applies: either the document has no row for that province and
    // voltage, or no document is set. All three adjustment formulas are then empty.
    const std::vector<Case> cases = {
        {u"豫电定〔2013〕2号"_s, u"河南省"_s, u"220kV"_s, u"定额人工费×15.1%"_s, u"定额材料费×2.9%"_s,
         u"定额机械费×2.9%"_s},
        {u"电定造〔2011〕6号"_s, u"河南省"_s, u"110kV及以下"_s, u"定额人工费×12.3%"_s, QString(), QString()},
        // Of a document's rows that apply, the first gives the rate.
        {u"电定造〔2011〕6号"_s, u"江西省"_s, u"110kV及以下"_s, u"定额人工费×11.8%"_s, QString(), QString()},
        {u"电定造〔2009〕10号"_s, u"湖北省"_s, u"220kV"_s, u"定额人工费×8.5%"_s, QString(), QString()},
        {u"豫电定〔2013〕2号"_s, u"湖北省"_s, u"500kV"_s, QString(), QString(), QString()},
        {QString(), u"河南省"_s, u"220kV"_s, QString(), QString(), QString()},
    };
    PropagationInput in = input(u"检修工程"_s, u"架空线路"_s);
    ASSERT_EQ(propagate(in, {7}), QStringList());
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.document + c.province + c.voltage).toStdString());
        in.parameters.priceAdjustment = c.document;
        in.parameters.voltage = c.voltage;
        in.province = c.province;
        // Marks with the third member true recompute only the price-difference adjustment lines.
        ASSERT_EQ(propagate(in, {0, false, true}), QStringList());
        QStringList formulas;
        for (const QVariantList &row : rows(u"select YJ,bzYJ,BeiZhu from BZJC where GCID=? and XM like '%费调整' "
                                            "order by PX"_s)) {
            // Every adjustment line carries the same formula in YJ and bzYJ, and the document name
            // in BeiZhu. Three lines always exist, ordered by PX.
            EXPECT_EQ(row[0], row[1]);
            EXPECT_EQ(row[2].toString(), c.document);
            formulas.append(row[0].toString());
        }
        EXPECT_EQ(formulas, (QStringList{c.labour, c.material, c.machine}));
    }
}

TEST_F(ParameterPropagationTest, TerrainWeightsTheFactorsAndSwitchesOffTensionStringing)
{
    PropagationInput in = input(u"检修工程"_s, u"架空线路"_s);
    ASSERT_EQ(propagate(in, {7}), QStringList());
    // A hand-written HJ on the first DETZ row survives the terrain run, while the other rows' HJ
    // formulas are rewritten. CLHJ stays NULL on every row.
    exec(u"update DETZ set HJ='人工+机械' where GCID=? and PX=1"_s, {gcid});
    // The terrain has eight shares summing to 100. The marks' sixth member selects the terrain
    // step.
    in.parameters.terrain = {40, 30, 30, 0, 0, 0, 0, 0};
    ASSERT_EQ(propagate(in, {0, false, false, false, false, true}), QStringList());
    // 丘陵 30% and 山地 30%: 0.2×30+0.5×30 = 21, 0.15×30+0.4×30 = 16.5, 0.1×30+0.25×30 = 10.5.
    EXPECT_EQ(lines(u"select HJ,RGHJ,ifnull(CLHJ,'null'),JXHJ,TZ,bzRGHJ=RGHJ and bzJXHJ=JXHJ from DETZ where GCID=? "
                    "order by PX"_s),
              (QStringList{u"人工+机械|人工×21%|null|机械×21%|1|1"_s,
                           u"(人工+机械)×16.5%|人工×16.5%|null|机械×16.5%|1|1"_s,
                           u"(人工+机械)×10.5%|人工×10.5%|null|机械×10.5%|0|1"_s}));
}

TEST_F(ParameterPropagationTest, DivisionReloadKeepsRowsAndFlagsTheDivisionsThatHoldThem)
{
    makeRenovationTemplates();
    // A quota row and a material row are placed under HF0102 before the first load. Two runs must
    // leave them under their division.
    exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,XM) values(?,2,33,'DE1','HF0102','定额行')"_s, {gcid});
    exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,MC) values(?,2,43,'SB1','HF0102','设备行')"_s, {gcid});
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(propagate(input(u"技改工程"_s, u"变电工程"_s), {7}), QStringList());
    // DE1 takes HFPX 4, the order of its division HF0102, and sorts before it only because of the
    // ZLID tie-break.
    EXPECT_EQ(lines(u"select ZLID,SJLB,HFSJ1,HFSJ2,HFPX from GCL where GCID=? order by HFPX,ZLID"_s),
              (QStringList{u"HF01|0|0|1|1"_s, u"HF0101|1|0|0|2"_s, u"HF010101|2|0|0|3"_s, u"DE1|33|0|0|4"_s,
                           u"HF0102|1|0|1|4"_s, u"HF99|0|0|1|98"_s, u"HF9901|1|0|0|99"_s}));
    // ZCSB flags HFSJ4 on the listed division codes, the same set that GCL flags with HFSJ2 above.
    EXPECT_EQ(text(u"select group_concat(ZLID||':'||HFSJ4,',') from (select ZLID,HFSJ4 from ZCSB where GCID=? and "
                   "HFSJ4<>0 order by ZLID)"_s),
              u"HF01:1,HF0102:1,HF99:1"_s);
    EXPECT_EQ(text(u"select HFPX from ZCSB where GCID=? and ZLID='SB1'"_s), u"4"_s);
}

// 变电工程 to 架空线路: the rows under 1 主变压器 (gone) and 二 配电装置 (HF0102, now 杆塔工程) go
// under the new tree's last leaf 其他项目 with its order, as the material under HF0102 does; the
// row under 其他项目, which the new tree has under the same name, and the row under a code the
// former tree lacked (HF0103, now 架线工程) stay.
TEST_F(ParameterPropagationTest, RowsOfDivisionsTheNewTreeLacksGoUnderItsLastLeaf)
{
    makeRenovationTemplates();
    ASSERT_EQ(propagate(input(u"技改工程"_s, u"变电工程"_s), {7}), QStringList());
    // One row per case described above: under 主变压器, under HF0102, under 其他项目, and sheet kind 1
    // under HF0103.
    exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,XM,PX) values(?,2,33,'00001','HF010101','主变',1),"
         "(?,2,33,'00002','HF0102','开关',2),(?,2,33,'00003','HF9901','杂项',3),(?,1,33,'00004','HF0103','基础',1)"_s,
         {gcid, gcid, gcid, gcid});
    exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,MC,PX) values(?,2,43,'SB1','HF0102','断路器',1)"_s, {gcid});

    ASSERT_EQ(propagate(input(u"技改工程"_s, u"架空线路"_s), {7}), QStringList());
    EXPECT_EQ(lines(u"select ZLID,FLID,HFPX from GCL where GCID=? and SJLB=33 order by ZLID"_s),
              (QStringList{u"00001|HF9901|99"_s, u"00002|HF9901|99"_s, u"00003|HF9901|99"_s, u"00004|HF0103|4"_s}));
    EXPECT_EQ(lines(u"select FLID,HFPX from ZCSB where GCID=? and SJLB=43"_s), QStringList{u"HF9901|99"_s});
    // After the move only HF01, HF99 and HF9901 are flagged as holding rows, since every moved row
    // now sits under HF9901.
    EXPECT_EQ(lines(u"select ZLID from GCL where GCID=? and SJLB<33 and HFSJ2<>0 order by HFPX"_s),
              (QStringList{u"HF01"_s, u"HF99"_s, u"HF9901"_s}));

    // Loaded again for the same kinds, every row keeps its division.
    const QStringList rows = lines(u"select ZLID,FLID,HFPX from GCL where GCID=? and SJLB=33 order by ZLID"_s);
    ASSERT_EQ(propagate(input(u"技改工程"_s, u"架空线路"_s), {7}), QStringList());
    EXPECT_EQ(lines(u"select ZLID,FLID,HFPX from GCL where GCID=? and SJLB=33 order by ZLID"_s), rows);
}

// The question before a change of the kinds names what becomes of the quantities; no question
// when the kinds stay or there are none.
TEST_F(ParameterPropagationTest, ChangingTheKindsOfASubProjectWithQuantitiesIsExplained)
{
    const auto fields = [](const QString &kind, const QString &engineering) {
        SubProjectFields f;
        f.kind = kind;
        f.engineering = engineering;
        return f;
    };
    const SubProjectFields substation = fields(u"技改工程"_s, u"变电工程"_s);
    QString error;
    // With no quantities yet, a change of kinds gives an empty warning.
    EXPECT_EQ(KindChange::warning(document.connection(), gcid, substation, fields(u"技改工程"_s, u"架空线路"_s), &error),
              QString());
    // Four GCL rows and one ZCSB row go into sheet kinds 1 to 3. The expected warning counts three
    // quota rows.
    exec(u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,XM) values(?,1,33,'00001','HF0101','基础'),"
         "(?,2,33,'00002','HF0102','开关'),(?,3,33,'00003','HF0102','拆除'),(?,2,33,'LS00004','HF0102','')"_s,
         {gcid, gcid, gcid, gcid});
    exec(u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,MC) values(?,1,33,'ZC1','HF0101','钢筋')"_s, {gcid});
    EXPECT_EQ(KindChange::warning(document.connection(), gcid, substation, substation, &error), QString());

    // Overhead line drops the building page. Its quota row 00001 and material ZC1 are the one
    // quota row and one material counted in the last sentence.
    EXPECT_EQ(KindChange::warning(document.connection(), gcid, substation, fields(u"技改工程"_s, u"架空线路"_s), &error),
              u"该分项工程已有工程量：定额3条，主材设备1条。\n"
              "更改后将按新的类型重新载入取费表、其他费用、分部分项和定额调整。\n"
              "原分部分项中的定额和主材设备，凡新分部分项中没有同名分部分项的，归入［其他项目］，请核对后重新归类。\n"
              "建筑工程量页将不再显示，其中定额1条、主材设备1条不再计入造价（改回原类型后恢复）。\n"
              "是否更改？"_s);
    // Maintenance substation drops the demolition page, which holds quota row 00003 and no
    // material. It also drops the building page.
    const QString maintenance =
        KindChange::warning(document.connection(), gcid, substation, fields(u"检修工程"_s, u"变电工程"_s), &error);
    EXPECT_TRUE(maintenance.contains(u"\n拆除工程量页将不再显示，其中定额1条、主材设备0条不再计入造价"_s))
        << maintenance.toStdString();
    EXPECT_TRUE(maintenance.contains(u"\n建筑工程量页将不再显示"_s));
    // 通信工程 shows the same pages.
    EXPECT_FALSE(KindChange::warning(document.connection(), gcid, substation, fields(u"技改工程"_s, u"通信工程"_s), &error)
                     .contains(u"页将不再显示"_s));
    // No call reported an error through the out parameter.
    EXPECT_EQ(error, QString());
}

TEST_F(ParameterPropagationTest, AFailedStatementLeavesTheDivisionRowsAsTheyWere)
{
    const PropagationInput maintenance = input(u"检修工程"_s, u"架空线路"_s);
    ASSERT_EQ(propagate(maintenance, {7}), QStringList());
    // Dropping the system division table makes the division import's statement fail.
    exec(u"drop table sys.glXMHF"_s);
    ParameterPropagation propagation(fixture.dm(), document.connection(), maintenance);
    // Division import runs alone here. It reports exactly one message naming the failed table, and
    // the five division rows from the first load remain unchanged.
    EXPECT_FALSE(propagation.importDivision());
    ASSERT_EQ(propagation.messages().size(), 1);
    EXPECT_TRUE(propagation.messages().first().contains(u"glXMHF"_s)) << propagation.messages().first().toStdString();
    EXPECT_EQ(counts(u"GCL"_s, u"XM"_s), (QStringList{u"其他:1"_s, u"其他项目:1"_s, u"导线检修:1"_s, u"杆塔检修:1"_s,
                                               u"线路检修工程:1"_s}));
}

} // namespace

namespace {

// The program folder holds a sample template for every name the propagation looks for.
TEST(SampleTemplates, EveryKindOfProjectFindsItsTemplates)
{
    // Every combination of the two project kinds and four engineering kinds must find its
    // templates in the program folder. Empty fee template names are skipped; the other-fee name is
    // always checked.
    const QString folder = QStringLiteral(KOVA_PROGRAM_DIR "/定额库/标准费用/");
    for (int projectKind = 0; projectKind < 2; ++projectKind) {
        for (int engineering = 0; engineering < 4; ++engineering) {
            for (const QString &name : ParameterPropagation::feeTemplateNames(projectKind, engineering)) {
                if (name.isEmpty())
                    continue;
                EXPECT_TRUE(QFileInfo::exists(folder + u"取费文件/"_s + name + u".bqf"_s)) << name.toStdString();
            }
            const QString other = ParameterPropagation::otherFeeTemplateName(projectKind, engineering);
            EXPECT_TRUE(QFileInfo::exists(folder + u"其他费文件/"_s + other + u".btf"_s)) << other.toStdString();
        }
    }
}

} // namespace
