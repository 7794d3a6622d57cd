// The project window's pages: what entering and leaving them hands over and recalculates.
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/frame/FrameTags.h"
#include "app/settings/uConfig.h"
#include "workbench/project/ProjectPageForm.h"
#include "workbench/project/uDGXM.h"

#include "OpenProjectFixture.h"
#include "TestRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <set>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the fake page forms were handed and what they report when their page is left.
struct FormLog {
    QStringList events;
    std::map<int, PageFormChanges> changes;
    std::map<int, QPointer<QWidget>> forms;
    std::set<int> holdingChanges; // pages whose forms hold changes not yet computed
};

class FakePageForm : public QWidget, public ProjectPageForm
{
public:
    FakePageForm(int page, QWidget *parent, FormLog &log)
        : QWidget(parent)
        , m_page(page)
        , m_log(log)
    {
    }
    QWidget *widget() override { return this; }
    void load(const PageFormInput &input) override
    {
        m_log.events.append(u"load %1 GCID=%2 LastZLB=%3"_s.arg(m_page).arg(input.GCID).arg(input.LastZLB));
    }
    PageFormChanges close() override
    {
        m_log.events.append(u"close %1"_s.arg(m_page));
        return m_log.changes[m_page];
    }
    bool holdsChanges() const override { return m_log.holdingChanges.contains(m_page); }

private:
    int m_page;
    FormLog &m_log;
};

// The project's working copy, closed, holding a project outside the register whose
// sub-projects (keys 2, 3, ...) have the engineering kinds given, with one quota row under the
// division HF0101 of the building sheet; empty when it cannot be made.
QString projectWithKinds(OpenProjectFixture &project, const QStringList &kinds)
{
    CurUserName = u"张工"_s;
    if (!project.createProject(u"工程"_s, static_cast<int>(kinds.size())))
        return {};
    QStringList failures;
    for (qsizetype i = 0; i < kinds.size(); ++i)
        failures << statementError(project.document.connection(), u"update JBXX set GCLX=? where ID=?"_s,
                                   {kinds.at(i), i + 2});
    failures << statementError(project.document.connection(),
                               u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,XM) values(2,1,33,'DE1','HF0101','定额行')"_s);
    project.document.close();
    failures.removeAll(QString());
    return failures.isEmpty() ? project.workingCopy : QString();
}

std::unique_ptr<TfrmDGXM> openWindow(int xmid, const QString &workingCopy)
{
    auto window = std::make_unique<TfrmDGXM>();
    window->XMID = xmid;
    window->JYLJ = workingCopy;
    window->setWindowTitle(u"新建工程001"_s);
    window->show();
    return window;
}

QString text(TfrmDGXM &window, const QString &sql)
{
    return readValue(window.acPub(), sql).toString();
}

QTabWidget *pages(TfrmDGXM &window)
{
    return window.findChild<QTabWidget *>(u"pcDGXM"_s);
}

void logForms(TfrmDGXM &window, FormLog &log)
{
    window.setPageFormCreator([&log](int page, QWidget *parent) -> std::unique_ptr<ProjectPageForm> {
        auto form = std::make_unique<FakePageForm>(page, parent, log);
        log.forms[page] = form.get();
        return form;
    });
}

const QString DivisionRows = u"select count(*) from GCL where GCID=2 and SJLB between 0 and 9"_s;
const QString BuildingRows = u"select group_concat(ZLID) from (select ZLID from pYSB where GCID=2 and ZLB=1 "
                             "and SJLB between 0 and 9 order by HFPX,ZLID)"_s;

} // namespace

class TestPageSwitching : public QObject
{
    Q_OBJECT

private slots:
    void leavingBasicInformationRecalculatesOnlyAfterAParameterChange();
    void newProjectIsNeverRecalculatedOnLeavingBasicInformation();
    void changingTheKindsOfASubProjectWithQuantitiesAsksFirst();
    void hiddenPageGivesWayToTheInstallationPage();
    void pageFormsAreHandedTheSheetKindAndClosedOnLeaving();
    void leavingAQuantityPageSplitsMixesAndRecalculatesQuietly();
    void aFailedStepStopsTheRecalculation();
    void aComputedSheetStaysCurrentUntilItsInputsChange_data();
    void aComputedSheetStaysCurrentUntilItsInputsChange();
    void aSaveDoesNotCallUncomputedEditsComputed_data();
    void aSaveDoesNotCallUncomputedEditsComputed();
    void splittingMixesSwitchedInTheSettingsReachesEverySheet();
    void openingAProjectComputedWithOtherDecimalsComputesItAgain();
    void enteringBasicInformationFocusesItsSubPage_data();
    void enteringBasicInformationFocusesItsSubPage();
};

