// The fee-table, other-cost, price-difference and cost-summary pages on a small sub-project:
// edits recompute at once as worked out by hand, commands hand back their change marks.
#include "costing/fees/CostTreePage.h"
#include "costing/fees/uCKBL.h"
#include "costing/fees/uQF.h"
#include "costing/fees/uQTF.h"
#include "costing/pages/CostPageForms.h"
#include "costing/summary/uGCHZ.h"
#include "core/data/uDM.h"
#include "core/gridkit/GridKit.h"
#include "core/frame/FrameTags.h"
#include "workbench/engine/StepRunner.h"
#include "workbench/project/uDGXM.h"
#include "workbench/quantity/SheetGridModel.h"

#include "OpenProjectFixture.h"
#include "TestRows.h"

#include <QAction>
#include <QBrush>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Returns the first action whose text matches exactly among those attached to the page's first
// QTreeView, or null when none does. Tests trigger the result directly, so the text must belong to
// a command the page really installs.
QAction *action(QWidget *page, const QString &text)
{
    for (QAction *candidate : page->findChild<QTreeView *>()->actions()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Finds the row by its XM value, which is the line name shown to the user, then moves to the
// column by number. Here column 2 is the basis expression, 3 the computed amount and 4 the remark.
QModelIndex cell(const CostTreePage *page, const QString &name, int column)
{
    return page->model()->indexOfValue(u"XM"_s, name).siblingAtColumn(column);
}

// Gives the display text of that cell, so amounts come back formatted with AmountDecimals, for
// example "800.00".
QString shown(const CostTreePage *page, const QString &name, int column)
{
    return cell(page, name, column).data().toString();
}

} // namespace

// Checks the cost pages loaded with sub-project 7 on a fresh project for each test. Each test
// inserts its own rows into tables that init has emptied. It then drives the page's commands and
// compares the shown values and the engine runs it recorded against figures worked out by hand.
class TestCostPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void feeTableRecalculatesEachEdit();
    void feeTableImportsAndExportsTemplates();
    void templateExportProposesOneFileInTheTemplateFolder();
    void deletingTheLastFeeLineRecalculates();
    void otherCostsRecalculateAndMarkTheSummary();
    void priceDifferenceLocksHeaderLines();
    void variablesViewerListsOneKindPerTab();
    void costSummaryShowsTheSubProjectRows();
    void projectWindowPutsTheFormsOnTheirPages();

private:
    PageFormInput input(int page);
    void exec(const QString &sql, const QVariantList &values = {});
    void installationDivision();

    // Created anew in init and released in cleanup, so no database state carries over from one
    // test to the next.
    std::unique_ptr<OpenProjectFixture> m_project;
    // Holds every step list a page passed to runSteps, in call order. Tests compare its length or
    // its last entry to learn whether an edit started a calculation, and which one.
    QList<StepList> m_calculations;
};

void TestCostPages::init()
{
    m_project = std::make_unique<OpenProjectFixture>();
    m_calculations.clear();
    // Two decimals make amounts read as "800.00". cleanup sets this global back to 0.
    AmountDecimals = 2;
    // Empties these seven tables, so the sub-project starts with no fee lines, costs, price
    // differences, summary rows, variables, budget rows or parameters.
    for (const QString &table : {u"QFB"_s, u"QTF"_s, u"BZJC"_s, u"GCBL"_s, u"HZB"_s, u"pYSB"_s, u"GCCS"_s})
        exec(u"delete from "_s + table);
}

void TestCostPages::cleanup()
{
    // Releasing the fixture first closes the project before the global decimals are restored.
    m_project.reset();
    AmountDecimals = 0;
}

void TestCostPages::exec(const QString &sql, const QVariantList &values)
{
    // Fails the test when the statement reports an error. Because QCOMPARE returns only from this
    // helper, the calling test goes on but is already marked failed.
    QCOMPARE(statementError(m_project->document.connection(), sql, values), QString());
}

