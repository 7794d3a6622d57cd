// Saving while a cost page is shown: what the page changed is computed before the file is
// written, as leaving the page computes it, so that the file, the register and the pages agree
// with a full recalculation.
#include "core/data/uDM.h"
#include "core/frame/FrameTags.h"
#include "core/gridkit/GridKit.h"
#include "costing/fees/CostTreePage.h"
#include "costing/fees/uQF.h"
#include "costing/fees/uQTF.h"
#include "workbench/quantity/SheetGridModel.h"
#include "costing/materials/uCJHZ.h"
#include "costing/pages/CostPageForms.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/engine/StepRunner.h"
#include "workbench/project/uDGXM.h"

#include "GridRows.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The program with a registered 检修 project of one 架空线路 sub-project, saved once, holding one
// quota row (labour 400, materials 500, machines 100) and a main material (100 m at 50), computed.
struct SavedProject {
    ProgramFolderFixture fixture;
    std::unique_ptr<TfrmDGXM> window;
    QString file;

    bool start() { return startNew() && saveWithQuota(); }

    // The program with the new project, saved once, its sub-project never computed.
    bool startNew()
    {
        CurUserName = u"张工"_s;
        AutoSave = true;
        RCJLibFile = QStringLiteral(KOVA_PROGRAM_DIR "/定额库/RCJ.bde");
        if (!fixture.start() || !fixture.addQuotaLibraries())
            return false;
        DefWorkPath = u"./工程文件"_s;
        file = AppPath + u"工程文件/检修.kova"_s;
        registerCostPageForms();
        return QDir().mkpath(AppPath + u"工程文件"_s) && openNewProject();
    }

    bool openNewProject()
    {
        const QString copy = fixture.dm().DecDataFile(AppPath + u"BZ/XM.bxm"_s);
        fixture.dm().ExecSQL(fixture.dm().acSys(), u"insert into glOpenList(XMID,XMLJ,JYLJ) values(?,'',?)"_s,
                             {TabTag::NewProject, copy});
        window = std::make_unique<TfrmDGXM>();
        window->XMID = TabTag::NewProject;
        window->JYLJ = copy;
        window->show();
        if (!window->OpenProject())
            return false;
        window->findChild<QComboBox *>(u"cbFXMC"_s)->setCurrentText(u"检修工程"_s);
        window->findChild<QComboBox *>(u"cbGCLX"_s)->setCurrentText(u"架空线路"_s);
        fixture.prompter().standingPath = AppPath + u"工程文件/检修"_s;
        return window->SaveProject(1) && window->SaveProject(0) && window->XMID >= 1;
    }

    bool saveWithQuota()
    {
        const int gcid = window->GCID.toInt();
        const QVariant leaf = readValue(window->acPub(), u"select ZLID from GCL where GCID=? and ZLB=0 and SJLB<>33 "
                                                         "and HFDC<>0 order by HFPX limit 1"_s,
                                        {gcid});
        const QStringList failures = {
            statementError(window->acPub(), u"update GCL set HFSJ2=1 where GCID=? and ZLB=0"_s, {gcid}),
            statementError(window->acPub(),
                           u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,BH,XM,DW,JSS,SL,JJ,RG,CL,JX,bzJJ,bzRG,bzCL,"
                           "bzJX,HJ,HFPX,PX) select 900,?,2,33,'00900',ZLID,'X-1','检修项','项','1',1,1000,400,500,100,"
                           "1000,400,500,100,1000,HFPX,1 from GCL where GCID=? and ZLB=0 and ZLID=?"_s,
                           {gcid, gcid, leaf}),
            statementError(window->acPub(), u"update ZCSB set HFSJ2=1 where GCID=? and ZLB=0"_s, {gcid}),
            statementError(window->acPub(),
                           u"insert into ZCSB(GCID,ZLB,SJLB,ZLID,FLID,DH,MC,DW,SL,SCJG,HFPX,PX) select ?,2,33,'00500',"
                           "ZLID,'ZC-1','导线','m',100,50,HFPX,1 from GCL where GCID=? and ZLB=0 and ZLID=?"_s,
                           {gcid, gcid, leaf})};
        if (!leaf.isValid() || failures != QStringList(failures.size()))
            return false;
        // Leaving the sheet computes it; the file then holds the computed project.
        pages()->setCurrentIndex(TfrmDGXM::PageAZGCL);
        pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
        const bool saved = window->SaveProject(0);
        // What setting the project up told (the sub-project names no equipment library) is not
        // what a test of the save looks at.
        fixture.notifier().messages.clear();
        return saved;
    }

