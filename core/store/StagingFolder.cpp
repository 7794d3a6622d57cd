/*
 * Each object makes its own uniquely named "staging-" folder under the program's temp folder and
 * removes it recursively when destroyed. removeLeftovers deletes every folder with that prefix, so
 * it may run only while no staging folder is in use.
 */
#include "core/store/StagingFolder.h"

#include "core/data/uDM.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

const QString Prefix = QStringLiteral("staging-");

QString stagingRoot()
{
    return AppPath + QStringLiteral("temp");
}

} // namespace

StagingFolder::StagingFolder()
{
    QDir().mkpath(stagingRoot());
    QTemporaryDir folder(QDir(stagingRoot()).filePath(Prefix + QStringLiteral("XXXXXX")));
    if (!folder.isValid())
        return;
    // The folder outlives the QTemporaryDir. The destructor removes it instead, and an empty
    // m_path marks a failed creation.
    folder.setAutoRemove(false);
    m_path = folder.path();
}

StagingFolder::~StagingFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

QString StagingFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

void StagingFolder::removeLeftovers()
{
    const QDir root(stagingRoot());
    for (const QString &name : root.entryList({Prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(root.filePath(name)).removeRecursively();
}
