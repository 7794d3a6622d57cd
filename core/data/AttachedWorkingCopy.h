#pragma once

#include "core/data/AttachedDatabase.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

class ExtractedFile;
class TDM;

// A data file (a library, a template, a project file) extracted into a working copy and
// attached to a connection under an alias for as long as the object lives; afterwards the copy
// is detached and removed. What holds for AttachedDatabase holds here.
class AttachedWorkingCopy
{
public:
    // Own: a copy of its own, which the reader may change; SharedForReading: the copy every
    // reader of the unchanged file shares (TDM::sharedDataFile), which no one may change.
    enum class Copy { Own, SharedForReading };

    AttachedWorkingCopy(const TDM &dm, QSqlDatabase connection, const QString &file, QString alias,
                        Copy copy = Copy::Own);
    ~AttachedWorkingCopy();
    AttachedWorkingCopy(const AttachedWorkingCopy &) = delete;
    AttachedWorkingCopy &operator=(const AttachedWorkingCopy &) = delete;

    bool attached() const { return m_database && m_database->attached(); }
    // Why the file is not attached: missing, unreadable or refused by the connection.
    QString error() const { return m_database ? m_database->error() : m_error; }
    const QString &alias() const { return m_alias; }
    // The extracted file, for a dialog that opens it on a connection of its own.
    const QString &workingCopy() const;
    // Attached, from that extracted copy.
    bool reads(const ExtractedFile *copy) const { return copy != nullptr && m_copy.get() == copy && attached(); }

private:
    QString m_alias;
    std::shared_ptr<const ExtractedFile> m_copy;
    QString m_error;
    std::optional<AttachedDatabase> m_database;
};