    QTabWidget *pages() const { return window->findChild<QTabWidget *>(u"pcDGXM"_s); }

    // The sub-project's total in the saved file.
    double savedTotal()
    {
        const QString copy = fixture.dm().DecDataFile(file);
        const OpenedDatabase saved(copy);
        const double total = readValue(saved.connection(), u"select HJ from HZB where GCID=? and SJLB=38"_s,
                                       {window->GCID.toInt()})
                                 .toDouble();
        QFile::remove(copy);
        return total;
    }

    double registeredTotal()
    {
        return readValue(fixture.dm().acSys(), u"select GCZJ from glXMGL where ZLID=FLID and ZLID=?"_s,
                         {window->XMKey})
            .toDouble();
    }

    // Every step of the sub-project run over its working copy, as a full recalculation does.
    double recalculatedTotal()
    {
        CalculationContext context;
        context.connection = window->acPub();
        context.gcid = window->GCID.toInt();
        context.maintenanceProject = true;
        context.engineeringKind = 1;
        context.sheetShown = {false, pages()->isTabVisible(TfrmDGXM::PageJZGCL), true,
                              pages()->isTabVisible(TfrmDGXM::PageCCGCL)};
        context.amountDecimals = AmountDecimals;
        context.priceDecimals = PriceDecimals;
        context.resourceLibrary = RCJLibFile;
        QString error;
        if (!runCalculationSteps(fixture.dm(), context, PageDispatch::fullOrder(), &error))
            qWarning("%s", qUtf8Printable(error));
        return readValue(window->acPub(), u"select HJ from HZB where GCID=? and SJLB=38"_s, {context.gcid}).toDouble();
    }
};

QModelIndex lineCell(const CostTreePage *page, const QString &name)
{
    return page->model()->indexOfValue(u"XM"_s, name).siblingAtColumn(2);
}

// The edit a user makes on a page, without leaving it; false when it could not be made.
using PageEdit = std::function<bool(TfrmDGXM &window)>;

bool editFee(TfrmDGXM &window)
{
    auto *form = window.findChild<TfrmQF *>();
    return form != nullptr
           && form->page()->model()->setData(lineCell(form->page(), u"冬雨季施工增加费"_s), u"人工费*5%"_s);
}

bool editOtherCost(TfrmDGXM &window)
{
    auto *form = window.findChild<TfrmQTF *>();
    return form != nullptr && form->otherCosts()->model()->setData(lineCell(form->otherCosts(), u"线路检修施工赔偿费"_s),
                                                                   u"1000"_s);
}

bool editPriceDifference(TfrmDGXM &window)
{
    auto *form = window.findChild<TfrmQTF *>();
    if (form == nullptr)
        return false;
    form->pages()->setCurrentIndex(1);
    CostTreePage *page = form->priceDifference();
    return page->model()->setData(lineCell(page, u"人工费调整"_s), u"300"_s);
}

bool editMaterialPrice(TfrmDGXM &window)
{
    auto *form = window.findChild<TfrmCJHZ *>();
    if (form == nullptr)
        return false;
    form->findChild<QTabWidget *>(u"pcCJHZ"_s)->setCurrentIndex(TfrmCJHZ::PageZCHZ);
    auto *list = form->findChild<QTreeView *>(u"dtZCHZ"_s);
    auto *model = qobject_cast<GridModel *>(list->model());
    const QModelIndex price = gridRowWith(list, u"DH"_s, u"ZC-1"_s).siblingAtColumn(model->columnOf(u"SCJG"_s));
    return price.isValid() && model->setData(price, u"80"_s);
}

} // namespace

