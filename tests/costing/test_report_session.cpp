// The report window's work on the computed sample project: the shipped templates, preparing a
// report for every sub-project, the merged preview, and the saved cover and notes pages.
#include "core/settings/ConfigSettings.h"
#include "core/settings/SettingsTables.h"
#include "app/startup/ProgramFolder.h"
#include "costing/print/ReportSession.h"
#include "costing/reports/TemplateFormat.h"
#include "costing/reports/WorkbookExport.h"

#include "SampleProjectTest.h"
#include "WorkbookReadBack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A detail budget on pages 60 mm high: 40 mm inside the margins hold the column header (8 mm),
// three rows of 8 mm and the footer (8 mm). The budget cut at the quota totals has 9 rows for
// sub-project 7 (3 division rows, 4 quota rows, 2 quota totals): 3 pages.
const QByteArray SmallBudget = QByteArrayLiteral(
    "kova-report version=1\n"
    "page width=210 height=60\n"
    "band kind=column-header height=8\n"
    "  memo name=H1 x=0 y=0 w=100 h=8 text=\"项目名称\"\n"
    "band kind=master-data height=8\n"
    "  memo name=Name x=0 y=0 w=100 h=8 text=\"[XMMC]\"\n"
    "  memo name=fyJE1 x=100 y=0 w=50 h=8 text=\"[HJ_FYJE]\"\n"
    "band kind=footer height=8\n"
    "  memo name=PageNo x=0 y=0 w=190 h=8 text=\"第[_PageNo]页 共[_wkt_TotalPages]页\"\n");

const QByteArray SmallCover = QByteArrayLiteral(
    "kova-report version=1\n"
    "band kind=title height=50\n"
    "  memo name=Name x=0 y=0 w=190 h=10 text=\"[GCMC]\" wktModi=yes\n"
    "  memo name=Total x=0 y=10 w=190 h=10 text=\"[GCZJ]元 [GCZJDX]\"\n");

const CatalogueReport Cover{1, u"报表封面"_s, QString(), u"封面"_s, 1, u"01"_s};
const CatalogueReport Notes{2, u"编制说明"_s, QString(), u"编制说明"_s, 2, u"02"_s};
const CatalogueReport Budget{16, u"安装工程预算表"_s, QString(), u"表三甲"_s, 16, u"16"_s};

class ReportSessionTest : public SampleProjectTest
{
protected:
    void SetUp() override
    {
        SampleProjectTest::SetUp();
        recalculate();
        exec(u"insert into GCCS(GCID,csName,csValue) values(7,'xxGDYL','0,5,0,0,0'),(7,'xxDXBL','100,0,0,0,0,0,0,0')"_s);
    }

    ReportSessionSettings settings(const QStringList &gcids = {u"7"_s}) const
    {
        ReportSessionSettings s;
        s.appPath = fixture.appPath();
        s.templateSet = u"测试"_s;
        s.detailCut = true;
        s.gcids = gcids;
        s.amountDecimals = 2;
        return s;
    }

    void writeTemplate(const QString &name, const QByteArray &text)
    {
        ASSERT_TRUE(writeFile(fixture.appPath() + u"Report/测试/技改工程/"_s + name + u".rmf"_s, text));
    }

    // A second sub-project 8 with the computed budget rows of 7.
    void addSecondSubProject()
    {
        exec(u"insert into JBXX(ID,XM,GCMC,GCLX,PX) values(8,0,'二期','架空线路',2)"_s);
        exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XH,XMMC,HJ_FYJE,HFPX,PX) "
             "select 8,ZLB,SJLB,ZLID,FLID,XH,XMMC,HJ_FYJE,HFPX,PX from pYSB where GCID=7"_s);
    }

    static QStringList texts(const reports::PreparedReport &report, int page, const QString &object)
    {
        QStringList found;
        for (const reports::PreparedObject &o : report.pages.at(page).objects) {
            if (o.style().name == object)
                found.append(report.displayText(o));
        }
        return found;
    }

    static QStringList worksheetMarks(const reports::PreparedReport &report)
    {
        QStringList marks;
        for (const reports::PreparedPage &page : report.pages)
            marks.append(page.worksheetName);
        return marks;
    }

    QSqlDatabase system() { return fixture.dm().acSys(); }

    struct ListOption {
        int projectKind;
        bool supplierSplit;
        bool separateTables; // 单列取费及主材设备表
    };

    static QList<ListOption> everyListOption()
    {
        QList<ListOption> options;
        for (int projectKind : {0, 1}) {
            for (bool split : {false, true}) {
                for (bool separate : {false, true})
                    options.append({projectKind, split, separate});
            }
        }
        return options;
    }

    // The listed reports with the material summary's supplier split and the settings' separate
    // fee and material tables (which mark those catalogue rows printed) on or off.
    std::optional<QList<CatalogueReport>> listWith(ReportSession &session, bool split, bool separate)
    {
        exec(u"delete from GCCS where csName='cjJGYG'"_s);
        if (split)
            exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjJGYG','-1')"_s);
        QString error;
        EXPECT_TRUE(SettingsTables::setSummaryReportsPrinted(system(), separate, &error)) << error.toStdString();
        std::optional<QList<CatalogueReport>> listed = session.loadList(&error);
        EXPECT_TRUE(listed) << error.toStdString();
        return listed;
    }

    static QStringList allTexts(const reports::PreparedReport &report)
    {
        QStringList found;
        for (const reports::PreparedPage &page : report.pages) {
            for (const reports::PreparedObject &o : page.objects)
                found.append(report.displayText(o));
        }
        return found;
    }

    static void expectInsideMargins(const reports::PreparedReport &report, const QRectF &printable)
    {
        const QRectF allowed = printable.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
        for (int page = 0; page < report.pageCount(); ++page) {
            for (const reports::PreparedObject &o : report.pages.at(page).objects) {
                EXPECT_TRUE(allowed.contains(o.rect))
                    << o.style().name.toStdString() << " on page " << page + 1 << " at " << o.rect.left() << ","
                    << o.rect.top() << " to " << o.rect.right() << "," << o.rect.bottom();
            }
        }
    }

    // Every memo showing a number has a display format, which gives it the digits its page
    // shows rather than all those of its binary fraction.
    static void expectNumbersFormatted(const reports::PreparedReport &report)
    {
        for (const reports::PreparedPage &page : report.pages) {
            for (const reports::PreparedObject &o : page.objects)
                EXPECT_TRUE(!o.number || o.style().format.isNumber()) << o.style().name.toStdString() << " shows " << o.text.toStdString();
        }
    }

    ReportSessionSettings shippedSettings(const QString &templateSet = ShippedTemplateSets.first()) const
    {
        ReportSessionSettings s = settings();
        s.templateSet = templateSet;
        return s;
    }

    // Every row of the shipped catalogue for a project kind, printed or not, in catalogue order.
    QList<CatalogueReport> wholeCatalogue(int projectKind)
    {
        QList<CatalogueReport> reports;
        QSqlQuery catalogue(system());
        EXPECT_TRUE(catalogue.exec(u"select ID,MC,TJ,GZBM,BJ,BH from glBGBH where LB="_s + QString::number(projectKind)
                                   + u" order by ID"_s));
        while (catalogue.next()) {
            reports.append({catalogue.value(0).toInt(), catalogue.value(1).toString(), catalogue.value(2).toString(),
                            catalogue.value(3).toString(), catalogue.value(4).toInt(), catalogue.value(5).toString()});
        }
        return reports;
    }
};

