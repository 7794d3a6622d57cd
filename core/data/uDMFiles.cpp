/*
 * Turns program-relative paths into absolute ones and back, hands data files to the container,
 * lists and deletes files, and runs external programs. Each container call first resolves its path
 * through XDToZD, so "./" and ".\" paths reach the container as paths inside AppPath.
 */
#include "core/data/uDM.h"

#include "core/data/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace {

// Both prefixes mean the program folder; the backslash form comes from older data.
const QString CurrentFolderDos = QStringLiteral(".\\");
const QString CurrentFolder = QStringLiteral("./");

QString withForwardSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

QString TDM::DecDataFile(const QString &file, QString *refusal) const
{
    // The working copy is extracted into UserDataPath; on refusal, the reason goes to refusal.
    return m_container.extract(XDToZD(file), UserDataPath, refusal);
}

std::shared_ptr<const ExtractedFile> TDM::sharedDataFile(const QString &file, QString *refusal) const
{
    // The resolved path is the one handed to SharedWorkingCopies, and DecDataFile is passed as the
    // extractor it calls with that path.
    return m_sharedCopies.copyOf(
        XDToZD(file), [this](const QString &path, QString *reason) { return DecDataFile(path, reason); }, refusal);
}

bool TDM::EncDataFile(const QString &source, const QString &target, bool move, QString *error) const
{
    QString reason;
    // A local string stands in when the caller passes no error pointer, so pack always gets one to
    // write into.
    return m_container.pack(source, XDToZD(target), move, error != nullptr ? error : &reason);
}

bool TDM::CompactDatabase(const QString &file)
{
    QString error;
    // Only the outcome is returned; the reason is dropped.
    return DataFileContainer::compactInPlace(file, &error);
}

bool TDM::ChangeDatabasePassword(const QString &file)
{
    return CompactDatabase(file);
}

QString TDM::GetOnlyFile(const QString &path)
{
    return DataFileContainer::uniqueFileName(path);
}

QString TDM::GetTempPathFileName()
{
    // QTemporaryFile replaces the X's to get a name that does not exist yet. The file is removed
    // when the object is destroyed at return, so the caller gets a free name, or "" when creation
    // failed.
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("~SMXXXXXX.tmp")));
    if (!file.open())
        return {};
    return file.fileName();
}

// Only a ".\" path comes from older data, where "\" separates folders; in any other path
// "\" is an ordinary character of a file or folder name.
QString TDM::XDToZD(const QString &path)
{
    // Example: ".\Data\a.xgl" becomes AppPath + "Data/a.xgl".
    if (path.startsWith(CurrentFolderDos))
        return AppPath + withForwardSlashes(path.mid(2));
    if (path.startsWith(CurrentFolder))
        return AppPath + path.mid(2);
    return path;
}

QString TDM::UserFile(const QString &name)
{
    const QString beside = AppPath + name;
    // An empty UserFilesPath always gives the program-folder path.
    return QFileInfo::exists(beside) || UserFilesPath.isEmpty() ? beside : UserFilesPath + name;
}

QString TDM::GetSaveItemPath(const QString &path)
{
    // Empty and already relative paths come back unchanged.
    if (path.isEmpty() || path.startsWith(CurrentFolder) || path.startsWith(CurrentFolderDos))
        return path;
    const QString absolute = FileNames::canonicalPath(path);
    // The trailing "/" keeps a sibling folder that shares the program folder's name as a prefix
    // from matching. Example: with the folder canonical as "/opt/app", "/opt/app/Data/p.xgl" gives
    // "./Data/p.xgl".
    const QString root = FileNames::canonicalPath(AppPath) + QLatin1Char('/');
    if (absolute.startsWith(root))
        return CurrentFolder + absolute.mid(root.size());
    return path;
}

void TDM::TraDir(const QString &folder, const QString &mask, bool withExtension)
{
    // The list is replaced on each call. It includes folders, hidden and system entries;
    // completeBaseName drops only the last suffix, so "a.b.xgl" gives "a.b".
    TraDirList.clear();
    const QDir dir(folder, mask, QDir::Name, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : dir.entryInfoList())
        TraDirList.append(withExtension ? entry.fileName() : entry.completeBaseName());
}

void TDM::DelFile(const QString &folder, const QString &mask)
{
    // Only files are removed, never folders; a file that cannot be removed is skipped silently.
    const QDir dir(folder, mask, QDir::Name, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : dir.entryList())
        QFile::remove(dir.filePath(name));
}

bool TDM::DelDirectory(const QString &folder)
{
    return QDir(folder).removeRecursively();
}

bool TDM::XQRar(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // The child's output goes to this process's channels, and its input is the null device, so it
    // cannot block waiting to read.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // -1 waits without a time limit. A program that cannot be started, or that crashes, gives
    // false.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TDM::AppRunExe(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString TDM::GetFileVerSion(const QString &file)
{
    const QString self = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (!self.isEmpty() && FileNames::canonicalPath(file) == FileNames::canonicalPath(self))
        return QStringLiteral(KOVA_VERSION);
    return QStringLiteral("1.0.0.0");
}
