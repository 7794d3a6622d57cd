#include "core/data/DataFileContainer.h"

#include "core/settings/IniFile.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/uDM.h"
#include "core/data/uEncrypt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>
#include <sqlite3.h>
#include <zip.h>

#include <memory>
#include <utility>

namespace {

const QString KeysSection = QStringLiteral("Keys");

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

ZipArchive openZip(const QString &path, int flags)
{
    int error = 0;
    return ZipArchive(zip_open(QFile::encodeName(path).constData(), flags, &error));
}

// Index of the first entry that is a file, or -1.
zip_int64_t firstFileEntry(zip_t *archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name != nullptr && !QByteArray(name).endsWith('/'))
            return i;
    }
    return -1;
}

bool writeArchive(const QString &databaseCopy, const QString &entryName, const QString &archivePath,
                  const QByteArray &password, QString *error)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        *error = QStringLiteral("无法创建文件［%1］").arg(archivePath);
        return false;
    }
    zip_source_t *source = zip_source_file(archive, QFile::encodeName(databaseCopy).constData(), 0, 0);
    const zip_int64_t index = source == nullptr
        ? -1
        : zip_file_add(archive, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        zip_discard(archive);
        *error = QStringLiteral("无法读取文件［%1］").arg(databaseCopy);
        return false;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const bool configured = zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 1) == 0
        && zip_file_set_encryption(archive, entry, ZIP_EM_AES_128, password.constData()) == 0;
    if (!configured || zip_close(archive) != 0) {
        *error = QStringLiteral("写入文件［%1］失败：%2").arg(archivePath, QString::fromUtf8(zip_strerror(archive)));
        zip_discard(archive);
        return false;
    }
    return true;
}

bool archiveIsReadable(const QString &archivePath)
{
    ZipArchive archive = openZip(archivePath, ZIP_RDONLY | ZIP_CHECKCONS);
    return archive && firstFileEntry(archive.get()) >= 0;
}

qint64 pragmaValue(sqlite3 *db, const char *pragma)
{
    sqlite3_stmt *statement = nullptr;
    qint64 value = -1;
    const QByteArray sql = QByteArray("pragma ") + pragma;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

int vacuumInto(sqlite3 *db, const QString &copy)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray target = QFile::encodeName(copy);
        sqlite3_bind_text(statement, 1, target.constData(), static_cast<int>(target.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    sqlite3_finalize(statement);
    return rc;
}

int backupInto(sqlite3 *db, const QString &copy)
{
    sqlite3 *target = nullptr;
    int rc = sqlite3_open(QFile::encodeName(copy).constData(), &target);
    sqlite3_backup *backup = rc == SQLITE_OK ? sqlite3_backup_init(target, "main", db, "main") : nullptr;
    if (backup != nullptr) {
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    rc = sqlite3_errcode(target);
    sqlite3_close(target);
    return rc;
}

} // namespace

QByteArray DataPasswords::forKind(DataFileKind kind) const
{
    switch (kind) {
    case DataFileKind::Library: return library;
    case DataFileKind::System: return system;
    case DataFileKind::Project: return project;
    case DataFileKind::Other: return other;
    }
    return other;
}

bool DataPasswords::load(const QString &settingsFile, DataPasswords *passwords, QString *error)
{
    IniFile file(settingsFile);
    if (!QFileInfo::exists(settingsFile) || !file.load()) {
        *error = QStringLiteral("无法读取［%1］").arg(settingsFile);
        return false;
    }
    const QByteArray key = file.readString(KeysSection, QStringLiteral("CipherKey")).toUtf8();
    const auto value = [&](const char *name) {
        return uEncrypt::Decipher(file.readString(KeysSection, QLatin1String(name)).toLatin1(), key);
    };
    *passwords = {value("PwdArchive"), value("PwdLib"), value("PwdSys"), value("PwdItem"), value("PwdOther")};
    for (const QByteArray *password : {&passwords->archive, &passwords->library, &passwords->system,
                                       &passwords->project, &passwords->other}) {
        if (password->isEmpty()) {
            *error = QStringLiteral("［%1］中缺少数据文件密码").arg(settingsFile);
            return false;
        }
    }
    return true;
}

DataFileContainer::DataFileContainer(DataPasswords passwords)
    : m_passwords(std::move(passwords))
{
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
}

DataFileKind DataFileContainer::kindOfFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"bde" || suffix == u"btf" || suffix == u"bqf")
        return DataFileKind::Library;
    if (suffix == u"xgl" || suffix == u"bgl")
        return DataFileKind::System;
    if (suffix == u"kova" || suffix == u"bxm")
        return DataFileKind::Project;
    return DataFileKind::Other;
}

