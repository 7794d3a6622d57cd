/*
 * Packs SQLite databases into single-entry zip containers encrypted with AES-128 and reads them
 * back. The entry password is a hash of the archive password and the password of the file's kind,
 * which is chosen by suffix. Reading authenticates the entry, checks its header, size and
 * compression ratio, and then either writes a working copy or deserialises the database into
 * memory. Packing takes a snapshot of the source, compacts it when worthwhile, writes a temporary
 * archive next to the target, syncs and re-reads it, and only then renames it over the target.
 */
#include "core/data/DataFileContainer.h"

#include "core/data/DatabaseFailure.h"
#include "core/data/DatabaseSnapshot.h"
#include "core/data/RegularFiles.h"
#include "core/settings/IniFile.h"
#include "core/data/SafeFileWrite.h"
#include "core/data/uDM.h"
#include "core/data/uEncrypt.h"
#include "core/data/ZipEntryCheck.h"
#include "core/jobs/BackgroundJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QString KeysSection = QStringLiteral("Keys");

// zip_discard frees an archive without writing it, so an archive dropped early leaves no partial
// file.
struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// The error code is dropped; a null pointer is the only sign of failure.
ZipArchive openZip(const QString &path, int flags)
{
    int error = 0;
    return ZipArchive(zip_open(QFile::encodeName(path).constData(), flags, &error));
}

// Index of the first entry that is a file, or -1.
zip_int64_t firstFileEntry(zip_t *archive)
{
    // Directory entries (names ending in "/") are skipped, so the first real file is taken as the
    // database.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name != nullptr && !QByteArray(name).endsWith('/'))
            return i;
    }
    return -1;
}

// Refuses an entry that inflates past this many times its stored size once it is larger than
// the floor: no database deflates that well, a crafted entry made to fill the disk does.
constexpr zip_uint64_t MaxInflation = 100;
// 64 MiB; below it the ratio test is not applied.
constexpr zip_uint64_t InflationFloor = zip_uint64_t(64) << 20;
// Reads are served in chunks of at most 1 MiB, which also keeps each count within an int.
constexpr zip_uint64_t ChunkBytes = 1 << 20;

// Serves the pages of a database snapshot to the zip library as the entry's data.
struct SnapshotSource {
    const DatabaseSnapshot *snapshot;
    zip_uint64_t size;
    // Next byte of the snapshot to hand out; reset on every open, so libzip may read the data more
    // than once.
    zip_uint64_t position = 0;
    zip_error_t error{};
};

