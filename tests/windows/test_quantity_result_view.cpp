// The quantity sheet inside the project window: after an edit its result view runs what leaving
// the page runs, through the project window, while the sheet keeps its libraries attached on the
// same connection; the sub-project commands leave the page first; the focus stays on the row
// typed; a working copy taken up after a crash is computed.
#include "core/data/uDM.h"
#include "core/frame/FrameTags.h"
#include "core/gridkit/GridKit.h"
#include "workbench/project/uDGXM.h"
#include "workbench/quantity/uGCL.h"

#include "ProjectPageEdits.h"
#include "QuantitySheetFixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

using namespace Qt::StringLiterals;

class TestQuantityResultView : public QObject
{
    Q_OBJECT

private slots:
    // A project outside the register whose sub-project has the sample divisions, priced
    // against the test book and library, open in a project window on its installation page.
    void init()
    {
        m_project = std::make_unique<OpenProjectFixture>();
        ProgramFolderFixture &program = m_project->program;
        CurUserName = u"张工"_s;
        const std::optional<int> gcid = m_project->createProject(u"工程"_s);
        QVERIFY(gcid);
        m_gcid = *gcid;
        const QSqlDatabase project = m_project->document.connection();
        QCOMPARE(statementError(project, u"update JBXX set GCLX='变电工程' where ID=?"_s, {m_gcid}), QString());
        QVERIFY(addSampleDivisions(project, m_gcid));
        m_project->document.close();

        m_files = std::make_unique<QuantityLibraryFiles>(program.dm());
        RCJLibFile = m_files->resources();
        QCOMPARE(statementError(program.dm().acSys(), u"delete from glDEBB"_s), QString());
        QCOMPARE(statementError(program.dm().acSys(), u"insert into glDEBB(BB,LJ,GJZ) values('2010技改定额',?,'10技改')"_s,
                                {m_files->book()}),
                 QString());

        m_window = std::make_unique<TfrmDGXM>();
        m_window->XMID = TabTag::Unregistered;
        m_window->JYLJ = m_project->workingCopy;
        m_window->resize(1200, 800);
        m_window->show();
        QVERIFY(m_window->OpenProject());
        QCOMPARE(pages()->currentIndex(), TfrmDGXM::PageAZGCL);
        QVERIFY(sheet() != nullptr);
        m_db = m_window->acPub();
    }

    void cleanup()
    {
        m_db = {};
        m_window.reset();
        m_files.reset();
        m_project.reset();
    }

    // JD7-12 taken from the list with the formula 250 (2.5 × 100m): the view runs every step
    // of the page change, the materials with the library beside the sheet's own copy.
    void anEditedSheetIsComputedAsLeavingItsPageWould()
    {
        enterCable();
        QCOMPARE(sheet()->Tag, 7);
        m_project->program.notifier().messages.clear();
        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(m_project->program.notifier().messages, QStringList());
        QCOMPARE(sheet()->Tag, 0);
        QVERIFY(!sheet()->ZCSBChanged);
        // 2.5 × 101 m of cable at 10: 2525, at the market price 12: 3030.
        QCOMPARE(readLines(m_db, u"select DH,SL,HJG,HSCJG from pCLJX where GCID=? and ZLB=2 and CJLB=3"_s, {m_gcid}),
                 QStringList{u"C1|252.5|2525|3030"_s});

        QCOMPARE(command(u"tbCKJG"_s)->text(), u"恢复编辑"_s);
        auto *results = sheet()->findChild<QTreeView *>(u"ehYSB"_s);
        QVERIFY(results->isVisible());
        QVERIFY(!grid()->isVisible());
        for (const QString &name : {u"N15"_s, u"N18"_s, u"N11"_s, u"N12"_s})
            QVERIFY2(!command(name)->isEnabled(), qPrintable(name));
        QVERIFY(!sheet()->findChild<QTreeView *>(u"dtXMHF"_s)->isEnabled());
        QVERIFY(sheet()->findChild<QTabWidget *>(u"pcDEFS"_s)->isHidden());

        auto *tree = static_cast<GridTreeModel *>(results->model());
        const QModelIndex quota = tree->indexOfValue(u"BZYJ"_s, u"JD7-12"_s);
        QVERIFY(quota.isValid());
        // 2.5 × 1000 = 2500; its wage 2.5 × 500 = 1250.
        QCOMPARE(tree->value(quota, u"HJ_FYJE"_s).toDouble(), 2500.0);
        QCOMPARE(tree->value(quota, u"HJ_QZGZ"_s).toDouble(), 1250.0);
        QCOMPARE(quota.siblingAtColumn(2).data().toString(), u"电缆敷设"_s);
        QCOMPARE(tree->value(quota.parent(), u"XMMC"_s).toString(), u"110kV进线"_s);
        QCOMPARE(tree->value(quota.parent().parent().parent(), u"XMMC"_s).toString(), u"主变压器系统"_s);
        QVERIFY(!quota.parent().parent().parent().parent().isValid());

        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(command(u"tbCKJG"_s)->text(), u"查阅结果"_s);
        QVERIFY(grid()->isVisible());
        QVERIFY(!sheet()->findChild<QTabWidget *>(u"pcDEFS"_s)->isHidden());
        QVERIFY(command(u"N15"_s)->isEnabled());
    }