void TestPageSwitching::leavingBasicInformationRecalculatesOnlyAfterAParameterChange()
{
    OpenProjectFixture project;
    const QString copy = projectWithKinds(project, {u"架空线路"_s});
    QVERIFY(!copy.isEmpty());
    auto window = openWindow(TabTag::Unregistered, copy);
    QVERIFY(window->OpenProject());
    QCOMPARE(pages(*window)->currentIndex(), TfrmDGXM::PageAZGCL);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJBXX);

    window->findChild<QPlainTextEdit *>(u"meGCMS"_s)->setPlainText(u"只改描述"_s);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageAZGCL);
    QCOMPARE(text(*window, DivisionRows), u"0"_s);
    QCOMPARE(text(*window, u"select GCMS from JBXX where ID=2"_s), u"只改描述"_s);

    pages(*window)->setCurrentIndex(TfrmDGXM::PageJBXX);
    auto *kind = window->findChild<QComboBox *>(u"cbGCLX"_s);
    kind->setCurrentText(u"通信工程"_s);
    QCOMPARE(widgetTag(kind), 7);
    QCOMPARE(text(*window, BuildingRows), QString());
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    // The divisions of the new kind were loaded and the building sheet got the division rows
    // above its quota row.
    QVERIFY(text(*window, DivisionRows).toInt() > 0);
    QVERIFY(text(*window, BuildingRows).startsWith(u"HF01,HF0101"_s));
    QCOMPARE(widgetTag(kind), 0);
    QCOMPARE(window->LastZLB, 0);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
    QCOMPARE(window->LastZLB, 1);

    // A quantity sheet whose root division row is missing is recalculated even without an edit.
    QCOMPARE(statementError(window->acPub(), u"delete from pYSB"_s), QString());
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
    QVERIFY(text(*window, BuildingRows).startsWith(u"HF01,HF0101"_s));
}

void TestPageSwitching::newProjectIsNeverRecalculatedOnLeavingBasicInformation()
{
    ProgramFolderFixture fixture;
    CurUserName = u"张工"_s;
    QVERIFY(fixture.start());
    auto window = openWindow(TabTag::NewProject, fixture.projectTemplateCopy());
    QVERIFY(window->OpenProject());
    QCOMPARE(pages(*window)->currentIndex(), TfrmDGXM::PageJBXX);
    QCOMPARE(widgetTag(pages(*window)->widget(TfrmDGXM::PageJBXX)), TfrmDGXM::FirstSetupTag);
    window->findChild<QComboBox *>(u"cbGCLX"_s)->setCurrentText(u"通信工程"_s);
    QCOMPARE(statementError(window->acPub(),
                            u"insert into GCL(GCID,ZLB,SJLB,ZLID,FLID,XM) values(2,1,33,'DE1','HF0101','定额行')"_s),
             QString());
    pages(*window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
    QVERIFY(text(*window, DivisionRows).toInt() > 0);
    QCOMPARE(text(*window, u"select count(*) from pYSB"_s), u"0"_s);
    QCOMPARE(widgetTag(pages(*window)->widget(TfrmDGXM::PageJBXX)), 0);
}

// A sub-project of 变电工程 with a quota row on its building page: changing its kinds asks
// first; No puts the box back and nothing is marked, Yes goes on.
void TestPageSwitching::changingTheKindsOfASubProjectWithQuantitiesAsksFirst()
{
    OpenProjectFixture project;
    const QString copy = projectWithKinds(project, {u"变电工程"_s});
    QVERIFY(!copy.isEmpty());
    auto window = openWindow(TabTag::Unregistered, copy);
    QVERIFY(window->OpenProject());
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJBXX);
    RecordingPrompter &prompter = project.program.prompter();
    prompter.answers = {UserPrompter::Answer::No};
    auto *engineering = window->findChild<QComboBox *>(u"cbGCLX"_s);
    engineering->setCurrentText(u"架空线路"_s);
    QCOMPARE(prompter.questions.size(), 1);
    QVERIFY(prompter.questions.first().startsWith(u"该分项工程已有工程量：定额1条，主材设备0条。"_s));
    QVERIFY(prompter.questions.first().contains(u"建筑工程量页将不再显示"_s));
    QCOMPARE(engineering->currentText(), u"变电工程"_s);
    QCOMPARE(widgetTag(engineering), 0);
    QVERIFY(pages(*window)->isTabVisible(TfrmDGXM::PageJZGCL));

    // 通信工程 shows the same pages; the kind box is marked and the tree names it.
    engineering->setCurrentText(u"通信工程"_s);
    QCOMPARE(prompter.questions.size(), 2);
    QCOMPARE(engineering->currentText(), u"通信工程"_s);
    QCOMPARE(widgetTag(engineering), 7);
    QVERIFY(window->findChild<QTreeWidget *>(u"tvGCGL"_s)->topLevelItem(0)->child(0)->text(0).endsWith(u"通信工程"_s));
    // Back to the stored kinds: nothing to ask.
    engineering->setCurrentText(u"变电工程"_s);
    QCOMPARE(prompter.questions.size(), 2);
}

