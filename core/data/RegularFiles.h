#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files at paths that come from outside (a package chosen, a name in a folder the user fills):
// a pipe or a device blocks an open or a read forever, and a link where a new file is to be
// made sends the write somewhere else. These open only regular files and make new files only
// where nothing at all stands.
namespace RegularFiles {

// A file descriptor closed when the object goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor();
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Opens path for reading when it is a regular file (a link to one counts); invalid for
// anything else, without waiting for a pipe's writer.
int openForReading(const QString &path);

// The whole of a regular file of at most maxBytes; nothing for a larger one or anything else.
std::optional<QByteArray> readAtMost(const QString &path, qint64 maxBytes);

// Whether anything stands at path: a file, a folder, a link (a dangling one too).
bool nameTaken(const QString &path);

// Whether path is itself a link, whatever it points to.
bool isLink(const QString &path);

// Whether path is itself a regular file: not a link to one, nor a folder, pipe or device.
bool isPlainFile(const QString &path);

// Copies the regular file from into a new file at to, which must not exist in any form (a link
// there is not followed), and flushes it to the disk; on a failure nothing is left at to.
bool copyToNew(const QString &from, const QString &to);

// Moves the regular file from to the free name to without following a link there: renamed
// within one file system, copied and removed across.
bool moveToNew(const QString &from, const QString &to);

} // namespace RegularFiles