// The libzip source callback: the snapshot is read chunk by chunk on demand instead of being
// copied into memory.
zip_int64_t readSnapshot(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<SnapshotSource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // The count is the smallest of what libzip asks for, what is left and one chunk. For
        // example, with 4 MiB asked and 0.5 MiB left, 0.5 MiB is read; at the end the count is 0,
        // which tells libzip the data is exhausted.
        const zip_uint64_t count = std::min({length, source->size - source->position, ChunkBytes});
        if (count > 0 && !source->snapshot->read(static_cast<qint64>(source->position), data, static_cast<int>(count))) {
            zip_error_set(&source->error, ZIP_ER_READ, EIO);
            return -1;
        }
        source->position += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        // Only the size is reported. libzip computes compression and checksum itself while
        // reading.
        stat->size = source->size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof *stat;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        // The bitmap must list exactly the commands handled above; libzip does not send others.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The steps of one pack, as bytes of the database written, reported to the job the pack runs
// on, if any. Once the job was cancelled every later step stops.
class PackSteps
{
public:
    // total is the snapshot's size, so progress is reported in bytes of the database.
    PackSteps(JobContext *job, qint64 total)
        : m_job(job)
        , m_total(total)
    {
    }

    // Reports share (0 to 1) of the bytes written; false once the pack is to stop.
    bool reached(double share)
    {
        // For example, share 0.25 of a 400 MB database reports 100 MB done.
        const auto done = static_cast<qint64>(share * static_cast<double>(m_total));
        // Once the job refuses a report the pack stays stopped, and the job is not asked again.
        if (!m_stopped && m_job != nullptr && !m_job->reportProgress(done, m_total))
            m_stopped = true;
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    JobContext *m_job;
    qint64 m_total;
    bool m_stopped = false;
};

// Called by libzip while zip_close writes. A refused report is remembered in the steps.
void onArchiveProgress(zip_t *, double share, void *steps)
{
    static_cast<PackSteps *>(steps)->reached(share);
}

// A non-zero result makes libzip abort zip_close, so a cancel takes effect during the write.
int onArchiveCancel(zip_t *, void *steps)
{
    return static_cast<PackSteps *>(steps)->stopped() ? 1 : 0;
}

// Writes a new archive at archivePath holding one entry whose data makeSource gives, reporting
// the writing to steps.
bool writeArchive(const std::function<zip_source_t *(zip_t *)> &makeSource, const QString &entryName,
                  const QString &archivePath, const QByteArray &password, PackSteps *steps, QString *error)
{
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive even if a file is already at archivePath.
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        *error = QStringLiteral("无法创建文件［%1］").arg(archivePath);
        return false;
    }
    zip_source_t *source = makeSource(archive);
    const zip_int64_t index = source == nullptr
        ? -1
        : zip_file_add(archive, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    // A failed zip_file_add leaves the source unowned, so it is freed here together with the
    // unwritten archive.
    if (index < 0) {
        zip_source_free(source);
        zip_discard(archive);
        *error = QStringLiteral("无法读取文件［%1］").arg(entryName);
        return false;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    // Deflate is used at level 1, favouring speed, and progress is reported every 0.1 % of the
    // write. All data is only read and written in zip_close.
    const bool configured = zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 1) == 0
        && zip_file_set_encryption(archive, entry, ZIP_EM_AES_128, password.constData()) == 0
        && zip_register_progress_callback_with_state(archive, 0.001, onArchiveProgress, nullptr, steps) == 0
        && zip_register_cancel_callback_with_state(archive, onArchiveCancel, nullptr, steps) == 0;
    // A full disk or exhausted quota, recognised from the system error, gets the disk-full text,
    // with libzip's message kept as detail.
    if (!configured || zip_close(archive) != 0) {
        const QString detail = QString::fromUtf8(zip_strerror(archive));
        const int system = zip_error_code_system(zip_get_error(archive));
        *error = system == ENOSPC || system == EDQUOT
            ? QStringLiteral("写入文件［%1］失败：%2\n（详细信息：%3）").arg(archivePath, diskFullText(), detail)
            : QStringLiteral("写入文件［%1］失败：%2").arg(archivePath, detail);
        // A failed zip_close leaves the archive open, so it is discarded here.
        zip_discard(archive);
        return false;
    }
    return true;
}

// The written archive is reopened with consistency checks and must hold a file entry before it may
// replace the target.
bool archiveIsReadable(const QString &archivePath)
{
    ZipArchive archive = openZip(archivePath, ZIP_RDONLY | ZIP_CHECKCONS);
    return archive && firstFileEntry(archive.get()) >= 0;
}

// Whether the entry is of our own making and small enough to be extracted.
bool entryFits(const zip_stat_t &stat, qint64 sizeLimit)
{
    // The entry must report its encryption, size and compressed size, must be AES-128 and must be
    // within sizeLimit. Above 64 MiB it may inflate at most 100 times: a 200 MiB entry needs at
    // least 2 MiB stored.
    constexpr zip_uint64_t needed = ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
    return (stat.valid & needed) == needed && stat.encryption_method == ZIP_EM_AES_128
        && stat.size <= static_cast<zip_uint64_t>(sizeLimit)
        && (stat.size <= InflationFloor || (stat.size + MaxInflation - 1) / MaxInflation <= stat.comp_size);
}

// Hands the database that the entry at index holds to write in one pass; the header is checked
// before anything is handed on, never more than size bytes are taken, and what write took is
// unauthenticated until this returns true.
bool copyDatabaseEntry(zip_t *archive, zip_uint64_t index, const QByteArray &password, zip_uint64_t size,
                       const EntryChunkSink &write)
{
    // The first chunk must hold the whole SQLite header and that header must agree with size.
    // Otherwise nothing reaches write.
    zip_uint64_t total = 0;
    const auto take = [&](const char *data, zip_uint64_t length) {
        if (total == 0
            && (length < DatabaseFileCheck::HeaderBytes
                || !DatabaseFileCheck::headerFits(reinterpret_cast<const unsigned char *>(data), size)))
            return false;
        total += length;
        // total is checked before write is called, so write never gets bytes past size. The final
        // total == size check refuses a short entry.
        return total <= size && write(data, length);
    };
    return readAuthenticEntry(archive, index, password, take) && total == size;
}

// Writes the chunks into out; a short write is tried again, so that a full disk shows as the
// file's error.
EntryChunkSink fileSink(QFile *out)
{
    return [out](const char *data, zip_uint64_t length) {
        // QFile::write may take fewer bytes than offered, so the loop writes until the chunk is
        // done. A call that writes nothing stops it.
        for (qint64 written = 0; written < static_cast<qint64>(length);) {
            const qint64 count = out->write(data + written, static_cast<qint64>(length) - written);
            if (count <= 0)
                return false;
            written += count;
        }
        return true;
    };
}

// The entry of a container that holds its database, with its size, once it was found to fit.
struct DatabaseEntry {
    ZipArchive archive;
    zip_uint64_t index = 0;
    zip_stat_t stat{};
};

bool openDatabaseEntry(const QString &container, qint64 sizeLimit, DatabaseEntry *entry)
{
    // Any failure leaves entry partly filled, so callers use only the boolean result. A -1 index
    // is cast here but never used, since found >= 0 is tested first.
    entry->archive = openZip(container, ZIP_RDONLY | ZIP_CHECKCONS);
    const zip_int64_t found = entry->archive ? firstFileEntry(entry->archive.get()) : -1;
    entry->index = static_cast<zip_uint64_t>(found);
    return found >= 0 && zip_stat_index(entry->archive.get(), entry->index, 0, &entry->stat) == 0
        && entryFits(entry->stat, sizeLimit);
}

struct SqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

// The database of entry, authenticated, opened read-only in memory; null when it is not one.
SqliteHandle openInMemory(DatabaseEntry &entry, const QByteArray &password)
{
    // The buffer is exactly the entry's stated size; copyDatabaseEntry keeps fill from writing
    // past it.
    const zip_uint64_t size = entry.stat.size;
    auto *image = static_cast<char *>(sqlite3_malloc64(size));
    zip_uint64_t filled = 0;
    const auto fill = [&](const char *data, zip_uint64_t length) {
        std::memcpy(image + filled, data, length);
        filled += length;
        return true;
    };
    sqlite3 *db = nullptr;
    if (image == nullptr || !copyDatabaseEntry(entry.archive.get(), entry.index, password, size, fill)
        || sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_free(image);
        sqlite3_close(db);
        return {};
    }
    // Freed with the connection, or by the call itself when it fails.
    const auto flags = SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY;
    const auto bytes = static_cast<sqlite3_int64>(size);
    // The handle owns the connection before deserialising, so a failure still closes it.
    SqliteHandle handle(db);
    if (sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char *>(image), bytes, bytes, flags) != SQLITE_OK)
        return {};
    return handle;
}

// Writes the state that snapshot holds into a new archive at archivePath, the temporary file of
// target, compacting it on the way when that is worth it.
bool writeSnapshot(DatabaseSnapshot *snapshot, const QString &entryName, const QFileInfo &target,
                   const QString &archivePath, const QByteArray &password, PackSteps *steps, QString *error)
{
    // Without compaction the snapshot's own file is streamed into the archive, and closed as soon
    // as the archive is written.
    if (snapshot->fileHoldsState() && !snapshot->worthCompacting()) {
        // The file itself is read while the snapshot keeps writers out: no copy is needed.
        SnapshotSource pages{snapshot, static_cast<zip_uint64_t>(snapshot->size())};
        const auto makeSource = [&](zip_t *zip) { return zip_source_function(zip, readSnapshot, &pages); };
        const bool written = writeArchive(makeSource, entryName, archivePath, password, steps, error);
        snapshot->close();
        return written;
    }
    // The compacted copy is made next to the target and removed when this function returns. By
    // then zip_close inside writeArchive has read it.
    ScopedTemporaryPath database(target.absolutePath(), target.fileName() + QStringLiteral(".db"));
    // Reporting zero progress lets a cancelled job stop the compaction.
    const auto goOn = [steps] { return steps->reached(0); };
    if (!database.isValid() || !snapshot->compactInto(database.path(), error, goOn))
        return false;
    const QByteArray copy = QFile::encodeName(database.path());
    const auto makeSource = [&](zip_t *zip) { return zip_source_file(zip, copy.constData(), 0, 0); };
    return writeArchive(makeSource, entryName, archivePath, password, steps, error);
}

} // namespace

