#pragma once

#include <QSqlDatabase>
#include <QString>

class TDM;

// A quota book open for editing: the book file extracted into a working copy with a
// connection of its own. Closing packs the copy back into the book file; the copy is removed
// only when that succeeded, so a failed save loses nothing.
class QuotaBookFile
{
public:
    QuotaBookFile(const TDM &dm, QString connectionName);
    ~QuotaBookFile();
    QuotaBookFile(const QuotaBookFile &) = delete;
    QuotaBookFile &operator=(const QuotaBookFile &) = delete;

    // Extracts and connects the book file (a "./"-relative path is taken under the program
    // folder); false with the reason when it cannot be extracted or opened.
    bool open(const QString &bookFile, QString *error);
    // Packs the working copy into the book file on a background job. When that fails or is
    // cancelled the connection is opened again and the book stays open, so the user can go on or
    // try again.
    bool close(QString *error);
    bool isOpen() const { return !m_copy.isEmpty(); }

    QSqlDatabase database() const;
    const QString &bookFile() const { return m_bookFile; }
    const QString &workingCopy() const { return m_copy; }

private:
    const TDM &m_dm;
    QString m_connectionName;
    QString m_bookFile;
    QString m_copy;
};
