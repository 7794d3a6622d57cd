/*
 * Sets up a private program folder for each test and holds the small file helpers the tests share.
 * ProgramFolderFixture copies the built data files into a temporary folder and points the
 * process-wide AppPath, UserDataPath and DM there. It then creates a TDM that reports to a
 * RecordingNotifier and asks a RecordingPrompter. start() runs the program's start-up sequence on
 * those folders. The destructor closes the system databases and clears DM. The members are
 * destroyed in reverse order of declaration, so the data module goes before the temporary folder
 * is removed.
 */
#include "TestSupport.h"

#include "app/startup/ProgramFolder.h"
#include "app/startup/StartupSequence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>
#include <sys/stat.h>

// These passwords are fixed, so containers made by one test can be read by any other test.
DataPasswords testPasswords()
{
    return {"archive-password-0001", "library-password-002", "system-password-0003", "project-password-004",
            "other-password-000005"};
}

void RecordingNotifier::showMessage(const QString &text, const QString &caption)
{
    // The two lists grow together, so the caption at index i belongs to the message at index i.
    messages.append(text);
    captions.append(caption);
}

void RecordingNotifier::showWait(const QString &text)
{
    // Only the latest wait text is kept. closeWait clears waitShown but leaves the text to be
    // checked.
    waitText = text;
    waitShown = true;
}

void RecordingNotifier::closeWait()
{
    waitShown = false;
}

ProgramFolderFixture::ProgramFolderFixture()
{
    const QString program = m_root.filePath(QStringLiteral("program"));
    copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/BZ"), program + QStringLiteral("/BZ"));
    QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/datakeys.ini"), program + QStringLiteral("/datakeys.ini"));
    QDir().mkpath(documentsPath());
    // AppPath must be set before TDM::create below, which is handed the same path.
    AppPath = appPath();
    // Working copies are made in the per-user folder, which start-up names and creates; until
    // then they go to a folder of the fixture's own, never to the folder the tests run in.
    const QString workingCopies = m_root.filePath(QStringLiteral("working-copies"));
    QDir().mkpath(workingCopies);
    UserDataPath = workingCopies + QLatin1Char('/');
    QString error;
    m_dm = TDM::create(AppPath, &error);
    if (!m_dm)
        qFatal("test program folder: %s", qUtf8Printable(error));
    m_dm->setNotifier(&m_notifier);
    m_dm->setPrompter(&m_prompter);
    // The notifier and prompter are attached before DM is published, so no code reaching the
    // module through DM sees it without them.
    DM = m_dm.get();
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    // Runs before the members are destroyed, so the databases are closed while their files in
    // m_root still exist.
    m_dm->CloseSystemDatabases();
    // Clears the global so that it does not point at the module freed next.
    DM = nullptr;
}

QString ProgramFolderFixture::appPath() const
{
    // Resolved through any symbolic link in the temporary path, with a trailing slash, so that
    // names can be appended directly.
    return QFileInfo(m_root.filePath(QStringLiteral("program"))).canonicalFilePath() + QLatin1Char('/');
}

QString ProgramFolderFixture::documentsPath() const
{
    return m_root.filePath(QStringLiteral("documents"));
}

QString ProgramFolderFixture::userDataPath() const
{
    return documentsPath() + QStringLiteral("/XQSoft/DEVARU/");
}

bool ProgramFolderFixture::start(bool perUserCopy)
{
    const ProgramFolderKind kind = perUserCopy ? ProgramFolderKind::PerUserCopy : ProgramFolderKind::Own;
    // The start-up run returns a value only when it stops the start, so no value means it started.
    return !StartupSequence(*m_dm).run(appPath(), documentsPath(), kind).has_value();
}

QString ProgramFolderFixture::projectTemplateCopy()
{
    return m_dm->DecDataFile(appPath() + QStringLiteral("BZ/XM.bxm"));
}

bool ProgramFolderFixture::addQuotaLibraries()
{
    // The global quota path is set even when the copy that follows fails.
    QuotaLibPath = appPath() + QStringLiteral("定额库/");
    return copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/定额库"), QuotaLibPath);
}

void copyAssociationTemplates(const QString &appPath)
{
    for (const QString &name : {QStringLiteral("kova.desktop"), QStringLiteral("kova-mime.xml")})
        QFile::copy(QStringLiteral(KOVA_PROGRAM_DIR "/") + name, appPath + name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Succeeds only when the file opens and every byte is written; an existing file is truncated
    // first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint64 inodeOf(const QString &path)
{
    struct stat status {};
    // 0 when stat fails, for example because the file does not exist.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

void removeFileDialogState()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QFile::remove(folder + QStringLiteral("/QtProject.conf"));
    QDir().rmdir(folder);   // only when the dialog made it and nothing else is in it
}

bool makeDatabase(const QString &path, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    // sqlite3_open creates the file when it is missing.
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    for (const QString &statement : statements)
        ok = ok && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed whether or not the open succeeded, since sqlite3_open can hand back a handle even on
    // failure.
    sqlite3_close(db);
    return ok;
}
