// The frame's project commands end to end: a new project saved into the work folder, closed,
// opened again from the recent list, and the offer of a working copy left unsaved.
#include "app/frame/FrameTabBar.h"
#include "costing/fees/CostTreePage.h"
#include "costing/fees/uQF.h"
#include "costing/fees/uQTF.h"
#include "core/frame/FrameTags.h"
#include "core/settings/IniFile.h"
#include "app/frame/Main.h"
#include "app/register/uXMGL.h"
#include "core/frame/ProjectOpening.h"
#include "app/settings/uConfig.h"
#include "core/data/uDM.h"
#include "core/data/uDMWidgets.h"
#include "core/gridkit/GridTreeModel.h"
#include "costing/print/uPrint.h"
#include "workbench/project/BasicInfoPage.h"
#include "workbench/quantity/SheetGridModel.h"
#include "workbench/project/ProjectSaving.h"
#include "workbench/project/uDGXM.h"
#include "workbench/pickers/uTHZS.h"
#include "workbench/quantity/uGCL.h"

#include "ProjectFiles.h"
#include "StartedProgram.h"
#include "TestRows.h"
#include "ProjectPageEdits.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QStringList systemValues(const QString &sql, const QVariantList &values = {})
{
    return readLines(DM->acSys(), sql, values);
}

// What the settings dialog showed when it opened; the dialog then sets 分解混凝土配比 and is confirmed.
struct SettingsSeen {
    int page = -1;
    bool generalEnabled = true;
    bool splitMixes = false;
};

SettingsSeen runSettings(const StartedProgram &program, bool splitMixes)
{
    SettingsSeen seen;
    QTimer::singleShot(0, [&seen, splitMixes] {
        auto *dialog = qobject_cast<TfrmConfig *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        auto *pages = dialog->findChild<QTabWidget *>(u"tcConfig"_s);
        auto *box = dialog->findChild<QCheckBox *>(u"ckcjFJPB"_s);
        seen = {pages->currentIndex(), pages->isTabEnabled(TfrmConfig::pgGeneral), box->isChecked()};
        box->setChecked(splitMixes);
        dialog->findChild<QPushButton *>(u"RzBB_OK"_s)->click();
    });
    program.trigger(u"参数设置"_s);
    return seen;
}

QString splitMixesOf(TfrmDGXM &window)
{
    return readValue(window.acPub(), u"select group_concat(csValue) from GCCS where GCID=? and csName='cjFJPB'"_s,
                     {window.GCID.toInt()})
        .toString();
}

// The sheets of the window's sub-project marked as computed.
QString computedSheetsOf(TfrmDGXM &window)
{
    return readLines(window.acPub(),
                     u"select csName from GCCS where GCID=? and csName like 'computedSheet%' order by csName"_s,
                     {window.GCID.toInt()})
        .join(u',');
}

QString splitMixesInConfig()
{
    IniFile file(AppPath + u"config.ini"_s);
    file.load();
    return file.readString(u"材机设置"_s, u"cjFJPB"_s);
}

// Read from a project file itself, as a program stopped right after the save would find it.
// The division names of each sub-project in their order, as "sub-project order|name".
QStringList divisionsInFile(const QString &file)
{
    return linesInFile(*DM, file,
                       u"select j.PX, g.XM from JBXX j join GCL g on g.GCID=j.ID "
                       "where not j.XM and g.SJLB between 0 and 9 order by j.PX, g.HFPX"_s);
}

// The sheet kinds that have fee lines, and 0 when there are other costs, of each sub-project,
// as "sub-project order|kind".
QStringList costTablesInFile(const QString &file)
{
    return linesInFile(*DM, file,
                       u"select j.PX, t.ZLB from JBXX j join (select GCID, ZLB from QFB union "
                       "select GCID, 0 from QTF) t on t.GCID=j.ID where not j.XM order by 1, 2"_s);
}

// The name in the header row of a project file.
QStringList projectNameInFile(const QString &file)
{
    return linesInFile(*DM, file, u"select GCMC from JBXX where XM<>0"_s);
}