// Each kind has its own password; a value outside the enum falls back to the one for other files.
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

// The five passwords are stored enciphered under the file's CipherKey. Any one that deciphers to
// empty fails the load, so a container is never written with an empty password part.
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

// libsodium must be initialised before crypto_generichash is used. Failure ends the program.
DataFileContainer::DataFileContainer(DataPasswords passwords)
    : m_passwords(std::move(passwords))
{
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
}

// The suffix is compared in lower case, so "BDE" counts as a library. Any unknown suffix, or none,
// is Other.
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
    // The NUL between the two passwords keeps different splits of the same bytes apart. The
    // 32-byte generic hash is handed to libzip as 64 hex characters.
    const QByteArray material = m_passwords.archive + '\0' + m_passwords.forKind(kind);
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char *>(material.constData()),
                       static_cast<unsigned long long>(material.size()), nullptr, 0);
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
}

QString DataFileContainer::extract(const QString &container, const QString &workFolder, QString *refusal) const
{
    QString reason;
    const QString target = workingCopyName(workFolder, QDateTime::currentDateTime());
    QFile reserve(target);
    // NewOnly reserves the name atomically, so two extractions never share one working copy.
    if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        reason = reserve.error() == QFileDevice::ResourceError
            ? diskFullText()
            : QStringLiteral("无法在［%1］中写入工作副本。").arg(workFolder);
    } else {
        reserve.close();
        if (copyEntryTo(container, kindOfFile(container), target, &reason))
            return target;
        // A failed extraction removes the reserved file. When copyEntryTo gave no reason, the file
        // itself is taken to be damaged.
        QFile::remove(target);
        if (reason.isEmpty())
            reason = QStringLiteral("它已损坏、过大或不是这一类数据文件。");
    }
    if (refusal != nullptr)
        *refusal = reason;
    return {};
}