void TestPageSwitching::hiddenPageGivesWayToTheInstallationPage()
{
    OpenProjectFixture project;
    const QString copy = projectWithKinds(project, {u"通信工程"_s, u"架空线路"_s});
    QVERIFY(!copy.isEmpty());
    auto window = openWindow(TabTag::Unregistered, copy);
    FormLog log;
    logForms(*window, log);
    QVERIFY(window->OpenProject());
    QCOMPARE(window->GCID, u"2"_s);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    QVERIFY(pages(*window)->isTabVisible(TfrmDGXM::PageJZGCL));

    auto *tree = window->findChild<QTreeWidget *>(u"tvGCGL"_s);
    log.events.clear();
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    QCOMPARE(window->GCID, u"3"_s);
    QVERIFY(!pages(*window)->isTabVisible(TfrmDGXM::PageJZGCL));
    QCOMPARE(pages(*window)->currentIndex(), TfrmDGXM::PageAZGCL);
    QCOMPARE(log.events, (QStringList{u"close 1"_s, u"load 2 GCID=3 LastZLB=1"_s}));
    QVERIFY(!log.forms[TfrmDGXM::PageJZGCL].isNull()); // closed, kept for a later visit

    // Asking for the hidden page leaves the installation page current.
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    QCOMPARE(pages(*window)->currentIndex(), TfrmDGXM::PageAZGCL);
}

void TestPageSwitching::pageFormsAreHandedTheSheetKindAndClosedOnLeaving()
{
    OpenProjectFixture project;
    const QString copy = projectWithKinds(project, {u"变电工程"_s});
    QVERIFY(!copy.isEmpty());
    auto window = openWindow(TabTag::Unregistered, copy);
    FormLog log;
    logForms(*window, log);
    log.changes[TfrmDGXM::PageCJHZ].LastZLB = 3;
    QVERIFY(window->OpenProject());
    QCOMPARE(log.events, QStringList{u"load 2 GCID=2 LastZLB=0"_s});

    pages(*window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
    QCOMPARE(log.events.mid(1), (QStringList{u"close 2"_s, u"load 4 GCID=2 LastZLB=2"_s}));
    // A quantity sheet's form stays, closed, for the page's next visit.
    const QPointer<QWidget> sheet = log.forms[TfrmDGXM::PageAZGCL];
    QVERIFY(!sheet.isNull());

    // A change made while Busy runs neither handler: the form stays and is reused.
    window->Busy = true;
    pages(*window)->setCurrentIndex(TfrmDGXM::PageQFB);
    window->Busy = false;
    QVERIFY(!log.forms[TfrmDGXM::PageCJHZ].isNull());
    const QPointer<QWidget> summary = log.forms[TfrmDGXM::PageCJHZ];
    pages(*window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
    QCOMPARE(log.forms[TfrmDGXM::PageCJHZ], summary);
    QCOMPARE(log.events.mid(3), QStringList{u"load 4 GCID=2 LastZLB=0"_s});

    pages(*window)->setCurrentIndex(TfrmDGXM::PageQTF);
    QCOMPARE(window->LastZLB, 3);
    QVERIFY(summary.isNull());

    pages(*window)->setCurrentIndex(TfrmDGXM::PageAZGCL);
    QCOMPARE(log.forms[TfrmDGXM::PageAZGCL], sheet);
    QCOMPARE(log.events.last(), u"load 2 GCID=2 LastZLB=0"_s);
}

// A window on the building sheet of a 变电工程 sub-project whose quota row 900 (10 units) uses
// 1.015 of the library's mix P001 per unit; leaving the sheet reports a quantity change.
std::unique_ptr<TfrmDGXM> windowWithMix(OpenProjectFixture &project, FormLog &log)
{
    const QString copy = projectWithKinds(project, {u"变电工程"_s});
    if (copy.isEmpty())
        return nullptr;
    auto window = openWindow(TabTag::Unregistered, copy);
    logForms(*window, log);
    log.changes[TfrmDGXM::PageJZGCL].tag = 7;
    if (!window->OpenProject())
        return nullptr;
    const QString quota = statementError(window->acPub(), u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,XM,SL) "
                                                          "values(900,2,1,33,'DE2','HF0101','浇筑',10)"_s);
    const QString mix = statementError(window->acPub(), u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB) "
                                                        "values(2,900,'P001','混凝土','C20','m³',1.015,213.22,213.22,2)"_s);
    if (!quota.isEmpty() || !mix.isEmpty())
        return nullptr;
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    project.program.notifier().messages.clear();
    return window;
}