QAction *lineCommand(const CostTreePage *page, const QString &text)
{
    for (QAction *candidate : page->findChild<QTreeView *>()->actions()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The fee and other-cost lines of a sub-project, formulas and names as stored.
QStringList costLines(const QString &gcid)
{
    return {u"select ZLB, XM, YJ from QFB where GCID="_s + gcid + u" order by ZLB, PX"_s,
            u"select XH, XM, YJ from QTF where GCID="_s + gcid + u" order by PX"_s};
}

// Four projects in the register, each with one sub-project.
void registerFourProjects()
{
    for (int key = 1; key <= 4; ++key) {
        const QString project = u"%1"_s.arg(key, 5, 10, QLatin1Char('0'));
        DM->ExecSQL(DM->acSys(), u"insert into glXMGL(ZLID,FLID,GCMC,PX) values(?,?,?,?),(?,?,?,?)"_s,
                    {project, project, u"旧工程"_s, key, QString(project + u"001"_s), project, u"分项"_s, key});
    }
}

} // namespace

class TestProjectCommands : public QObject
{
    Q_OBJECT

private slots:
    void newProjectIsSavedClosedAndReopenedFromTheRecentList();
    void unsavedWorkingCopyIsOfferedOnce();
    void projectOutsideTheRegisterOpensWithItsFileName();
    void managerCommandKeepsOneManager();
    void settingsFromAProjectWorkOnItsSubProject();
    void aSmallFrameKeepsItsPanelsApartAndTheProjectWithinReach();
    void commandsActOnTheProjectTheUserIsIn();
    void theReportPageOpensAModalReportWindow();
    void savedFileHoldsTheTemplatesOfEverySubProject_data();
    void savedFileHoldsTheTemplatesOfEverySubProject();
    void conversionAndRepairWaitUntilEveryProjectIsClosed_data();
    void conversionAndRepairWaitUntilEveryProjectIsClosed();
    void noProjectIsSavedOverAProjectOpenInAnotherWindow();
    void aDeletedSubProjectsSetUpIsNotAppliedToTheOther_data();
    void aDeletedSubProjectsSetUpIsNotAppliedToTheOther();
    void theFirstSaveRegistersTheNameOfTheFile();
    void theWindowMenuArrangesTheChildrenAndATabMaximisesOne();
    void thePickersLeaveTheProgramsWidgetsWithoutNativeWindows();
};

void TestProjectCommands::newProjectIsSavedClosedAndReopenedFromTheRecentList()
{
    StartedProgram program;
    QVERIFY(program.started);
    registerFourProjects();
    const QString file = TDM::XDToZD(DefWorkPath) + u"/城网改造.kova"_s;
    program.prompter.standingPath = file;

    program.trigger(u"新建工程..."_s);
    QCOMPARE(program.prompter.dialogs.size(), 1);
    QCOMPARE(program.prompter.dialogs.at(0).title, u"保存工程"_s);
    QCOMPARE(QFileInfo(program.prompter.dialogs.at(0).path).fileName(), u"新建工程005.kova"_s);
    QVERIFY(QFileInfo::exists(file));
    TfrmDGXM *window = program.activeProject();
    QVERIFY(window != nullptr);
    QVERIFY(window->XMID > 0);
    QCOMPARE(window->findChild<QLineEdit *>(u"edGCMC"_s)->text(), u"城网改造"_s);
    // The frame and the manager follow the save: the project's tab shows its name, and the
    // manager lists the project with the row of its sub-project focused.
    QCOMPARE(program.frame->tcMain()->tabText(program.frame->tcMain()->currentIndex()), u"城网改造"_s);
    QVERIFY(frmXMGL != nullptr);
    QCOMPARE(frmXMGL->registerModel()->value(frmXMGL->dtXMGL->currentIndex(), u"ZLID"_s).toString(),
             ProjectSaving::subProjectCode(window->XMKey, window->GCID));
    const QString stored = TDM::GetSaveItemPath(file);
    QCOMPARE(systemValues(u"select XMLJ from glXMGL where ID=?"_s, {window->XMID}), QStringList{stored});

    QTest::mouseClick(window->findChild<QToolButton *>(u"RxSpeedButton1"_s), Qt::LeftButton);
    QCOMPARE(program.subProjects().size(), 2);
    const QStringList leftAs = program.subProjects();
    program.trigger(u"保存"_s);
    program.trigger(u"关闭工程"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(program.activeProject() == nullptr);
    QVERIFY(systemValues(u"select ID from glOpenList"_s).isEmpty());

    QAction *entry = program.recentEntry(0);
    QVERIFY(entry != nullptr && entry->isEnabled());
    QCOMPARE(ProjectOpening::canonicalProjectPath(entry->text()), ProjectOpening::canonicalProjectPath(file));
    entry->trigger();
    window = program.activeProject();
    QVERIFY(window != nullptr);
    QCOMPARE(program.subProjects(), leftAs);
    QCOMPARE(program.frame->tcMain()->tabText(program.frame->tcMain()->currentIndex()), u"城网改造"_s);
    QCOMPARE(program.frame->tabTag(program.frame->tcMain()->currentIndex()), window->XMID);
    QVERIFY(program.prompter.questions.isEmpty());

    // Already open, named another way: its tab is selected and no second working copy is taken.
    program.prompter.standingPath = TDM::XDToZD(DefWorkPath) + u"/../"_s
                                    + QFileInfo(TDM::XDToZD(DefWorkPath)).fileName() + u"/城网改造.kova"_s;
    program.trigger(u"打开工程..."_s);
    program.recentEntry(0)->trigger();
    // The manager's tab, opened at the first showing, and the project's.
    QCOMPARE(program.frame->tcMain()->count(), 2);
    QCOMPARE(systemValues(u"select JYLJ from glOpenList"_s), QStringList{window->JYLJ});
}

void TestProjectCommands::unsavedWorkingCopyIsOfferedOnce()
{
    StartedProgram program;
    QVERIFY(program.started);
    const QString file = TDM::XDToZD(DefWorkPath) + u"/未存.kova"_s;
    program.prompter.standingPath = file;
    program.trigger(u"新建工程..."_s);
    TfrmDGXM *window = program.activeProject();
    QVERIFY(window != nullptr);
    QTest::mouseClick(window->findChild<QToolButton *>(u"RxSpeedButton1"_s), Qt::LeftButton);
    const QStringList unsaved = program.subProjects();
    const QString workingCopy = window->JYLJ;

    AutoSave = false;
    program.prompter.answers = {UserPrompter::Answer::No};
    program.trigger(u"关闭工程"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AutoSave = true;
    QVERIFY(QFileInfo::exists(workingCopy));

    program.prompter.questions.clear();
    program.trigger(u"打开工程..."_s);
    window = program.activeProject();
    QVERIFY(window != nullptr);
    // The register names the project as it was saved.
    QCOMPARE(program.prompter.questions, QStringList{ProjectOpening::recoveryQuestion(u"未存"_s)});
    QCOMPARE(window->JYLJ, workingCopy);
    QCOMPARE(program.subProjects(), unsaved);
    QCOMPARE(systemValues(u"select JYLJ from glOpenList"_s), QStringList{workingCopy});
}

void TestProjectCommands::projectOutsideTheRegisterOpensWithItsFileName()
{
    StartedProgram program;
    QVERIFY(program.started);
    QTemporaryDir outside;
    const QString file = outside.filePath(u"外部.kova"_s);
    QVERIFY(DM->EncDataFile(program.fixture.projectTemplateCopy(), file, true));
    program.prompter.standingPath = file;
    program.trigger(u"打开工程..."_s);
    TfrmDGXM *window = program.activeProject();
    QVERIFY(window != nullptr);
    QCOMPARE(window->XMID, TabTag::Unregistered);
    QVERIFY(window->StartItem.isEmpty());
    QCOMPARE(program.frame->tabTag(program.frame->tcMain()->currentIndex()), TabTag::Unregistered);
    QCOMPARE(program.frame->tcMain()->tabText(program.frame->tcMain()->currentIndex()), u"外部"_s);
    QCOMPARE(window->windowTitle(), file);
}

void TestProjectCommands::managerCommandKeepsOneManager()
{
    StartedProgram program;
    QVERIFY(program.started);
    program.trigger(u"工程管理"_s);
    program.prompter.standingPath = TDM::XDToZD(DefWorkPath) + u"/none.kova"_s;
    program.trigger(u"打开工程..."_s);
    program.trigger(u"工程管理"_s);
    QCOMPARE(program.frame->tcMain()->count(), 1);
    QCOMPARE(program.frame->tabTag(0), TabTag::Manager);
    QCOMPARE(program.frame->tcMain()->tabText(0), u"工程管理"_s);
    // A file that is not there opens nothing and says nothing.
    QVERIFY(!program.fixture.notifier().messages.contains(ProjectOpening::OpenFailed));
}

// 水平平铺 stacks the children, 垂直平铺 sets them side by side and 层叠窗口 steps them, none of
// them maximised and each inside the area on the common screen (a narrow project window scrolls
// its page instead); a tab the user chooses brings its child back maximised.
void TestProjectCommands::theWindowMenuArrangesTheChildrenAndATabMaximisesOne()
{
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.newProject(u"平铺甲.kova"_s) != nullptr);
    QVERIFY(program.newProject(u"平铺乙.kova"_s) != nullptr);
    const QList<QMdiSubWindow *> children = program.frame->mdiArea()->subWindowList();
    QCOMPARE(children.size(), 3); // with the manager
    QVERIFY(program.frame->isMaximized());
    const QRect area = program.frame->mdiArea()->viewport()->rect();
    const auto outside = [&] {
        QStringList names;
        for (const QMdiSubWindow *child : children) {
            if (!area.contains(child->geometry()))
                names.append(child->windowTitle() + u' ' + QDebug::toString(child->geometry()));
        }
        return names;
    };
    const auto corners = [&] {
        QSet<std::pair<int, int>> seen;
        for (const QMdiSubWindow *child : children) {
            if (child->isMaximized() || !child->isVisible())
                return qsizetype(0);
            seen.insert({child->x(), child->y()});
        }
        return seen.size();
    };
    program.trigger(u"水平平铺"_s);
    QTRY_COMPARE(corners(), children.size());
    QCOMPARE(outside(), QStringList());
    for (const QMdiSubWindow *child : children) {
        QCOMPARE(child->x(), 0);
        QCOMPARE(child->width(), area.width());
    }
    program.trigger(u"垂直平铺"_s);
    QTRY_COMPARE(corners(), children.size());
    QCOMPARE(outside(), QStringList());
    for (const QMdiSubWindow *child : children) {
        QCOMPARE(child->y(), 0);
        QCOMPARE(child->height(), area.height());
    }
    program.trigger(u"层叠窗口"_s);
    QTRY_COMPARE(corners(), children.size());
    QCOMPARE(outside(), QStringList());

    FrameTabBar *tabs = program.frame->tcMain();
    const int other = tabs->currentIndex() == 0 ? 1 : 0;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
    QTRY_VERIFY(program.frame->childOfTab(other)->isMaximized());
    QCOMPARE(tabs->currentIndex(), other);
}

// Two projects open: in the maintenance one the parts picker, in the renovation one the
// main-material picker opened from the quantity page, confirmed and closed, leave every widget of
// the main window and of the project manager inside it without a native window of its own.
void TestProjectCommands::thePickersLeaveTheProgramsWidgetsWithoutNativeWindows()
{
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.fixture.addQuotaLibraries());
    TfrmDGXM *renovation = program.newProject(u"主材.kova"_s);
    TfrmDGXM *maintenance = program.newProject(u"配件.kova"_s);
    QVERIFY(renovation != nullptr && maintenance != nullptr);
    maintenance->findChild<QComboBox *>(u"cbFXMC"_s)->setCurrentText(u"检修工程"_s);
    for (TfrmDGXM *window : {maintenance, renovation}) {
        program.frame->tcMain()->setCurrentIndex(program.frame->FindTabIndex(window->TabID));
        window->findChild<QTabWidget *>(u"pcDGXM"_s)->setCurrentIndex(TfrmDGXM::PageAZGCL);
        auto *sheet = shownSheet(*window);
        QVERIFY(sheet != nullptr);
        auto *tree = sheet->findChild<QTreeView *>(u"dtXMHF"_s);
        QModelIndex leaf = tree->model()->index(0, 0);
        while (tree->model()->hasChildren(leaf))
            leaf = tree->model()->index(0, 0, leaf);
        QVERIFY(leaf.isValid());
        tree->setCurrentIndex(leaf);
        auto *grid = sheet->findChild<QTreeView *>(u"dtDE"_s);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        sheet->findChild<QTabWidget *>(u"pcDEFS"_s)->setCurrentIndex(TfrmGCL::TabXMZS);
        QAction *add = sheet->findChild<QAction *>(u"MenuItem4"_s);
        QCOMPARE(add->text(), window == maintenance ? u"添加配件"_s : u"添加主材或设备"_s);
        add->trigger();
        QPointer<TfrmTHZS> picker = sheet->findChild<TfrmTHZS *>();
        QVERIFY(picker != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QTest::mouseClick(picker->RzBB_OK, Qt::LeftButton);
        QTest::mouseClick(picker->RzBB_Cancel, Qt::LeftButton);
        const auto shown = [&picker] {
            const TfrmTHZS *shownPicker = picker.data();
            return shownPicker != nullptr && shownPicker->isVisible();
        };
        QTRY_VERIFY(!shown());
        QCOMPARE(nativeWidgets(), QStringList());
    }
}

void TestProjectCommands::settingsFromAProjectWorkOnItsSubProject()
{
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.fixture.addQuotaLibraries());
    TfrmDGXM *window = program.newProject(u"配比.kova"_s);
    QVERIFY(window != nullptr && !window->GCID.isEmpty());
    QVERIFY(window->ExecSQL(u"delete from GCCS where GCID=? and csName='cjFJPB'"_s, {window->GCID.toInt()}));
    QVERIFY(window->ExecSQL(u"insert into GCCS(GCID,csName,csValue) values(?,'cjFJPB','0')"_s, {window->GCID.toInt()}));
    QVERIFY(window->ExecSQL(u"delete from GCCS where GCID=? and csName like 'computedSheet%'"_s, {window->GCID.toInt()}));
    window->findChild<QTabWidget *>(u"pcDGXM"_s)->setCurrentIndex(TfrmDGXM::PageQFB);

    // From the project: its fee page opens the fee settings, and the option is the project's.
    // Its change calculates every sheet of the sub-project again.
    SettingsSeen seen = runSettings(program, true);
    QCOMPARE(seen.page, int(TfrmConfig::pgFees));
    QVERIFY(!seen.generalEnabled);
    QVERIFY(!seen.splitMixes);
    QCOMPARE(splitMixesOf(*window), u"-1"_s);
    QCOMPARE(splitMixesInConfig(), u"1"_s);
    const QString everySheet = u"computedSheet1,computedSheet2,computedSheet3"_s;
    QCOMPARE(computedSheetsOf(*window), everySheet);
    // Confirmed unchanged, nothing is calculated.
    QVERIFY(window->ExecSQL(u"delete from GCCS where GCID=? and csName='computedSheet2'"_s, {window->GCID.toInt()}));
    runSettings(program, true);
    QCOMPARE(computedSheetsOf(*window), u"computedSheet1,computedSheet3"_s);

    // From the manager while the project stays open: the general page stays locked and the
    // option is the file's, which leaves the project's row alone.
    program.trigger(u"工程管理"_s);
    seen = runSettings(program, false);
    QCOMPARE(seen.page, int(TfrmConfig::pgSummary));   // the first page that can be chosen
    QVERIFY(!seen.generalEnabled);
    QVERIFY(seen.splitMixes);
    QCOMPARE(splitMixesInConfig(), u"0"_s);
    QCOMPARE(splitMixesOf(*window), u"-1"_s);
}

void TestProjectCommands::aSmallFrameKeepsItsPanelsApartAndTheProjectWithinReach()
{
    StartedProgram program;
    QVERIFY(program.started);
    TfrmDGXM *window = program.newProject(u"小窗口.kova"_s);
    QVERIFY(window != nullptr);
    window->findChild<QTabWidget *>(u"pcDGXM"_s)->setCurrentIndex(TfrmDGXM::PageJBXX);
    TfrmMain &frame = *program.frame;

    // At a common size every panel shows its whole text and the caption takes the rest (the
    // frame opens maximised on the small test screen).
    frame.showNormal();
    frame.resize(1280, 800);
    QTRY_COMPARE(frame.width(), 1280);
    for (int number = 1; number <= 6; ++number)
        QTRY_VERIFY2(showsWholeText(frame.statusPanel(number)), qPrintable(frame.statusPanel(number)->text()));
    // The version's panel is as wide as its text, without room to spare.
    const QLabel *version = frame.statusPanel(3);
    QVERIFY(version->contentsRect().width() - version->fontMetrics().horizontalAdvance(version->text()) < version->fontMetrics().horizontalAdvance(u"中"_s));
    QVERIFY(frame.statusPanel(6)->geometry().right() > frame.statusBar()->width() - 40);

    // Made as small as it goes, the frame stays big enough to work in.
    frame.resize(100, 100);
    QTRY_VERIFY(frame.width() > 100);
    QVERIFY(frame.width() >= 640 && frame.height() >= 480);
    const QRect bar = frame.statusBar()->rect();
    for (int number = 1; number <= 6; ++number) {
        const QLabel *label = frame.statusPanel(number);
        const QRect panel(label->mapTo(frame.statusBar(), QPoint()), label->size());
        QVERIFY2(bar.contains(panel), qPrintable(u"panel %1 leaves the status bar"_s.arg(number)));
        for (int other = number + 1; other <= 6; ++other)
            QVERIFY2(!label->geometry().intersects(frame.statusPanel(other)->geometry()),
                     qPrintable(u"panels %1 and %2 overlap"_s.arg(number).arg(other)));
    }
    // The maximised project window fits the frame; its basic information scrolls instead.
    const QSize area = frame.mdiArea()->viewport()->size();
    QTRY_VERIFY(window->parentWidget()->width() <= area.width());
    QVERIFY(window->parentWidget()->height() <= area.height());
    auto *scroll = window->findChild<QScrollArea *>(u"infoScroll"_s);
    QVERIFY(scroll != nullptr && scroll->isVisible());
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
}

// Two saved projects, the second one's tab selected; a click in the first one's window makes
// save, save-as and close act on the first one only.
void TestProjectCommands::commandsActOnTheProjectTheUserIsIn()
{
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(QTest::qWaitForWindowActive(program.frame.get()));
    QList<TfrmDGXM *> windows;
    for (const QString &name : {u"甲工程"_s, u"乙工程"_s}) {
        program.prompter.standingPath = TDM::XDToZD(DefWorkPath) + u'/' + name + u".kova"_s;
        program.trigger(u"新建工程..."_s);
        windows.append(program.activeProject());
        QVERIFY(windows.last() != nullptr && windows.last()->XMID > 0);
    }
    TfrmDGXM *first = windows.at(0);
    TfrmDGXM *second = windows.at(1);
    const QString secondFile = TDM::XDToZD(second->XMLJ);
    const QByteArray secondBytes = readFile(secondFile);
    const QStringList secondName = systemValues(u"select GCMC from glXMGL where ID=?"_s, {second->XMID});
    program.trigger(u"垂直平铺"_s);
    auto *firstSubWindow = qobject_cast<QMdiSubWindow *>(first->parentWidget());
    QTest::mouseClick(firstSubWindow, Qt::LeftButton, {}, QPoint(firstSubWindow->width() / 2, 8));
    QCOMPARE(program.activeProject(), first);

    first->findChild<QLineEdit *>(u"edGCMC"_s)->setText(u"甲工程改"_s);
    program.trigger(u"保存"_s);
    QCOMPARE(systemValues(u"select GCMC from glXMGL where ID=?"_s, {first->XMID}), QStringList{u"甲工程改"_s});
    QCOMPARE(systemValues(u"select GCMC from glXMGL where ID=?"_s, {second->XMID}), secondName);
    QCOMPARE(readFile(secondFile), secondBytes);

    QTemporaryDir outside;
    program.prompter.standingPath = outside.filePath(u"甲副本.kova"_s);
    program.trigger(u"另存为..."_s);
    QCOMPARE(first->XMID, TabTag::Unregistered);
    QVERIFY(second->XMID > 0);
    QCOMPARE(readFile(secondFile), secondBytes);

    const QPointer<TfrmDGXM> firstWindow = first;
    const QPointer<TfrmDGXM> secondWindow = second;
    program.trigger(u"关闭工程"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(firstWindow.isNull());
    QVERIFY(!secondWindow.isNull());
    QCOMPARE(program.frame->FindTabIndex(second->TabID), 1);
}

// Choosing the report page opens the report window over the project window, with the header
// brought up to date in the working copy only; while it is open the frame's 保存 cannot run.
// Its 关 闭 shows the cost summary, and 保存 from there writes the file and the register.
void TestProjectCommands::theReportPageOpensAModalReportWindow()
{
    StartedProgram program;
    QVERIFY(program.started);
    TfrmDGXM *window = program.newProject(u"报表页.kova"_s);
    QVERIFY(window != nullptr && window->XMID > 0);
    const QString file = TDM::XDToZD(window->XMLJ);
    window->findChild<QLineEdit *>(u"edGCMC"_s)->setText(u"报表页改名"_s);
    const QStringList savedName{u"报表页"_s};
    struct Seen {
        bool modal = false;
        bool ownedByProject = false;
        bool listed = false;
        QStringList headerInCopy;
        QStringList nameInFileAfterCtrlS;
    } seen;
    QTimer::singleShot(0, [&] {
        auto *print = qobject_cast<TfrmPrint *>(QApplication::activeModalWidget());
        if (print == nullptr)
            return;
        seen.modal = print->isModal() && print->isVisible();
        seen.ownedByProject = print->parentWidget() == window;
        seen.listed = print->findChild<QTreeWidget *>(u"lvRepList"_s)->topLevelItemCount() > 0;
        seen.headerInCopy = readLines(window->acPub(), u"select GCMC from JBXX where XM<>0"_s);
        QTest::keyClick(program.frame->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        seen.nameInFileAfterCtrlS = projectNameInFile(file);
        print->findChild<QToolButton *>(u"sbClose"_s)->click();
    });
    window->findChild<QTabWidget *>(u"pcDGXM"_s)->setCurrentIndex(TfrmDGXM::PageYLDY);

    QVERIFY(seen.modal);
    QVERIFY(seen.ownedByProject);
    QVERIFY(seen.listed);
    QCOMPARE(seen.headerInCopy, QStringList{u"报表页改名"_s});
    QCOMPARE(seen.nameInFileAfterCtrlS, savedName);
    QCOMPARE(window->currentPage(), int(TfrmDGXM::PageGCHZ));
    QVERIFY(window->findChild<TfrmPrint *>() == nullptr);
    QCOMPARE(projectNameInFile(file), savedName);

    // The same keys save once the report window is closed.
    program.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(program.frame.get()));
    QTest::keyClick(program.frame->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(projectNameInFile(file), QStringList{u"报表页改名"_s});
    QCOMPARE(systemValues(u"select GCMC from glXMGL where ID=?"_s, {window->XMID}), QStringList{u"报表页改名"_s});
}

void TestProjectCommands::savedFileHoldsTheTemplatesOfEverySubProject_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("savedAs");
    QTest::newRow("save") << u"保存"_s << QString();
    QTest::newRow("save as") << u"另存为..."_s << u"副本.kova"_s;
}

// The save right after creating a project, and a save right after adding a sub-project, write
// the divisions, fee tables and other costs of the sub-project's kinds (技改工程, 架空线路) into
// the file, though the basic-information page of the new sub-project was never left.
void TestProjectCommands::savedFileHoldsTheTemplatesOfEverySubProject()
{
    QFETCH(QString, command);
    QFETCH(QString, savedAs);
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.fixture.addQuotaLibraries());
    TfrmDGXM *window = program.newProject(u"首次保存.kova"_s);
    QVERIFY(window != nullptr && window->XMID > 0);
    QCOMPARE(window->currentPage(), int(TfrmDGXM::PageJBXX));
    QString file = TDM::XDToZD(window->XMLJ);
    const QStringList divisions = {u"架空线路工程"_s, u"基础工程"_s, u"杆塔工程"_s,
                                   u"架线工程"_s,     u"其他"_s,     u"其他项目"_s};
    // Each sub-project order before each of the values.
    const auto numbered = [](const QStringList &orders, const QStringList &values) {
        QStringList lines;
        for (const QString &order : orders) {
            for (const QString &value : values)
                lines.append(order + u'|' + value);
        }
        return lines;
    };
    QCOMPARE(divisionsInFile(file), numbered({u"1"_s}, divisions));
    QCOMPARE(costTablesInFile(file), numbered({u"1"_s}, {u"0"_s, u"2"_s, u"3"_s}));

    QTest::mouseClick(window->findChild<QToolButton *>(u"RxSpeedButton1"_s), Qt::LeftButton);
    QCOMPARE(window->currentPage(), int(TfrmDGXM::PageJBXX));
    QTemporaryDir outside;
    if (!savedAs.isEmpty()) {
        file = outside.filePath(savedAs);
        program.prompter.standingPath = file;
    }
    program.trigger(command);
    QCOMPARE(divisionsInFile(file), numbered({u"1"_s, u"2"_s}, divisions));
    QCOMPARE(costTablesInFile(file), numbered({u"1"_s, u"2"_s}, {u"0"_s, u"2"_s, u"3"_s}));
}

void TestProjectCommands::conversionAndRepairWaitUntilEveryProjectIsClosed_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("conversion") << u"转换低版本工程"_s << u"frmZHXM"_s;
    QTest::newRow("repair") << u"修复工程文件"_s << u"frmXFXM"_s;
}

