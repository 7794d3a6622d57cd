#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one running instance per user: a lock file, and a local socket over which a second
// start hands its command-line argument to the running instance.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // folder: a per-user folder holding the lock file; socketFolder: the folder of the socket,
    // folder itself when empty.
    explicit SingleInstance(const QString &folder, const QString &socketFolder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // What taking the lock found.
    enum class Lock {
        Taken,             // this instance now runs alone
        HeldByAnother,     // another instance runs
        FolderNotWritable, // the lock file cannot be made: folder() cannot be written
    };
    Lock tryLock();
    // Listens for arguments of later starts (after tryLock succeeded).
    bool listen();
    // Hands an argument to the running instance; true when it confirmed having it.
    bool sendToRunning(const QString &argument) const;

    // The per-user folder used by the program.
    static QString defaultFolder();
    // The user's runtime folder ($XDG_RUNTIME_DIR) when it is set, else the per-user folder.
    static QString defaultSocketFolder();
    // The folder of the lock file.
    const QString &folder() const { return m_folder; }
    // Where the socket of this instance lives.
    const QString &socketPath() const { return m_socketPath; }

signals:
    // Emitted from the event loop, after the connection it came through is closed.
    void argumentReceived(const QString &argument);

private:
    void readConnection();
    void handOver(const QString &argument);
    bool isLeftInAFolderThatCannotBeWritten() const;

    QString m_folder;
    QString m_socketPath;
    QLockFile m_lock;
    int m_connections = 0; // open ones, counted down as their sockets go with the server too
    std::unique_ptr<QLocalServer> m_server;
};
