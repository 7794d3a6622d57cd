/*
 * Prepares a start through the fixed steps of run. Each step that can stop the start returns a
 * StartupFailure, and run returns it at once, skipping every later step; lesser troubles go into
 * m_messages for takeMessages. m_appPath is set first and createUserFolders sets m_companyPath and
 * m_userDataPath, and later steps build their paths on these, so the order in run must be kept.
 * The clean-up steps query the system database and so come after openSystemDatabases.
 */
#include "app/startup/StartupSequence.h"

#include "app/startup/ProgramFolder.h"
#include "core/data/SafeFileWrite.h"
#include "core/register/ProjectRegister.h"
#include "core/store/StagingFolder.h"
#include "core/store/StoreJournal.h"
#include "core/data/TemporaryFileRecord.h"
#include "core/data/uDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString WarningCaption = QStringLiteral("警告");
// In the per-user folder: the temporary files made elsewhere, removed at the next start.
const QString TemporaryFilesRecordName = QStringLiteral("temporary-files.txt");

// A folder name and the text shown when it cannot be made, both turned into QString only when
// used.
struct FolderToCreate {
    const char16_t *name;
    const char16_t *failure;
};

// Made in this order below the program folder; the first that fails stops the start, so the ones
// after it are not tried.
constexpr FolderToCreate ProgramFolders[] = {
    {u"Data", u"\"Data\"文件夹无法创建,系统将关闭！"},
    {u"工程文件", u"\"工程文件\"文件夹无法创建！"},
    {u"相关文件", u"\"相关文件\"文件夹无法创建！"},
    {u"回收站", u"\"回收站\"文件夹无法创建！"},
    {u"temp", u"\"temp\"文件夹无法创建！"},
};

// QDir::mkpath also succeeds when the folder already exists, so only a real failure gives a
// warning.
std::optional<StartupFailure> makeFolder(const QString &path, const char16_t *failure)
{
    if (QDir().mkpath(path))
        return std::nullopt;
    return StartupFailure{QString::fromUtf16(failure), WarningCaption, true};
}

// Never overwrites: a target that is present stays, even if it differs from the source. The parent
// folder is made first because QFile::copy makes no folders.
void copyIfMissing(const QString &target, const QString &source)
{
    if (QFileInfo::exists(target))
        return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(source, target);
}

} // namespace

StartupSequence::StartupSequence(TDM &dm)
    : m_dm(dm)
{
}

StartupSequence::~StartupSequence() = default;

std::optional<StartupFailure> StartupSequence::run(const QString &appPath, const QString &documentsPath,
                                                   ProgramFolderKind kind)
{
    m_appPath = appPath;
    // The process-wide paths and version are set before any step, so they hold even when a step
    // fails and run returns early.
    AppPath = appPath;
    AppVersion = QStringLiteral(KOVA_VERSION);
    if (auto failure = createProgramFolders())
        return failure;
    // A program folder that cannot be written does not stop the start; it only adds a message.
    checkProgramFolderWritable();
    if (auto failure = createUserFolders(documentsPath))
        return failure;
    // Needs m_companyPath, so it must follow createUserFolders. Example: with a per-user copy,
    // user files go to <documents>/XQSoft/ rather than into the hidden copy.
    UserFilesPath = kind == ProgramFolderKind::PerUserCopy ? m_companyPath : m_appPath;
    // A register made anew from the template names no project: nothing may be removed for it.
    const bool registerFound = QFileInfo(m_appPath + QStringLiteral("Data/GL.xgl")).isFile();
    // registerFound was read before this call, which copies the template to Data/GL.xgl when it is
    // missing, so it tells a register that existed apart from one just made.
    copyMissingTemplates();
    if (auto failure = openSystemDatabases())
        return failure;
    // The flag is true when an earlier run's unpacked working copy was kept, or when a register
    // existed before this start and a working copy of it was read; a register just made from the
    // template gives false.
    m_messages.append(StoreJournal::recover(m_dm, m_systemDatabaseKept || (registerFound && m_systemDatabaseRead)));
    if (kind == ProgramFolderKind::PerUserCopy)
        moveWorkFolderOut();
    removeLeftovers();
    removeInterruptedSaves();
    return std::nullopt;
}

std::optional<StartupFailure> StartupSequence::createProgramFolders()
{
    for (const FolderToCreate &folder : ProgramFolders) {
        if (auto failure = makeFolder(QDir(m_appPath).filePath(QString::fromUtf16(folder.name)), folder.failure))
            return failure;
    }
    return std::nullopt;
}

