#include "core/store/StoreJournal.h"

#include "core/data/FileNames.h"
#include "core/data/RegularFiles.h"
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
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <atomic>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

std::atomic<StoreJournal::StepHook> stepHook{nullptr};

const QString RecordName = QStringLiteral("store-pending.json");
const QString ProjectExtension = QStringLiteral(".kova");

QString absolute(const QString &stored)
{
    return QDir::cleanPath(TDM::XDToZD(stored));
}

// The project files the register names, made absolute as they are written.
bool registeredFiles(const QSqlDatabase &system, QSet<QString> *files, QString *error)
{
    QSqlQuery query(system);
    if (!runStatement(query, QStringLiteral("select XMLJ from glXMGL where ZLID=FLID"), {}, error))
        return false;
    while (query.next())
        files->insert(absolute(query.value(0).toString()));
    return true;
}

// The work folders, canonical: a folder that is itself a link is known by where it is.
bool workFolders(const QSqlDatabase &system, QSet<QString> *folders, QString *error)
{
    QSqlQuery query(system);
    if (!runStatement(query, QStringLiteral("select ML from glGZML"), {}, error))
        return false;
    while (query.next()) {
        const QString folder = absolute(query.value(0).toString());
        if (!QDir::isRelativePath(folder))
            folders->insert(FileNames::canonicalPath(folder));
    }
    return true;
}

// Why recovery leaves a file of the record alone, or "" when it may remove it: only a project
// file directly in a work folder, reached through no link and itself a regular file.
QString removalRefusal(const QString &file, const QSet<QString> &workFolders)
{
    if (QDir::isRelativePath(file))
        return QStringLiteral("不是完整路径");
    const QFileInfo info(file);
    // The work folders are canonical: a folder written through a link, or with "..", differs.
    if (!workFolders.contains(info.path()))
        return QStringLiteral("不在工作目录中");
    if (!info.fileName().endsWith(ProjectExtension, Qt::CaseInsensitive))
        return QStringLiteral("不是工程文件");
    if (!RegularFiles::isPlainFile(file))
        return QStringLiteral("不是普通文件（如链接、管道）");
    return {};
}