// Every catalogue row of every template set the settings offer has its template, laid out on
// the set's page, which loads and prepares on the sample project in both project kinds with the
// supplier split and the separate fee and material tables on and off; no memo of any prepared
// page runs past the page's margins, and every number has its format. With the separate tables
// on, the listed detail tables show the equipment (the spare parts of a maintenance project),
// split by supplier or not.
TEST_F(ReportSessionTest, EveryShippedTemplatePreparesInsideItsPage)
{
    ASSERT_TRUE(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), fixture.appPath() + u"Report"_s));
    exec(u"update ZCSB set LY='甲供' where GCID=7 and SJLB=43"_s);
    recalculate();
    ASSERT_EQ(ShippedTemplateSets, (QStringList{u"A4横向模板"_s, u"A4坚向模板"_s}));
    for (const QString &templateSet : ShippedTemplateSets) {
        for (const auto &[projectKind, split, separate] : everyListOption()) {
            SCOPED_TRACE(templateSet.toStdString() + " kind " + std::to_string(projectKind) + " split "
                         + std::to_string(split) + " separate " + std::to_string(separate));
            ReportSessionSettings s = settings();
            s.templateSet = templateSet;
            s.projectKind = projectKind;
            s.detailCut = separate;
            ReportSession session(db, system(), s);
            const std::optional<QList<CatalogueReport>> listed = listWith(session, split, separate);
            ASSERT_TRUE(listed);
            QSet<QString> listedNames;
            for (const CatalogueReport &report : *listed)
                listedNames.insert(report.name);
            QStringList detailTexts;
            for (const CatalogueReport &report : wholeCatalogue(projectKind)) {
                SCOPED_TRACE(report.name.toStdString());
                ASSERT_TRUE(QFileInfo::exists(session.templatePath(report.name)));
                const reports::TemplateLoadResult loaded = reports::loadTemplateFile(session.templatePath(report.name));
                ASSERT_TRUE(loaded.ok) << loaded.error.toString().toStdString();
                EXPECT_EQ(loaded.report.page.landscape, templateSet == u"A4横向模板"_s);
                EXPECT_EQ(loaded.report.page.paperSize, QSizeF(210, 297));
                QString error;
                ASSERT_TRUE(session.choose(report, &error)) << error.toStdString();
                expectInsideMargins(session.pages(), loaded.report.page.printableRect());
                expectNumbersFormatted(session.pages());
                if (report.name.contains(u"明细"_s) && listedNames.contains(report.name))
                    detailTexts += allTexts(session.pages());
            }
            EXPECT_EQ(detailTexts.contains(u"主变压器"_s), separate);
        }
    }
    // The detail budget of the sample shows its figures in the amount format, and the real page
    // count.
    ReportSession session(db, system(), shippedSettings());
    QString error;
    ASSERT_TRUE(session.choose(Budget, &error)) << error.toStdString();
    ASSERT_GT(session.pages().pageCount(), 0);
    const reports::PreparedReport &pages = session.pages();
    const int count = pages.pageCount();
    EXPECT_EQ(texts(pages, count - 1, u"PageNo"_s),
              QStringList(u"第%1页 共%1页"_s.arg(count)));
    EXPECT_TRUE(texts(pages, 0, u"fyJE3"_s).contains(u"7277.55"_s)) << texts(pages, 0, u"fyJE3"_s).join(u' ').toStdString();
    EXPECT_EQ(pages.pages.last().worksheetName, u"表三甲"_s);
}

// Figures of the shipped reports by the column they show: prices take the price decimals,
// amounts the amount decimals, ratios and rates two decimals; quantities keep the decimals of
// their pages.
enum class Figure { Price, Amount, Ratio };

// The column a memo shows when its whole text is one [column]; empty otherwise.
QString shownColumn(const reports::ReportTemplate &layout, const QString &memoName)
{
    const reports::ReportMemo *memo = layout.findMemo(memoName);
    if (!memo || !memo->text.startsWith(u'[') || !memo->text.endsWith(u']') || memo->text.count(u'[') != 1)
        return {};
    return memo->text.mid(1, memo->text.size() - 2);
}