    // Computed once, the view opens again without computing, and leaving the page then does not
    // compute again either; changed materials alone compute everything after them.
    void aComputedSheetIsNotComputedAgain()
    {
        enterCable();
        command(u"tbCKJG"_s)->trigger();
        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(quotaAmount(), 2500.0);
        giveTopDivisionsTheWage();

        markQuotaAmount();
        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(quotaAmount(), 1.0);
        command(u"tbCKJG"_s)->trigger();

        sheet()->ZCSBChanged = true;
        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(quotaAmount(), 2500.0);
        QVERIFY(!sheet()->ZCSBChanged);
        command(u"tbCKJG"_s)->trigger();

        giveTopDivisionsTheWage();
        markQuotaAmount();
        pages()->setCurrentIndex(TfrmDGXM::PageCJHZ);
        QCOMPARE(quotaAmount(), 1.0);
    }

    // Once the sheet is computed, a changed quantity computes its row's lines and what they
    // reach, not the division rows; a change of any other kind computes the whole sheet again.
    void anEditedQuantityIsComputedForItsRowAlone()
    {
        enterCable();
        command(u"tbCKJG"_s)->trigger();
        command(u"tbCKJG"_s)->trigger();
        giveTopDivisionsTheWage();
        const QString divisionRows = u"select group_concat(ID) from pYSB where GCID=? and ZLB=2 and SJLB between 0 and 9"_s;
        const QString computed = readValue(m_db, divisionRows, {m_gcid}).toString();

        auto *rows = static_cast<GridTreeModel *>(grid()->model());
        QVERIFY(rows->setData(rows->indexOfValue(u"BH"_s, u"JD7-12"_s).siblingAtColumn(TfrmGCL::ColSL), 3.0));
        QCOMPARE(sheet()->Tag, 7);
        command(u"tbCKJG"_s)->trigger();
        // 3 × 1000 = 3000; 3 × 101 m of cable at 10: 3030, at the market price 12: 3636.
        QCOMPARE(quotaAmount(), 3000.0);
        QCOMPARE(readLines(m_db, u"select DH,SL,HJG,HSCJG from pCLJX where GCID=? and ZLB=2 and CJLB=3"_s, {m_gcid}),
                 QStringList{u"C1|303|3030|3636"_s});
        QCOMPARE(readValue(m_db, divisionRows, {m_gcid}).toString(), computed);
        command(u"tbCKJG"_s)->trigger();

        giveTopDivisionsTheWage();
        QVERIFY(rows->setData(rows->indexOfValue(u"BH"_s, u"JD7-12"_s).siblingAtColumn(TfrmGCL::ColBeiZhu), u"备注"_s));
        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(quotaAmount(), 3000.0);
        QVERIFY(readValue(m_db, divisionRows, {m_gcid}).toString() != computed);
    }

