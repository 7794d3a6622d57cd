// The program as started from a desktop: a second start that hands a project file to the running
// program, and starts whose per-user folder or program folder cannot be written. The later starts
// are the built program itself, in a process of its own.
#include "app/frame/FrameTabBar.h"
#include "app/frame/Main.h"
#include "app/startup/ProjectHandOver.h"
#include "app/startup/SingleInstance.h"
#include "app/startup/StartupSequence.h"
#include "core/data/uDM.h"
#include "workbench/project/uDGXM.h"

#include "app/frame/WidgetPrompter.h"
#include "app/frame/uWait.h"
#include "core/frame/ProjectOpening.h"

#include "ReadOnlyFolders.h"
#include "StartedProgram.h"
#include "TestRows.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A start of the built program with folders of the test's own: its per-user data, runtime and
// home folders in scratch, its program folder the one named.
class ProgramStart
{
public:
    ProgramStart(const QString &scratch, const QString &appPath)
        : m_dataHome(scratch + u"/share"_s)
        , m_runtime(scratch + u"/runtime"_s)
    {
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"HOME"_s, scratch + u"/home"_s);
        environment.insert(u"XDG_DATA_HOME"_s, m_dataHome);
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime);
        environment.insert(u"KOVA_APP_PATH"_s, appPath);
        m_process.setProcessEnvironment(environment);
    }

    ~ProgramStart()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The per-user folder of its lock, and the folder of its socket.
    QString lockFolder() const { return m_dataHome + u"/XQSoft/kova"_s; }
    const QString &runtimeFolder() const { return m_runtime; }

    // Starts it as a desktop does, in the folder given; false when it cannot be started so that
    // permission bits bind it.
    bool start(const QStringList &arguments, const QString &folder = {}, bool boundByPermissions = false)
    {
        const QString program = QStringLiteral(KOVA_PROGRAM_DIR "/kova");
        const QStringList command =
            boundByPermissions ? commandBoundByPermissions(program, arguments) : QStringList{program} + arguments;
        if (command.isEmpty())
            return false;
        m_process.setWorkingDirectory(folder);
        m_process.start(command.first(), command.mid(1));
        return m_process.waitForStarted();
    }

    // Its exit code, handling this program's events while it runs; -1 when it did not end.
    int waitForEnd()
    {
        const QDeadlineTimer deadline(30000);
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_process.waitForFinished(20);
        }
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
            ? m_process.exitCode()
            : -1;
    }

    // What it wrote to its standard error once that holds text (its message box then waits for
    // an answer that does not come, so it is ended); all it wrote when the text did not come.
    QString waitForMessage(const QString &text)
    {
        const QDeadlineTimer deadline(30000);
        while (!m_errors.contains(text) && m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_process.waitForReadyRead(50);
            m_errors += QString::fromUtf8(m_process.readAllStandardError());
        }
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        return m_errors;
    }

    QString errors() { return m_errors += QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QString m_dataHome;
    QString m_runtime;
    QProcess m_process;
    QString m_errors;
};

// The running program of these tests: a laid-out program folder with its single instance taken
// and listening, and the hand-over main wires to it.
struct RunningProgram {
    RunningProgram()
        : start(scratch.path(), fixture.appPath())
        , instance(start.lockFolder(), start.runtimeFolder())
    {
        // The main window registers the file type in the user's data folder: a private one.
        qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(u"frame-share"_s)));
        CurUserName = u"张工"_s;
        copyAssociationTemplates(fixture.appPath());
        started = fixture.start() && instance.tryLock() == SingleInstance::Lock::Taken && instance.listen();
        QObject::connect(&instance, &SingleInstance::argumentReceived, &handOver, &ProjectHandOver::hand);
    }

    // The main window after the login, given to the hand-over as main gives it.
    void login()
    {
        frame = std::make_unique<TfrmMain>();
        handOver.setFrame(frame.get());
        frame->show();
    }

    // A project file outside the register, in a folder of its own.
    QString projectFile(const QString &name)
    {
        const QString file = scratch.filePath(u"工程/"_s + name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        return DM->EncDataFile(fixture.projectTemplateCopy(), file, true) ? file : QString();
    }

    QTemporaryDir scratch;
    ProgramFolderFixture fixture;
    ProgramStart start;
    SingleInstance instance;
    ProjectHandOver handOver;
    std::unique_ptr<TfrmMain> frame;
    bool started = false;
};

