#include "core/store/StoreJournal.h"

#include "core/data/SafeFileWrite.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "core/register/ProjectRegister.h"
#include "core/register/RegisterRows.h"
#include "core/store/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>

#include <atomic>

namespace {

std::atomic<StoreJournal::StepHook> stepHook{nullptr};

QString absolute(const QString &stored)
{
    return QDir::cleanPath(TDM::XDToZD(stored));
}

// The files the register's project rows name, made absolute.
bool registeredFiles(const QSqlDatabase &system, QSet<QString> *files, QString *error)
{
    QSqlQuery query(system);
    if (!runStatement(query, QStringLiteral("select XMLJ from glXMGL where ZLID=FLID"), {}, error))
        return false;
    while (query.next())
        files->insert(absolute(query.value(0).toString()));
    return true;
}

// Removes each file of the record that the register does not name.
void removeUnregistered(const QSqlDatabase &system, const QJsonArray &files, QStringList *problems)
{
    QSet<QString> registered;
    QString error;
    if (!registeredFiles(system, &registered, &error)) {
        problems->append(error);
        return;
    }
    for (const QJsonValue &value : files) {
        const QString file = absolute(value.toString());
        if (QFileInfo::exists(file) && !registered.contains(file) && !QFile::remove(file))
            problems->append(QStringLiteral("无法删除文件［%1］").arg(file));
    }
}

// The register rows of the project follow its file: sub-projects the file no longer holds go,
// the others and the project row take the file's total and equipment-material library.
bool followFile(const QSqlDatabase &system, const QString &key, const RegisterRows::ItemFile &item, QString *error)
{
    QVariantList kept{key};
    for (const RegisterRows::ItemRow &row : item.subProjects)
        kept.append(ProjectRegister::subProjectKey(key, row.id));
    return runInTransaction(system, [&] {
        QSqlQuery query(system);
        const QString removal = QStringLiteral("delete from glXMGL where FLID=? and ZLID<>FLID and ZLID not in (%1)")
                                    .arg(placeholderList(kept.size() - 1));
        if (!runStatement(query, removal, kept, error))
            return false;
        const QString update = QStringLiteral("update glXMGL set GCZJ=?,SBCLK=? where ZLID=?");
        if (!runStatement(query, update, {item.header.value(QStringLiteral("GCZJ")), item.header.value(QStringLiteral("SBCLK")), key},
                          error))
            return false;
        for (qsizetype n = 0; n < item.subProjects.size(); ++n) {
            const RegisterRows::ItemRow &row = item.subProjects.at(n);
            if (!runStatement(query, update, {row.value(QStringLiteral("GCZJ")), row.value(QStringLiteral("SBCLK")), kept.at(n + 1)},
                              error))
                return false;
        }
        return true;
    }, error);
}

bool followFile(TDM &dm, const QJsonObject &project, QString *error)
{
    const QString key = project.value(QStringLiteral("key")).toString();
    const QString file = absolute(project.value(QStringLiteral("file")).toString());
    QSqlQuery query(dm.acSys());
    if (!runStatement(query, QStringLiteral("select 1 from glXMGL where ZLID=? and FLID=ZLID"), {key}, error))
        return false;
    if (!query.next() || !QFileInfo(file).isFile())
        return true; // nothing left to agree with
    query.finish();
    RegisterRows::ItemFile item;
    return StoreFiles::readProjectRows(dm, file, &item, error) && followFile(dm.acSys(), key, item, error);
}

} // namespace

StoreJournal::~StoreJournal()
{
    if (m_written)
        QFile::remove(recordPath());
}

void StoreJournal::addFile(const QString &file)
{
    m_files.append(file);
}

void StoreJournal::addProject(const QString &projectKey, const QString &file)
{
    m_projects.append({projectKey, file});
}

bool StoreJournal::save(QString *error)
{
    QJsonArray files;
    for (const QString &file : std::as_const(m_files))
        files.append(TDM::GetSaveItemPath(file));
    QJsonArray projects;
    for (const Project &project : std::as_const(m_projects))
        projects.append(QJsonObject{{QStringLiteral("key"), project.key}, {QStringLiteral("file"), TDM::GetSaveItemPath(project.file)}});
    const QJsonObject root{{QStringLiteral("files"), files}, {QStringLiteral("projects"), projects}};
    if (!writeFileAtomically(recordPath(), QJsonDocument(root).toJson())) {
        *error = QStringLiteral("无法写入［%1］").arg(recordPath());
        return false;
    }
    m_written = true;
    return true;
}

QString StoreJournal::recordPath()
{
    return AppPath + QStringLiteral("Data/store-pending.json");
}

QStringList StoreJournal::recover(TDM &dm)
{
    QFile record(recordPath());
    if (!record.exists())
        return {};
    if (!record.open(QIODevice::ReadOnly))
        return {QStringLiteral("无法读取［%1］").arg(recordPath())};
    const QJsonObject root = QJsonDocument::fromJson(record.readAll()).object();
    record.close();
    QStringList problems;
    removeUnregistered(dm.acSys(), root.value(QStringLiteral("files")).toArray(), &problems);
    for (const QJsonValue &project : root.value(QStringLiteral("projects")).toArray()) {
        QString error;
        if (!followFile(dm, project.toObject(), &error))
            problems.append(error);
    }
    QString error;
    if (!dm.packSystemDatabaseIfChanged(&error))
        problems.append(error);
    if (problems.isEmpty()) {
        QFile::remove(recordPath());
        return {};
    }
    return {QStringLiteral("上次中断的工程操作未能补全，下次启动时将再试：\n") + problems.join(QLatin1Char('\n'))};
}

void StoreJournal::setStepHook(StepHook hook)
{
    stepHook = hook;
}

void StoreJournal::reached(const char *step)
{
    if (const StepHook hook = stepHook.load())
        hook(step);
}