// One installation division: labour 3000, materials 4000, machines 1000.
void TestCostPages::installationDivision()
{
    // Puts in the division tree for sub-project 7, kind 2: a root "HF" and its child "HF01".
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFDC,HFPX) values(7,2,0,'HF','','安装工程',0,0),"
         "(7,2,1,'HF01','HF','变压器安装',1,1)"_s);
    // Adds the subtotal row (SJLB 66) under HF01. The fee bases 安装定额人工费, 材料费 and 机械费 read 3000,
    // 4000 and 1000 from its HJ_* columns.
    exec(u"insert into pYSB(GCID,ZLB,SJLB,ZLID,FLID,XMMC,HFPX,PX,HJ_QZGZ,HJ_CL,HJ_JX) "
         "values(7,2,66,'DLXJ0166','HF01','变压器安装小计',1,600000,3000,4000,1000)"_s);
}

// Sub-project 7, its calculation run by the engine as the project window runs it.
PageFormInput TestCostPages::input(int page)
{
    // Builds the input for the page with the given number. Sub-project 7 opens on kind 2, with the
    // building part hidden.
    PageFormInput in;
    in.connection = m_project->document.connection();
    in.page = page;
    in.GCID = u"7"_s;
    in.LastZLB = 2;
    in.buildingShown = false;
    // Runs the steps as the project window would, with a fresh engine for each call and two amount
    // decimals. A failing step ends the lambda through QVERIFY2 before the append, so only runs
    // whose every step succeeded are recorded.
    in.runSteps = [this](const StepList &steps) {
        CalculationContext context;
        context.connection = m_project->document.connection();
        context.gcid = 7;
        context.amountDecimals = 2;
        context.sheetShown = {false, false, true, true};
        CalculationEngine engine(m_project->program.dm(), context);
        for (const StepCall &step : steps) {
            QString error;
            QVERIFY2(runCalculationStep(engine, step, &error), qPrintable(error));
        }
        m_calculations.append(steps);
    };
    return in;
}