const QHash<QString, Figure> ShippedFigures = {
    {u"JG"_s, Figure::Price},       {u"SCJG"_s, Figure::Price},     {u"JDJ"_s, Figure::Price},
    {u"SBJG"_s, Figure::Price},     {u"ZCJG"_s, Figure::Price},     {u"DEJJ"_s, Figure::Price},
    {u"QZGZ"_s, Figure::Price},     {u"HJG"_s, Figure::Amount},     {u"HSCJG"_s, Figure::Amount},
    {u"JHJ"_s, Figure::Amount},     {u"HJ"_s, Figure::Amount},      {u"HJ_SB"_s, Figure::Amount},
    {u"HJ_ZC"_s, Figure::Amount},   {u"HJ_FYJE"_s, Figure::Amount}, {u"HJ_QZGZ"_s, Figure::Amount},
    {u"HJ_JAF"_s, Figure::Amount},  {u"AZGCF"_s, Figure::Amount},   {u"FY"_s, Figure::Amount},
    {u"FY01"_s, Figure::Amount},    {u"hjRG"_s, Figure::Amount},    {u"HJ_CL"_s, Figure::Amount},
    {u"BL"_s, Figure::Ratio},       {u"xsRG"_s, Figure::Ratio},     {u"xsCL"_s, Figure::Ratio},
};

// With prices of 3 decimals and amounts of 1 every figure of every shipped report shows its own
// format, in the pages drawn and printed as in the numbers a workbook gets.
TEST_F(ReportSessionTest, ShippedReportsShowPricesAmountsAndRatiosInTheirFormats)
{
    ASSERT_TRUE(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), fixture.appPath() + u"Report"_s));
    ReportSessionSettings s = shippedSettings();
    s.priceDecimals = 3;
    s.amountDecimals = 1;
    const auto notation = [](Figure figure) {
        switch (figure) {
        case Figure::Price:
            return u"00.000"_s;
        case Figure::Amount:
            return u"00.0"_s;
        case Figure::Ratio:
            break;
        }
        return u"00.00"_s;
    };
    QSet<QString> seen;
    QString error;
    ReportSession session(db, system(), s);
    for (const CatalogueReport &report : wholeCatalogue(0)) {
        ASSERT_TRUE(session.choose(report, &error)) << error.toStdString();
        const reports::TemplateLoadResult layout = reports::loadTemplateFile(session.templatePath(report.name));
        for (const reports::PreparedPage &page : session.pages().pages) {
            for (const reports::PreparedObject &object : page.objects) {
                const QString column = shownColumn(layout.report, object.style().name);
                if (!ShippedFigures.contains(column))
                    continue;
                seen.insert(column);
                EXPECT_EQ(object.style().format.notation(), notation(ShippedFigures.value(column)))
                    << report.name.toStdString() << " " << object.style().name.toStdString() << " [" << column.toStdString()
                    << "]";
            }
        }
    }
    for (const QString &column : ShippedFigures.keys())
        EXPECT_TRUE(seen.contains(column)) << column.toStdString() << " is shown by no shipped report";

    // 钢材 costs 5 in the budget and 6 on the market; 变压器安装 is 100 + 50 + 30 = 180 a unit.
    const CatalogueReport materials{52, u"材料价差表"_s, QString(), u"材料价差"_s, 52, u"52"_s};
    ASSERT_TRUE(session.choose(materials, &error)) << error.toStdString();
    EXPECT_TRUE(texts(session.pages(), 0, u"fyJG1"_s).contains(u"5.000"_s));
    EXPECT_TRUE(texts(session.pages(), 0, u"fyJG2"_s).contains(u"6.000"_s));
    EXPECT_TRUE(texts(session.pages(), 0, u"fyJG3"_s).contains(u"1.000"_s));
    ASSERT_TRUE(session.choose(Budget, &error)) << error.toStdString();
    EXPECT_TRUE(texts(session.pages(), 0, u"fyJG3"_s).contains(u"180.000"_s));
}

// With the material summary's supplier split on, installation main materials and equipment
// (spare parts in maintenance) are each listed per supplier, as they are listed whole without
// it; the building sheet's main materials, listed for a substation, stay whole. The separate fee
// and material tables add the detail tables, per supplier under the split.
TEST_F(ReportSessionTest, SupplierSplitListsEachSuppliersMaterialAndEquipmentTables)
{
    struct Case {
        ListOption option;
        QStringList listed;
    };
    const Case cases[] = {
        {{0, false, false}, {u"安装主材汇总表"_s, u"安装设备汇总表"_s, u"建筑主材汇总表"_s}},
        {{0, false, true},
         {u"安装主材汇总表"_s, u"安装主材明细表"_s, u"安装设备汇总表"_s, u"安装设备明细表"_s, u"建筑主材汇总表"_s}},
        {{0, true, false},
         {u"甲供安装主材汇总表"_s, u"乙供安装主材汇总表"_s, u"甲供安装设备汇总表"_s, u"乙供安装设备汇总表"_s,
          u"建筑主材汇总表"_s}},
        {{0, true, true},
         {u"甲供安装主材汇总表"_s, u"乙供安装主材汇总表"_s, u"甲供安装设备汇总表"_s, u"乙供安装设备汇总表"_s,
          u"甲供安装主材明细表"_s, u"乙供安装主材明细表"_s, u"甲供安装设备明细表"_s, u"乙供安装设备明细表"_s,
          u"建筑主材汇总表"_s}},
        {{1, false, false}, {u"配件汇总表"_s}},
        {{1, false, true}, {u"配件汇总表"_s, u"配件明细表"_s}},
        {{1, true, false}, {u"甲供配件汇总表"_s, u"乙供配件汇总表"_s}},
        {{1, true, true}, {u"甲供配件汇总表"_s, u"乙供配件汇总表"_s, u"甲供配件明细表"_s, u"乙供配件明细表"_s}},
    };
    for (const Case &c : cases) {
        ReportSessionSettings s = settings();
        s.projectKind = c.option.projectKind;
        ReportSession session(db, system(), s);
        const auto listed = listWith(session, c.option.supplierSplit, c.option.separateTables);
        ASSERT_TRUE(listed);
        QStringList materials;
        for (const CatalogueReport &report : *listed) {
            if (report.name.contains(u"主材"_s) || report.name.contains(u"设备"_s) || report.name.contains(u"配件"_s))
                materials.append(report.name);
        }
        EXPECT_EQ(materials, c.listed) << "kind " << c.option.projectKind << " split " << c.option.supplierSplit
                                       << " separate " << c.option.separateTables;
    }
}