// The window of windowWithMix, splitting mixes through the library shipped with the program.
struct ShippedLibraryWindow {
    ShippedLibraryWindow()
    {
        RCJLibFile = QStringLiteral(KOVA_PROGRAM_DIR "/定额库/RCJ.bde");
        window = windowWithMix(project, log);
    }

    OpenProjectFixture project;
    FormLog log;
    std::unique_ptr<TfrmDGXM> window;
};

const QString MaterialRows = u"select group_concat(DH) from (select DH from pCLJX where GCID=2 and ZLB=1 and CJLB=3 "
                             "order by DH)"_s;
const QString BuildingMark = u"select count(*) from GCCS where GCID=2 and csName='computedSheet1'"_s;

// The mix is split through the library shipped with the program, and every step of the page
// change runs on the sample templates without a message.
void TestPageSwitching::leavingAQuantityPageSplitsMixesAndRecalculatesQuietly()
{
    ShippedLibraryWindow shown;
    QVERIFY(shown.window);
    TfrmDGXM *window = shown.window.get();
    pages(*window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
    QCOMPARE(text(*window, MaterialRows), u"C003,C004,C005,C006"_s);
    QCOMPARE(shown.project.program.notifier().messages,
             QStringList());
}

// Without the library the materials step fails and says so, and the steps after it do not run
// on what it left.
void TestPageSwitching::aFailedStepStopsTheRecalculation()
{
    OpenProjectFixture project;
    RCJLibFile = project.program.appPath() + u"定额库/RCJ.bde"_s;
    FormLog log;
    auto window = windowWithMix(project, log);
    QVERIFY(window);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
    QCOMPARE(text(*window, MaterialRows), QString());
    QCOMPARE(project.program.notifier().messages.size(), 1);
    const QString box = project.program.notifier().messages.first();
    QVERIFY2(box.startsWith(u"人材机库无法使用"_s) && box.contains(RCJLibFile), qPrintable(box));
    QVERIFY2(box.endsWith(u"计算已中止，其后的步骤未进行。"_s), qPrintable(box));
    QVERIFY2(!box.contains(u"定额计算"_s), qPrintable(box));
}

void TestPageSwitching::aComputedSheetStaysCurrentUntilItsInputsChange_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("written"); // what a command of the page wrote, "" for nothing
    QTest::addColumn<QString>("markedBox"); // a box of the basic-information page marked as changed
    QTest::addColumn<bool>("current");
    QTest::newRow("cost summary") << int(TfrmDGXM::PageGCHZ) << QString() << QString() << true;
    QTest::newRow("material summary unchanged") << int(TfrmDGXM::PageCJHZ) << QString() << QString() << true;
    QTest::newRow("market price of the mix changed")
        << int(TfrmDGXM::PageCJHZ) << u"update ZMCJ set SCJG=220 where GCID=2 and DEID=900"_s << QString() << false;
    QTest::newRow("fee line added") << int(TfrmDGXM::PageQFB)
                                    << u"insert into QFB(GCID,ZLB,XH,XM,YJ) values(2,1,'九','新费用','1')"_s
                                    << QString() << false;
    QTest::newRow("other cost added") << int(TfrmDGXM::PageQTF)
                                      << u"insert into QTF(GCID,XH,XM,YJ) values(2,'九','新费用','100')"_s
                                      << QString() << false;
    QTest::newRow("division added") << int(TfrmDGXM::PageCJHZ)
                                    << u"insert into GCL(GCID,ZLB,SJLB,ZLID,XM) values(2,0,1,'HF09','新项目')"_s
                                    << QString() << false;
    QTest::newRow("basic information unchanged") << int(TfrmDGXM::PageJBXX) << QString() << QString() << true;
    QTest::newRow("description changed") << int(TfrmDGXM::PageJBXX) << u"update JBXX set GCMS='说明' where ID=2"_s
                                         << QString() << true;
    QTest::newRow("region changed") << int(TfrmDGXM::PageJBXX) << QString() << u"cbDQLB"_s << false;
}

