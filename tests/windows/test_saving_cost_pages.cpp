// Saving while a cost or quantity page is shown: what the page changed is computed before the file is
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
#include "workbench/quantity/uGCL.h"

#include "GridRows.h"
#include "ProjectPageEdits.h"
#include "SavedProjectWindow.h"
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

// The edit a user makes on a page, without leaving it; false when it could not be made.
using PageEdit = std::function<bool(TfrmDGXM &window)>;

bool editFee(TfrmDGXM &window)
{
    return editFeeLine(window, u"人工费*5%"_s);
}

bool editOtherCost(TfrmDGXM &window)
{
    return editOtherCostLine(window, u"1000"_s);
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
    return editMarketPrice(window, u"ZC-1"_s, 80);
}

bool editQuantity(TfrmDGXM &window)
{
    return editRowQuantity(window, 900, 3);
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
    QTest::newRow("quantity sheet") << int(TfrmDGXM::PageAZGCL) << PageEdit(editQuantity);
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
    const QStringList messages = project.messagesBesidesTheLibrary();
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
