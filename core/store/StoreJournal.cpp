#include "core/store/StoreJournal.h"

#include "core/data/RegularFiles.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlStatement.h"
#include "core/data/SqlTransaction.h"
#include "core/data/uDM.h"
#include "core/register/ProjectRegister.h"
#include "core/register/RegisterRows.h"
#include "core/store/RecoveryRemoval.h"
#include "core/store/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

namespace {

std::atomic<StoreJournal::StepHook> stepHook{nullptr};

const QString RecordName = QStringLiteral("store-pending.json");

// A record lists the files of one command step; far more than any command writes is no record,
// and is never read whole.
constexpr qint64 MaxRecordBytes = 64 * 1024 * 1024;

// What the start message shows of the lines it lists: a record may name paths of any length,
// and any number of them.
constexpr qsizetype MaxShownLineLength = 300;
constexpr qsizetype MaxShownLines = 50;

QString absolute(const QString &stored)
{
    return QDir::cleanPath(TDM::XDToZD(stored));
}

// The paths a column of the system database names, made absolute as they are written; a path
// that stays relative would be taken from the working folder, and is left out.
bool absolutePaths(const QSqlDatabase &system, const QString &select, QStringList *paths, QString *error)
{
    QSqlQuery query(system);
    if (!runStatement(query, select, {}, error))
        return false;
    while (query.next()) {
        const QString path = absolute(query.value(0).toString());
        if (!QDir::isRelativePath(path))
            paths->append(path);
    }
    return true;
}

// Removes each file of the record that recovery may remove; what it refused goes to refused,
// what failed to problems.
void removeUnregistered(const QSqlDatabase &system, const QJsonArray &files, QStringList *refused, QStringList *problems)
{
    QStringList registered;
    QStringList folders;
    QString error;
    if (!absolutePaths(system, QStringLiteral("select XMLJ from glXMGL where ZLID=FLID"), &registered, &error)
        || !absolutePaths(system, QStringLiteral("select ML from glGZML"), &folders, &error)) {
        problems->append(error);
        return;
    }
    const RecoveryRemoval removal(registered, folders);
    for (const QJsonValue &value : files) {
        const QString stored = value.toString();
        if (stored.isEmpty())
            continue;
        // A control character is refused before the path is read at all.
        const QString file = RecoveryRemoval::hasControlCharacter(stored) ? stored : absolute(stored);
        const RecoveryRemoval::Outcome outcome = removal.remove(file);
        if (!outcome.refusal.isEmpty())
            refused->append(QStringLiteral("［%1］：%2").arg(file, outcome.refusal));
        if (!outcome.problem.isEmpty())
            problems->append(outcome.problem);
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

// The record, or nothing with the reason: in unreadable when it is a file that cannot be read
// now (kept for the next start), else in notRecord when what stands there is no record. Opened
// as the data files are: only a regular file, never waiting on a pipe.
std::optional<QJsonObject> readRecord(QString *unreadable, QString *notRecord)
{
    const QString path = StoreJournal::recordPath();
    const RegularFiles::Descriptor fd(RegularFiles::openForReading(path));
    QFile record;
    if (!fd.isValid() || !record.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        if (QFileInfo(path).isFile())
            *unreadable = QStringLiteral("无法读取上次中断的工程操作记录［%1］，下次启动时将再试；请检查该文件的读取权限。").arg(path);
        else
            *notRecord = QStringLiteral("［%1］不是有效的工程操作记录").arg(path);
        return std::nullopt;
    }
    const QByteArray text = record.read(MaxRecordBytes + 1);
    if (text.size() > MaxRecordBytes) {
        *notRecord = QStringLiteral("［%1］过大，不是有效的工程操作记录").arg(path);
        return std::nullopt;
    }
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parsed);
    const QJsonObject root = document.object();
    if (parsed.error != QJsonParseError::NoError || !document.isObject() || !root.value(QStringLiteral("files")).isArray()
        || !root.value(QStringLiteral("projects")).isArray()) {
        *notRecord = QStringLiteral("［%1］不是有效的工程操作记录").arg(path);
        return std::nullopt;
    }
    return root;
}

// The line cut in its middle to the length shown, never between the halves of a character.
QString shownLine(const QString &line)
{
    if (line.size() <= MaxShownLineLength)
        return line;
    qsizetype head = MaxShownLineLength / 2;
    if (line.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = MaxShownLineLength / 2;
    if (line.at(line.size() - tail).isLowSurrogate())
        --tail;
    return line.left(head) + QStringLiteral("…") + line.right(tail);
}

// The lines as the start message lists them: each cut to the length shown, the first few of many.
QString shownList(const QStringList &lines)
{
    QStringList shown;
    for (qsizetype n = 0; n < std::min(lines.size(), MaxShownLines); ++n)
        shown.append(shownLine(lines.at(n)));
    if (lines.size() > MaxShownLines)
        shown.append(QStringLiteral("……另有%1项").arg(lines.size() - MaxShownLines));
    return shown.join(QLatin1Char('\n'));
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
    const QByteArray text = QJsonDocument(root).toJson();
    // The start reads no more than this: a longer record would be set aside unread.
    if (text.size() > MaxRecordBytes) {
        *error = QStringLiteral("一次操作的工程文件过多，无法写入［%1］").arg(recordPath());
        return false;
    }
    if (!writeFileAtomically(recordPath(), text)) {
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
    QString notRecord;
    const std::optional<QJsonObject> root = readRecord(&unreadable, &notRecord);
    if (!root) {
        if (!unreadable.isEmpty())
            return {unreadable};
        return {setAside(notRecord)};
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
                        + shownList(refused));
    if (problems.isEmpty())
        QFile::remove(recordPath());
    else
        messages.append(QStringLiteral("上次中断的工程操作未能补全，下次启动时将再试：\n") + shownList(problems));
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