    // 添加 on the quantity page leaves it for the sub-project edited before the new one is made:
    // its quota row computed, its blank row removed.
    void addingASubProjectLeavesTheQuantityPageFirst()
    {
        enterCable();
        command(u"N15"_s)->trigger();
        const QString blankRows = u"select count(*) from GCL where GCID=? and substr(ZLID,1,2)='LS'"_s;
        QCOMPARE(readValue(m_db, blankRows, {m_gcid}).toInt(), 1);
        QTest::mouseClick(m_window->findChild<QToolButton *>(u"RxSpeedButton1"_s), Qt::LeftButton);
        QCOMPARE(m_window->GCIDList.size(), 2);
        QVERIFY(m_window->GCID != QString::number(m_gcid));
        QCOMPARE(pages()->currentIndex(), TfrmDGXM::PageJBXX);
        QCOMPARE(quotaAmount(), 2500.0);
        QCOMPARE(readValue(m_db, blankRows, {m_gcid}).toInt(), 0);
    }

    // Ctrl+I on a leaf division without quota rows, the code's number, Enter: the row is priced
    // and the formula typed next goes into it.
    void theFirstQuotaRowOfADivisionKeepsTheFocus()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        chooseLeaf();
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_I, Qt::ControlModifier);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, u"7-12"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(readLines(m_db, u"select BH from GCL where GCID=? and SJLB=33"_s, {m_gcid}),
                     QStringList{u"JD7-12"_s});
        QTRY_COMPARE(grid()->currentIndex().column(), int(TfrmGCL::ColJSS));
        QVERIFY(grid()->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), u"250"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(readLines(m_db, u"select JSS,SL from GCL where BH='JD7-12'"_s),
                     QStringList{u"(250)/100|2.5"_s});
        QCOMPARE(m_window->GCID, QString::number(m_gcid));
    }

    // Amounts shown with two decimals, the page left, the settings' amounts given none: the sheet
    // kept for the page's next visit shows them without, in its grid and its result view.
    void aKeptSheetShowsAmountsWithTheDecimalsSetSince()
    {
        const int decimals = AmountDecimals;
        const auto restore = qScopeGuard([decimals] { AmountDecimals = decimals; });
        AmountDecimals = 2;
        pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);
        pages()->setCurrentIndex(TfrmDGXM::PageAZGCL);
        enterCable();
        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(resultAmount(), u"2500.00"_s);
        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(quotaRowAmount(), u"2500.00"_s);
        const QPointer<TfrmGCL> kept = sheet();
        pages()->setCurrentIndex(TfrmDGXM::PageGCHZ);

        AmountDecimals = 0;
        pages()->setCurrentIndex(TfrmDGXM::PageAZGCL);
        QCOMPARE(sheet(), kept.data());
        chooseLeaf();
        QCOMPARE(quotaRowAmount(), u"2500"_s);
        command(u"tbCKJG"_s)->trigger();
        QCOMPARE(resultAmount(), u"2500"_s);
    }

    // A program stopped after a quantity was changed, before its page was left: the working copy
    // taken up again is computed as a whole when it opens.
    void aWorkingCopyTakenUpAfterACrashIsComputed()
    {
        enterCable();
        command(u"tbCKJG"_s)->trigger();
        command(u"tbCKJG"_s)->trigger();
        giveTopDivisionsTheWage();
        auto *rows = static_cast<GridTreeModel *>(grid()->model());
        QVERIFY(rows->setData(rows->indexOfValue(u"BH"_s, u"JD7-12"_s).siblingAtColumn(TfrmGCL::ColSL), 3.0));
        QCOMPARE(quotaAmount(), 2500.0);
        // The window goes without closing, as with the program.
        m_db = {};
        m_window.reset();

        m_window = std::make_unique<TfrmDGXM>();
        m_window->XMID = TabTag::Unregistered;
        m_window->JYLJ = m_project->workingCopy;
        m_window->Recovered = true;
        m_window->show();
        QVERIFY(m_window->OpenProject());
        m_db = m_window->acPub();
        QCOMPARE(quotaAmount(), 3000.0);
        QCOMPARE(readLines(m_db, u"select DH,SL,HJG,HSCJG from pCLJX where GCID=? and ZLB=2 and CJLB=3"_s, {m_gcid}),
                 QStringList{u"C1|303|3030|3636"_s});
    }

