/*
 * Finds and starts desktop programs for the frame. A link or file is opened only when xdg-mime
 * names a default desktop entry for its URL scheme or MIME type. The calculator command comes from
 * the first installed, shown calculator among the desktop entries, and otherwise from the first
 * common calculator program found on the path.
 */
#include "core/frame/DesktopPrograms.h"

#include "core/settings/IniFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString EntrySection = QStringLiteral("Desktop Entry");

// Calculators of the common desktops, for a desktop whose entries name none.
const QStringList CommonCalculators = {
    QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),      QStringLiteral("kalk"),
    QStringLiteral("qalculate-qt"),     QStringLiteral("qalculate-gtk"), QStringLiteral("galculator"),
    QStringLiteral("mate-calc"),        QStringLiteral("speedcrunch"), QStringLiteral("deepin-calculator"),
    QStringLiteral("xcalc")};

// Only the exact word "true", after trimming, counts; an absent key reads as empty and so is
// false.
bool isTrue(const IniFile &entry, const QString &key)
{
    return entry.readString(EntrySection, key).trimmed() == QStringLiteral("true");
}

// The program and arguments of an entry's Exec line without its field codes (%f, %U, ...);
// empty when the program is not installed.
QStringList commandOf(const IniFile &entry)
{
    QStringList words = QProcess::splitCommand(entry.readString(EntrySection, QStringLiteral("Exec")));
    // Drops field codes, meaning any two-character word starting with "%", so "kcalc %U" leaves
    // just the program.
    words.removeIf([](const QString &word) { return word.size() == 2 && word.startsWith(u'%'); });
    if (words.isEmpty())
        return {};
    // A relative program name is looked up on the path; a missing or non-executable program
    // empties the command, so its entry is skipped.
    const QString program = QFileInfo(words.first()).isAbsolute() ? words.first()
                                                                  : QStandardPaths::findExecutable(words.first());
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return {};
    words.first() = program;
    return words;
}

bool isShownCalculator(const IniFile &entry)
{
    // A trailing ";" only adds an empty category, and an entry without a Type line counts as an
    // Application.
    const QStringList categories = entry.readString(EntrySection, QStringLiteral("Categories")).split(u';');
    return categories.contains(QStringLiteral("Calculator"))
           && entry.readString(EntrySection, QStringLiteral("Type"), QStringLiteral("Application"))
                  == QStringLiteral("Application")
           && !isTrue(entry, QStringLiteral("NoDisplay")) && !isTrue(entry, QStringLiteral("Hidden"));
}

QStringList calculatorOfDesktopEntries()
{
    // Folders are searched in standard-location order and files in name order, and the first
    // usable calculator found is returned.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QDir applications(folder);
        for (const QString &name : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            IniFile entry(applications.filePath(name));
            if (!entry.load() || !isShownCalculator(entry))
                continue;
            const QStringList command = commandOf(entry);
            if (!command.isEmpty())
                return command;
        }
    }
    return {};
}

} // namespace

namespace DesktopPrograms {

namespace {

// The desktop entry xdg-mime names for a MIME type; empty when there is none or no xdg-mime.
QString defaultFor(const QString &mimeType)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Waits at most five seconds; on a timeout, crash or nonzero exit the process is killed and no
    // handler is reported.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return {};
    }
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

} // namespace

QString defaultHandler(const QString &file)
{
    return defaultFor(QMimeDatabase().mimeTypeForFile(file).name());
}

bool openLink(const QUrl &url)
{
    // Returns false without calling the desktop service when no handler is registered for the
    // scheme, including when xdg-mime is not installed.
    return !defaultFor(QStringLiteral("x-scheme-handler/") + url.scheme()).isEmpty() && QDesktopServices::openUrl(url);
}

bool openFile(const QString &file)
{
    return !defaultHandler(file).isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

QStringList calculatorCommand()
{
    const QStringList command = calculatorOfDesktopEntries();
    if (!command.isEmpty())
        return command;
    // The fallback list is checked in its given order, and its program is returned without
    // arguments.
    for (const QString &name : CommonCalculators) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return {program};
    }
    return {};
}

} // namespace DesktopPrograms