// Leaving the building sheet computes the sub-project, whose installation sheet holds a row of
// the mix too; what a page's commands write while the sheets are away decides whether they are
// still current when the building sheet is left again without an edit. The installation
// sheet's materials are taken out of the computed tables meanwhile: only a calculation of the
// whole sub-project puts them back.
void TestPageSwitching::aComputedSheetStaysCurrentUntilItsInputsChange()
{
    QFETCH(int, page);
    QFETCH(QString, written);
    QFETCH(QString, markedBox);
    QFETCH(bool, current);
    ShippedLibraryWindow shown;
    QVERIFY(shown.window);
    TfrmDGXM *window = shown.window.get();
    for (const QString &statement :
         {u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,XM,SL) values(902,2,2,33,'DE2','HF0101','浇筑',3)"_s,
          u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB) "
          "values(2,902,'P001','混凝土','C20','m³',1.015,213.22,213.22,2)"_s})
        QCOMPARE(statementError(window->acPub(), statement), QString());
    const QString installationMaterials = u"select group_concat(DH) from (select DH from pCLJX where GCID=2 and "
                                          "ZLB=2 and CJLB=3 order by DH)"_s;
    pages(*window)->setCurrentIndex(page);
    QCOMPARE(text(*window, installationMaterials), u"C003,C004,C005,C006"_s);
    if (!written.isEmpty())
        QCOMPARE(statementError(window->acPub(), written), QString());
    if (!markedBox.isEmpty())
        setWidgetTag(window->findChild<QWidget *>(markedBox), 7);
    QCOMPARE(statementError(window->acPub(), u"delete from pCLJX where GCID=2 and ZLB=2"_s), QString());
    shown.log.changes[TfrmDGXM::PageJZGCL] = {};
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageGCHZ);
    QCOMPARE(text(*window, installationMaterials), current ? QString() : u"C003,C004,C005,C006"_s);
    QCOMPARE(shown.project.program.notifier().messages, QStringList());
}

void TestPageSwitching::aSaveDoesNotCallUncomputedEditsComputed_data()
{
    QTest::addColumn<bool>("holdingChanges");
    QTest::newRow("the page holds the edit") << true;
    QTest::newRow("the edit was written where no page followed it") << false;
}

// A save while the building sheet shows 12 units of its row where 10 were computed: when the
// page holds the edit, the save computes it first; otherwise the save leaves the figures as they
// are without calling the sheet current, so that leaving the page computes them. The mix's
// cement C003, 0.33 t a m³, is listed by its parts: 10 × 1.015 × 0.33 = 3.3495 t, and
// 12 × 1.015 × 0.33 = 4.0194 t.
void TestPageSwitching::aSaveDoesNotCallUncomputedEditsComputed()
{
    QFETCH(bool, holdingChanges);
    ShippedLibraryWindow shown;
    QVERIFY(shown.window);
    FormLog &log = shown.log;
    TfrmDGXM *window = shown.window.get();
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJBXX);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    const QString cement = u"select SL from pCLJX where GCID=2 and ZLB=1 and DH='C003'"_s;
    QCOMPARE(text(*window, cement), u"3.3495"_s);
    QCOMPARE(statementError(window->acPub(), u"update GCL set SL=12 where ID=900"_s), QString());
    PageFormChanges edited;
    edited.tag = 7;
    edited.edits.rowEdited(900);
    log.changes[TfrmDGXM::PageJZGCL] = holdingChanges ? edited : PageFormChanges();
    if (holdingChanges)
        log.holdingChanges.insert(TfrmDGXM::PageJZGCL);
    window->SaveProject(0);
    QCOMPARE(text(*window, cement), holdingChanges ? u"4.0194"_s : u"3.3495"_s);
    log.changes[TfrmDGXM::PageJZGCL] = {};
    pages(*window)->setCurrentIndex(TfrmDGXM::PageGCHZ);
    QCOMPARE(text(*window, cement), u"4.0194"_s);
}

