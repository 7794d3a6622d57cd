#include "core/store/RecoveryRemoval.h"

#include "core/data/RegularFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ProjectExtension = QStringLiteral(".kova");

// Whether the folder open at folder lists name exactly as written: a file system that ignores
// case finds a file under any spelling, and one that names its files anew on every look-up (a
// FAT through FUSE) gives each spelling an inode of its own.
bool listedAsWritten(int folder, const QByteArray &name)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return false;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return false;
    }
    bool listed = false;
    while (const dirent *entry = ::readdir(entries)) {
        if (name == entry->d_name) {
            listed = true;
            break;
        }
    }
    ::closedir(entries);
    return listed;
}

// The folder a path stands in, opened where it really is, with no link left to follow on the
// way; invalid when it is not there.
int openFolderOf(const QString &file)
{
    char real[PATH_MAX];
    if (!::realpath(QFile::encodeName(QFileInfo(file).path()).constData(), real))
        return -1;
    return ::open(real, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

RecoveryRemoval::RecoveryRemoval(const QStringList &registeredFiles, const QStringList &workFolders)
{
    struct stat status {};
    for (const QString &file : registeredFiles) {
        const QByteArray path = QFile::encodeName(file);
        // A registered link keeps both itself and what it points to.
        if (::lstat(path.constData(), &status) == 0)
            m_registered.insert({status.st_dev, status.st_ino});
        if (::stat(path.constData(), &status) == 0)
            m_registered.insert({status.st_dev, status.st_ino});
    }
    for (const QString &folder : workFolders) {
        if (!hasControlCharacter(folder) && ::stat(QFile::encodeName(folder).constData(), &status) == 0
            && S_ISDIR(status.st_mode))
            m_workFolders.insert({status.st_dev, status.st_ino});
    }
}

RecoveryRemoval::Outcome RecoveryRemoval::remove(const QString &file) const
{
    if (hasControlCharacter(file))
        return {QStringLiteral("含有控制字符"), {}};
    if (QDir::isRelativePath(file))
        return {QStringLiteral("不是完整路径"), {}};
    const RegularFiles::Descriptor folder(openFolderOf(file));
    const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
    struct stat status {};
    if (!folder.isValid() || ::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (m_registered.contains({status.st_dev, status.st_ino}))
        return {};
    struct stat folderStatus {};
    if (::fstat(folder.get(), &folderStatus) != 0 || !m_workFolders.contains({folderStatus.st_dev, folderStatus.st_ino}))
        return {QStringLiteral("不在工作目录中"), {}};
    if (!QFileInfo(file).fileName().endsWith(ProjectExtension, Qt::CaseInsensitive))
        return {QStringLiteral("不是工程文件"), {}};
    if (!S_ISREG(status.st_mode))
        return {QStringLiteral("不是普通文件（如链接、管道）"), {}};
    if (!listedAsWritten(folder.get(), name))
        return {QStringLiteral("工作目录中没有这样写的文件名（如大小写不同）"), {}};
    if (::unlinkat(folder.get(), name.constData(), 0) != 0)
        return {{}, QStringLiteral("无法删除文件［%1］：%2").arg(file, QString::fromLocal8Bit(std::strerror(errno)))};
    return {};
}

bool RecoveryRemoval::hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
