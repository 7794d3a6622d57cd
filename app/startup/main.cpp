#include "core/settings/IniFile.h"
#include "app/frame/Main.h"
#include "app/startup/ProgramFolder.h"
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
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// A second start: the argument goes to the running instance, or the user is told it runs.
int handOverToRunningInstance(const SingleInstance &instance, const QString &appPath, const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("系统已经在本机运行。"));
        return 0;
    }
    if (!appPath.isEmpty()) {
        IniFile config(appPath + QStringLiteral("config.ini"));
        config.load();
        config.writeString(QStringLiteral("综合设置"), QStringLiteral("ExtItemPath"), arguments.first());
        config.save();
    }
    instance.sendToRunning(arguments.first());
    return 0;
}

void showFailure(const StartupFailure &failure)
{
    if (failure.warning)
        QMessageBox::warning(nullptr, failure.caption, failure.message);
    else
        QMessageBox::information(nullptr, failure.caption, failure.message);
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kova"));
    QApplication::setOrganizationName(QStringLiteral("XQSoft"));
    QGuiApplication::setDesktopFileName(QStringLiteral(KOVA_APP_ID));
    installQtTranslations(app);
    help::installKey(&app);
    const QStringList arguments = QApplication::arguments().mid(1);

    QString error;
    const QString appPath = resolveProgramFolder(QApplication::applicationDirPath(), QStringLiteral(KOVA_VERSION), &error);
    SingleInstance instance(SingleInstance::defaultFolder(), SingleInstance::defaultSocketFolder());
    if (!instance.tryLock())
        return handOverToRunningInstance(instance, appPath, arguments);
    instance.listen();

    std::unique_ptr<TDM> dm = appPath.isEmpty() ? nullptr : TDM::create(appPath, &error);
    if (!dm) {
        QMessageBox::warning(nullptr, QStringLiteral("警告"), error);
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
    const auto failure = startup.run(appPath, documentsFolder());
    for (const QString &message : startup.takeMessages())
        dm->ShowMessage(message);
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
