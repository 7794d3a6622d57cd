#include "libraries/equipment/EquipmentLibrarySession.h"

#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "core/jobs/WorkingCopyPacking.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

EquipmentLibrarySession::EquipmentLibrarySession(TDM &dm, QString folder)
    : m_dm(dm)
    , m_folder(std::move(folder))
    , m_connectionName(u"equipment-library-"_s + QString::number(quintptr(this), 16))
{
}

EquipmentLibrarySession::~EquipmentLibrarySession()
{
    QString error;
    if (!packAndClose(false, &error))
        qWarning("equipment library not saved: %s", qUtf8Printable(error));
    closeSqliteConnection(m_connectionName);
}

QStringList EquipmentLibrarySession::libraryNames() const
{
    QStringList names;
    const QStringList files = QDir(m_folder).entryList({u"*.jgsc"_s}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        names << file.chopped(5);
    return names;
}

QString EquipmentLibrarySession::libraryFile(const QString &name) const
{
    return m_folder + name + u".jgsc"_s;
}

QSqlDatabase EquipmentLibrarySession::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool EquipmentLibrarySession::open(const QString &name, QString *error)
{
    if (!close(error))
        return false;
    const QString copy = QFile::exists(libraryFile(name)) ? m_dm.DecDataFile(libraryFile(name)) : QString();
    if (copy.isEmpty()) {
        *error = u"连接主材版本【"_s + name + u"】失败，请检查。"_s;
        return false;
    }
    m_name = name;
    m_copy = copy;
    if (connect(error))
        return true;
    QFile::remove(m_copy);
    m_name.clear();
    m_copy.clear();
    *error = u"连接主材版本【"_s + name + u"】失败，请检查。"_s;
    return false;
}

bool EquipmentLibrarySession::connect(QString *error)
{
    const QSqlDatabase db = openSqliteConnection(m_connectionName, m_copy, error);
    return db.isOpen();
}

bool EquipmentLibrarySession::close(QString *error)
{
    return packAndClose(true, error);
}

bool EquipmentLibrarySession::packAndClose(bool onJob, QString *error)
{
    if (!isOpen())
        return true;
    closeSqliteConnection(m_connectionName);
    QString reason;
    const QString file = libraryFile(m_name);
    const bool packed = onJob ? packWorkingCopyOnJob(m_dm, m_copy, file, &reason)
                              : m_dm.EncDataFile(m_copy, file, true, &reason);
    if (!packed) {
        *error = u"保存材料库【"_s + m_name + u"】失败："_s + reason;
        connect(&reason);
        return false;
    }
    m_name.clear();
    m_copy.clear();
    return true;
}
