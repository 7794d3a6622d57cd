#pragma once

#include <QString>
#include <QStringList>

// Folders that cannot be written, as a user without privileges meets them: their permission bits
// lose every write bit while the object lives. Tests may run as root, whom permission bits alone
// do not stop, so while it lives the object also sets aside, for the calling thread, root's
// override of them; holds() says whether the folders now refuse a new file.
class ReadOnlyFolders
{
public:
    explicit ReadOnlyFolders(QStringList folders);
    ~ReadOnlyFolders();
    ReadOnlyFolders(const ReadOnlyFolders &) = delete;
    ReadOnlyFolders &operator=(const ReadOnlyFolders &) = delete;

    bool holds() const;

private:
    QStringList m_folders;
    bool m_overrideSetAside = false;
};

// The command line that starts program with arguments so that permission bits bind it: for
// root, through setpriv without the capabilities that override them. Empty when root has no
// setpriv, which the caller reports as a reason to skip.
QStringList commandBoundByPermissions(const QString &program, const QStringList &arguments);