// Removes each file of the record that the register does not name and that recovery may
// remove; what it refused goes to refused, what failed to problems.
void removeUnregistered(const QSqlDatabase &system, const QJsonArray &files, QStringList *refused, QStringList *problems)
{
    QSet<QString> registered;
    QSet<QString> folders;
    QString error;
    if (!registeredFiles(system, &registered, &error) || !workFolders(system, &folders, &error)) {
        problems->append(error);
        return;
    }
    for (const QJsonValue &value : files) {
        const QString file = absolute(value.toString());
        // A relative path is never looked up: it would be taken from the working folder.
        if (file.isEmpty() || registered.contains(file) || (!QDir::isRelativePath(file) && !RegularFiles::nameTaken(file)))
            continue;
        const QString refusal = removalRefusal(file, folders);
        if (!refusal.isEmpty())
            refused->append(QStringLiteral("［%1］：%2").arg(file, refusal));
        else if (::unlink(QFile::encodeName(file).constData()) != 0)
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
    const QString stored = project.value(QStringLiteral("file")).toString();
    const QString file = absolute(stored);
    QSqlQuery query(dm.acSys());
    if (!runStatement(query, QStringLiteral("select 1 from glXMGL where ZLID=? and FLID=ZLID and XMLJ=?"), {key, stored}, error))
        return false;
    if (!query.next() || !QFileInfo(file).isFile())
        return true; // nothing left to agree with
    query.finish();
    RegisterRows::ItemFile item;
    return StoreFiles::readProjectRows(dm, file, &item, error) && followFile(dm.acSys(), key, item, error);
}

// The record, or nothing with the reason in unreadable when it is a file that cannot be read
// now (kept for the next start), or with unreadable empty when what stands there is no record.
// Opened as the data files are: only a regular file, never waiting on a pipe.
std::optional<QJsonObject> readRecord(QString *unreadable)
{
    const QString path = StoreJournal::recordPath();
    const RegularFiles::Descriptor fd(RegularFiles::openForReading(path));
    QFile record;
    if (!fd.isValid() || !record.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        if (QFileInfo(path).isFile())
            *unreadable = QStringLiteral("无法读取上次中断的工程操作记录［%1］，下次启动时将再试；请检查该文件的读取权限。").arg(path);
        return std::nullopt;
    }
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(record.readAll(), &parsed);
    const QJsonObject root = document.object();
    if (parsed.error != QJsonParseError::NoError || !document.isObject() || !root.value(QStringLiteral("files")).isArray()
        || !root.value(QStringLiteral("projects")).isArray())
        return std::nullopt;
    return root;
}

// Moves whatever stands at the record's path (a file, a folder, a pipe) to a free name beside
// it, so that later commands can write their records; what the user is told.
QString setAside(const QString &why)
{
    const QString path = StoreJournal::recordPath();
    const QString aside = TDM::GetOnlyFile(QFileInfo(path).path() + QStringLiteral("/store-pending-set-aside.json"));
    const QString outcome = std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0
        ? QStringLiteral("该记录已移到［%1］。").arg(aside)
        : QStringLiteral("该记录无法移开，请手动删除［%1］，否则无法删除或导入工程。").arg(path);
    return why + QStringLiteral("，上次中断的工程操作未补全，其中的文件均未删除。") + outcome
        + QStringLiteral("\n请在工程管理中核对工程与工作目录中的文件。");
}

// A record is written to a temporary file beside it and renamed into place: a run stopped in
// between leaves the temporary file.
void removeUnfinishedRecords()
{
    const QString path = StoreJournal::recordPath();
    static const QRegularExpression unfinished(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(RecordName) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QDir folder(QFileInfo(path).path());
    for (const QString &name : folder.entryList({RecordName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString file = folder.filePath(name);
        if (unfinished.match(name).hasMatch() && RegularFiles::isPlainFile(file))
            QFile::remove(file);
    }
}

} // namespace

StoreJournal::~StoreJournal()
{
    if (m_written)
        QFile::remove(recordPath());
}

void StoreJournal::addFile(const QString &storedPath)
{
    m_files.append(storedPath);
}

void StoreJournal::addProject(const QString &projectKey, const QString &storedPath)
{
    m_projects.append({projectKey, storedPath});
}

bool StoreJournal::save(QString *error)
{
    QJsonArray files;
    for (const QString &file : std::as_const(m_files))
        files.append(file);
    QJsonArray projects;
    for (const Project &project : std::as_const(m_projects))
        projects.append(QJsonObject{{QStringLiteral("key"), project.key}, {QStringLiteral("file"), project.file}});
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
    return AppPath + QStringLiteral("Data/") + RecordName;
}

QStringList StoreJournal::recover(TDM &dm, bool registerRead)
{
    removeUnfinishedRecords();
    if (!RegularFiles::nameTaken(recordPath()))
        return {};
    QString unreadable;
    const std::optional<QJsonObject> root = readRecord(&unreadable);
    if (!root) {
        if (!unreadable.isEmpty())
            return {unreadable};
        return {setAside(QStringLiteral("［%1］不是有效的工程操作记录").arg(recordPath()))};
    }
    if (!registerRead)
        return {setAside(QStringLiteral("工程管理的数据库［%1］缺失或无法读取，已使用空的工程管理").arg(AppPath + QStringLiteral("Data/GL.xgl")))};
    QStringList refused;
    QStringList problems;
    removeUnregistered(dm.acSys(), root->value(QStringLiteral("files")).toArray(), &refused, &problems);
    for (const QJsonValue &project : root->value(QStringLiteral("projects")).toArray()) {
        QString error;
        if (!followFile(dm, project.toObject(), &error))
            problems.append(error);
    }
    QString error;
    if (!dm.packSystemDatabaseIfChanged(&error))
        problems.append(error);
    QStringList messages;
    if (!refused.isEmpty())
        messages.append(QStringLiteral("上次中断的工程操作记录中列有以下文件，它们不是工作目录中的工程文件，未删除；请核对后自行处理：\n")
                        + refused.join(QLatin1Char('\n')));
    if (problems.isEmpty())
        QFile::remove(recordPath());
    else
        messages.append(QStringLiteral("上次中断的工程操作未能补全，下次启动时将再试：\n") + problems.join(QLatin1Char('\n')));
    return messages;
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
