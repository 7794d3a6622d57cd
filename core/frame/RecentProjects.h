#pragma once

#include <QString>
#include <QStringList>

// The recent-project list: absolute project file paths, most recent first, at most five.
// Stored in "OpenList.dat" beside the program, one path a line, paths under the program
// folder written relative ("./...") so that the list survives moving the program folder.
class RecentProjects
{
public:
    static constexpr int MaxEntries = 5;

    static QString fileName(const QString &appPath);

    const QStringList &entries() const { return m_entries; }

    // Reads the file (UTF-8 or GBK, CR LF or LF, "./" or ".\" for the program folder); a
    // missing file gives an empty list.
    void load(const QString &path);
    // Writes the list as UTF-8 with LF line ends through a temporary file; false on failure.
    bool save(const QString &path) const;

    // Puts path first; an entry naming the same file moves to the top instead of repeating.
    void add(const QString &path);
    // Removes the entries whose file no longer exists.
    void dropMissing();

private:
    static QString absolute(const QString &path);

    QStringList m_entries;
};