// 分解混凝土配比 switched in the settings dialog, confirmed as the main window confirms it.
void switchSplitMixes(TfrmDGXM &window, RecordingPrompter &prompter, bool split)
{
    TfrmConfig dialog(DM->acSys(), prompter);
    dialog.HasItem = true;
    dialog.ProjectsOpen = true;
    dialog.GCID = window.GCID.toInt();
    dialog.setProjectConnection(window.acPub());
    dialog.LoadSettings();
    auto *box = dialog.findChild<QCheckBox *>(u"ckcjFJPB"_s);
    QCOMPARE(box->isChecked(), !split);
    box->setChecked(split);
    dialog.accept();
    window.ApplyConfig(dialog.projectOptionChanged());
}

// The materials of a sheet of sub-project 2 as "code quantity", in code order.
QString materialsOf(TfrmDGXM &window, int zlb)
{
    return readLines(window.acPub(),
                     u"select DH||' '||SL from pCLJX where GCID=2 and ZLB=? and CJLB=3 order by DH"_s, {zlb})
        .join(u", "_s);
}

// Both quantity sheets computed, the building sheet shown: the settings dialog switches the
// splitting of mixes, a quantity is edited on the building sheet's other row and the page is
// left. Both sheets then list the materials a full calculation with the option gives: 10 and
// 3 units of 1.015 m³ of the mix, whole or as its parts, beside 2.5 kg of steel a unit of the
// edited row (4, then 6 and 8 units).
void TestPageSwitching::splittingMixesSwitchedInTheSettingsReachesEverySheet()
{
    ShippedLibraryWindow shown;
    QVERIFY(shown.window);
    TfrmDGXM *window = shown.window.get();
    for (const QString &statement :
         {u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,XM,SL) values(901,2,1,33,'DE3','HF0101','钢材安装',4)"_s,
          u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB) values(2,901,'C100','钢材','Q235','kg',2.5,5,5,3)"_s,
          u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,XM,SL) values(902,2,2,33,'DE2','HF0101','浇筑',3)"_s,
          u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB) "
          "values(2,902,'P001','混凝土','C20','m³',1.015,213.22,213.22,2)"_s})
        QCOMPARE(statementError(window->acPub(), statement), QString());
    shown.log.changes[TfrmDGXM::PageAZGCL].tag = 7;
    pages(*window)->setCurrentIndex(TfrmDGXM::PageAZGCL);
    pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    const QString buildingParts = materialsOf(*window, 1);
    const QString installationParts = materialsOf(*window, 2);
    QVERIFY2(buildingParts.startsWith(u"C003 "_s) && buildingParts.contains(u"C100 10.0"_s), qPrintable(buildingParts));
    QVERIFY2(installationParts.startsWith(u"C003 "_s), qPrintable(installationParts));

    struct Round {
        bool split;
        double quantity; // of the edited row
        QString building;
        QString installation;
    };
    const Round rounds[] = {{false, 6, u"C100 15.0, P001 10.15"_s, u"P001 3.045"_s},
                            {true, 8, buildingParts.section(u", C100"_s, 0, 0) + u", C100 20.0"_s, installationParts}};
    for (const Round &round : rounds) {
        switchSplitMixes(*window, shown.project.program.prompter(), round.split);
        QCOMPARE(statementError(window->acPub(), u"update GCL set SL=? where ID=901"_s, {round.quantity}), QString());
        PageFormChanges edited;
        edited.tag = 7;
        edited.edits.rowEdited(901);
        shown.log.changes[TfrmDGXM::PageJZGCL] = edited;
        pages(*window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
        QCOMPARE(materialsOf(*window, 1), round.building);
        QCOMPARE(materialsOf(*window, 2), round.installation);
        QCOMPARE(text(*window, BuildingMark), u"1"_s);
        pages(*window)->setCurrentIndex(TfrmDGXM::PageJZGCL);
    }
}

