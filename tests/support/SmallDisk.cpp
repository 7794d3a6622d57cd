/*
 * Gives a test a disk that fills up, by running its work in a child process from runInChild. The
 * child first takes a mount namespace of its own and mounts a size-limited tmpfs over each folder,
 * then runs the work and sends its lines back as one UTF-8 byte string. The parent reads the
 * child's exit code to tell a failed mount, a failed child and lines that arrived apart.
 */
#include "SmallDisk.h"

#include "ChildProcess.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The exit code by which the child reports a failed mount; the parent turns it into nullopt.
constexpr int CannotMount = 77;

bool writeText(const char *path, const QByteArray &text)
{
    // Opens an existing file only, with no O_CREAT. It is true only when the whole text went in
    // one write, which the /proc identity-map files need.
    const int fd = ::open(path, O_WRONLY);
    const bool written = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (fd >= 0)
        ::close(fd);
    return written;
}

// A mount namespace of the process's own: as root directly, otherwise inside a user namespace
// that maps the user to root.
bool ownMountNamespace()
{
    // This first try succeeds only where the process may already mount. Otherwise a user namespace
    // maps the user to root, and setgroups must be denied before gid_map can be written.
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray gid = QByteArray::number(::getgid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeText("/proc/self/setgroups", "deny")
        && writeText("/proc/self/uid_map", "0 " + uid + " 1") && writeText("/proc/self/gid_map", "0 " + gid + " 1");
}

bool mountSmall(const QStringList &folders, int kilobytes)
{
    // Marks every mount private, so that the tmpfs mounts made next stay inside the child.
    if (!ownMountNamespace() || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // For example, 64 kilobytes gives "size=64k".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    for (const QString &folder : folders) {
        // The folder is created before the mount, so it stays behind, empty, after the child ends.
        QDir().mkpath(folder);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            return false;
    }
    return true;
}

} // namespace

std::optional<QStringList> runOnSmallDisk(const QStringList &folders, int kilobytes,
                                          const std::function<QStringList()> &work)
{
    const ChildEnd end = runInChild([&] {
        // _exit ends the child at once, without running destructors or exit handlers.
        if (!mountSmall(folders, kilobytes))
            ::_exit(CannotMount);
        return work().join(QChar(0x1e)).toUtf8();
    });
    if (end.exitCode == CannotMount)
        return std::nullopt;
    if (end.exitCode != 0)
        return QStringList{QStringLiteral("the child process ended with code %1").arg(end.exitCode)};
    // The lines are split on the same character they were joined with, so an empty list comes back
    // as one empty line.
    return QString::fromUtf8(end.sent).split(QChar(0x1e));
}
