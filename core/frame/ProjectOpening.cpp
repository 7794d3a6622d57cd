#include "core/frame/ProjectOpening.h"

#include "core/data/FirstValue.h"
#include "core/data/AttachedDatabase.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/SqlTransaction.h"
#include "core/data/SqliteConnection.h"
#include "core/data/uDM.h"
#include "core/register/ProjectRegister.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

const QString CopyAlias = QStringLiteral("openingCopy");
// Register and open-projects rows may keep a ".\" path from older data, whose "\" separate
// folders; in any other path "\" belongs to a name.
const QString SamePathCondition = QStringLiteral(
    "(case when substr(XMLJ,1,2)='.\\' then './'||replace(substr(XMLJ,3),'\\','/') else XMLJ end) in (?,?)");

} // namespace

ProjectOpening::ProjectOpening(TDM &dm, OpeningContext context, UserPrompter &prompter)
    : m_dm(dm)
    , m_context(std::move(context))
    , m_prompter(prompter)
{
}

QString ProjectOpening::canonicalProjectPath(const QString &path)
{
    const QFileInfo info(TDM::XDToZD(path));
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

QString ProjectOpening::recoveryQuestion(const QString &name)
{
    return QStringLiteral("工程［") + name + QStringLiteral("］上次编辑后未做保存，\r\n是否打开上次未保存的工程？");
}

std::optional<OpenedProject> ProjectOpening::open(const QString &path, const std::optional<RegisterEntry> &fromManager,
                                                  QString *error)
{
    error->clear();
    const QString absolute = canonicalProjectPath(path);
    if (!fromManager && !QFileInfo(absolute).isFile())
        return std::nullopt;
    OpenedProject project;
    project.storedPath = TDM::GetSaveItemPath(absolute);
    // The register's version of the file; without one the working copy's header tells it.
    std::optional<QString> version;
    if (fromManager)
        takeManagerEntry(project, *fromManager, &version);
    else
        lookUp(project, absolute, &version);
    if (project.name.isEmpty())
        project.name = QFileInfo(absolute).completeBaseName();

    std::optional<PendingCopy> pending = pendingCopy(project.storedPath, absolute);
    if (pending && m_prompter.askYesNo(recoveryQuestion(project.name))) {
        project.workingCopy = convertedCopy(*pending, error);
        project.recovered = true;
    } else {
        pending.reset();
        project.workingCopy = freshCopy(absolute, version, error);
        project.extracted = WorkingCopySession::extractedContent(absolute, project.workingCopy);
    }
    if (project.workingCopy.isEmpty())
        return std::nullopt;
    recordOpening(project, pending);
    return project;
}

void ProjectOpening::takeManagerEntry(OpenedProject &project, const RegisterEntry &entry,
                                      std::optional<QString> *version)
{
    project.number = entry.id;
    project.name = entry.name;
    project.startItem = entry.startItem;
    *version = entry.fileVersion;
}

// The project row of the file and its first sub-project, which gives the start item and the
// version the file was last saved with. After a failing statement the file opens as one
// outside the register.
void ProjectOpening::lookUp(OpenedProject &project, const QString &absolutePath, std::optional<QString> *version)
{
    QSqlQuery query(m_dm.acSys());
    try {
        m_dm.OpenSql(query,
                     QStringLiteral("select ID,GCMC,FLID from glXMGL where ZLID=FLID and ") + SamePathCondition
                         + QStringLiteral(" order by ID"),
                     {project.storedPath, absolutePath});
        if (!query.next())
            return;
        project.number = query.value(0).toInt();
        project.name = query.value(1).toString();
        const QString flid = query.value(2).toString();
        m_dm.OpenSql(query,
                     QStringLiteral("select ZLID,WJBB2,PX from glXMGL where ZLID<>FLID and FLID=? order by FXPX,ID"),
                     {flid});
        if (query.next()) {
            project.startItem = ProjectRegister::startItem(query.value(0).toString(), query.value(2).toString());
            *version = query.value(1).toString();
        }
    } catch (const DatabaseError &failure) {
        m_messages.append(failure.text());
    }
}

// The newest open-projects row of the file whose working copy is still there: it holds the
// latest work left unsaved.
std::optional<ProjectOpening::PendingCopy> ProjectOpening::pendingCopy(const QString &storedPath,
                                                                     const QString &absolutePath)
{
    QSqlQuery query(m_dm.acSys());
    try {
        m_dm.OpenSql(query,
                     QStringLiteral("select ID,JYLJ from glOpenList where ") + SamePathCondition
                         + QStringLiteral(" order by ID desc"),
                     {storedPath, absolutePath});
    } catch (const DatabaseError &failure) {
        m_messages.append(failure.text());
        return std::nullopt;
    }
    while (query.next()) {
        const QString workingCopy = query.value(1).toString();
        if (!workingCopy.isEmpty() && QFileInfo(workingCopy).isFile())
            return PendingCopy{query.value(0).toInt(), workingCopy};
    }
    return std::nullopt;
}

// WJBB2 of the working copy's header row; nothing when it has none or cannot be read.
std::optional<QString> ProjectOpening::headerVersion(const QString &workingCopy) const
{
    const AttachedDatabase copy(m_dm.acSys(), workingCopy, CopyAlias);
    if (!copy.attached())
        return std::nullopt;
    QSqlQuery query(m_dm.acSys());
    QString error;
    if (runStatement(query, QStringLiteral("select WJBB2 from %1.JBXX where XM<>0").arg(CopyAlias), {}, &error)
        && query.next())
        return query.value(0).toString();
    return std::nullopt;
}

// A new working copy of the file; an older file is converted first, so that what opens is
// the converted file.
QString ProjectOpening::freshCopy(const QString &absolutePath, const std::optional<QString> &registerVersion,
                                  QString *error) const
{
    const auto convert = [&] {
        try {
            m_dm.UpgradeItem(absolutePath);
            return true;
        } catch (const DatabaseError &failure) {
            *error = OpenFailed + QLatin1Char('\n') + failure.text();
            return false;
        }
    };
    if (registerVersion && *registerVersion != m_context.version && !convert())
        return {};
    QString refusal;
    QString copy = m_dm.DecDataFile(absolutePath, &refusal);
    if (!copy.isEmpty() && !registerVersion) {
        const std::optional<QString> version = headerVersion(copy);
        if (version && *version != m_context.version) {
            removeDatabaseFile(copy);
            copy = convert() ? m_dm.DecDataFile(absolutePath) : QString();
        }
    }
    // The file may have come from anywhere (a later start, a double click): the message names it.
    if (copy.isEmpty() && error->isEmpty())
        *error = OpenFailed + QLatin1Char('\n')
            + QStringLiteral("文件［%1］不能打开").arg(QDir::toNativeSeparators(absolutePath))
            + (refusal.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + refusal);
    return copy;
}

// The offered working copy holds the newest data, so when it is older it is converted itself:
// packed into a temporary project file, converted there and extracted as the new working copy.
// The old copy is removed only once its row names the converted one.
QString ProjectOpening::convertedCopy(const PendingCopy &pending, QString *error) const
{
    const std::optional<QString> version = headerVersion(pending.workingCopy);
    if (!version || *version == m_context.version)
        return pending.workingCopy;
    const QTemporaryDir folder;
    const QString container = folder.filePath(QStringLiteral("converting.kova"));
    QString reason;
    QString converted;
    if (folder.isValid() && m_dm.EncDataFile(pending.workingCopy, container, false, &reason)) {
        try {
            m_dm.UpgradeItem(container);
            converted = m_dm.DecDataFile(container);
        } catch (const DatabaseError &failure) {
            reason = failure.text();
        }
    }
    QSqlQuery query(m_dm.acSys());
    if (!converted.isEmpty()
        && runStatement(query, QStringLiteral("update glOpenList set JYLJ=? where ID=?"), {converted, pending.row},
                        &reason)) {
        removeDatabaseFile(pending.workingCopy);
        return converted;
    }
    if (!converted.isEmpty())
        removeDatabaseFile(converted);
    *error = reason.isEmpty() ? OpenFailed : OpenFailed + QLatin1Char('\n') + reason;
    return {};
}

// The start sub-project is marked in the register and the working copy gets its open-projects
// row; a taken-over working copy keeps the row it has. A failure leaves the rows as they were.
void ProjectOpening::recordOpening(const OpenedProject &project, const std::optional<PendingCopy> &pending)
{
    QString error;
    if (!recordStatements(project, pending, &error) || !m_dm.packSystemDatabaseIfChanged(&error))
        m_messages.append(error);
}

bool ProjectOpening::recordStatements(const OpenedProject &project, const std::optional<PendingCopy> &pending,
                                      QString *error) const
{
    SqlTransaction transaction(m_dm.acSys());
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return false;
    }
    QSqlQuery query(m_dm.acSys());
    if (!project.startItem.isEmpty()
        && (!runStatement(query, QStringLiteral("update glXMGL set ZHDK=0 where ZHDK<>0"), {}, error)
            || !runStatement(query, QStringLiteral("update glXMGL set ZHDK=1 where ZLID=?"),
                             {ProjectRegister::readStartItem(project.startItem).key}, error)))
        return false;
    const bool recorded = pending
        ? runStatement(query, QStringLiteral("update glOpenList set XMID=? where ID=?"),
                       {project.number, pending->row}, error)
        : runStatement(query, QStringLiteral("insert into glOpenList(XMID,XMLJ,JYLJ) values(?,?,?)"),
                       {project.number, project.storedPath, project.workingCopy}, error);
    if (!recorded)
        return false;
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return true;
}

QString ProjectOpening::newProjectCaption()
{
    int count = 0;
    try {
        count = firstValueOrThrow(m_dm.acSys(), QStringLiteral("select count(1) from glXMGL where ZLID=FLID")).toInt();
    } catch (const DatabaseError &failure) {
        m_messages.append(failure.text());
    }
    return NewProjectPrefix + QStringLiteral("%1").arg(count + 1, 3, 10, QLatin1Char('0'));
}

QString ProjectOpening::newProjectCopy()
{
    const QString copy = m_dm.DecDataFile(m_context.appPath + QStringLiteral("BZ/XM.bxm"));
    if (copy.isEmpty())
        return copy;
    QSqlQuery query(m_dm.acSys());
    QString error;
    if (!runStatement(query, QStringLiteral("insert into glOpenList(XMLJ,JYLJ) values(?,?)"), {NewProjectPrefix, copy},
                      &error)
        || !m_dm.packSystemDatabaseIfChanged(&error))
        m_messages.append(error);
    return copy;
}