// One installation division: labour 3000, materials 4000, machines 1000.
//   直接费 8000, 税金 8000 × 10% = 800; 税金 typed "直接费*5%": 400;
//   材料费 deleted: 直接费 4000, 税金 200.
void TestCostPages::feeTableRecalculatesEachEdit()
{
    installationDivision();
    exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,PX,bzFY,bzYJ) values"
         "(7,2,'01','01','一','直接费','1～3之和',1,1,'1～3之和'),(7,2,'0101','01','1','人工费','安装定额人工费',2,1,"
         "'安装定额人工费'),(7,2,'0102','01','2','材料费','安装定额材料费',3,1,'安装定额材料费'),"
         "(7,2,'0103','01','3','机械费','安装定额机械费',4,1,'安装定额机械费'),"
         "(7,2,'02','02','二','税金','直接费×10%',5,1,'直接费×10%'),(7,3,'01','01','一','拆除','1',1,0,NULL)"_s);
    // The qfBM2 parameter names the kind-2 template that the label must show.
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'qfBM2','变电技改_变电工程_2安装取费表')"_s);
    TfrmQF form;
    form.load(input(5));
    CostTreePage *page = form.page();
    // Tab 0 stays hidden in this test because the input sets buildingShown to false.
    QVERIFY(!form.findChild<QTabBar *>(u"tcQF"_s)->isTabVisible(0));
    QCOMPARE(form.ZLB, u"2"_s);
    QCOMPARE(form.findChild<QLabel *>(u"lbQFBBM"_s)->text(), u"取费模板：变电技改_变电工程_2安装取费表"_s);
    QCOMPARE(page->model()->rowCount(), 2); // two top lines, the sub-lines under the first

    // The refresh gives 直接费 3000 + 4000 + 1000 = 8000 and 税金 8000 × 10% = 800.
    action(&form, u"刷新合价"_s)->trigger();
    QCOMPARE(shown(page, u"税金"_s, 3), u"800.00"_s);

    // The typed "*" is shown as "×", and the amount is recomputed at once: 8000 × 5% = 400. The
    // tooltip still shows the standard basis.
    QVERIFY(page->model()->setData(cell(page, u"税金"_s, 2), u"直接费*5%"_s));
    QCOMPARE(shown(page, u"税金"_s, 2), u"直接费×5%"_s);
    QCOMPARE(shown(page, u"税金"_s, 3), u"400.00"_s);
    QCOMPARE(cell(page, u"税金"_s, 2).data(Qt::ToolTipRole).toString(), u"标准：直接费×10%\n提示：双击则还原成标准。"_s);

    page->tree()->setCurrentIndex(cell(page, u"材料费"_s, 0));
    // The standing Yes answers the delete confirmation, so the delete goes through without user
    // input.
    m_project->program.prompter().standingAnswer = UserPrompter::Answer::Yes;
    action(&form, u"删除"_s)->trigger();
    QCOMPARE(shown(page, u"直接费"_s, 2), u"1～2之和"_s);
    QCOMPARE(shown(page, u"直接费"_s, 3), u"4000.00"_s);
    QCOMPARE(shown(page, u"税金"_s, 3), u"200.00"_s);
    QCOMPARE(page->current(u"XM"_s).toString(), u"机械费"_s); // the line now at the deleted one's place

    // An inserted line recomputes nothing.
    const qsizetype runs = m_calculations.size();
    // The new line takes number 2 at the current place, and no step list is recorded.
    action(&form, u"插入"_s)->trigger();
    QCOMPARE(m_calculations.size(), runs);
    QCOMPARE(page->current(u"XH"_s).toString(), u"2"_s);

    // The demolition tab shows its own lines and no template.
    form.findChild<QTabBar *>(u"tcQF"_s)->setCurrentIndex(2);
    QCOMPARE(form.ZLB, u"3"_s);
    QCOMPARE(page->model()->rowCount(), 1);
    QCOMPARE(form.findChild<QLabel *>(u"lbQFBBM"_s)->text(), QString());
    // close() reports kind 2 as changed. The untouched kind-3 line is still stored.
    QCOMPARE(form.close().changedZLB, u"2"_s);
    QCOMPARE(readCount(m_project->document.connection(), u"select count(*) from QFB where GCID=7 and ZLB=3"_s), 1);
}

void TestCostPages::feeTableImportsAndExportsTemplates()
{
    exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,PX) values(7,2,'01','01','一','直接费','100',1),"
         "(7,2,'02','02','二','税金','直接费×10%',2)"_s);
    const QString folder = m_project->program.appPath() + u"temp/"_s;
    QDir().mkpath(folder);
    RecordingPrompter &prompter = m_project->program.prompter();
    TfrmQF form;
    form.load(input(5));
    // The prompter answers the save dialog with a path that has no extension. Export adds ".bqf"
    // to it.
    prompter.paths = {folder + u"备份"_s};
    form.findChild<QToolButton *>(u"btExport"_s)->click();
    QVERIFY(QFileInfo::exists(folder + u"备份.bqf"_s));
    QCOMPARE(m_project->program.notifier().messages.constLast(), u"导出成功［"_s + folder + u"备份.bqf］。"_s);

    // The basis is cleared before the import, so the later check shows the value came from the
    // file.
    exec(u"update QFB set YJ='0'"_s);
    prompter.paths = {folder + u"备份.bqf"_s};
    form.findChild<QToolButton *>(u"btImport"_s)->click();
    QCOMPARE(prompter.questions.constLast(), u"确实要导入取费文件［备份］吗？\n注：导入前将冲丢当前取费。"_s);
    // After the import the label names the template by the file's base name, and the fees of kind
    // 2 are recalculated once.
    QCOMPARE(form.findChild<QLabel *>(u"lbQFBBM"_s)->text(), u"取费模板：备份"_s);
    QCOMPARE(shown(form.page(), u"税金"_s, 2), u"直接费×10%"_s);
    QCOMPARE(m_calculations.constLast(), (StepList{{CalculationStep::Fees, 2}}));

    // A damaged file changes nothing and says why.
    QFile damaged(folder + u"坏.bqf"_s);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("damaged");
    damaged.close();
    // The basis is set to a known value so the failed import can be shown to have left it
    // untouched.
    exec(u"update QFB set YJ='5' where XM='税金'"_s);
    prompter.paths = {damaged.fileName()};
    form.findChild<QToolButton *>(u"btImport"_s)->click();
    QVERIFY(m_project->program.notifier().messages.constLast().contains(u"无法打开"_s));
    QCOMPARE(readValue(m_project->document.connection(), u"select YJ from QFB where XM='税金'"_s).toString(), u"5"_s);
    QCOMPARE(form.findChild<QLabel *>(u"lbQFBBM"_s)->text(), u"取费模板：备份"_s);
    form.close();
}