bool DataFileContainer::readDatabase(const QString &container, const QString &workFolder, const DatabaseReader &read,
                                     QString *refusal) const
{
    DatabaseEntry entry;
    const bool fits = openDatabaseEntry(container, m_sizeLimit, &entry);
    // Entries above m_inMemoryLimit go through a working copy on disk, opened read-only and
    // removed after read. Smaller ones are deserialised into memory.
    if (fits && entry.stat.size > static_cast<zip_uint64_t>(m_inMemoryLimit)) {
        entry.archive.reset();
        const QString copy = extract(container, workFolder, refusal);
        if (copy.isEmpty())
            return false;
        sqlite3 *db = nullptr;
        const bool opened =
            sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        const SqliteHandle handle(db);
        const bool done = opened && read(db);
        removeDatabaseFile(copy);
        return done;
    }
    // An entry that does not fit ends up here with no handle and gets the damaged-file refusal.
    const SqliteHandle db = fits ? openInMemory(entry, entryPassword(kindOfFile(container))) : SqliteHandle();
    if (!db) {
        *refusal = QStringLiteral("它已损坏、过大或不是这一类数据文件。");
        return false;
    }
    return DatabaseFileCheck::holdsPlainTables(db.get(), refusal) && read(db.get());
}

bool DataFileContainer::copyEntryTo(const QString &container, DataFileKind kind, const QString &target,
                                    QString *refusal) const
{
    DatabaseEntry entry;
    if (!openDatabaseEntry(container, m_sizeLimit, &entry))
        return false;
    QFile out(target);
    // Flushing inside the condition makes a full disk show as the file's error before the result
    // is judged.
    const bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && copyDatabaseEntry(entry.archive.get(), entry.index, entryPassword(kind), entry.stat.size, fileSink(&out))
        && out.flush();
    const QFileDevice::FileError writeError = out.error();
    const QString writeErrorText = out.errorString();
    out.close();
    // A copy that could not be written says nothing of the file: a full disk is no damage.
    if (writeError != QFileDevice::NoError) {
        *refusal = writeError == QFileDevice::ResourceError
            ? diskFullText()
            : QStringLiteral("无法写入工作副本［%1］：%2").arg(target, writeErrorText);
        return false;
    }
    // Only a completely written copy is checked for plain tables. A failed read of the entry gives
    // false with no refusal.
    return ok && DatabaseFileCheck::holdsPlainTables(target, refusal);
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
    // The archive is written to a temporary file beside the target, so a failed pack leaves the
    // target as it was.
    ScopedTemporaryPath archive(folder, targetInfo.fileName());
    DatabaseSnapshot snapshot;
    if (!archive.isValid()) {
        *error = QStringLiteral("无法在［%1］中写入文件").arg(folder);
        return false;
    }
    if (!snapshot.open(source, error))
        return false;
    // Packing on a background job reports its bytes to the job, and a cancel stops it here.
    PackSteps steps(JobContext::current(), snapshot.size());
    const QByteArray password = entryPassword(kindOfFile(target));
    if (!writeSnapshot(&snapshot, sourceInfo.fileName(), targetInfo, archive.path(), password, &steps, error)
        || !steps.reached(1)) {
        if (steps.stopped())
            *error = QStringLiteral("已取消写入文件［%1］").arg(target);
        return false;
    }
    // The archive is synced to disk and reread before the rename, so a target is only ever
    // replaced by a readable archive.
    if (!syncFile(archive.path()) || !archiveIsReadable(archive.path()) || !renameOver(archive.path(), target)) {
        *error = QStringLiteral("写入文件［%1］失败").arg(target);
        return false;
    }
    // The temporary file is now the target, so it must not be removed.
    archive.release();
    // The source is removed only after the target is in place.
    if (move)
        removeDatabaseFile(source);
    return true;
}

