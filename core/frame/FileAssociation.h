#pragma once

#include <QString>

// The user's association of ".kova" project files with the program: a desktop entry in
// $XDG_DATA_HOME/applications and a shared-mime-info type in $XDG_DATA_HOME/mime/packages,
// both made from the templates installed in the program folder.
class FileAssociation
{
public:
    // programPath: the running executable; programFolder: the folder holding the templates
    // "kova.desktop" and "kova-mime.xml" and "image/logo.ico"; dataHome: XDG_DATA_HOME.
    FileAssociation(QString programPath, QString programFolder, QString dataHome);

    // $XDG_DATA_HOME, or ~/.local/share when it is not set.
    static QString defaultDataHome();

    QString desktopFile() const;
    QString mimeFile() const;

    // True when the user's desktop entry exists and starts this program.
    bool isCurrent() const;
    // True when the program was installed with its own desktop entry and MIME type, which the
    // desktop finds in the system's folders: the user needs no files of their own then.
    bool installedSystemWide() const;
    // Writes both files when the association is missing or names another program (and the
    // program is not installed system-wide), then lets
    // the desktop's caches know when their tools are installed. False with the reason when a
    // file cannot be written; true when nothing needed writing.
    bool update(QString *error);

private:
    QString desktopEntry() const;
    void removeEarlierEntry() const;
    static void refreshCaches(const QString &dataHome);

    QString m_programPath;
    QString m_programFolder;
    QString m_dataHome;
};
