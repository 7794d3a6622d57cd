#include "core/data/RegularFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr size_t ChunkBytes = 1 << 20;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool copyData(int from, int to)
{
    std::vector<char> buffer(ChunkBytes);
    for (;;) {
        const ssize_t read = ::read(from, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            return ::fsync(to) == 0;
        if (!writeAll(to, buffer.data(), read))
            return false;
    }
}

} // namespace

namespace RegularFiles {

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int openForReading(const QString &path)
{
    // Non-blocking, so that opening a pipe returns at once; cleared again for the reads.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> readAtMost(const QString &path, qint64 maxBytes)
{
    const Descriptor fd(openForReading(path));
    QFile file;
    if (!fd.isValid() || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || file.size() > maxBytes)
        return std::nullopt;
    // Read up to one byte past the limit: a file that grew meanwhile is refused as well.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool nameTaken(const QString &path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0;
}

bool isLink(const QString &path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isPlainFile(const QString &path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool copyToNew(const QString &from, const QString &to)
{
    const Descriptor source(openForReading(from));
    if (!source.isValid())
        return false;
    // O_EXCL refuses any name that is taken, a dangling link included, and never follows one.
    const Descriptor target(::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!target.isValid())
        return false;
    if (copyData(source.get(), target.get()))
        return true;
    ::unlink(encoded(to).constData());
    return false;
}

bool moveToNew(const QString &from, const QString &to)
{
    // A hard link fails on any name that is taken, where a rename would replace it.
    const bool linked = ::link(encoded(from).constData(), encoded(to).constData()) == 0;
    if (!linked && (errno == EEXIST || !copyToNew(from, to)))
        return false;
    ::unlink(encoded(from).constData());
    return true;
}

} // namespace RegularFiles