// Answers every message box the program shows, Yes to its questions, and keeps their texts.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QStringList *texts)
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [texts] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            texts->append(box->text());
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            QTest::mouseClick(yes != nullptr ? yes : box->buttons().value(0), Qt::LeftButton);
        });
        m_poll.start(50);
    }

private:
    QTimer m_poll;
};

TfrmDGXM *activeProject(const TfrmMain &frame)
{
    const int index = frame.tcMain()->currentIndex();
    const QMdiSubWindow *subWindow = index >= 0 ? frame.childOfTab(index) : nullptr;
    return subWindow != nullptr ? qobject_cast<TfrmDGXM *>(subWindow->widget()) : nullptr;
}

} // namespace

class TestSecondStart : public QObject
{
    Q_OBJECT

private slots:
    void projectHandedOverOpensInTheRunningProgram();
    void projectHandedOverDuringTheLoginOpensAfterIt();
    void projectsHandedOverWhileOneOpensWithItsWindowsOpenInTurn();
    void projectHandedOverWhileTheSettingsAreOpenOpensAfterThem();
    void handedFilesThatCannotOpenAreNamed();
    void runningProgramThatDoesNotAnswerIsReported();
    void perUserFolderThatCannotBeWrittenIsNamed();
    void programFolderThatCannotBeWrittenIsSaidAtTheStart();
    void programFolderThatCannotBeWrittenIsSaidOnlyOnce();
};

// `kova A1.kova` in the project's folder, as a double click on the file runs it.
void TestSecondStart::projectHandedOverOpensInTheRunningProgram()
{
    RunningProgram program;
    QVERIFY(program.started);
    program.login();
    const QString file = program.projectFile(u"A1.kova"_s);
    QVERIFY(!file.isEmpty());

    ProgramStart second(program.scratch.path(), program.fixture.appPath());
    QVERIFY(second.start({u"A1.kova"_s}, QFileInfo(file).absolutePath()));
    QCOMPARE(second.waitForEnd(), 0);
    QCOMPARE(second.errors(), QString());
    QTRY_VERIFY(activeProject(*program.frame) != nullptr);
    QCOMPARE(activeProject(*program.frame)->windowTitle(), file);
    QCOMPARE(program.frame->tcMain()->tabText(program.frame->tcMain()->currentIndex()), u"A1"_s);

    // Handed over again, it is brought forward rather than opened twice.
    ProgramStart third(program.scratch.path(), program.fixture.appPath());
    QVERIFY(third.start({file}));
    QCOMPARE(third.waitForEnd(), 0);
    QTest::qWait(200);
    QCOMPARE(program.frame->FindItemWindow(file), program.frame->tcMain()->currentIndex());
    QCOMPARE(program.frame->mdiArea()->subWindowList().size(), 2); // the manager and A1
}

void TestSecondStart::projectHandedOverDuringTheLoginOpensAfterIt()
{
    RunningProgram program;
    QVERIFY(program.started);
    const QString file = program.projectFile(u"登录时.kova"_s);
    ProgramStart second(program.scratch.path(), program.fixture.appPath());
    QVERIFY(second.start({file}));
    QCOMPARE(second.waitForEnd(), 0);
    QTest::qWait(200);

    program.login();
    QTRY_VERIFY(activeProject(*program.frame) != nullptr);
    QCOMPARE(activeProject(*program.frame)->windowTitle(), file);
}