// Under the supplier split each supplier's detail table lists that supplier's main materials
// or equipment by division, from the shipped template.
TEST_F(ReportSessionTest, DetailTablesOfOneSupplierListTheirRows)
{
    ASSERT_TRUE(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), fixture.appPath() + u"Report"_s));
    exec(u"update ZCSB set LY='甲供' where GCID=7 and SJLB=43"_s);
    exec(u"update ZCSB set LY='乙供' where GCID=7 and SJLB=33"_s);
    recalculate();
    struct Case {
        int projectKind;
        QString report;
        QString shows; // empty: no pages
    };
    const Case cases[] = {
        {0, u"甲供安装设备明细表"_s, u"主变压器"_s}, {0, u"乙供安装设备明细表"_s, QString()},
        {0, u"乙供安装主材明细表"_s, u"电缆"_s},     {0, u"甲供安装主材明细表"_s, QString()},
        {1, u"甲供配件明细表"_s, u"主变压器"_s},     {1, u"乙供配件明细表"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report.toStdString());
        ReportSessionSettings s = shippedSettings();
        s.projectKind = c.projectKind;
        ReportSession session(db, system(), s);
        const auto listed = listWith(session, true, true);
        ASSERT_TRUE(listed);
        const auto report = std::find_if(listed->cbegin(), listed->cend(),
                                         [&](const CatalogueReport &r) { return r.name == c.report; });
        ASSERT_NE(report, listed->cend());
        QString error;
        ASSERT_TRUE(session.choose(*report, &error)) << error.toStdString();
        if (c.shows.isEmpty()) {
            EXPECT_EQ(session.pages().pageCount(), 0);
            continue;
        }
        ASSERT_EQ(session.pages().pageCount(), 1);
        EXPECT_TRUE(texts(session.pages(), 0, u"DMC"_s).contains(c.shows))
            << texts(session.pages(), 0, u"DMC"_s).join(u' ').toStdString();
    }
}

// The equipment of one supplier has its own report, from the shipped template.
TEST_F(ReportSessionTest, EquipmentOfOneSupplierHasItsReport)
{
    ASSERT_TRUE(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), fixture.appPath() + u"Report"_s));
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'cjJGYG','-1')"_s);
    exec(u"update ZCSB set LY='甲供' where GCID=7 and SJLB=43"_s);
    recalculate();
    ReportSession session(db, system(), shippedSettings());
    QString error;
    ASSERT_TRUE(session.choose({27, u"甲供安装设备汇总表"_s, QString(), u"甲供设备汇总表"_s, 27, u"27"_s}, &error))
        << error.toStdString();
    ASSERT_EQ(session.pages().pageCount(), 1);
    EXPECT_TRUE(texts(session.pages(), 0, u"DMC"_s).contains(u"主变压器"_s));
    EXPECT_TRUE(texts(session.pages(), 0, u"fyJG1"_s).contains(u"20000.00"_s));
    ASSERT_TRUE(session.choose({28, u"乙供安装设备汇总表"_s, QString(), u"乙供设备汇总表"_s, 28, u"28"_s}, &error))
        << error.toStdString();
    EXPECT_EQ(session.pages().pageCount(), 0);
}

// Each sub-project's pages are named with its number in the list, and every report keeps its
// own page count and worksheet.
TEST_F(ReportSessionTest, PageNamesCarryTheSubProjectNumber)
{
    writeTemplate(Budget.name, SmallBudget);
    addSecondSubProject();
    ReportSession session(db, system(), settings({u"7"_s, u"8"_s}));
    QString error;
    ASSERT_TRUE(session.choose(Budget, &error)) << error.toStdString();
    EXPECT_EQ(session.pageNames(), (QStringList{u"01表三甲 1"_s, u"01表三甲 2"_s, u"01表三甲 3"_s, u"02表三甲 1"_s,
                                                u"02表三甲 2"_s, u"02表三甲 3"_s}));
    ASSERT_EQ(session.pages().pageCount(), 6);
    EXPECT_EQ(session.pages().pages.at(4).name, u"02表三甲 2"_s);
    EXPECT_EQ(worksheetMarks(session.pages()),
              (QStringList{QString(), QString(), u"01表三甲"_s, QString(), QString(), u"02表三甲"_s}));
    EXPECT_EQ(texts(session.pages(), 4, u"PageNo"_s), QStringList(u"第2页 共3页"_s));
    EXPECT_EQ(texts(session.pages(), 3, u"Name"_s).first(), u"安装工程"_s);

    // One sub-project: no number.
    ReportSession single(db, system(), settings());
    ASSERT_TRUE(single.choose(Budget, &error)) << error.toStdString();
    EXPECT_EQ(single.pageNames(), (QStringList{u"表三甲 1"_s, u"表三甲 2"_s, u"表三甲 3"_s}));
    // A one-page report is named alone.
    writeTemplate(Cover.name, SmallCover);
    ASSERT_TRUE(single.choose(Cover, &error)) << error.toStdString();
    EXPECT_EQ(single.pageNames(), QStringList(u"报表封面"_s));
    EXPECT_EQ(texts(single.pages(), 0, u"Total"_s), QStringList(u"28522.90元 贰万捌仟伍佰贰拾贰元玖角整"_s));
}