// Told once here rather than by every save that would fail: the register, the users, the
// settings and the recent list all live in the program folder.
void StartupSequence::checkProgramFolderWritable()
{
    // Data is probed on its own, since it may be read-only while its parent is writable. The first
    // failure stops the check, so at most one message is added.
    const QStringList folders = {m_appPath, m_appPath + QStringLiteral("Data/")};
    for (const QString &folder : folders) {
        if (!isWritableFolder(folder)) {
            m_dm.setProgramFolderWritable(false);
            m_messages.append(QStringLiteral("程序文件夹［%1］不能写入：本次对工程列表、用户、设置和最近打开的工程"
                                             "所做的修改都不会保存。")
                                  .arg(QDir::toNativeSeparators(QDir::cleanPath(folder))));
            return;
        }
    }
    // Set on success too, so the flag always follows this check.
    m_dm.setProgramFolderWritable(true);
}

std::optional<StartupFailure> StartupSequence::createUserFolders(const QString &documentsPath)
{
    // Example: documents /home/u/Documents gives m_companyPath /home/u/Documents/XQSoft/ and
    // m_userDataPath /home/u/Documents/XQSoft/DEVARU/.
    const QString company = QDir(documentsPath).filePath(QStringLiteral("XQSoft"));
    if (auto failure = makeFolder(company, u"\"XQSoft\"文件夹无法创建！"))
        return failure;
    m_companyPath = company + QLatin1Char('/');
    const QString user = QDir(company).filePath(QStringLiteral("DEVARU"));
    if (auto failure = makeFolder(user, u"\"DEVARU\"文件夹无法创建！"))
        return failure;
    m_userDataPath = user + QLatin1Char('/');
    UserDataPath = m_userDataPath;
    return std::nullopt;
}

// A per-user copy lies in a hidden folder: new projects go to a folder the user sees.
void StartupSequence::moveWorkFolderOut()
{
    const QString folder = m_companyPath + QStringLiteral("工程文件");
    QString error;
    if (!QDir().mkpath(folder))
        m_messages.append(QStringLiteral("\"工程文件\"文件夹［%1］无法创建！").arg(QDir::toNativeSeparators(folder)));
    else if (!ProjectRegister::moveDefaultFolderOut(m_dm, folder, &error))
        m_messages.append(error);
}

void StartupSequence::copyMissingTemplates()
{
    copyIfMissing(m_appPath + QStringLiteral("Data/GL.xgl"), m_appPath + QStringLiteral("BZ/GL.bgl"));
    copyIfMissing(m_appPath + QStringLiteral("image/desktop.bmp"), m_appPath + QStringLiteral("BZ/desktop.bmp"));
    // Loads the picture after the copy, so one missing from image/ is first taken from BZ/.
    m_dm.PicClip1.load(m_appPath + QStringLiteral("image/desktop.bmp"));
}

// The old working copy is removed first. If it is still there afterwards, it is used as it is.
// Otherwise the container is extracted and renamed to the fixed name. The fixed path is returned
// even when extraction or renaming failed, so it may name no file.
QString StartupSequence::freshWorkingCopy(const QString &container, const QString &fixedName)
{
    const QString path = m_userDataPath + fixedName;
    removeDatabaseFile(path);
    if (QFileInfo::exists(path))
        return path;
    const QString extracted = m_dm.DecDataFile(container);
    if (!extracted.isEmpty())
        QFile::rename(extracted, path);
    return path;
}

// A working copy that an earlier run of this program folder could not pack goes into the
// container first; when that fails again it is opened as it is, so nothing is lost.
bool StartupSequence::keepUnsavedSystemDatabase()
{
    // The mark must hold exactly this program folder's path, so a copy left by a run of another
    // program folder is not packed into this folder's register.
    const QString mark = TDM::UnsavedSystemMark();
    const QString copy = m_userDataPath + QStringLiteral("temp_GL.lsdt");
    QFile markFile(mark);
    if (!QFileInfo::exists(copy) || !markFile.open(QIODevice::ReadOnly)
        || QString::fromUtf8(markFile.readAll()) != m_appPath)
        return false;
    QString error;
    // Packed: the mark goes and false is returned, so the caller extracts a fresh working copy
    // from the updated container.
    if (m_dm.container().pack(copy, m_appPath + QStringLiteral("Data/GL.xgl"), false, &error)) {
        QFile::remove(mark);
        return false;
    }
    // Packing failed: the working copy is used directly and the mark stays, so the next start
    // tries again.
    m_messages.append(QStringLiteral("系统数据库上次未能保存，继续使用其工作副本［") + copy + QStringLiteral("］。\n")
                      + error);
    return true;
}

