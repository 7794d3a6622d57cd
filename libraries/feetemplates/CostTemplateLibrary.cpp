#include "libraries/feetemplates/CostTemplateLibrary.h"

#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "core/jobs/WorkingCopyPacking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

bool fees(CostTemplateLibrary::Kind kind)
{
    return kind == CostTemplateLibrary::Kind::Fees;
}

QString kindWord(CostTemplateLibrary::Kind kind)
{
    return fees(kind) ? QStringLiteral("取费") : QStringLiteral("其他费");
}

} // namespace

CostTemplateLibrary::CostTemplateLibrary(const TDM &dm, Kind kind)
    : m_dm(dm)
    , m_kind(kind)
    , m_connectionName(QStringLiteral("costTemplate_%1").arg(reinterpret_cast<quintptr>(this)))
{
}

CostTemplateLibrary::~CostTemplateLibrary()
{
    QString error;
    packAndClose(false, &error);
    closeConnection(); // a copy that could not be packed stays in the working folder
}

QString CostTemplateLibrary::folderOf(Kind kind, const QString &templateSet)
{
    return QuotaLibPath + templateSet + (fees(kind) ? QStringLiteral("/取费文件/") : QStringLiteral("/其他费文件/"));
}

bool CostTemplateLibrary::chooseSet(const QString &templateSet, QString *error)
{
    if (!close(error))
        return false;
    // Without a registered quota book the folder would be taken relative to the current one.
    if (QuotaLibPath.isEmpty()) {
        m_folder.clear();
        *error = QStringLiteral("没有登记定额库，找不到%1模型的文件夹。").arg(kindWord(m_kind));
        return false;
    }
    m_folder = folderOf(m_kind, templateSet);
    return true;
}

QString CostTemplateLibrary::extension() const
{
    return fees(m_kind) ? QStringLiteral(".bqf") : QStringLiteral(".btf");
}

QStringList CostTemplateLibrary::names() const
{
    QStringList names;
    if (m_folder.isEmpty())
        return names;
    const QDir dir(m_folder, QLatin1Char('*') + extension(), QDir::Name, QDir::Files);
    for (const QFileInfo &file : dir.entryInfoList())
        names.append(file.completeBaseName());
    names.sort();
    return names;
}

QString CostTemplateLibrary::fileOf(const QString &name) const
{
    return m_folder + name + extension();
}

bool CostTemplateLibrary::open(const QString &name, QString *error)
{
    if (isOpen() && name == m_name)
        return true;
    if (!close(error))
        return false;
    const QString failed = QStringLiteral("连接模型【%1】失败，请检查。").arg(name);
    const QString copy = m_dm.DecDataFile(fileOf(name));
    if (copy.isEmpty()) {
        *error = failed;
        return false;
    }
    QString reason;
    m_db = openSqliteConnection(m_connectionName, copy, &reason);
    QSqlQuery probe(m_db);
    if (!m_db.isOpen() || !probe.exec(QStringLiteral("select count(*) from ") + scope().tableName())) {
        probe = QSqlQuery();
        closeConnection();
        QFile::remove(copy);
        *error = failed;
        return false;
    }
    m_name = name;
    m_workingCopy = copy;
    return true;
}

bool CostTemplateLibrary::save(QString *error) const
{
    return !isOpen() || m_dm.EncDataFile(m_workingCopy, fileOf(m_name), false, error);
}

bool CostTemplateLibrary::close(QString *error)
{
    return packAndClose(true, error);
}

bool CostTemplateLibrary::packAndClose(bool onJob, QString *error)
{
    if (!isOpen())
        return true;
    closeConnection();
    const QString file = fileOf(m_name);
    const bool packed = onJob ? packWorkingCopyOnJob(m_dm, m_workingCopy, file, error)
                              : m_dm.EncDataFile(m_workingCopy, file, true, error);
    if (!packed) {
        QString reason;
        m_db = openSqliteConnection(m_connectionName, m_workingCopy, &reason);
        *error = QStringLiteral("保存模型【%1】失败：%2").arg(m_name, *error);
        return false;
    }
    m_workingCopy.clear();
    m_name.clear();
    return true;
}

void CostTemplateLibrary::closeConnection()
{
    m_db = QSqlDatabase();
    closeSqliteConnection(m_connectionName);
}

QString CostTemplateLibrary::refusalOfName(const QString &name) const
{
    const QFileInfo target(fileOf(name));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return QStringLiteral("%1名称［%2］不能用作文件名。").arg(kindWord(m_kind), name);
    if (names().contains(name, Qt::CaseInsensitive) || target.exists())
        return QStringLiteral("%1名称［%2］有重复。").arg(kindWord(m_kind), name);
    return {};
}

bool CostTemplateLibrary::copyOpen(const QString &newName, QString *error)
{
    const QString name = newName.trimmed();
    if (!isOpen()) {
        *error = QStringLiteral("没有打开的%1模型。").arg(kindWord(m_kind));
        return false;
    }
    if (const QString refusal = refusalOfName(name); !refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    // The copy is packed from the working copy, so that it holds the edits not yet saved.
    return m_dm.EncDataFile(m_workingCopy, fileOf(name), false, error);
}

bool CostTemplateLibrary::remove(const QString &name, QString *error)
{
    if (name == standardName()) {
        *error = QStringLiteral("不能删除［%1］%2。").arg(name, kindWord(m_kind));
        return false;
    }
    if (isOpen() && name == m_name && !close(error))
        return false;
    QFile file(fileOf(name));
    if (!file.remove()) {
        *error = QStringLiteral("删除%1文件［%2］失败：%3").arg(kindWord(m_kind), name, file.errorString());
        return false;
    }
    return true;
}