// The cover comes once, among the first sub-project's reports; a report without rows for a
// sub-project gives it no pages while the others keep theirs.
TEST_F(ReportSessionTest, MergedPreviewRunsSubProjectBySubProject)
{
    writeTemplate(Budget.name, SmallBudget);
    writeTemplate(Cover.name, SmallCover);
    const CatalogueReport substation{4, u"变电工程总预算表"_s, QString(), u"表一"_s, 4, u"04"_s};
    writeTemplate(substation.name, QByteArray(SmallBudget).replace("[XMMC]", "[GCMC]"));
    addSecondSubProject();
    ReportSession session(db, system(), settings({u"7"_s, u"8"_s}));
    QString error;
    ASSERT_TRUE(session.previewSeveral({Cover, substation, Budget}, &error)) << error.toStdString();
    QStringList names = session.pageNames();
    EXPECT_EQ(names.size(), session.pages().pageCount());
    names.removeIf([](const QString &name) { return name.contains(u"表三甲 2"_s); });
    EXPECT_EQ(names, (QStringList{u"报表封面"_s, u"01表一 1"_s, u"01表一 2"_s, u"01表一 3"_s, u"01表三甲 1"_s,
                                  u"01表三甲 3"_s, u"02表三甲 1"_s, u"02表三甲 3"_s}));
}

// The merged preview counts every preparation (the cover once, the budget for each of two
// sub-projects) and stops, showing nothing, when told to.
TEST_F(ReportSessionTest, MergedPreviewReportsProgressAndStops)
{
    writeTemplate(Budget.name, SmallBudget);
    writeTemplate(Cover.name, SmallCover);
    addSecondSubProject();
    ReportSession session(db, system(), settings({u"7"_s, u"8"_s}));
    QString error;
    QList<std::pair<int, int>> steps;
    const auto record = [&steps](int done, int total) {
        steps.append({done, total});
        return true;
    };
    ASSERT_TRUE(session.previewSeveral({Cover, Budget}, &error, record)) << error.toStdString();
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    ASSERT_GT(session.pages().pageCount(), 0);

    const auto stopAtSecond = [](int done, int) { return done < 1; };
    EXPECT_FALSE(session.previewSeveral({Cover, Budget}, &error, stopAtSecond));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(session.pages().pageCount(), 0);
    EXPECT_TRUE(session.pageNames().isEmpty());
}

// A report of more pages than a page stream may hold is shown whole, each page numbered of
// the report's own count.
TEST_F(ReportSessionTest, ReportOfMorePagesThanAStreamHoldsIsShownWhole)
{
    // One row of 24 mm per page of 60 mm (40 mm inside the margins, less the footer).
    writeTemplate(Budget.name, QByteArray(SmallBudget).replace("master-data height=8", "master-data height=24"));
    const int rows = static_cast<int>(reports::PreparedReport::MaxStreamPages) + 1;
    exec(u"with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
         "insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HJ_FYJE,HFPX,PX) "
         "select 7,2,33,'L'||i,'HF02','行'||i,i,99,i from n"_s,
         {rows});
    ReportSession session(db, system(), settings());
    QString error;
    ASSERT_TRUE(session.choose(Budget, &error)) << error.toStdString();
    const int count = session.pages().pageCount();
    EXPECT_GT(count, rows);
    EXPECT_EQ(texts(session.pages(), count - 1, u"Name"_s), QStringList(u"行%1"_s.arg(rows)));
    EXPECT_EQ(texts(session.pages(), count - 1, u"PageNo"_s), QStringList(u"第%1页 共%1页"_s.arg(count)));
}

// The merged preview of the shipped reports for two sub-projects holds exactly what its own
// page stream holds: moved into the preview, the pages lost nothing and gained nothing. In its
// order, they are the very pages each report gives when chosen alone, each numbered of its own
// count.
TEST_F(ReportSessionTest, MergedShippedPagesReadBackFromTheirStreamUnchanged)
{
    ASSERT_TRUE(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), fixture.appPath() + u"Report"_s));
    addSecondSubProject();
    ReportSessionSettings s = shippedSettings();
    s.gcids = {u"7"_s, u"8"_s};
    ReportSession session(db, system(), s);
    QString error;
    const std::optional<QList<CatalogueReport>> listed = session.loadList(&error);
    ASSERT_TRUE(listed) << error.toStdString();
    QList<QList<reports::PreparedPage>> alone;
    for (const CatalogueReport &report : *listed) {
        ASSERT_TRUE(session.choose(report, &error)) << error.toStdString();
        // Each page as it reads back: its total-pages placeholder answered.
        reports::PreparedReport chosen = session.pages();
        reports::PreparedReport settled;
        settled.appendPages(std::move(chosen));
        alone.append(settled.pages);
    }
    ASSERT_TRUE(session.previewSeveral(*listed, &error)) << error.toStdString();
    ASSERT_GT(session.pages().pageCount(), 2);
    QList<reports::PreparedPage> expected;
    for (const QString &prefix : {u"01"_s, u"02"_s}) {
        for (qsizetype r = 0; r < listed->size(); ++r) {
            const bool once = listed->at(r).kind <= 3;
            for (const reports::PreparedPage &page : alone[r]) {
                if (once ? prefix == u"01"_s : page.name.startsWith(prefix))
                    expected.append(page);
            }
        }
    }
    ASSERT_TRUE(std::any_of(expected.cbegin(), expected.cend(),
                            [](const reports::PreparedPage &page) { return page.name.startsWith(u"02"_s); }));
    EXPECT_EQ(session.pages().pages, expected);
    reports::PreparedReport readBack;
    ASSERT_TRUE(readBack.loadStream(session.pages().toStream(), &error)) << error.toStdString();
    EXPECT_EQ(readBack.pages, session.pages().pages);
    // The first sub-project's detail budget is numbered of its own count.
    const QStringList names = session.pageNames();
    const auto count = std::count_if(names.cbegin(), names.cend(),
                                     [](const QString &name) { return name.startsWith(u"01表三甲"_s); });
    const int last = static_cast<int>(names.lastIndexOf(QRegularExpression(u"^01表三甲"_s)));
    ASSERT_GE(last, 0);
    EXPECT_EQ(texts(session.pages(), last, u"PageNo"_s), QStringList(u"第%1页 共%1页"_s.arg(count)));
}