// The export and the import propose the template name stored in the project as one file in the
// standard template folder; before, "../../逃出" proposed, and after OK wrote, a file two folders
// up.
void TestCostPages::templateExportProposesOneFileInTheTemplateFolder()
{
    QVERIFY(m_project->program.addQuotaLibraries());
    exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,PX) values(7,2,'01','01','一','直接费','100',1)"_s);
    exec(u"insert into GCCS(GCID,csName,csValue) values(7,'qfBM2','../../逃出')"_s);
    const QString folder = QuotaLibPath + u"标准费用/取费文件/"_s;
    // The stored name "../../逃出" becomes ".._.._逃出": each "/" is replaced by "_". Export then adds
    // "(备份)", so the proposal stays directly inside the template folder.
    const QString proposed = folder + u".._.._逃出(备份).bqf"_s;
    RecordingPrompter &prompter = m_project->program.prompter();
    prompter.paths = {proposed};
    TfrmQF form;
    form.load(input(5));
    form.findChild<QToolButton *>(u"btExport"_s)->click();
    QCOMPARE(prompter.dialogs.constLast().path, proposed);
    QCOMPARE(m_project->program.notifier().messages.constLast(), u"导出成功［"_s + proposed + u"］。"_s);
    QVERIFY(!QFileInfo::exists(QuotaLibPath + u"逃出(备份).bqf"_s));
    // The import opens on the current template in the same folder.
    prompter.paths = {QString()};
    form.findChild<QToolButton *>(u"btImport"_s)->click();
    QCOMPARE(prompter.dialogs.constLast().path, folder + u".._.._逃出.bqf"_s);
    form.close();
}

void TestCostPages::deletingTheLastFeeLineRecalculates()
{
    installationDivision();
    exec(u"insert into QFB(GCID,ZLB,ZLID,FLID,XH,XM,YJ,PX) values(7,2,'01','01','一','人工费','安装定额人工费',1)"_s);
    const QSqlDatabase db = m_project->document.connection();
    // The fee result rows (SJLB 71–78) exist only after a calculation has run, so their count
    // shows whether the fees were computed.
    const QString feeRows = u"select count(*) from pYSB where GCID=7 and ZLB=2 and SJLB between 71 and 78"_s;
    TfrmQF form;
    form.load(input(5));
    action(&form, u"刷新合价"_s)->trigger();
    QVERIFY(readCount(db, feeRows) > 0);
    // The earlier runs are dropped, so the comparison sees only the run started by the delete.
    m_calculations.clear();
    m_project->program.prompter().standingAnswer = UserPrompter::Answer::Yes;
    action(&form, u"删除"_s)->trigger();
    // Removing the only line still runs the fee step for kind 2, exactly once. That run clears the
    // result rows.
    QCOMPARE(m_calculations, (QList<StepList>{{{CalculationStep::Fees, 2}}}));
    QCOMPARE(readCount(db, feeRows), 0);
    // With no line left, the delete command is disabled.
    QVERIFY(!action(&form, u"删除"_s)->isEnabled());
    QCOMPARE(form.close().changedZLB, u"2"_s);
}

