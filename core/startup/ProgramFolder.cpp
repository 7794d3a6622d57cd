/*
 * Picks the program's working folder at startup. It tests whether a folder is writable by creating
 * a temporary file there and, when the installed folder is read-only, fills a per-user folder from
 * it.
 */
#include "core/startup/ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

bool isWritableFolder(const QString &folder)
{
    // The probe file is removed when it goes out of scope; a missing folder fails to open and
    // counts as not writable.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

QString asProgramFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, and that becomes the "" callers
    // treat as failure.
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

} // namespace

QString perUserProgramFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("program"));
}

bool copyMissingFiles(const QString &source, const QString &target)
{
    bool ok = QDir().mkpath(target);
    const QDir sourceDir(source);
    QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = QDir(target).filePath(sourceDir.relativeFilePath(from));
        if (QFileInfo::exists(to))
            continue;
        // ok is tested last so that one failed copy does not stop the files after it; the result
        // is false if any copy failed.
        ok = QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to) && ok;
    }
    return ok;
}

QString resolveProgramFolder(const QString &executableFolder, QString *error)
{
    const QString named = qEnvironmentVariable("KOVA_APP_PATH");
    if (!named.isEmpty()) {
        // The result of mkpath is not checked here; a folder that could not be made shows up as an
        // empty canonical path below.
        QDir().mkpath(named);
        const QString folder = asProgramFolder(named);
        if (folder.isEmpty())
            *error = QStringLiteral("文件夹［%1］无法使用").arg(named);
        return folder;
    }
    if (isWritableFolder(executableFolder))
        return asProgramFolder(executableFolder);
    const QString copy = perUserProgramFolder();
    // Files already in the per-user folder are kept, so its contents survive later starts.
    if (!copyMissingFiles(executableFolder, copy)) {
        *error = QStringLiteral("文件夹［%1］无法创建").arg(copy);
        return {};
    }
    return asProgramFolder(copy);
}
