/*
 * Attaches a database file under an alias on construction and detaches it on destruction, only
 * when the attach succeeded.
 */
#include "core/data/AttachedDatabase.h"

#include "core/data/uDM.h"

#include <utility>

AttachedDatabase::AttachedDatabase(QSqlDatabase connection, const QString &path, QString alias)
    : m_connection(std::move(connection))
    , m_alias(std::move(alias))
    , m_attached(TDM::AttachDatabase(m_connection, path, m_alias, &m_error))
{
}

AttachedDatabase::~AttachedDatabase()
{
    // A destructor has no way to report a failed detach, so its message is dropped.
    QString ignored;
    if (m_attached)
        TDM::DetachDatabase(m_connection, m_alias, &ignored);
}
