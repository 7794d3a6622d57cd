#include "app/startup/ProgramFolder.h"

#include "core/data/SafeFileWrite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVersionNumber>

#include <functional>

namespace {

// The release whose files a per-user copy holds.
const QString ReleaseMarker = QStringLiteral(".program-release");

QString asProgramFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

// What the user keeps in the program folder: the folders start-up makes for the user's work
// (the system database, projects, related files, the recycle bin, temporary files) and the
// settings file.
bool isUsersOwn(const QString &relativePath)
{
    static const QStringList folders = {QStringLiteral("Data"), QStringLiteral("工程文件"), QStringLiteral("相关文件"),
                                        QStringLiteral("回收站"), QStringLiteral("temp")};
    const QString first = relativePath.section(QLatin1Char('/'), 0, 0);
    return relativePath == QLatin1String("config.ini") || (first != relativePath && folders.contains(first));
}

QByteArray contentsOf(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// Copies the files of source into target; a file target has is replaced only when `replace`
// says so for its path relative to the folders, and then through a temporary file.
bool copyFiles(const QString &source, const QString &target, const std::function<bool(const QString &)> &replace)
{
    bool ok = QDir().mkpath(target);
    const QDir sourceDir(source);
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = sourceDir.relativeFilePath(from);
        const QString to = QDir(target).filePath(relative);
        if (!QFileInfo::exists(to)) {
            ok = QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to) && ok;
        } else if (replace(relative)) {
            bool read = false;
            const QByteArray bytes = contentsOf(from, &read);
            ok = read && writeFileAtomically(to, bytes) && ok;
        }
    }
    return ok;
}

bool holdsOlderRelease(const QString &copy, const QString &version)
{
    bool read = false;
    const QString recorded = QString::fromUtf8(contentsOf(QDir(copy).filePath(ReleaseMarker), &read)).trimmed();
    return !read || recorded.isEmpty() || QVersionNumber::fromString(recorded) < QVersionNumber::fromString(version);
}

} // namespace

QString perUserProgramFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("program"));
}

bool isPerUserProgramCopy(const QString &appPath)
{
    const QString copy = asProgramFolder(perUserProgramFolder());
    return !copy.isEmpty() && copy == appPath;
}

bool isWritableFolder(const QString &folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

bool copyMissingFiles(const QString &source, const QString &target)
{
    return copyFiles(source, target, [](const QString &) { return false; });
}

bool updateProgramCopy(const QString &installed, const QString &copy, const QString &version)
{
    if (!holdsOlderRelease(copy, version))
        return copyMissingFiles(installed, copy);
    // The release is recorded only when every file is in place, so that a failure is retried.
    return copyFiles(installed, copy, [](const QString &relative) { return !isUsersOwn(relative); })
        && writeFileAtomically(QDir(copy).filePath(ReleaseMarker), version.toUtf8());
}

QString resolveProgramFolder(const QString &executableFolder, const QString &version, QString *error)
{
    const QString named = qEnvironmentVariable("KOVA_APP_PATH");
    if (!named.isEmpty()) {
        QDir().mkpath(named);
        const QString folder = asProgramFolder(named);
        if (folder.isEmpty())
            *error = QStringLiteral("文件夹［%1］无法使用").arg(named);
        return folder;
    }
    if (isWritableFolder(executableFolder))
        return asProgramFolder(executableFolder);
    const QString copy = perUserProgramFolder();
    if (!updateProgramCopy(executableFolder, copy, version)) {
        *error = QStringLiteral("文件夹［%1］无法创建或更新").arg(copy);
        return {};
    }
    return asProgramFolder(copy);
}
