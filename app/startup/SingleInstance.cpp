#include "app/startup/SingleInstance.h"

#include "app/startup/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <signal.h>

namespace {

const QString InstanceName = QStringLiteral("XQSOFT_KOVA");
constexpr int WaitMilliseconds = 2000;
// A file name is handed over as its bytes ended by a NUL, which no name holds, so that newlines
// and spaces at either end stay part of it. A message longer than any path is no name.
constexpr char NameEnd = '\0';
// What the running instance answers once it has the whole name.
constexpr char NameTaken = '\1';
constexpr qsizetype MaxNameBytes = 64 * 1024;
// A later start writes its name at once: a connection that stays silent, or one too many at a
// time, would only hold the program's file descriptors.
constexpr int IdleMilliseconds = 3000;
constexpr int MaxConnections = 16;

// What a connection has sent so far, and whether its name was taken; it goes with the socket.
class ReceivedBytes : public QObject
{
public:
    using QObject::QObject;
    QByteArray bytes;
    bool taken = false;
};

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
        const auto close = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        if (m_connections >= MaxConnections) {
            close();
            continue;
        }
        ++m_connections;
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(IdleMilliseconds, socket, close);
        socket->setReadBufferSize(MaxNameBytes + 1);
        auto *received = new ReceivedBytes(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received, close] {
            QByteArray &bytes = received->bytes;
            if (received->taken)
                return; // one name a connection
            bytes.append(socket->read(MaxNameBytes + 1 - bytes.size()));
            const qsizetype end = bytes.indexOf(NameEnd);
            if (end < 0) {
                if (bytes.size() > MaxNameBytes)
                    close();
                return;
            }
            received->taken = true;
            handOver(QFile::decodeName(bytes.left(end)));
            socket->write(QByteArray(1, NameTaken));
            socket->disconnectFromServer();
        });
    }
}

// The name goes on from the event loop: whatever opens it may run event loops of its own, in
// which the socket it came through is already gone.
void SingleInstance::handOver(const QString &argument)
{
    QMetaObject::invokeMethod(this, [this, argument] { emit argumentReceived(argument); }, Qt::QueuedConnection);
}

bool SingleInstance::sendToRunning(const QString &argument) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(WaitMilliseconds))
        return false;
    socket.write(QFile::encodeName(argument) + NameEnd);
    const bool taken = socket.waitForBytesWritten(WaitMilliseconds)
        && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(WaitMilliseconds)) && socket.read(1) == QByteArray(1, NameTaken);
    socket.disconnectFromServer();
    return taken;
}