// A name longer than its cell in the shipped detail budget wraps: its row grows, and every cell
// of the row grows with it so that the frames stay one grid.
TEST_F(ReportSessionTest, ShippedDetailBudgetGrowsARowForALongName)
{
    ASSERT_TRUE(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), fixture.appPath() + u"Report"_s));
    const QString longName = u"电力电缆敷设（含电缆沟内支架上及穿管敷设，截面二百四十平方毫米以内，三芯交联聚乙烯绝缘）"_s;
    exec(u"update pYSB set XMMC=? where GCID=7 and BZYJ='YX2-5'"_s, {longName});
    ReportSessionSettings s = settings();
    s.templateSet = u"A4横向模板"_s;
    ReportSession session(db, system(), s);
    QString error;
    ASSERT_TRUE(session.choose(Budget, &error)) << error.toStdString();
    const QList<reports::PreparedObject> &objects = session.pages().pages.at(0).objects;
    const auto name = std::find_if(objects.cbegin(), objects.cend(), [&](const reports::PreparedObject &o) {
        return o.style().name == u"DXMMC"_s && o.text == longName;
    });
    ASSERT_NE(name, objects.cend());
    EXPECT_GT(name->rect.height(), 7.0); // the template's row height
    int cells = 0;
    for (const reports::PreparedObject &o : objects) {
        if (o.style().band == reports::BandKind::MasterData && qFuzzyCompare(o.rect.top(), name->rect.top())) {
            EXPECT_DOUBLE_EQ(o.rect.height(), name->rect.height()) << o.style().name.toStdString();
            ++cells;
        }
    }
    EXPECT_EQ(cells, 13);
}

// The texts of one row of a report's first page by memo name: the row whose memo named
// column reads text.
QHash<QString, QString> rowWhere(const reports::PreparedReport &report, const QString &column, const QString &text)
{
    QHash<QString, QString> row;
    const QList<reports::PreparedObject> &objects = report.pages.at(0).objects;
    const auto key = std::find_if(objects.cbegin(), objects.cend(), [&](const reports::PreparedObject &o) {
        return o.style().name == column && o.text == text;
    });
    if (key == objects.cend())
        return row;
    for (const reports::PreparedObject &o : objects) {
        if (o.style().band == reports::BandKind::MasterData && qFuzzyCompare(o.rect.top(), key->rect.top()))
            row.insert(o.style().name, report.displayText(o));
    }
    return row;
}

// The workbook cell of a sheet in the row of a value and the column of a heading; empty when
// the workbook holds no such cell.
QString cellAt(const WorkbookSheet &sheet, const QString &rowValue, const QString &heading)
{
    const QRegularExpression reference(u"^([A-Z]+)(\\d+)$"_s);
    QString row;
    QString column;
    for (auto cell = sheet.cells.cbegin(); cell != sheet.cells.cend(); ++cell) {
        const QRegularExpressionMatch parts = reference.match(cell.key());
        if (cell->value == rowValue)
            row = parts.captured(2);
        if (cell->value == heading && column.isEmpty())
            column = parts.captured(1);
    }
    if (row.isEmpty() || column.isEmpty())
        return u"no row or column"_s;
    return sheet.cells.value(column + row).value;
}

// In the shipped detail budget of either set a title row leaves its quantity and unit prices
// blank rather than 0.00, and so does the workbook exported from it; a quota row shows its own.
TEST_F(ReportSessionTest, ShippedDetailBudgetLeavesMeaninglessZerosBlank)
{
    ASSERT_TRUE(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), fixture.appPath() + u"Report"_s));
    for (const QString &templateSet : ShippedTemplateSets) {
        SCOPED_TRACE(templateSet.toStdString());
        ReportSession session(db, system(), shippedSettings(templateSet));
        QString error;
        ASSERT_TRUE(session.choose(Budget, &error)) << error.toStdString();
        const QHash<QString, QString> title = rowWhere(session.pages(), u"DXMMC"_s, u"安装工程"_s);
        ASSERT_FALSE(title.isEmpty());
        for (const QString &memo : {u"DSL"_s, u"fyJG1"_s, u"fyJG2"_s, u"fyJG3"_s, u"fyJG4"_s})
            EXPECT_EQ(title.value(memo), QString()) << memo.toStdString();
        const QHash<QString, QString> quota = rowWhere(session.pages(), u"DXMMC"_s, u"变压器安装"_s);
        EXPECT_EQ(quota.value(u"DSL"_s), u"2.000"_s); // three decimals, as the quantity sheet shows it
        EXPECT_EQ(quota.value(u"fyJG3"_s), u"180.00"_s);

        QTemporaryDir folder;
        const QString path = folder.filePath(u"预算.xlsx"_s);
        ASSERT_EQ(reports::exportWorkbook(session.pages(), path, {}, &error), reports::ExportOutcome::Done)
            << error.toStdString();
        Workbook workbook;
        ASSERT_TRUE(readWorkbook(path, workbook, &error)) << error.toStdString();
        ASSERT_FALSE(workbook.sheets.isEmpty());
        EXPECT_EQ(cellAt(workbook.sheets[0], u"安装工程"_s, u"数量"_s), QString());
        EXPECT_EQ(cellAt(workbook.sheets[0], u"安装工程"_s, u"主材单价"_s), QString());
        EXPECT_EQ(cellAt(workbook.sheets[0], u"变压器安装"_s, u"数量"_s), u"2"_s);
    }
}