// 安装工程费 10000: 经费 2% = 200, 招标费 1% = 100, 管理费 300; 合计 300 + 0 = 300.
// 招标费 typed "安装工程费*3%": 300, 管理费 500, 合计 500.
void TestCostPages::otherCostsRecalculateAndMarkTheSummary()
{
    // Fee bases read this value as the variable 安装工程费.
    exec(u"insert into GCBL(GCID,blName,blValue,blType) values(7,'安装工程费',10000,2)"_s);
    exec(u"insert into QTF(GCID,ZLID,FLID,XH,XM,YJ,PX) values(7,'01','01','1','管理费','1.1～1.2之和',1),"
         "(7,'0101','01','1.1','经费','安装工程费×2%',2),(7,'0102','01','1.2','招标费','安装工程费×1%',3),"
         "(7,'02','02','2','合计','1～1之和',4)"_s);
    TfrmQTF form;
    form.load(input(6));
    CostTreePage *page = form.otherCosts();
    action(page, u"刷新合价"_s)->trigger();
    QCOMPARE(shown(page, u"管理费"_s, 3), u"300.00"_s);
    QVERIFY(page->model()->setData(cell(page, u"招标费"_s, 2), u"安装工程费*3%"_s));
    QCOMPARE(shown(page, u"招标费"_s, 2), u"安装工程费×3%"_s);
    QCOMPARE(shown(page, u"管理费"_s, 3), u"500.00"_s);
    QCOMPARE(shown(page, u"合计"_s, 3), u"500.00"_s);

    page->tree()->setCurrentIndex(cell(page, u"招标费"_s, 0));
    // A sub-item inserted after 1.2 is numbered 1.3, and its parent's sum widens to include it.
    action(page, u"插入子项"_s)->trigger();
    QCOMPARE(page->current(u"XH"_s).toString(), u"1.3"_s);
    QCOMPARE(shown(page, u"管理费"_s, 2), u"1.1～1.3之和"_s);
    // The tag returned by close is the sub-project id, 7.
    QCOMPARE(form.close().tag, 7);
}

