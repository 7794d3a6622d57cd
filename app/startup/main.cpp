#include "core/settings/IniFile.h"
#include "app/frame/Main.h"
#include "app/startup/HeapRetention.h"
#include "app/startup/ProgramFolder.h"
#include "app/startup/ProjectHandOver.h"
#include "app/startup/QtTranslations.h"
#include "app/startup/SingleInstance.h"
#include "app/startup/StartupSequence.h"
#include "core/accounts/uLogin.h"
#include "core/frame/HelpViewer.h"
#include "core/data/uDM.h"
#include "core/frame/uJDT.h"
#include "app/frame/uWait.h"
#include "app/frame/WidgetPrompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

namespace {

// What the start tells before the main window is there goes to the standard error as well, for
// a start from a terminal.
void tell(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(caption + QStringLiteral("：") + text));
    if (icon == QMessageBox::Warning)
        QMessageBox::warning(nullptr, caption, text);
    else
        QMessageBox::information(nullptr, caption, text);
}

// The project file named on the command line, absolute: a relative name means the folder this
// start was made in, whichever instance opens it.
QString projectArgument(const QStringList &arguments)
{
    return arguments.isEmpty() || arguments.first().isEmpty() ? QString()
                                                              : QFileInfo(arguments.first()).absoluteFilePath();
}

// A second start: the project file goes to the running instance, or the user is told it runs.
int handOverToRunningInstance(const SingleInstance &instance, const QString &appPath, const QString &project)
{
    if (project.isEmpty()) {
        tell(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("系统已经在本机运行。"));
        return 0;
    }
    if (!appPath.isEmpty()) {
        IniFile config(appPath + QStringLiteral("config.ini"));
        config.load();
        config.writeString(QStringLiteral("综合设置"), QStringLiteral("ExtItemPath"), project);
        config.save();
    }
    if (instance.sendToRunning(project))
        return 0;
    tell(QMessageBox::Warning, QStringLiteral("提示"),
         QStringLiteral("系统已经在本机运行，但没有回应，未能打开工程文件［%1］。").arg(QDir::toNativeSeparators(project)));
    return 1;
}

void showFailure(const StartupFailure &failure)
{
    tell(failure.warning ? QMessageBox::Warning : QMessageBox::Information, failure.caption, failure.message);
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// Without a main window (the login was cancelled) the system database is written back here;
// otherwise the main window's exit does it.
void shutDownWithoutMainWindow(TDM &dm)
{
    dm.SaveSystemDatabaseIfChanged();
    dm.CloseSystemDatabases();
    QFile::remove(InfoDBFile);
}

} // namespace

int main(int argc, char *argv[])
{
    retainFreedHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kova"));
    QApplication::setOrganizationName(QStringLiteral("XQSoft"));
    QGuiApplication::setDesktopFileName(QStringLiteral(KOVA_APP_ID));
    installQtTranslations(app);
    help::installKey(&app);
    const QStringList arguments = QApplication::arguments().mid(1);

    QString error;
    const QString appPath = resolveProgramFolder(QApplication::applicationDirPath(), QStringLiteral(KOVA_VERSION), &error);
    const QString project = projectArgument(arguments);
    SingleInstance instance(SingleInstance::defaultFolder(), SingleInstance::defaultSocketFolder());
    switch (instance.tryLock()) {
    case SingleInstance::Lock::Taken:
        break;
    case SingleInstance::Lock::HeldByAnother:
        return handOverToRunningInstance(instance, appPath, project);
    case SingleInstance::Lock::FolderNotWritable:
        tell(QMessageBox::Warning, QStringLiteral("警告"),
             QStringLiteral("无法在文件夹［%1］中写入文件，系统不能启动。请检查这个文件夹的权限。")
                 .arg(QDir::toNativeSeparators(instance.folder())));
        return 1;
    }
    instance.listen();
    ProjectHandOver handOver;
    QObject::connect(&instance, &SingleInstance::argumentReceived, &handOver, &ProjectHandOver::hand);
    if (!project.isEmpty())
        handOver.hand(project);

    std::unique_ptr<TDM> dm = appPath.isEmpty() ? nullptr : TDM::create(appPath, &error);
    if (!dm) {
        tell(QMessageBox::Warning, QStringLiteral("警告"), error);
        return 1;
    }
    DM = dm.get();
    WidgetNotifier notifier;
    dm->setNotifier(&notifier);
    WidgetPrompter prompter(notifier);
    dm->setPrompter(&prompter);
    ProgressWindowRunner jobRunner;
    setJobRunner(&jobRunner);

    StartupSequence startup(*dm);
    const ProgramFolderKind kind = isPerUserProgramCopy(appPath) ? ProgramFolderKind::PerUserCopy : ProgramFolderKind::Own;
    const auto failure = startup.run(appPath, documentsFolder(), kind);
    for (const QString &message : startup.takeMessages())
        tell(QMessageBox::Information, QStringLiteral("提示"), message);
    if (failure) {
        showFailure(*failure);
        return 1;
    }
    QApplication::setWindowIcon(QIcon(AppPath + QStringLiteral("image/logo.ico")));

    // The system-database conversion the login runs when the running release asks for one.
    // It shows its own message when it fails.
    const SystemConversion convertSystemDatabase = [&dm](QString *) { return dm->UpgradeManageDBA(false); };
    std::unique_ptr<TfrmMain> mainWindow;
    {
        TfrmLogin login(convertSystemDatabase);
        if (login.exec() == QDialog::Accepted)
            mainWindow = std::make_unique<TfrmMain>();
    }
    handOver.setFrame(mainWindow.get());
    int result = 0;
    if (mainWindow) {
        mainWindow->show();
        result = QApplication::exec();
        mainWindow.reset();
    } else {
        shutDownWithoutMainWindow(*dm);
    }
    DM = nullptr;
    return result;
}