QByteArray DataFileContainer::entryPassword(DataFileKind kind) const
{
    const QByteArray material = m_passwords.archive + '\0' + m_passwords.forKind(kind);
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(material.constData()),
                       static_cast<unsigned long long>(material.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
}

QString DataFileContainer::extract(const QString &container, const QString &workFolder) const
{
    const QString target = workingCopyName(workFolder, QDateTime::currentDateTime());
    {
        QFile reserve(target);
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return {};
    }
    if (copyEntryTo(container, kindOfFile(container), target))
        return target;
    QFile::remove(target);
    return {};
}

bool DataFileContainer::copyEntryTo(const QString &container, DataFileKind kind, const QString &target) const
{
    ZipArchive archive = openZip(container, ZIP_RDONLY | ZIP_CHECKCONS);
    const zip_int64_t index = archive ? firstFileEntry(archive.get()) : -1;
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        return false;
    const bool ownFormat = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method == ZIP_EM_AES_128
        && (stat.valid & ZIP_STAT_SIZE) && stat.size <= static_cast<zip_uint64_t>(m_sizeLimit);
    if (!ownFormat)
        return false;
    zip_file_t *entry = zip_fopen_index_encrypted(archive.get(), static_cast<zip_uint64_t>(index), 0,
                                                  entryPassword(kind).constData());
    if (entry == nullptr)
        return false;
    QFile out(target);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray buffer(1 << 20, '\0');
    zip_uint64_t total = 0;
    while (ok) {
        const zip_int64_t read = zip_fread(entry, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        total += static_cast<zip_uint64_t>(read);
        ok = total <= stat.size && out.write(buffer.constData(), read) == read;
    }
    ok = zip_fclose(entry) == 0 && ok && total == stat.size;
    return out.flush() && ok;
}

bool DataFileContainer::pack(const QString &source, const QString &target, bool move, QString *error) const
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile() || sourceInfo.size() == 0) {
        *error = QStringLiteral("文件［%1］不存在或为空").arg(source);
        return false;
    }
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    ScopedTemporaryPath database(folder, targetInfo.fileName() + QStringLiteral(".db"));
    ScopedTemporaryPath archive(folder, targetInfo.fileName());
    if (!database.isValid() || !archive.isValid()) {
        *error = QStringLiteral("无法在［%1］中写入文件").arg(folder);
        return false;
    }
    QString compactError;
    if (!copyDatabase(source, database.path(), false, &compactError)) {
        // A database that cannot be compacted is stored as it is.
        QFile::remove(database.path());
        if (!QFile::copy(source, database.path())) {
            *error = QStringLiteral("无法读取文件［%1］").arg(source);
            return false;
        }
    }
    if (!writeArchive(database.path(), sourceInfo.fileName(), archive.path(),
                      entryPassword(kindOfFile(target)), error))
        return false;
    if (!syncFile(archive.path()) || !archiveIsReadable(archive.path()) || !renameOver(archive.path(), target)) {
        *error = QStringLiteral("写入文件［%1］失败").arg(target);
        return false;
    }
    archive.release();
    if (move)
        removeDatabaseFile(source);
    return true;
}

QString DataFileContainer::workingCopyName(const QString &folder, const QDateTime &now)
{
    const QString stamp = now.toString(QStringLiteral("ddhhmmsszzz"));
    return uniqueFileName(QDir(folder).filePath(QStringLiteral("temp_") + stamp + QStringLiteral(".lsdt")));
}

QString DataFileContainer::uniqueFileName(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = info.completeBaseName();
    QString base = name;
    int counter = 1;
    const QString tail = name.right(3);
    bool numbered = false;
    const int tailNumber = tail.mid(1).toInt(&numbered);
    if (tail.size() == 3 && tail.startsWith(QLatin1Char('-')) && numbered && TDM::IsNum(tail.mid(1))) {
        counter = tailNumber + 1;
        base = name.left(name.size() - 3);
    }
    while (QFileInfo::exists(QDir(folder).filePath(name + extension))) {
        name = base + QLatin1Char('-') + QString::number(counter).rightJustified(2, QLatin1Char('0'));
        ++counter;
    }
    return QDir(folder).filePath(name + extension);
}

bool DataFileContainer::compactInto(const QString &database, const QString &copy, QString *error)
{
    return copyDatabase(database, copy, true, error);
}

bool DataFileContainer::copyDatabase(const QString &database, const QString &copy, bool compact, QString *error)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        const bool worthCompacting = compact || pragmaValue(db, "freelist_count") > pragmaValue(db, "page_count") / 10;
        rc = worthCompacting ? vacuumInto(db, copy) : backupInto(db, copy);
    }
    if (rc != SQLITE_OK)
        *error = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

bool DataFileContainer::compactInPlace(const QString &database, QString *error)
{
    const QFileInfo info(database);
    ScopedTemporaryPath copy(info.absolutePath(), info.fileName());
    if (!copy.isValid() || !compactInto(database, copy.path(), error) || !syncFile(copy.path()))
        return false;
    if (!renameOver(copy.path(), database)) {
        *error = QStringLiteral("无法替换文件［%1］").arg(database);
        return false;
    }
    copy.release();
    return true;
}