void TestProjectCommands::conversionAndRepairWaitUntilEveryProjectIsClosed()
{
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.newProject(u"打开中.kova"_s) != nullptr);
    QStringList shown;
    QStringList &messages = program.fixture.notifier().messages;
    const auto runCommand = [&] {
        shown.clear();
        messages.clear();
        // A modal dialog that opens is noted and closed at once.
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                shown.append(modal->objectName());
                modal->close();
            }
        });
        program.trigger(command);
        QCoreApplication::processEvents();
    };

    runCommand();
    QCOMPARE(messages, QStringList{u"请先关闭所有项目。"_s});
    QCOMPARE(shown, QStringList());

    program.trigger(u"关闭工程"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(program.activeProject() == nullptr);
    runCommand();
    QCOMPARE(shown, QStringList{dialog});
    QCOMPARE(messages, QStringList());
}

void TestProjectCommands::aDeletedSubProjectsSetUpIsNotAppliedToTheOther_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("page left") << QString();
    QTest::newRow("save") << u"保存"_s;
    QTest::newRow("close") << u"关闭工程"_s;
}

// A fee line changed and an other-cost line added; on the basic-information page 添加 and then
// 删除: the first set-up of the deleted sub-project reloads nothing into the one left, whether
// page 0 is left, the project saved or closed.
void TestProjectCommands::aDeletedSubProjectsSetUpIsNotAppliedToTheOther()
{
    QFETCH(QString, command);
    StartedProgram program;
    QVERIFY(program.started);
    QVERIFY(program.fixture.addQuotaLibraries());
    TfrmDGXM *window = program.newProject(u"增删分项.kova"_s);
    QVERIFY(window != nullptr && window->XMID > 0);
    const QString file = TDM::XDToZD(window->XMLJ);
    const QString gcid = window->GCID;
    auto *pages = window->findChild<QTabWidget *>(u"pcDGXM"_s);
    pages->setCurrentIndex(TfrmDGXM::PageQFB);
    CostTreePage *fees = window->findChild<TfrmQF *>()->page();
    const QModelIndex night = fees->model()->indexOfValue(u"XM"_s, u"夜间施工增加费"_s);
    QVERIFY(night.isValid());
    QVERIFY(fees->model()->setData(night.siblingAtColumn(2), u"0.8"_s));
    pages->setCurrentIndex(TfrmDGXM::PageQTF);
    CostTreePage *others = window->findChild<TfrmQTF *>()->otherCosts();
    others->tree()->setCurrentIndex(others->model()->index(0, 0));
    lineCommand(others, u"插入"_s)->trigger();
    QVERIFY(others->model()->setData(others->tree()->currentIndex().siblingAtColumn(1), u"用户费用"_s));
    pages->setCurrentIndex(TfrmDGXM::PageJBXX);
    QStringList kept;
    for (const QString &sql : costLines(gcid))
        kept += readLines(window->acPub(), sql);
    QVERIFY(kept.contains(u"2|夜间施工增加费|0.8"_s));
    QVERIFY(kept.filter(u"|用户费用|"_s).size() == 1);

    QTest::mouseClick(window->findChild<QToolButton *>(u"RxSpeedButton1"_s), Qt::LeftButton);
    QCOMPARE(program.subProjects().size(), 2);
    QTest::mouseClick(window->findChild<QToolButton *>(u"RxSpeedButton2"_s), Qt::LeftButton);
    QCOMPARE(program.subProjects().size(), 1);
    QCOMPARE(window->GCID, gcid);
    if (command.isEmpty()) {
        pages->setCurrentIndex(TfrmDGXM::PageQFB);
        program.trigger(u"保存"_s);
    } else {
        program.trigger(command);
    }
    QStringList saved;
    for (const QString &sql : costLines(gcid))
        saved += linesInFile(*DM, file, sql);
    QCOMPARE(saved, kept);
}

