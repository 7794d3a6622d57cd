/*
 * Keeps the recent-project list in memory as absolute, cleaned paths and moves it to and from the
 * list file. load normalises every stored line through absolute, save turns each entry back into
 * its stored form, and add and dropMissing edit the list between those two steps.
 */
#include "core/frame/RecentProjects.h"

#include "core/settings/IniFile.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/uDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString RecentProjects::fileName(const QString &appPath)
{
    return appPath + QStringLiteral("OpenList.dat");
}

QString RecentProjects::absolute(const QString &path)
{
    // After TDM::XDToZD, cleanPath removes "." and ".." parts and doubled separators, so two
    // spellings of one file compare equal in load and add.
    return QDir::cleanPath(QFileInfo(TDM::XDToZD(path)).absoluteFilePath());
}

void RecentProjects::load(const QString &path)
{
    m_entries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = IniFile::decodeText(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString entry = line.trimmed();
        // A line that normalises to a path already read is skipped, so the earlier, more recent
        // place wins.
        if (!entry.isEmpty() && !m_entries.contains(absolute(entry)))
            m_entries.append(absolute(entry));
    }
}

bool RecentProjects::save(const QString &path) const
{
    QString text;
    for (const QString &entry : m_entries)
        text += TDM::GetSaveItemPath(entry) + QLatin1Char('\n');
    return writeFileAtomically(path, text.toUtf8());
}

void RecentProjects::add(const QString &path)
{
    const QString entry = absolute(path);
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    // With five entries, adding a new path gives six and the oldest, last one is dropped.
    while (m_entries.size() > MaxEntries)
        m_entries.removeLast();
}

void RecentProjects::dropMissing()
{
    m_entries.removeIf([](const QString &entry) { return !QFileInfo::exists(entry); });
}