// The decimals change only while no project is open: opening a project whose sheets were
// computed with others computes it again, so that no sheet keeps the old figures. 10 kg of
// steel at 5.123 cost 51 with amounts of no decimals and 51.23 with two.
void TestPageSwitching::openingAProjectComputedWithOtherDecimalsComputesItAgain()
{
    const auto restore = qScopeGuard([decimals = AmountDecimals] { AmountDecimals = decimals; });
    AmountDecimals = 0;
    ShippedLibraryWindow shown;
    QVERIFY(shown.window);
    QCOMPARE(statementError(shown.window->acPub(), u"insert into GCL(ID,GCID,ZLB,SJLB,ZLID,FLID,XM,SL) "
                                                   "values(901,2,1,33,'DE3','HF0101','钢材安装',4)"_s),
             QString());
    QCOMPARE(statementError(shown.window->acPub(), u"insert into ZMCJ(GCID,DEID,DH,MC,GG,DW,DWYL,JG,SCJG,CJLB) "
                                                   "values(2,901,'C100','钢材','Q235','kg',2.5,5.123,5.123,3)"_s),
             QString());
    const QString steelAmount = u"select HJG from pCLJX where GCID=2 and ZLB=1 and DH='C100'"_s;
    pages(*shown.window)->setCurrentIndex(TfrmDGXM::PageCJHZ);
    QCOMPARE(text(*shown.window, steelAmount), u"51"_s);
    QCOMPARE(text(*shown.window, BuildingMark), u"1"_s);
    shown.window.reset();

    AmountDecimals = 2;
    auto window = openWindow(TabTag::Unregistered, shown.project.workingCopy);
    QVERIFY(window->OpenProject());
    QCOMPARE(text(*window, steelAmount), u"51.23"_s);
    QCOMPARE(text(*window, BuildingMark), u"1"_s);
}

QTEST_MAIN(TestPageSwitching)
#include "test_page_switching.moc"

void TestPageSwitching::enteringBasicInformationFocusesItsSubPage_data()
{
    QTest::addColumn<bool>("newProject");
    QTest::addColumn<int>("subPage");
    QTest::addColumn<QString>("focused");
    QTest::newRow("new project") << true << 0 << u"edGCMC"_s;
    QTest::newRow("project information") << false << 0 << u"cbFXMC"_s;
    QTest::newRow("description") << false << 1 << u"meGCMS"_s;
    QTest::newRow("attachments") << false << 2 << u"ehGCFJ"_s;
}

// Coming back to the basic information from another page puts the focus on what its sub-page
// is for; a new project's name is ready to be typed on, the caret at its end.
void TestPageSwitching::enteringBasicInformationFocusesItsSubPage()
{
    QFETCH(bool, newProject);
    QFETCH(int, subPage);
    QFETCH(QString, focused);
    CurUserName = u"张工"_s;
    OpenProjectFixture project;
    const QString copy = newProject ? project.program.projectTemplateCopy() : projectWithKinds(project, {u"变电工程"_s});
    QVERIFY(!copy.isEmpty());
    auto window = openWindow(newProject ? TabTag::NewProject : TabTag::Unregistered, copy);
    FormLog log;
    logForms(*window, log);
    QVERIFY(window->OpenProject());
    pages(*window)->setCurrentIndex(TfrmDGXM::PageAZGCL);
    window->findChild<QTabWidget *>(u"pcJBXX"_s)->setCurrentIndex(subPage);
    window->findChild<QTreeWidget *>(u"tvGCGL"_s)->setFocus();

    pages(*window)->setCurrentIndex(TfrmDGXM::PageJBXX);
    QVERIFY(window->focusWidget() != nullptr);
    QCOMPARE(window->focusWidget()->objectName(), focused);
    if (newProject) {
        const auto *name = window->findChild<QLineEdit *>(u"edGCMC"_s);
        QVERIFY(!name->text().isEmpty());
        QCOMPARE(name->cursorPosition(), int(name->text().size()));
    }
}