// The grand summary covers the whole project: its header names the project, not one of its
// sub-projects, and its share column shows each sub-project's share, blank on the total and on
// the row of shares; a sub-project's own summary still names the sub-project.
TEST_F(ReportSessionTest, GrandSummaryNamesTheProjectAndShowsOnlyShares)
{
    ASSERT_TRUE(copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), fixture.appPath() + u"Report"_s));
    const CatalogueReport grand{3, u"工程总汇总表"_s, QString(), u"总汇总表"_s, 3, u"03"_s};
    const CatalogueReport substation{4, u"变电工程总预算表"_s, QString(), u"表一甲"_s, 4, u"04"_s};
    for (const QString &templateSet : ShippedTemplateSets) {
        SCOPED_TRACE(templateSet.toStdString());
        ReportSession session(db, system(), shippedSettings(templateSet));
        QString error;
        ASSERT_TRUE(session.choose(grand, &error)) << error.toStdString();
        ASSERT_EQ(session.pages().pageCount(), 1);
        EXPECT_EQ(texts(session.pages(), 0, u"Project"_s), QStringList(u"工程名称：工程"_s));
        EXPECT_EQ(texts(session.pages(), 0, u"DGCMC"_s),
                  (QStringList{u"技改工程-变电工程"_s, u"合  计"_s, u"各项占合计的比例"_s}));
        EXPECT_EQ(texts(session.pages(), 0, u"DBL"_s), (QStringList{u"100.00"_s, QString(), QString()}));
        ASSERT_TRUE(session.choose(substation, &error)) << error.toStdString();
        EXPECT_EQ(texts(session.pages(), 0, u"Project"_s), QStringList(u"工程名称：工程-技改工程-变电工程"_s));
    }
}

TEST_F(ReportSessionTest, MissingTemplateGivesNoPagesAndABadOneIsReported)
{
    ReportSession session(db, system(), settings());
    QString error;
    EXPECT_TRUE(session.choose(Budget, &error)) << error.toStdString();
    EXPECT_EQ(session.pages().pageCount(), 0);
    EXPECT_TRUE(session.pageNames().isEmpty());
    // A report name is a file name, never a path out of the template folder.
    writeTemplate(u"x"_s, SmallCover);
    EXPECT_TRUE(session.choose({1, u"../技改工程/x"_s, QString(), u"x"_s, 3, u"1"_s}, &error));
    EXPECT_EQ(session.pages().pageCount(), 0);

    writeTemplate(Budget.name, "kova-report version=1\nband kind=master-data height=7\n  memo name=A x=0\n");
    EXPECT_FALSE(session.choose(Budget, &error));
    EXPECT_TRUE(error.contains(u"安装工程预算表.rmf:3"_s)) << error.toStdString();
}

// A template saved while the window is open prepares as saved, also when the file keeps its size,
// and a template made unreadable is reported rather than prepared as it was.
TEST_F(ReportSessionTest, ATemplateSavedBetweenPreparationsPreparesAsSaved)
{
    ReportSession session(db, system(), settings());
    QString error;
    const QByteArray renamed = QByteArray(SmallBudget).replace("项目名称", "工程名称");
    ASSERT_EQ(renamed.size(), SmallBudget.size());
    const QList<std::pair<QByteArray, QString>> saves{
        {SmallBudget, u"项目名称"_s}, {renamed, u"工程名称"_s}, {SmallBudget, u"项目名称"_s}};
    for (const auto &[text, header] : saves) {
        writeTemplate(Budget.name, text);
        ASSERT_TRUE(session.choose(Budget, &error)) << error.toStdString();
        ASSERT_EQ(session.pages().pageCount(), 3);
        EXPECT_EQ(texts(session.pages(), 1, u"H1"_s), QStringList(header));
    }
    writeTemplate(Budget.name, "kova-report version=1\nband kind=master-data height=7\n  memo name=A x=0\n");
    EXPECT_FALSE(session.choose(Budget, &error));
    EXPECT_TRUE(error.contains(u"安装工程预算表.rmf:3"_s)) << error.toStdString();
    ASSERT_TRUE(QFile::remove(session.templatePath(Budget.name)));
    EXPECT_TRUE(session.choose(Budget, &error)) << error.toStdString();
    EXPECT_EQ(session.pages().pageCount(), 0);
}

