/*
 * Extracts a data file into a working copy and attaches that copy under an alias. A copy is either
 * one of the reader's own from TDM::DecDataFile or the shared one from TDM::sharedDataFile. When
 * the file is missing or cannot be extracted, m_error holds the reason and nothing is attached.
 * The copy is held by a shared pointer so that it outlives the attachment made on it.
 */
#include "core/data/AttachedWorkingCopy.h"

#include "core/data/SharedWorkingCopies.h"
#include "core/data/uDM.h"

#include <QFileInfo>

#include <utility>

AttachedWorkingCopy::AttachedWorkingCopy(const TDM &dm, QSqlDatabase connection, const QString &file, QString alias,
                                         Copy copy)
    : m_alias(std::move(alias))
{
    // The path is checked after TDM::XDToZD maps it, and an empty path is refused without touching
    // the file system.
    if (file.isEmpty() || !QFileInfo(TDM::XDToZD(file)).isFile()) {
        m_error = QStringLiteral("文件［%1］不存在。").arg(file);
        return;
    }
    QString refusal;
    if (copy == Copy::SharedForReading) {
        m_copy = dm.sharedDataFile(file, &refusal);
    } else {
        const QString extracted = dm.DecDataFile(file, &refusal);
        if (!extracted.isEmpty())
            m_copy = std::make_shared<const ExtractedFile>(extracted);
    }
    if (!m_copy) {
        m_error = QStringLiteral("文件［%1］无法打开：%2").arg(file, refusal);
        return;
    }
    // The connection is attached to the extracted copy's path, never to the container file itself.
    m_database.emplace(std::move(connection), m_copy->path(), m_alias);
}

AttachedWorkingCopy::~AttachedWorkingCopy()
{
    // Detached before its file may go.
    m_database.reset();
}

const QString &AttachedWorkingCopy::workingCopy() const
{
    // A static empty string gives the returned reference something to point to when no copy was
    // made.
    static const QString none;
    return m_copy ? m_copy->path() : none;
}
