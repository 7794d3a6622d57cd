/*
 * Keeps one library file of the folder open through a WorkingCopySession and maps library names to
 * files: name plus ".jgsc". Opening packs any open library back first. The current name is read
 * back from the working copy's file.
 */
#include "libraries/equipment/EquipmentLibrarySession.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

EquipmentLibrarySession::EquipmentLibrarySession(TDM &dm, QString folder)
    : m_folder(std::move(folder))
    , m_copy(dm)
{
}

QStringList EquipmentLibrarySession::libraryNames() const
{
    QStringList names;
    const QStringList files = QDir(m_folder).entryList({u"*.jgsc"_s}, QDir::Files, QDir::Name);
    // chopped(5) drops the ".jgsc" suffix: "abc.jgsc" gives "abc".
    for (const QString &file : files)
        names << file.chopped(5);
    return names;
}

QString EquipmentLibrarySession::libraryFile(const QString &name) const
{
    // Plain concatenation, so folder must end with a separator.
    return m_folder + name + u".jgsc"_s;
}

QSqlDatabase EquipmentLibrarySession::connection() const
{
    return m_copy.database();
}

bool EquipmentLibrarySession::open(const QString &name, QString *error)
{
    // A library that cannot be packed stays open, and open returns that reason without trying
    // name.
    if (!close(error))
        return false;
    QString reason;
    if (!m_copy.open(libraryFile(name), &reason)) {
        *error = u"连接主材版本【"_s + name + u"】失败，请检查。"_s;
        return false;
    }
    return true;
}

bool EquipmentLibrarySession::close(QString *error)
{
    // The prefix is built before closing, while name() still reads the open copy.
    const QString failed = u"保存材料库【"_s + name() + u"】失败："_s;
    if (m_copy.close(error))
        return true;
    error->prepend(failed);
    return false;
}

QString EquipmentLibrarySession::name() const
{
    // completeBaseName keeps inner dots: "a.b.jgsc" gives "a.b".
    return m_copy.isOpen() ? QFileInfo(m_copy.file()).completeBaseName() : QString();
}