void TestCostPages::priceDifferenceLocksHeaderLines()
{
    exec(u"insert into BZJC(GCID,ZLB,SJLB,ZLID,FLID,XH,XM,YJ,bzYJ,BeiZhu,PX) values"
         "(7,2,1,'A','A','','安装工程编制年价差','',NULL,'',1),(7,2,2,'A1','A','1','人工费调整','100','100','2011年12号文',2),"
         "(7,2,8,'A2','A','2','合计','1～1之和','1～1之和','',3)"_s);
    TfrmQTF form;
    form.load(input(6));
    form.pages()->setCurrentIndex(TfrmQTF::PageBZJC);
    CostTreePage *page = form.priceDifference();
    // The header line's basis is read-only, while the adjustment's basis can be edited.
    QVERIFY(!(page->model()->flags(cell(page, u"安装工程编制年价差"_s, 2)) & Qt::ItemIsEditable));
    QVERIFY(page->model()->flags(cell(page, u"人工费调整"_s, 2)) & Qt::ItemIsEditable);
    // 100 × 2 = 200. The edit first runs the price-difference step for kind 2, and the edited
    // basis is shaded.
    QVERIFY(page->model()->setData(cell(page, u"人工费调整"_s, 2), u"100*2"_s));
    QCOMPARE(shown(page, u"人工费调整"_s, 2), u"100×2"_s);
    QCOMPARE(shown(page, u"人工费调整"_s, 3), u"200.00"_s);
    QCOMPARE(m_calculations.constLast().front(), (StepCall{CalculationStep::PriceDifference, 2}));
    QCOMPARE(cell(page, u"人工费调整"_s, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 157));

    // Refresh runs the price difference for kinds 1, 2 and 3 in that order, then the other fees.
    page->findChild<QToolButton *>(u"btRefresh"_s)->click();
    QCOMPARE(m_calculations.constLast(), (StepList{{CalculationStep::PriceDifference, 1},
                                                   {CalculationStep::PriceDifference, 2},
                                                   {CalculationStep::PriceDifference, 3},
                                                   {CalculationStep::OtherFees, 0}}));

    // The remark opens its policy document from the help folder, and nothing outside it.
    QTemporaryDir help;
    // The help folder is pointed at a temporary directory and restored before close. The topic
    // file is written in the 2011年文件 folder inside it.
    const QString saved = std::exchange(HelpFileName, help.path());
    QFile topic(help.filePath(u"2011年文件/2011年12号文.html"_s));
    QVERIFY(QDir().mkpath(help.filePath(u"2011年文件"_s)) && topic.open(QIODevice::WriteOnly));
    topic.write("<p>12</p>");
    topic.close();
    const QModelIndex remark = cell(page, u"人工费调整"_s, 4);
    page->tree()->setCurrentIndex(remark);
    // A remark that climbs out with "../" opens no document. requery reloads the changed remark
    // before the double click.
    exec(u"update BZJC set BeiZhu='../2011年文件/2011年12号文' where XM='人工费调整'"_s);
    page->requery();
    emit page->tree()->doubleClicked(cell(page, u"人工费调整"_s, 4));
    QVERIFY(form.findChild<QTextBrowser *>(u"policyDocument"_s) == nullptr);
    exec(u"update BZJC set BeiZhu='2011年12号文' where XM='人工费调整'"_s);
    page->requery();
    emit page->tree()->doubleClicked(cell(page, u"人工费调整"_s, 4));
    auto *document = form.findChild<QTextBrowser *>(u"policyDocument"_s);
    QVERIFY(document != nullptr);
    // The plain remark opens the file the test wrote, identified by its canonical path.
    QCOMPARE(document->source(), QUrl::fromLocalFile(QFileInfo(topic).canonicalFilePath()));
    HelpFileName = saved;
    QCOMPARE(form.close().tag, 7);
}

void TestCostPages::variablesViewerListsOneKindPerTab()
{
    // The rows mix types 2, 51 and 41 for sub-project 7, plus one row for sub-project 8 that the
    // dialog must leave out.
    exec(u"insert into GCBL(GCID,blName,blValue,blType) values(7,'安装工程费',1234.5,2),(7,'税金',0,2),"
         "(7,'材料价差',3,51),(7,'主材',4,41),(8,'别的',5,2)"_s);
    TfrmCKBL dialog(m_project->document.connection(), u"7"_s);
    dialog.hideTab(TfrmCKBL::TabSummary);
    dialog.showTab(TfrmCKBL::TabFees);
    QVERIFY(!dialog.tabs()->isTabVisible(TfrmCKBL::TabSummary));
    // The fees tab lists only the two type-2 rows of sub-project 7. 1234.5 reads "1234.50", and
    // zero is shown as two spaces.
    QCOMPARE(dialog.model()->rowCount(), 2);
    QCOMPARE(dialog.model()->index(0, 1).data().toString(), u"1234.50"_s);
    QCOMPARE(dialog.model()->index(1, 1).data().toString(), u"  "_s);
    dialog.showTab(TfrmCKBL::TabOtherCosts);
    // The other-costs tab starts with the type-51 variable.
    QCOMPARE(dialog.model()->index(0, 0).data().toString(), u"材料价差"_s);
}

