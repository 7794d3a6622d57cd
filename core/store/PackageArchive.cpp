#include "core/store/PackageArchive.h"

#include "core/data/FileNames.h"
#include "core/data/RegularFiles.h"
#include "core/data/SafeFileWrite.h"
#include "core/jobs/BackgroundJob.h"
#include "core/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype ChunkBytes = 1 << 20;

struct ArchiveFreer {
    void operator()(archive *reader) const { archive_read_free(reader); }
};

// libarchive turns entry names into the character set of the thread's locale; under a C locale
// a Chinese name does not convert and its header reads as a warning. A reader works in a UTF-8
// locale of its thread's own while it lives, so names read the same whatever the process's.
class Utf8Names
{
public:
    Utf8Names()
        : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)))
    {
        if (m_locale != static_cast<locale_t>(nullptr))
            m_previous = uselocale(m_locale);
    }
    ~Utf8Names()
    {
        if (m_locale == static_cast<locale_t>(nullptr))
            return;
        uselocale(m_previous);
        freelocale(m_locale);
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
    locale_t m_locale;
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

// An archive open for reading: its file, a regular one (a pipe would block the open forever),
// and the reader over it. Names are read in UTF-8 while it lives.
class ArchiveReader
{
public:
    explicit ArchiveReader(const QString &path);
    archive *get() const { return m_reader.get(); }
    explicit operator bool() const { return m_opened; }

private:
    Utf8Names m_names;
    RegularFiles::Descriptor m_file;
    std::unique_ptr<archive, ArchiveFreer> m_reader;
    bool m_opened = false;
};

enum class ArchiveFormat { Zip, Rar, SevenZip };

// The format its leading signature gives. Left to libarchive's bidding, a rar or 7z archive
// whose last member is stored uncompressed and is itself a zip (a project file) is read as
// that zip.
ArchiveFormat formatOf(int fd)
{
    char head[6] = {};
    const QByteArray read(head, ::pread(fd, head, sizeof head, 0) == sizeof head ? int(sizeof head) : 0);
    if (read == QByteArrayLiteral("Rar!\x1a\x07"))
        return ArchiveFormat::Rar;
    if (read == QByteArrayLiteral("7z\xbc\xaf\x27\x1c"))
        return ArchiveFormat::SevenZip;
    return ArchiveFormat::Zip;
}

ArchiveReader::ArchiveReader(const QString &path)
    : m_file(RegularFiles::openForReading(path))
    , m_reader(archive_read_new())
{
    if (!m_file.isValid())
        return;
    switch (formatOf(m_file.get())) {
    case ArchiveFormat::Rar:
        archive_read_support_format_rar(m_reader.get());
        archive_read_support_format_rar5(m_reader.get());
        break;
    case ArchiveFormat::SevenZip:
        archive_read_support_format_7zip(m_reader.get());
        break;
    case ArchiveFormat::Zip:
        archive_read_support_format_zip(m_reader.get());
        break;
    }
    m_opened = archive_read_open_fd(m_reader.get(), m_file.get(), ChunkBytes) == ARCHIVE_OK;
}

// What a failure of the reader means to the user and what to do, libarchive's words as detail.
// A header that reads only as a warning holds a name that is no text of its encoding.
QString readerError(archive *reader, int status = ARCHIVE_FATAL)
{
    const char *text = archive_error_string(reader);
    const QString detail = text != nullptr ? QStringLiteral("\n（详细信息：%1）").arg(QString::fromUtf8(text)) : QString();
    if (status == ARCHIVE_WARN)
        return QStringLiteral("压缩文件中有文件名无法识别（编码有误），无法导入。请在原来的电脑上重新导出后再导入。") + detail;
    return QStringLiteral("压缩文件已损坏或不完整，无法读取。请重新复制或重新导出该文件后再导入。") + detail;
}

// The entry's name as the archive spells it: UTF-8, or the older packages' GBK.
QString entryName(archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    const char *raw = archive_entry_pathname(entry);
    return raw != nullptr ? IniFile::decodeText(QByteArray(raw)) : QString();
}

// Why the entry is not a plain file at the top level, or "" when it is one.
QString entryRefusal(archive_entry *entry, const QString &name)
{
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_filetype(entry) == AE_IFLNK)
        return QStringLiteral("链接");
    if (archive_entry_filetype(entry) != AE_IFREG)
        return QStringLiteral("不是文件");
    if (archive_entry_is_encrypted(entry))
        return QStringLiteral("已加密");
    if (!FileNames::isPlainFileName(name) || name.startsWith(QLatin1Char('.')))
        return QStringLiteral("名称不是文件名");
    return {};
}