std::optional<StartupFailure> StartupSequence::openSystemDatabases()
{
    m_systemDatabaseKept = keepUnsavedSystemDatabase();
    const QString system = m_systemDatabaseKept
        ? m_userDataPath + QStringLiteral("temp_GL.lsdt")
        : freshWorkingCopy(m_appPath + QStringLiteral("Data/GL.xgl"), QStringLiteral("temp_GL.lsdt"));
    m_systemDatabaseRead = QFileInfo(system).isFile();
    const QString info =
        freshWorkingCopy(m_appPath + QStringLiteral("BZ/SoftInfo.bxx"), QStringLiteral("temp_XX.lsdt"));
    SysDBFile = system;
    InfoDBFile = info;
    QString error;
    // The software-information database opens only if the system database did. Either failure
    // closes both and stops the start with a non-warning failure that leaves out error.
    if (m_dm.OpenSystemDatabase(system, &error) && m_dm.OpenSoftInfoDatabase(info, &error))
        return std::nullopt;
    m_dm.CloseSystemDatabases();
    return StartupFailure{QStringLiteral("连接数据库失败，请检查。"), QStringLiteral("提示"), false};
}

void StartupSequence::removeLeftovers()
{
    // The *.ldb files are deleted outright. The *.lsdt names are taken from m_dm.TraDirList, which
    // is then cleared so no later caller sees them.
    TDM::DelFile(m_userDataPath, QStringLiteral("*.ldb"));
    m_dm.TraDir(m_userDataPath, QStringLiteral("*.lsdt"), true);
    QStringList leftovers = m_dm.TraDirList;
    m_dm.TraDirList.clear();
    // The two working copies just opened are never leftovers.
    leftovers.removeAll(QStringLiteral("temp_GL.lsdt"));
    leftovers.removeAll(QStringLiteral("temp_XX.lsdt"));

    QVariantList goneRows;
    QSqlQuery query(m_dm.acSys());
    QString error;
    if (!runStatement(query, QStringLiteral("select ID,JYLJ from glOpenList"), {}, &error)) {
        // Without the list no working copy can be told apart: keep them all.
        m_messages.append(error);
        return;
    }
    // Each row claims its working copy by file name. Example: with leftovers a.lsdt and c.lsdt, a
    // row naming a.lsdt keeps it. A row naming a missing b.lsdt is marked gone. c.lsdt is deleted.
    while (query.next()) {
        const QString workingCopy = query.value(1).toString();
        if (leftovers.removeAll(QFileInfo(workingCopy).fileName()) == 0 && !QFileInfo::exists(workingCopy))
            goneRows.append(query.value(0));
    }
    // The result is released before removeGoneRows runs another query on the same connection.
    query.finish();
    removeGoneRows(goneRows);
    for (const QString &name : std::as_const(leftovers))
        removeDatabaseFile(m_userDataPath + name);
}

void StartupSequence::removeGoneRows(const QVariantList &rows)
{
    if (rows.isEmpty())
        return;
    QSqlQuery query(m_dm.acSys());
    QString error;
    // One delete binds every gone ID. The database is packed only when the delete succeeded, and
    // the error of whichever step failed becomes a message.
    if (!runStatement(query, QStringLiteral("delete from glOpenList where ID in (") + placeholderList(rows.size()) + QLatin1Char(')'),
                      rows, &error)
        || !m_dm.packSystemDatabaseIfChanged(&error))
        m_messages.append(error);
}

void StartupSequence::removeInterruptedSaves()
{
    const QStringList ownFolders = {m_appPath, m_userDataPath};
    for (const QString &folder : ownFolders)
        ScopedTemporaryPath::removeLeftoversBelow(folder);
    StagingFolder::removeLeftovers();
    const QString record = m_userDataPath + TemporaryFilesRecordName;
    // The last run's record is acted on before a new record is made at the same path.
    TemporaryFileRecord::removeRecordedFiles(record);
    // Kept in a member so the record lives as long as the sequence.
    m_temporaryFiles = std::make_unique<TemporaryFileRecord>(record, ownFolders);

    QStringList folders;
    QSqlQuery query(m_dm.acSys());
    QString error;
    // Without the list of work folders only the program's own folders are cleaned.
    if (runStatement(query, QStringLiteral("select ML from glGZML"), {}, &error)) {
        while (query.next()) {
            // Only absolute results of XDToZD are cleaned, so a relative one is never resolved
            // against the current folder.
            const QString folder = TDM::XDToZD(query.value(0).toString());
            if (QFileInfo(folder).isAbsolute())
                folders.append(folder);
        }
    }
    query.finish();
    for (const QString &folder : std::as_const(folders))
        ScopedTemporaryPath::removeLeftovers(folder);
}
