// The frame's project commands end to end: a new project saved into the work folder, closed,
// opened again from the recent list, and the offer of a working copy left unsaved.
#include "core/FrameTabBar.h"
#include "core/Main.h"
#include "core/ProjectOpening.h"
#include "core/StartupSequence.h"
#include "core/uDM.h"
#include "workbench/uDGXM.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QStringList systemValues(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(DM->acSys());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    query.exec();
    QStringList rows;
    while (query.next())
        rows.append(query.value(0).toString());
    return rows;
}

// A started program whose frame is shown offscreen; every question is answered by the test.
struct StartedProgram {
    StartedProgram()
    {
        CurUserName = u"张工"_s;
        started = !StartupSequence(fixture.dm()).run(fixture.appPath(), fixture.documentsPath()).has_value();
        frame = std::make_unique<TfrmMain>();
        QDir().mkpath(TDM::XDToZD(DefWorkPath));
        frame->setAsker([this](const QString &question) {
            questions.append(question);
            return true;
        });
        frame->setFileChooser([this] { return fileToOpen; });
        frame->setProjectWindowSetup([this](TfrmDGXM &window) {
            window.setAsker([](const QString &) { return true; });
            window.setSaveAsker([this](const QString &) { return closingAnswer; });
            window.setSaveChooser([this](const QString &, const QString &proposed, const QString &) {
                proposals.append(QFileInfo(proposed).fileName());
                return fileToSave;
            });
        });
        frame->show();
    }

    void trigger(const QString &caption) const
    {
        for (QAction *action : frame->menuBar()->findChildren<QAction *>()) {
            if (action->text() == caption && action->isEnabled()) {
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable(u"no enabled command "_s + caption));
    }

    QAction *recentEntry(int position) const
    {
        for (const QAction *action : frame->menuBar()->findChildren<QAction *>()) {
            if (action->text() == u"最近打开的工程"_s && action->menu() != nullptr)
                return action->menu()->actions().value(position);
        }
        return nullptr;
    }

    TfrmDGXM *activeProject() const
    {
        const int index = frame->tcMain()->currentIndex();
        QMdiSubWindow *subWindow = index >= 0 ? frame->childOfTab(index) : nullptr;
        return subWindow != nullptr ? qobject_cast<TfrmDGXM *>(subWindow->widget()) : nullptr;
    }

    QStringList subProjects() const
    {
        const QTreeWidgetItem *root = activeProject()->findChild<QTreeWidget *>(u"tvGCGL"_s)->topLevelItem(0);
        QStringList texts;
        for (int i = 0; root != nullptr && i < root->childCount(); ++i)
            texts.append(root->child(i)->text(0));
        return texts;
    }

    ProgramFolderFixture fixture;
    bool started = false;
    std::unique_ptr<TfrmMain> frame;
    QStringList questions;
    QStringList proposals;
    QString fileToOpen;
    QString fileToSave;
    TfrmDGXM::Answer closingAnswer = TfrmDGXM::Answer::Yes;
};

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
    void commandsActOnTheProjectTheUserIsIn();
};

void TestProjectCommands::newProjectIsSavedClosedAndReopenedFromTheRecentList()
{
    StartedProgram program;
    QVERIFY(program.started);
    registerFourProjects();
    const QString file = TDM::XDToZD(DefWorkPath) + u"/城网改造.kova"_s;
    program.fileToSave = file;

    program.trigger(u"新建工程..."_s);
    QCOMPARE(program.proposals, QStringList{u"新建工程005.kova"_s});
    QVERIFY(QFileInfo::exists(file));
    TfrmDGXM *window = program.activeProject();
    QVERIFY(window != nullptr);
    QVERIFY(window->XMID > 0);
    QCOMPARE(window->findChild<QLineEdit *>(u"edGCMC"_s)->text(), u"城网改造"_s);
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
    QVERIFY(program.questions.isEmpty());

    // Already open, named another way: its tab is selected and no second working copy is taken.
    program.fileToOpen = TDM::XDToZD(DefWorkPath) + u"/../"_s + QFileInfo(TDM::XDToZD(DefWorkPath)).fileName()
                         + u"/城网改造.kova"_s;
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
    program.fileToSave = file;
    program.trigger(u"新建工程..."_s);
    TfrmDGXM *window = program.activeProject();
    QVERIFY(window != nullptr);
    QTest::mouseClick(window->findChild<QToolButton *>(u"RxSpeedButton1"_s), Qt::LeftButton);
    const QStringList unsaved = program.subProjects();
    const QString workingCopy = window->JYLJ;

    AutoSave = false;
    program.closingAnswer = TfrmDGXM::Answer::No;
    program.trigger(u"关闭工程"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AutoSave = true;
    QVERIFY(QFileInfo::exists(workingCopy));

    program.fileToOpen = file;
    program.trigger(u"打开工程..."_s);
    window = program.activeProject();
    QVERIFY(window != nullptr);
    // The register names the project as it was saved.
    QCOMPARE(program.questions, QStringList{ProjectOpening::recoveryQuestion(u"新建工程001"_s)});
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
    QVERIFY(DM->EncDataFile(DM->DecDataFile(AppPath + u"BZ/XM.bxm"_s), file, true));
    program.fileToOpen = file;
    program.trigger(u"打开工程..."_s);
    TfrmDGXM *window = program.activeProject();
    QVERIFY(window != nullptr);
    QCOMPARE(window->XMID, TfrmMain::UnregisteredTag);
    QVERIFY(window->StartItem.isEmpty());
    QCOMPARE(program.frame->tabTag(program.frame->tcMain()->currentIndex()), TfrmMain::UnregisteredTag);
    QCOMPARE(program.frame->tcMain()->tabText(program.frame->tcMain()->currentIndex()), u"外部"_s);
    QCOMPARE(window->windowTitle(), file);
}

void TestProjectCommands::managerCommandKeepsOneManager()
{
    StartedProgram program;
    QVERIFY(program.started);
    program.trigger(u"工程管理"_s);
    program.fileToOpen = TDM::XDToZD(DefWorkPath) + u"/none.kova"_s;
    program.trigger(u"打开工程..."_s);
    program.trigger(u"工程管理"_s);
    QCOMPARE(program.frame->tcMain()->count(), 1);
    QCOMPARE(program.frame->tabTag(0), TfrmMain::ManagerTag);
    QCOMPARE(program.frame->tcMain()->tabText(0), u"工程管理"_s);
    // A file that is not there opens nothing and says nothing.
    QVERIFY(!program.fixture.notifier().messages.contains(ProjectOpening::OpenFailed));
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
        program.fileToSave = TDM::XDToZD(DefWorkPath) + u'/' + name + u".kova"_s;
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
    program.fileToSave = outside.filePath(u"甲副本.kova"_s);
    program.trigger(u"另存为..."_s);
    QCOMPARE(first->XMID, TfrmMain::UnregisteredTag);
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

QTEST_MAIN(TestProjectCommands)
#include "test_project_commands.moc"