// Copies the entry's data into path (a new file), adding its bytes to written, which may not
// pass cap; false when it is unreadable or larger, or when goOn says to stop.
bool copyEntryData(archive *reader, const QString &path, qint64 cap, qint64 *written, const std::function<bool()> &goOn,
                   QString *error)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("无法写入［%1］").arg(path);
        return false;
    }
    // Left unfilled: a package of many small projects extracts each through a buffer of its own.
    const auto buffer = std::make_unique_for_overwrite<char[]>(ChunkBytes);
    for (;;) {
        if (!goOn()) {
            *error = QStringLiteral("已取消");
            return false;
        }
        const la_ssize_t read = archive_read_data(reader, buffer.get(), ChunkBytes);
        if (read < 0) {
            *error = readerError(reader);
            return false;
        }
        if (read == 0)
            return out.flush();
        *written += read;
        if (*written > cap) {
            *error = QStringLiteral("解压后的文件过大");
            return false;
        }
        if (out.write(buffer.get(), read) != read) {
            *error = QStringLiteral("无法写入［%1］").arg(path);
            return false;
        }
    }
}

// How far the bytes written so far may grow with the next file: the nearest of the limits.
qint64 capFor(const PackageArchive::Limits &limits, qint64 archiveBytes, qint64 total)
{
    const qint64 inflated = std::max(limits.inflationFloor, archiveBytes * limits.inflation);
    return std::min({total + limits.fileBytes, limits.totalBytes, inflated});
}

struct ZipWriteState {
    JobContext *job;
    qint64 total;
    bool stopped = false;
};

void onZipProgress(zip_t *, double share, void *state)
{
    auto *write = static_cast<ZipWriteState *>(state);
    if (write->job != nullptr && !write->job->reportProgress(static_cast<qint64>(share * 1000), 2000))
        write->stopped = true;
}

int onZipCancel(zip_t *, void *state)
{
    return static_cast<ZipWriteState *>(state)->stopped ? 1 : 0;
}

bool addMember(zip_t *zip, const PackageArchive::Member &member, QString *error)
{
    zip_source_t *source = zip_source_file(zip, QFile::encodeName(member.path).constData(), 0, 0);
    const zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(zip, member.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        *error = QStringLiteral("无法读取文件［%1］").arg(member.path);
        return false;
    }
    return zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) == 0;
}

bool writeZip(const QString &path, const QList<PackageArchive::Member> &members, ZipWriteState *state,
              QString *error)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) {
        *error = QStringLiteral("无法创建文件［%1］").arg(path);
        return false;
    }
    for (const PackageArchive::Member &member : members) {
        if (!addMember(zip, member, error)) {
            zip_discard(zip);
            return false;
        }
    }
    zip_register_progress_callback_with_state(zip, 0.001, onZipProgress, nullptr, state);
    zip_register_cancel_callback_with_state(zip, onZipCancel, nullptr, state);
    if (zip_close(zip) != 0) {
        *error = state->stopped ? QStringLiteral("已取消")
                                : QStringLiteral("写入文件［%1］失败：%2").arg(path, QString::fromUtf8(zip_strerror(zip)));
        zip_discard(zip);
        return false;
    }
    return true;
}

