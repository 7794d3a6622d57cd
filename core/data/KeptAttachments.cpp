#include "core/data/KeptAttachments.h"

#include "core/data/SharedWorkingCopies.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"

#include <QMutex>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

namespace KeptAttachments {

namespace {

using Copies = std::vector<std::shared_ptr<const AttachedWorkingCopy>>;

class Kept
{
public:
    std::shared_ptr<const AttachedWorkingCopy> find(const QString &connectionName, const ExtractedFile *copy,
                                                    const QString &alias, Alias match)
    {
        const QMutexLocker lock(&m_mutex);
        const Copies &copies = m_copies[connectionName];
        const auto found = std::find_if(copies.cbegin(), copies.cend(), [&](const auto &kept) {
            return kept->reads(copy) && (match == Alias::Any || kept->alias() == alias);
        });
        return found == copies.cend() ? nullptr : *found;
    }

    void add(const QString &connectionName, std::shared_ptr<const AttachedWorkingCopy> copy)
    {
        const QMutexLocker lock(&m_mutex);
        m_copies[connectionName].push_back(std::move(copy));
    }

    // The copies of the connection that taken says to take, taken out, to be detached
    // outside the lock.
    Copies take(const QString &connectionName,
                const std::function<bool(const std::shared_ptr<const AttachedWorkingCopy> &)> &taken)
    {
        const QMutexLocker lock(&m_mutex);
        Copies out;
        const auto found = m_copies.find(connectionName);
        if (found == m_copies.end())
            return out;
        Copies &copies = found->second;
        const auto first = std::stable_partition(copies.begin(), copies.end(),
                                                 [&](const auto &kept) { return !taken(kept); });
        std::move(first, copies.end(), std::back_inserter(out));
        copies.erase(first, copies.end());
        if (copies.empty())
            m_copies.erase(found);
        return out;
    }

private:
    QMutex m_mutex;
    std::map<QString, Copies> m_copies;
};

Kept &kept()
{
    static Kept copies;
    return copies;
}

// Held by nobody but the keeper.
bool idle(const std::shared_ptr<const AttachedWorkingCopy> &copy)
{
    return copy.use_count() == 1;
}

} // namespace

std::shared_ptr<const AttachedWorkingCopy> attach(const TDM &dm, const QSqlDatabase &connection, const QString &file,
                                                  const QString &alias, Alias match)
{
    const QString name = connection.connectionName();
    QString refusal;
    if (const auto current = dm.sharedDataFile(file, &refusal)) {
        if (auto held = kept().find(name, current.get(), alias, match))
            return held;
    }
    // The one kept under the alias is of another file, or of this one before it changed: it
    // goes even when the new one cannot be had, so that the alias never reads the old file.
    // Attaching the new one detaches the other idle ones (TDM::AttachDatabase).
    if (match == Alias::Exact)
        kept().take(name, [&](const auto &copy) { return idle(copy) && copy->alias() == alias; });
    auto copy = std::make_shared<const AttachedWorkingCopy>(dm, connection, file, alias,
                                                            AttachedWorkingCopy::Copy::SharedForReading);
    if (copy->attached())
        kept().add(name, copy);
    return copy;
}

void releaseIdle(const QString &connectionName)
{
    // A library read inside the transaction still open cannot be detached: it stays kept until
    // a later attach.
    sqlite3 *handle = nativeHandle(QSqlDatabase::database(connectionName, false));
    const auto detachable = [handle](const std::shared_ptr<const AttachedWorkingCopy> &copy) {
        return idle(copy)
               && (handle == nullptr
                   || sqlite3_txn_state(handle, copy->alias().toUtf8().constData()) == SQLITE_TXN_NONE);
    };
    // Detached here, as the taken copies go.
    kept().take(connectionName, detachable);
}

void forget(const QString &connectionName)
{
    kept().take(connectionName, [](const auto &) { return true; });
}

} // namespace KeptAttachments
