/*
 * Makes folders read-only for the lifetime of a ReadOnlyFolders object. Under root, it also lowers
 * the capabilities that would bypass the permission bits. The destructor raises them again and
 * gives the owner write access back. commandBoundByPermissions builds a command line that applies
 * the same limit to a child process.
 */
#include "ReadOnlyFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr QFileDevice::Permissions ReadAndEnter = QFileDevice::ReadOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Raises or lowers, in the calling thread's effective set, the capabilities that let root pass
// over permission bits; they stay permitted, so they can come back.
bool setOverride(bool on)
{
    // Pid 0 in the header targets the calling thread. Version 3 reads the capability sets as
    // _LINUX_CAPABILITY_U32S_3 32-bit words.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // A capability's number picks its word (number / 32) and its bit (number % 32).
        const __u32 bit = 1u << (capability % 32);
        // Only a permitted capability can be raised, so the bit is masked with the permitted set
        // before capset.
        if (on)
            data[capability / 32].effective |= bit & data[capability / 32].permitted;
        else
            data[capability / 32].effective &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ReadOnlyFolders::ReadOnlyFolders(QStringList folders)
    : m_folders(std::move(folders))
{
    for (const QString &folder : std::as_const(m_folders))
        QFile::setPermissions(folder, ReadAndEnter);
    // m_overrideSetAside is true only when lowering succeeded, so the destructor raises only what
    // was lowered.
    if (::geteuid() == 0)
        m_overrideSetAside = setOverride(false);
}

ReadOnlyFolders::~ReadOnlyFolders()
{
    if (m_overrideSetAside)
        setOverride(true);
    for (const QString &folder : std::as_const(m_folders))
        QFile::setPermissions(folder, ReadAndEnter | QFileDevice::WriteOwner);
}

bool ReadOnlyFolders::holds() const
{
    // A new temporary file is tried in each folder and removed again when the probe goes out of
    // scope. One success means the folders are not refusing writes. An empty list holds.
    for (const QString &folder : m_folders) {
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
        if (probe.open())
            return false;
    }
    return true;
}

QStringList commandBoundByPermissions(const QString &program, const QStringList &arguments)
{
    if (::geteuid() != 0)
        return QStringList{program} + arguments;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {};
    const QString withoutOverride = QStringLiteral("-dac_override,-dac_read_search");
    // Dropping both capabilities from the bounding and inheritable sets keeps the started program
    // from gaining them back.
    return QStringList{setpriv, QStringLiteral("--bounding-set=") + withoutOverride,
                       QStringLiteral("--inh-caps=") + withoutOverride, program}
        + arguments;
}
