/*
 * Makes the user's file association from the program folder's templates. update skips all work
 * when the program has a system-wide entry or isCurrent finds both user files current; otherwise
 * desktopEntry rewrites the template's Exec and Icon lines, both files are written atomically, an
 * older entry of this program is deleted and the cache tools run when installed.
 */
#include "core/frame/FileAssociation.h"

#include "core/data/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString ExecKey = QStringLiteral("Exec=");
const QString IconKey = QStringLiteral("Icon=");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Desktop entries quote arguments with double quotes, escaping '"', '`', '$' and '\'.
QString quotedForExec(const QString &path)
{
    QString quoted;
    for (const QChar character : path) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted += QLatin1Char('\\');
        quoted += character;
    }
    // For example, /opt/a$b becomes "/opt/a\$b" with the quotes included, so isCurrent and
    // removeEarlierEntry must build the Exec line the same way to find it.
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Runs a cache tool when it is installed; its absence or failure leaves the files in place,
// which the desktop reads at its next scan.
void runIfInstalled(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    process.start(program, arguments);
    // Waits at most ten seconds and checks no exit status, so a failing tool changes nothing here.
    process.waitForFinished(10000);
}

} // namespace

FileAssociation::FileAssociation(QString programPath, QString programFolder, QString dataHome)
    : m_programPath(std::move(programPath))
    , m_programFolder(std::move(programFolder))
    , m_dataHome(std::move(dataHome))
{
}

QString FileAssociation::defaultDataHome()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    return configured.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : configured;
}

QString FileAssociation::desktopFile() const
{
    return m_dataHome + QStringLiteral("/applications/" KOVA_APP_ID ".desktop");
}

QString FileAssociation::mimeFile() const
{
    return m_dataHome + QStringLiteral("/mime/packages/kova-mime.xml");
}

// The template's entry with the Exec line pointing at the running program and the icon at
// the program folder's.
QString FileAssociation::desktopEntry() const
{
    QStringList lines = QString::fromUtf8(readAll(m_programFolder + QStringLiteral("/kova.desktop")))
                            .split(QLatin1Char('\n'));
    // Only lines starting exactly with the keys are replaced; every other line is kept as in the
    // template. An unreadable template yields one empty line, which update rejects because no Exec
    // line remains.
    for (QString &line : lines) {
        if (line.startsWith(ExecKey))
            line = ExecKey + quotedForExec(m_programPath) + QStringLiteral(" %f");
        else if (line.startsWith(IconKey))
            line = IconKey + m_programFolder + QStringLiteral("/image/logo.ico");
    }
    return lines.join(QLatin1Char('\n'));
}

bool FileAssociation::isCurrent() const
{
    const QString expected = ExecKey + quotedForExec(m_programPath) + QStringLiteral(" %f");
    const QStringList lines = QString::fromUtf8(readAll(desktopFile())).split(QLatin1Char('\n'));
    // Compares whole lines, so an Exec line with trailing spaces or a carriage return counts as
    // different and makes update rewrite both files; the MIME file only has to exist.
    return lines.contains(expected) && QFileInfo::exists(mimeFile());
}

bool FileAssociation::installedSystemWide() const
{
    return QFileInfo(QFileInfo(m_programPath).absolutePath() + QStringLiteral("/" KOVA_DESKTOP_ENTRY_FROM_PROGRAM))
        .isFile();
}

bool FileAssociation::update(QString *error)
{
    if (installedSystemWide() || isCurrent())
        return true;
    const QByteArray mime = readAll(m_programFolder + QStringLiteral("/kova-mime.xml"));
    const QString entry = desktopEntry();
    // Both templates must be present: an empty MIME template or an entry without an Exec line
    // stops before anything is written.
    if (mime.isEmpty() || !entry.contains(ExecKey)) {
        *error = QStringLiteral("文件关联模板不存在：") + m_programFolder;
        return false;
    }
    QDir().mkpath(QFileInfo(desktopFile()).absolutePath());
    QDir().mkpath(QFileInfo(mimeFile()).absolutePath());
    // The MIME file is written first and stays written even when writing the desktop entry then
    // fails.
    if (!writeFileAtomically(mimeFile(), mime) || !writeFileAtomically(desktopFile(), entry.toUtf8())) {
        *error = QStringLiteral("不能写入文件关联：") + m_dataHome;
        return false;
    }
    removeEarlierEntry();
    refreshCaches(m_dataHome);
    return true;
}

// Releases before the desktop id named their entry "kova.desktop"; an entry of that name that
// starts this program would list it twice in the desktop's menus.
void FileAssociation::removeEarlierEntry() const
{
    const QString earlier = m_dataHome + QStringLiteral("/applications/kova.desktop");
    const QString exec = ExecKey + quotedForExec(m_programPath) + QStringLiteral(" %f");
    // Deleted only when one of its lines equals this program's Exec line; an entry of that name
    // starting another program is kept.
    if (QString::fromUtf8(readAll(earlier)).split(QLatin1Char('\n')).contains(exec))
        QFile::remove(earlier);
}

void FileAssociation::refreshCaches(const QString &dataHome)
{
    runIfInstalled(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
    runIfInstalled(QStringLiteral("update-desktop-database"), {dataHome + QStringLiteral("/applications")});
}