// The edited cover is kept in the project and shown as saved when the project is opened again,
// until "重编封面" drops it.
TEST_F(ReportSessionTest, SavedCoverIsShownUntilItIsDropped)
{
    writeTemplate(Cover.name, SmallCover);
    QString error;
    {
        ReportSession session(db, system(), settings());
        ASSERT_TRUE(session.loadList(&error)) << error.toStdString();
        ASSERT_TRUE(session.choose(Cover, &error)) << error.toStdString();
        ASSERT_TRUE(session.canSaveCurrent());
        session.pages().pages[0].objects[0].text = u"改过的封面"_s;
        ASSERT_TRUE(session.saveCurrent(&error)) << error.toStdString();
        // The file mirrors the project's column while the window works; the window goes.
        QFile::remove(session.savedPagesPath(Cover.name));
    }
    EXPECT_FALSE(readValue(db, u"select BZFM from JBXX where XM<>0"_s).isNull());
    ReportSession reopened(db, system(), settings());
    ASSERT_TRUE(reopened.loadList(&error)) << error.toStdString();
    ASSERT_TRUE(reopened.choose(Cover, &error)) << error.toStdString();
    EXPECT_EQ(texts(reopened.pages(), 0, u"Name"_s), QStringList(u"改过的封面"_s));

    ASSERT_TRUE(reopened.dropSavedPages(&error)) << error.toStdString();
    EXPECT_TRUE(readValue(db, u"select BZFM from JBXX where XM<>0"_s).isNull());
    EXPECT_FALSE(QFileInfo::exists(reopened.savedPagesPath(Cover.name)));
    ASSERT_TRUE(reopened.choose(Cover, &error)) << error.toStdString();
    EXPECT_EQ(texts(reopened.pages(), 0, u"Name"_s), QStringList(u"工程"_s));
}

// "保存当前报表" after a merged preview saves nothing: the merged pages are not a cover.
TEST_F(ReportSessionTest, MergedPagesAreNeverSavedAsTheCover)
{
    writeTemplate(Cover.name, SmallCover);
    writeTemplate(Budget.name, SmallBudget);
    ReportSession session(db, system(), settings());
    QString error;
    ASSERT_TRUE(session.choose(Cover, &error)) << error.toStdString();
    ASSERT_TRUE(session.previewSeveral({Cover, Budget}, &error)) << error.toStdString();
    EXPECT_EQ(session.pages().pageCount(), 4);
    EXPECT_FALSE(session.canSaveCurrent());
    EXPECT_FALSE(session.saveCurrent(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(readValue(db, u"select BZFM from JBXX where XM<>0"_s).isNull());
    EXPECT_FALSE(QFileInfo::exists(session.savedPagesPath(Cover.name)));
    // Nor is a report other than the cover or the notes.
    ASSERT_TRUE(session.choose(Budget, &error)) << error.toStdString();
    EXPECT_FALSE(session.saveCurrent(&error));
}

// The saved pages' files are named from the project's working copy: a project name that is a
// path reaches no path, and two projects of the same name do not share them.
TEST_F(ReportSessionTest, SavedPagesFilesAreNamedFromTheProjectsKey)
{
    exec(u"update JBXX set GCMC='../../报表', BZFM=x'00', BZSM=x'01' where XM<>0"_s);
    ReportSession session(db, system(), settings());
    QString error;
    ASSERT_TRUE(session.loadList(&error)) << error.toStdString();
    const QString temp = fixture.appPath() + u"temp/"_s;
    const QString cover = session.savedPagesPath(Cover.name);
    EXPECT_EQ(QFileInfo(cover).absolutePath() + u'/', temp);
    EXPECT_FALSE(cover.contains(u"报表_"_s) || cover.contains(u".."_s)) << cover.toStdString();
    EXPECT_EQ(readFile(cover), QByteArray(1, '\0'));
    EXPECT_EQ(readFile(session.savedPagesPath(Notes.name)), QByteArray(1, '\1'));
    EXPECT_EQ(QDir(fixture.appPath()).entryList({u"*.rmf"_s}, QDir::Files), QStringList());

    const QString otherProject = fixture.appPath() + u"other-project.db"_s;
    ASSERT_TRUE(makeDatabase(otherProject, {u"create table JBXX (ID integer)"_s}));
    const OpenedDatabase other(otherProject);
    ReportSession otherSession(other.connection(), system(), settings());
    EXPECT_NE(otherSession.savedPagesPath(Cover.name), cover);

    // Without saved pages in the project its files go too.
    exec(u"update JBXX set BZFM=NULL where XM<>0"_s);
    ASSERT_TRUE(session.loadList(&error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(cover));
    EXPECT_TRUE(QFileInfo::exists(session.savedPagesPath(Notes.name)));
}

// A notes page needs the first sub-project's haul distances and terrain as lists of numbers.
TEST_F(ReportSessionTest, NotesStopOnABadHaulDistanceList)
{
    writeTemplate(Notes.name, "kova-report version=1\nband kind=title height=20\n"
                              "  memo name=Text x=0 y=0 w=190 h=20 text=\"[GDYS] [DXDM] [GCLB]\"\n");
    ReportSession session(db, system(), settings());
    QString error;
    ASSERT_TRUE(session.choose(Notes, &error)) << error.toStdString();
    EXPECT_EQ(texts(session.pages(), 0, u"Text"_s), QStringList(u"汽车运距5.00公里 平地100% 技改工程-变电工程"_s));
    exec(u"update GCCS set csValue='0,5' where csName='xxGDYL'"_s);
    EXPECT_FALSE(session.choose(Notes, &error));
    EXPECT_TRUE(error.contains(u"xxGDYL"_s)) << error.toStdString();
}

TEST_F(ReportSessionTest, ListLeavesOutTheGrandSummaryOfASingleSubProject)
{
    ReportSession session(db, system(), settings());
    QString error;
    const auto listed = session.loadList(&error);
    ASSERT_TRUE(listed) << error.toStdString();
    ASSERT_GE(listed->size(), 2);
    EXPECT_EQ(listed->at(0).name, Cover.name);
    EXPECT_EQ(listed->at(1).name, Notes.name);
    for (const CatalogueReport &report : *listed)
        EXPECT_NE(report.name, u"工程总汇总表"_s);
}

} // namespace