// The name of the file chosen for a new project is its name in the file, in the register and in
// a working copy taken up after the program stopped.
void TestProjectCommands::theFirstSaveRegistersTheNameOfTheFile()
{
    StartedProgram program;
    QVERIFY(program.started);
    TfrmDGXM *window = program.newProject(u"城网改造.kova"_s);
    QVERIFY(window != nullptr && window->XMID > 0);
    const QString file = TDM::XDToZD(window->XMLJ);
    QCOMPARE(systemValues(u"select GCMC from glXMGL where ID=?"_s, {window->XMID}), QStringList{u"城网改造"_s});
    QCOMPARE(projectNameInFile(file), QStringList{u"城网改造"_s});
    QCOMPARE(frmXMGL->registerModel()->value(frmXMGL->dtXMGL->currentIndex().parent(), u"GCMC"_s).toString(),
             u"城网改造"_s);

    // Changed, stopped unsaved, taken up again, and closed with 关闭所有工程.
    const QString workingCopy = window->JYLJ;
    window->findChild<QLineEdit *>(u"edGCBH"_s)->setText(u"CW-01"_s);
    AutoSave = false;
    program.prompter.answers = {UserPrompter::Answer::No};
    program.trigger(u"关闭工程"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AutoSave = true;
    program.prompter.questions.clear();
    program.prompter.standingPath = file;
    program.trigger(u"打开工程..."_s);
    QCOMPARE(program.prompter.questions, QStringList{ProjectOpening::recoveryQuestion(u"城网改造"_s)});
    window = program.activeProject();
    QVERIFY(window != nullptr && window->Recovered);
    QCOMPARE(window->JYLJ, workingCopy);
    QCOMPARE(window->findChild<QLineEdit *>(u"edGCMC"_s)->text(), u"城网改造"_s);
    program.trigger(u"关闭所有工程"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(projectNameInFile(file), QStringList{u"城网改造"_s});
    QCOMPARE(systemValues(u"select GCMC from glXMGL where ZLID=FLID"_s), QStringList{u"城网改造"_s});
}

QTEST_MAIN(TestProjectCommands)
#include "test_project_commands.moc"

// A project open in another window would write itself over the file when it is saved or closed:
// the save dialog is shown again instead, for a new project and for 另存为 alike, while a
// window may still save over its own file.
void TestProjectCommands::noProjectIsSavedOverAProjectOpenInAnotherWindow()
{
    StartedProgram program;
    QVERIFY(program.started);
    const QString work = TDM::XDToZD(DefWorkPath);
    TfrmDGXM *first = program.newProject(u"城网改造.kova"_s);
    QVERIFY(first != nullptr);
    const QString refusal = u"工程文件［城网改造］已在另一个工程窗口中打开，不能覆盖。请另选文件名，或先关闭该工程。"_s;

    program.prompter.paths = {work + u"/城网改造.kova"_s};
    TfrmDGXM *second = program.newProject(u"配网改造.kova"_s);
    QVERIFY(second != nullptr && second != first);
    QCOMPARE(program.fixture.notifier().messages.filter(u"不能覆盖"_s), QStringList{refusal});
    QCOMPARE(QFileInfo(TDM::XDToZD(second->XMLJ)).fileName(), u"配网改造.kova"_s);
    QVERIFY(program.prompter.questions.filter(u"城网改造"_s).isEmpty());
    QCOMPARE(QFileInfo(TDM::XDToZD(first->XMLJ)).fileName(), u"城网改造.kova"_s);

    program.fixture.notifier().messages.clear();
    program.prompter.paths = {work + u"/城网改造.kova"_s, work + u"/配网改造.kova"_s};
    program.trigger(u"另存为..."_s);
    QCOMPARE(program.fixture.notifier().messages.filter(u"不能覆盖"_s), QStringList{refusal});
    QCOMPARE(program.prompter.questions.filter(u"配网改造"_s).size(), 1);
    QCOMPARE(program.frame->tcMain()->count(), 3);
}
