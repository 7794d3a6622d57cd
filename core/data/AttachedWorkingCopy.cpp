#include "core/data/AttachedWorkingCopy.h"

#include "core/data/uDM.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

AttachedWorkingCopy::AttachedWorkingCopy(const TDM &dm, QSqlDatabase connection, const QString &file, QString alias)
    : m_alias(std::move(alias))
{
    if (file.isEmpty() || !QFileInfo(TDM::XDToZD(file)).isFile()) {
        m_error = QStringLiteral("文件［%1］不存在。").arg(file);
        return;
    }
    QString refusal;
    m_copy = dm.DecDataFile(file, &refusal);
    if (m_copy.isEmpty()) {
        m_error = QStringLiteral("文件［%1］无法打开：%2").arg(file, refusal);
        return;
    }
    m_database.emplace(std::move(connection), m_copy, m_alias);
}

AttachedWorkingCopy::~AttachedWorkingCopy()
{
    // Detached before its file goes.
    m_database.reset();
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
}
