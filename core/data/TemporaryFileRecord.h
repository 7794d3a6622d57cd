#pragma once

#include <QString>
#include <QStringList>

// A record of the temporary files the program makes in folders that start-up does not look
// through (folders the user chose for an export or a project), kept in a file, so that the next
// start removes what a run stopped half-way through a write left there. While an object lives,
// every temporary file made outside its own folders is noted, one path a line, before it is made.
class TemporaryFileRecord
{
public:
    // Notes into recordFile; ownFolders and the folders below them are not noted.
    TemporaryFileRecord(const QString &recordFile, const QStringList &ownFolders);
    ~TemporaryFileRecord();
    TemporaryFileRecord(const TemporaryFileRecord &) = delete;
    TemporaryFileRecord &operator=(const TemporaryFileRecord &) = delete;

    // Notes path in the record that lives, if any and if path lies outside its own folders.
    static void note(const QString &path);

    // Removes the files recordFile names, with what was made beside them while they were
    // written, and then the record. Only names of the program's temporary files are removed.
    static void removeRecordedFiles(const QString &recordFile);

private:
    bool isInOwnFolder(const QString &path) const;
    void append(const QString &path) const;

    QString m_recordFile;
    QStringList m_ownFolders;  // canonical, each with a trailing "/"
};