// The frame's real wait window and question boxes run event loops of their own while a
// project opens; the hand-over's connection ends meanwhile. Two files handed over at once, one
// of them asking about its unsaved working copy, both open and the program lives on.
void TestSecondStart::projectsHandedOverWhileOneOpensWithItsWindowsOpenInTurn()
{
    RunningProgram program;
    QVERIFY(program.started);
    WidgetNotifier notifier;
    DM->setNotifier(&notifier);
    WidgetPrompter prompter(notifier);
    DM->setPrompter(&prompter);
    const auto restore = qScopeGuard([&] {
        DM->setNotifier(&program.fixture.notifier());
        DM->setPrompter(&program.fixture.prompter());
    });
    QStringList boxes;
    const BoxAnswerer answerer(&boxes);
    program.login();
    const QString first = program.projectFile(u"A1.kova"_s);
    const QString second = program.projectFile(u"A2.kova"_s);
    // A1 was left with a working copy of unsaved edits: its opening asks whether to take it.
    const QString pendingCopy = DM->DecDataFile(first);
    QCOMPARE(statementError(DM->acSys(), u"insert into glOpenList(XMID,XMLJ,JYLJ) values(0,?,?)"_s, {first, pendingCopy}),
             QString());

    ProgramStart handFirst(program.scratch.path(), program.fixture.appPath());
    ProgramStart handSecond(program.scratch.path(), program.fixture.appPath());
    QVERIFY(handFirst.start({first}));
    QVERIFY(handSecond.start({second}));
    QCOMPARE(handFirst.waitForEnd(), 0);
    QCOMPARE(handSecond.waitForEnd(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(program.frame->mdiArea()->subWindowList().size(), 3, 20000); // the manager, A1, A2
    QVERIFY(program.frame->FindItemWindow(first) >= 0);
    QVERIFY(program.frame->FindItemWindow(second) >= 0);
    QVERIFY2(boxes.contains(ProjectOpening::recoveryQuestion(u"A1"_s)), qPrintable(boxes.join(u'|')));
}

// A file handed over while the settings dialog is open waits until it is closed.
void TestSecondStart::projectHandedOverWhileTheSettingsAreOpenOpensAfterThem()
{
    RunningProgram program;
    QVERIFY(program.started);
    program.login();
    const QString file = program.projectFile(u"设置时.kova"_s);
    bool openedBehindTheDialog = true;
    QTimer::singleShot(0, program.frame.get(), [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        ProgramStart second(program.scratch.path(), program.fixture.appPath());
        if (second.start({file}) && second.waitForEnd() == 0) {
            QTest::qWait(1000);
            openedBehindTheDialog = activeProject(*program.frame) != nullptr;
        }
        qobject_cast<QDialog *>(dialog)->reject();
    });
    triggerFrameCommand(*program.frame, u"参数设置"_s);
    QVERIFY(!openedBehindTheDialog);
    QTRY_VERIFY(activeProject(*program.frame) != nullptr);
    QCOMPARE(activeProject(*program.frame)->windowTitle(), file);
    const QString said = program.fixture.notifier().messages.join(u'|');
    QVERIFY2(!said.contains(u"写入数据失败"_s), qPrintable(said));
}

// A handed file that is gone, or is no project, is named with the reason.
void TestSecondStart::handedFilesThatCannotOpenAreNamed()
{
    RunningProgram program;
    QVERIFY(program.started);
    program.login();
    const QString gone = program.scratch.filePath(u"已删除.kova"_s);
    const QString notAProject = program.scratch.filePath(u" 说明\n.kova "_s);
    QVERIFY(writeFile(notAProject, "一个文本文件，不是工程。"));
    for (const QString &file : {gone, notAProject}) {
        ProgramStart second(program.scratch.path(), program.fixture.appPath());
        QVERIFY(second.start({file}));
        QCOMPARE(second.waitForEnd(), 0);
    }
    QTRY_COMPARE(program.fixture.notifier().messages.size(), 2);
    QCOMPARE(program.fixture.notifier().messages.first(), u"工程文件［"_s + gone + u"］不存在，请检查。"_s);
    QCOMPARE(program.fixture.notifier().messages.last(),
             ProjectOpening::OpenFailed + u"\n文件［"_s + notAProject + u"］不能打开：它已损坏、过大或不是这一类数据文件。"_s);
    QCOMPARE(activeProject(*program.frame), nullptr);
}

// A lock held by a program that does not listen: the file cannot be handed over, and the start
// says so instead of ending as if it had been.
void TestSecondStart::runningProgramThatDoesNotAnswerIsReported()
{
    QTemporaryDir scratch;
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    ProgramStart second(scratch.path(), fixture.appPath());
    SingleInstance silent(second.lockFolder(), second.runtimeFolder());
    QCOMPARE(silent.tryLock(), SingleInstance::Lock::Taken);
    const QString file = scratch.filePath(u"无人接收.kova"_s);
    QVERIFY(second.start({file}));
    const QString said = second.waitForMessage(u"未能打开工程文件"_s);
    QVERIFY2(said.contains(u"系统已经在本机运行，但没有回应，未能打开工程文件［"_s + file + u"］。"_s),
             qPrintable(said));
}

void TestSecondStart::perUserFolderThatCannotBeWrittenIsNamed()
{
    QTemporaryDir scratch;
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    ProgramStart start(scratch.path(), fixture.appPath());
    QVERIFY(QDir().mkpath(start.lockFolder()));
    const ReadOnlyFolders readOnly({start.lockFolder()});
    if (!start.start({}, {}, true))
        QSKIP("root without setpriv: permission bits cannot bind the started program");
    const QString said = start.waitForMessage(u"无法在文件夹"_s);
    QVERIFY2(said.contains(u"无法在文件夹［"_s + start.lockFolder() + u"］中写入文件，系统不能启动。"_s), qPrintable(said));
    QVERIFY(!said.contains(u"系统已经在本机运行"_s));
}

// The started program says at once that its program folder keeps nothing, and where it is.
void TestSecondStart::programFolderThatCannotBeWrittenIsSaidAtTheStart()
{
    QTemporaryDir scratch;
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    const QString appPath = QDir::cleanPath(fixture.appPath());
    const ReadOnlyFolders readOnly({appPath + u"/Data"_s, appPath});
    ProgramStart start(scratch.path(), fixture.appPath());
    if (!start.start({}, {}, true))
        QSKIP("root without setpriv: permission bits cannot bind the started program");
    const QString said = start.waitForMessage(u"不会保存"_s);
    QVERIFY2(said.contains(u"程序文件夹［"_s + appPath + u"］不能写入：本次对工程列表、用户、设置和最近打开的工程所做的修改都不会保存。"_s),
             qPrintable(said));
}

// After the start has said it, neither the changes of the run nor the exit bring more messages,
// and the program folder stays as it was.
void TestSecondStart::programFolderThatCannotBeWrittenIsSaidOnlyOnce()
{
    ProgramFolderFixture fixture;
    QVERIFY(fixture.start());
    fixture.dm().CloseSystemDatabases();
    copyAssociationTemplates(fixture.appPath());
    const QString appPath = QDir::cleanPath(fixture.appPath());
    const QByteArray container = readFile(appPath + u"/Data/GL.xgl"_s);
    const ReadOnlyFolders readOnly({appPath + u"/Data"_s, appPath});
    if (!readOnly.holds())
        QSKIP("permission bits do not stop this process");

    StartupSequence startup(fixture.dm());
    QVERIFY(!startup.run(fixture.appPath(), fixture.documentsPath()).has_value());
    const QStringList said = startup.takeMessages();
    QCOMPARE(said.size(), 1);
    QVERIFY(said.first().startsWith(u"程序文件夹［"_s + appPath + u"］不能写入"_s));

    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    CurUserName = u"张工"_s;
    auto frame = std::make_unique<TfrmMain>();
    frame->show();
    QVERIFY(DM->ExecSQL(DM->acSys(), u"insert into glGZML(ML,BZ,MR,YX,PX) values('./另一目录','',0,1,2)"_s));
    frame->AddRecentItem(fixture.documentsPath() + u"/某工程.kova"_s);
    QVERIFY(frame->close());
    QVERIFY2(fixture.notifier().messages.isEmpty(), qPrintable(fixture.notifier().messages.join(u'|')));
    QCOMPARE(readFile(appPath + u"/Data/GL.xgl"_s), container);
    QVERIFY(!QFileInfo::exists(appPath + u"/OpenList.dat"_s));
}

QTEST_MAIN(TestSecondStart)
#include "test_second_start.moc"
