#include "app/startup/SingleInstance.h"

#include "app/startup/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <signal.h>

namespace {

const QString InstanceName = QStringLiteral("XQSOFT_KOVA");
constexpr int WaitMilliseconds = 2000;

} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &socketFolder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_socketPath(QDir(socketFolder.isEmpty() ? folder : socketFolder).filePath(InstanceName + QStringLiteral(".socket")))
    , m_lock(QDir(folder).filePath(InstanceName + QStringLiteral(".lock")))
{
    // A lock is stale only when its process is gone, however long an instance runs.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString SingleInstance::defaultSocketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : defaultFolder();
}

SingleInstance::Lock SingleInstance::tryLock()
{
    QDir().mkpath(m_folder);
    if (m_lock.tryLock(10))
        return Lock::Taken;
    // Only a lock file that is there and alive means another instance; a lock file that cannot
    // be made, or one left by a run that is gone that cannot be removed, says nothing about one.
    return m_lock.error() == QLockFile::LockFailedError && !isLeftInAFolderThatCannotBeWritten() ? Lock::HeldByAnother
                                                                                                  : Lock::FolderNotWritable;
}

bool SingleInstance::isLeftInAFolderThatCannotBeWritten() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application) || pid <= 0 || host != QSysInfo::machineHostName())
        return false;
    const bool gone = ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    return gone && !isWritableFolder(m_folder);
}

bool SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file left there belongs to a run that is gone.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath))
        return false;
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            emit argumentReceived(QString::fromUtf8(socket->readLine()).trimmed());
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::sendToRunning(const QString &argument) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(WaitMilliseconds))
        return false;
    socket.write(argument.toUtf8() + '\n');
    const bool written = socket.waitForBytesWritten(WaitMilliseconds);
    socket.disconnectFromServer();
    return written;
}