private:
    QTabWidget *pages() const { return m_window->findChild<QTabWidget *>(u"pcDGXM"_s); }
    TfrmGCL *sheet() const { return shownSheet(*m_window); }
    QTreeView *grid() const { return sheet()->findChild<QTreeView *>(u"dtDE"_s); }
    QAction *command(const QString &name) const { return sheet()->findChild<QAction *>(name); }

    // The leaf division 1.1, without quota rows, chosen in the division tree.
    void chooseLeaf()
    {
        auto *tree = sheet()->findChild<QTreeView *>(u"dtXMHF"_s);
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
            if (i.data().toString() == u"1.1"_s)
                tree->setCurrentIndex(i);
        }
        grid()->setCurrentIndex(grid()->model()->index(0, 0));
    }

    // JD7-12 put into the leaf 1.1 from the library list, its formula typed as 250 (m).
    void enterCable()
    {
        chooseLeaf();
        auto *list = sheet()->findChild<QTableView *>(u"ehBZDE"_s);
        auto *quotas = static_cast<GridTableModel *>(list->model());
        list->setCurrentIndex(quotas->index(2, 0));
        QCOMPARE(quotas->value(2, u"BH"_s).toString(), u"JD7-12"_s);
        QMetaObject::invokeMethod(list, "doubleClicked", Q_ARG(QModelIndex, list->currentIndex()));
        auto *rows = static_cast<GridTreeModel *>(grid()->model());
        const QModelIndex formula = rows->indexOfValue(u"BH"_s, u"JD7-12"_s).siblingAtColumn(TfrmGCL::ColJSS);
        QVERIFY(formula.isValid());
        QVERIFY(rows->setData(formula, u"250"_s));
        QCOMPARE(readLines(m_db, u"select JSS,SL from GCL where BH='JD7-12'"_s), QStringList{u"(250)/100|2.5"_s});
    }

    // The amount of JD7-12 as the quota grid shows it.
    QString quotaRowAmount() const
    {
        const auto *rows = static_cast<GridTreeModel *>(grid()->model());
        return rows->indexOfValue(u"BH"_s, u"JD7-12"_s).siblingAtColumn(TfrmGCL::ColHJ).data().toString();
    }
    // The amount of JD7-12 as the result view shows it.
    QString resultAmount() const
    {
        const auto *results = static_cast<GridTreeModel *>(sheet()->findChild<QTreeView *>(u"ehYSB"_s)->model());
        const QModelIndex quota = results->indexOfValue(u"BZYJ"_s, u"JD7-12"_s);
        return quota.siblingAtColumn(results->columnOf(u"HJ_FYJE"_s)).data().toString();
    }
    double quotaAmount() const
    {
        return readValue(m_db, u"select HJ_FYJE from pYSB where GCID=? and ZLB=2 and BZYJ='JD7-12'"_s, {m_gcid})
            .toDouble();
    }
    // The divisions take their totals from the fee lines, which this sub-project has none of;
    // with them the top divisions would carry the sheet's wage, which marks it computed.
    void giveTopDivisionsTheWage()
    {
        QCOMPARE(statementError(m_db, u"update pYSB set HJ_QZGZ=1250 where GCID=? and ZLB=2 and SJLB=0"_s, {m_gcid}),
                 QString());
    }
    // A figure no computation writes, to tell whether the steps ran again.
    void markQuotaAmount()
    {
        QCOMPARE(statementError(m_db, u"update pYSB set HJ_FYJE=1 where GCID=? and ZLB=2 and BZYJ='JD7-12'"_s, {m_gcid}),
                 QString());
    }

    std::unique_ptr<OpenProjectFixture> m_project;
    std::unique_ptr<QuantityLibraryFiles> m_files;
    std::unique_ptr<TfrmDGXM> m_window;
    QSqlDatabase m_db;
    int m_gcid = 0;
};

QTEST_MAIN(TestQuantityResultView)
#include "test_quantity_result_view.moc"
