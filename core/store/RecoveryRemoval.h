#pragma once

#include <QString>
#include <QStringList>

#include <set>
#include <utility>

#include <sys/types.h>

// Removes, at start, the project files a stopped store command left unregistered. A file is
// known by its device and inode, never by its spelling: a program or work folder reached through
// a link, or a name in another case on a file system that ignores case, leads to the same file.
// Only a regular project file directly in a work folder, that no registered project is, goes;
// it is removed relative to its folder, opened once, so that nothing swapped in between the
// check and the removal is followed.
class RecoveryRemoval
{
public:
    // registeredFiles and workFolders absolute, as written (links in them are followed).
    RecoveryRemoval(const QStringList &registeredFiles, const QStringList &workFolders);

    struct Outcome {
        QString refusal; // why the file was left alone, "" when it may go or is no longer there
        QString problem; // why removing it failed
    };
    // Removes file (absolute, as the record writes it) unless a refusal stands.
    Outcome remove(const QString &file) const;

    // Whether text holds a control character (a NUL cuts a path short where the system meets it).
    static bool hasControlCharacter(const QString &text);

private:
    using Identity = std::pair<dev_t, ino_t>;
    std::set<Identity> m_registered;
    std::set<Identity> m_workFolders;
};