void TestCostPages::costSummaryShowsTheSubProjectRows()
{
    // Besides a line and the total (SJLB 38), sub-project 7 gets a row with SJLB 91, which the
    // summary leaves out. Sub-project 8 gets a row of its own.
    exec(u"insert into HZB(GCID,XH,GCMC,AZGCF,SBGZF,QTFY,HJ,BL,SJLB,PX) values"
         "(7,'一','主变压器系统',1000,0,0,1000,80,1,1),(7,'','总费用合计',1000,0,250,1250,100,38,1),"
         "(7,'','全部工程',1,1,1,1,1,91,1),(8,'一','别的工程',5,5,5,5,5,1,1)"_s);
    TfrmGCHZ form;
    PageFormInput in = input(7);
    in.projectKind = 1;
    in.demolitionShown = false;
    form.load(in);
    GridTableModel *model = form.model();
    // Only the line and the total are shown. A zero amount is blank, and only the total's name is
    // drawn in red.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, TfrmGCHZ::ColAZGCF).data().toString(), u"1000.00"_s);
    QCOMPARE(model->index(0, TfrmGCHZ::ColSBGZF).data().toString(), u"  "_s);
    QCOMPARE(model->index(1, TfrmGCHZ::ColBL).data().toString(), u"100.00"_s);
    QCOMPARE(model->index(1, TfrmGCHZ::ColGCMC).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    QVERIFY(!model->index(0, TfrmGCHZ::ColGCMC).data(Qt::ForegroundRole).isValid());
    // With projectKind 1 the columns carry the maintenance headings, and the building and
    // demolition columns are hidden.
    QCOMPARE(model->headerData(TfrmGCHZ::ColAZGCF, Qt::Horizontal).toString(), u"检修工程费"_s);
    QCOMPARE(model->headerData(TfrmGCHZ::ColSBGZF, Qt::Horizontal).toString(), u"配件购置费"_s);
    QVERIFY(form.grid()->isColumnHidden(TfrmGCHZ::ColCCGCF));
    QVERIFY(form.grid()->isColumnHidden(TfrmGCHZ::ColJZGCF));
    QVERIFY(!(model->flags(model->index(0, TfrmGCHZ::ColHJ)) & Qt::ItemIsEditable));
}

void TestCostPages::projectWindowPutsTheFormsOnTheirPages()
{
    CurUserName = u"张工"_s;
    QVERIFY(m_project->program.addQuotaLibraries());
    QVERIFY(m_project->createProject(u"工程"_s));
    // The fixture's connection is closed so that the window opens the working copy itself.
    // registerCostPageForms must run before the window is created.
    m_project->document.close();
    registerCostPageForms();
    TfrmDGXM window;
    window.XMID = TabTag::Unregistered;
    window.JYLJ = m_project->workingCopy;
    window.show();
    QVERIFY(window.OpenProject());
    auto *pages = window.findChild<QTabWidget *>(u"pcDGXM"_s);
    pages->setCurrentIndex(TfrmDGXM::PageQFB);
    auto *shown = window.findChild<TfrmQF *>();
    QVERIFY(shown != nullptr);
    QVERIFY(shown->isVisibleTo(&window));
    QCOMPARE(shown->GCID, window.GCID);
    // Leaving the page destroys its form, which the QPointer turning null shows. Each page change
    // builds the new form with the window's GCID.
    const QPointer<TfrmQF> fees = shown;
    pages->setCurrentIndex(TfrmDGXM::PageQTF);
    QVERIFY(fees.isNull());
    QVERIFY(window.findChild<TfrmQTF *>() != nullptr);
    pages->setCurrentIndex(TfrmDGXM::PageGCHZ);
    QVERIFY(window.findChild<TfrmQTF *>() == nullptr);
    auto *summary = window.findChild<TfrmGCHZ *>();
    QVERIFY(summary != nullptr);
    QCOMPARE(summary->GCID, window.GCID);
    // Ends on the basic-information page, so that no cost form is open when the window closes.
    pages->setCurrentIndex(TfrmDGXM::PageJBXX);
    window.close();
}

QTEST_MAIN(TestCostPages)
#include "test_cost_pages.moc"