QString DataFileContainer::workingCopyName(const QString &folder, const QDateTime &now)
{
    // The stamp runs from day of month to milliseconds. uniqueFileName adds a number should the
    // name still be taken.
    const QString stamp = now.toString(QStringLiteral("ddhhmmsszzz"));
    return uniqueFileName(QDir(folder).filePath(QStringLiteral("temp_") + stamp + QStringLiteral(".lsdt")));
}

// For example, when "report.lsdt" is taken it tries "report-01.lsdt", then "report-02.lsdt". When
// "report-03.lsdt" is taken it continues with "report-04.lsdt" instead of appending a second
// number.
QString DataFileContainer::uniqueFileName(const QString &path)
{
    if (!RegularFiles::nameTaken(path))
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
    // A tail counts as a number only as "-" followed by two digits that both toInt and TDM::IsNum
    // accept.
    if (tail.size() == 3 && tail.startsWith(QLatin1Char('-')) && numbered && TDM::IsNum(tail.mid(1))) {
        counter = tailNumber + 1;
        base = name.left(name.size() - 3);
    }
    while (RegularFiles::nameTaken(QDir(folder).filePath(name + extension))) {
        // Numbers are padded to two digits. From 100 on they simply grow longer.
        name = base + QLatin1Char('-') + QString::number(counter).rightJustified(2, QLatin1Char('0'));
        ++counter;
    }
    return QDir(folder).filePath(name + extension);
}

bool DataFileContainer::compactInto(const QString &database, const QString &copy, QString *error)
{
    DatabaseSnapshot snapshot;
    return snapshot.open(database, error) && snapshot.compactInto(copy, error);
}

// Compacts into a synced temporary copy beside the database and renames it over the original, so
// the original is untouched unless the copy is complete.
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
    // The copy now is the database, so the temporary path is not removed.
    copy.release();
    return true;
}