Q_DECLARE_METATYPE(PageEdit)

class TestSavingCostPages : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { removeFileDialogState(); }
    void aSaveComputesThePageChangesFirst_data();
    void aSaveComputesThePageChangesFirst();
    void aNewSubProjectGetsItsOtherCostsBeforeAnyPriceDifference();
};

void TestSavingCostPages::aSaveComputesThePageChangesFirst_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<PageEdit>("edit");
    QTest::newRow("fee table") << int(TfrmDGXM::PageQFB) << PageEdit(editFee);
    QTest::newRow("other costs") << int(TfrmDGXM::PageQTF) << PageEdit(editOtherCost);
    QTest::newRow("price difference") << int(TfrmDGXM::PageQTF) << PageEdit(editPriceDifference);
    QTest::newRow("material summary") << int(TfrmDGXM::PageCJHZ) << PageEdit(editMaterialPrice);
}

// The page's change, saved with Ctrl+S's save on the page, reaches the file's summary and the
// register as a full recalculation computes them; leaving the page afterwards changes nothing.
void TestSavingCostPages::aSaveComputesThePageChangesFirst()
{
    QFETCH(int, page);
    QFETCH(PageEdit, edit);
    SavedProject project;
    QVERIFY(project.start());
    const double before = project.savedTotal();
    QVERIFY(before > 0);
    project.pages()->setCurrentIndex(page);
    QVERIFY(edit(*project.window));
    QVERIFY(project.window->SaveProject(1));
    QVERIFY(project.window->SaveProject(0));
    QCOMPARE(project.pages()->currentIndex(), page);
    const double saved = project.savedTotal();
    const double registered = project.registeredTotal();
    project.pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
    const double left = readValue(project.window->acPub(), u"select HJ from HZB where GCID=? and SJLB=38"_s,
                                  {project.window->GCID.toInt()})
                            .toDouble();
    const double recalculated = project.recalculatedTotal();
    QVERIFY2(recalculated != before, "the edit changes the total");
    QCOMPARE(saved, recalculated);
    QCOMPARE(registered, recalculated);
    QCOMPARE(left, recalculated);
    const QStringList &messages = project.fixture.notifier().messages;
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
}


// A new sub-project has no price difference computed: a main material inserted on 材机汇总 and
// then 工程汇总 compute its other costs, whose template names the price difference, counting it
// 0 and without a message.
void TestSavingCostPages::aNewSubProjectGetsItsOtherCostsBeforeAnyPriceDifference()
{
    SavedProject project;
    QVERIFY(project.startNew());
    project.fixture.notifier().messages.clear();
    project.pages()->setCurrentIndex(TfrmDGXM::PageCJHZ);
    auto *list = project.window->findChild<QTreeView *>(u"dtZCHZ"_s);
    QVERIFY(list != nullptr);
    list->setCurrentIndex(gridRowWith(list, u"HFDC"_s, 1));
    auto *insert = project.window->findChild<QAction *>(u"btInsertZC"_s);
    QVERIFY(insert != nullptr && insert->isEnabled());
    insert->trigger();
    project.pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
    QCOMPARE(project.fixture.notifier().messages, QStringList());
    const QVariantList gcid = {project.window->GCID.toInt()};
    QCOMPARE(readValue(project.window->acPub(), u"select blValue from GCBL where GCID=? and blName='编制年价差'"_s,
                       gcid).toDouble(), 0.0);
    QCOMPARE(readLines(project.window->acPub(), u"select XM,FY from QTF where GCID=? and XM in ('工程静态投资','总计') "
                                                "order by PX"_s, gcid),
             (QStringList{u"工程静态投资|0"_s, u"总计|0"_s}));
}

QTEST_MAIN(TestSavingCostPages)
#include "test_saving_cost_pages.moc"