// Reads every member of the archive at path to its end, so that a checksum or a size that is
// wrong shows; true when it holds exactly the members, with their sizes.
bool readsBack(const QString &path, const QList<PackageArchive::Member> &members, ZipWriteState *state)
{
    const ArchiveReader reader(path);
    if (!reader)
        return false;
    QHash<QString, qint64> expected;
    for (const PackageArchive::Member &member : members)
        expected.insert(member.name, QFileInfo(member.path).size());
    archive_entry *entry = nullptr;
    std::vector<char> buffer(ChunkBytes);
    qint64 done = 0;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const QString name = entryName(entry);
        qint64 size = 0;
        la_ssize_t read = 0;
        while ((read = archive_read_data(reader.get(), buffer.data(), buffer.size())) > 0)
            size += read;
        if (read < 0 || !expected.contains(name) || expected.take(name) != size)
            return false;
        done += size;
        if (state->job != nullptr && !state->job->reportProgress(1000 + done * 1000 / std::max<qint64>(1, state->total), 2000))
            return false;
    }
    return expected.isEmpty() && archive_errno(reader.get()) == 0;
}

} // namespace

namespace PackageArchive {

bool write(const QString &target, const QList<Member> &members, QString *error)
{
    const QFileInfo info(target);
    ScopedTemporaryPath temporary(info.absolutePath(), info.fileName());
    if (!temporary.isValid()) {
        *error = QStringLiteral("无法在［%1］中写入文件").arg(info.absolutePath());
        return false;
    }
    ZipWriteState state{JobContext::current(), 0};
    for (const Member &member : members)
        state.total += QFileInfo(member.path).size();
    if (!writeZip(temporary.path(), members, &state, error))
        return false;
    if (!readsBack(temporary.path(), members, &state) || !syncFile(temporary.path())) {
        *error = state.stopped ? QStringLiteral("已取消") : QStringLiteral("压缩文件［%1］读回不符").arg(target);
        return false;
    }
    if (!renameOver(temporary.path(), target)) {
        *error = QStringLiteral("无法写入［%1］").arg(target);
        return false;
    }
    temporary.release();
    return true;
}

Extraction extract(const QString &archivePath, const QString &folder, const Limits &limits, const JobProgress &progress)
{
    Extraction result;
    const ArchiveReader reader(archivePath);
    if (!reader) {
        result.error = QStringLiteral("无法打开压缩文件［%1］").arg(archivePath);
        return result;
    }
    const qint64 archiveBytes = QFileInfo(archivePath).size();
    // Looked at before each entry and each chunk: a package of many entries or a large one stops
    // as soon as the user cancels.
    const auto goOn = [&] { return !progress || progress(archive_filter_bytes(reader.get(), -1), archiveBytes); };
    QSet<QString> taken; // the names written, case-folded: each entry is checked in constant time
    qint64 total = 0;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (!goOn()) {
            result.error = QStringLiteral("已取消");
            break;
        }
        const QString name = entryName(entry);
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        QString refusal = entryRefusal(entry, name);
        if (refusal.isEmpty() && taken.contains(name.toCaseFolded()))
            refusal = QStringLiteral("重名");
        if (!refusal.isEmpty()) {
            result.refused.append(name + QStringLiteral("：") + refusal);
            continue;
        }
        taken.insert(name.toCaseFolded());
        result.files.append(name);
        const QString path = QDir(folder).filePath(name);
        if (!copyEntryData(reader.get(), path, capFor(limits, archiveBytes, total), &total, goOn, &result.error))
            break;
    }
    if (result.error.isEmpty() && status != ARCHIVE_EOF)
        result.error = readerError(reader.get(), status);
    if (!result.error.isEmpty()) {
        for (const QString &name : std::as_const(result.files))
            QFile::remove(QDir(folder).filePath(name));
        result.files.clear();
        return result;
    }
    result.opened = true;
    return result;
}

} // namespace PackageArchive
