#include "app/startup/SingleInstance.h"

#include "ReadOnlyFolders.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace {

// A later start hands name over: from a thread of its own, as from a process of its own, while
// this one's event loop lets the running instance answer.
bool handOver(const SingleInstance &second, const QString &name)
{
    std::future<bool> sent = std::async(std::launch::async, [&] { return second.sendToRunning(name); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return sent.get();
}

// A running instance listening in folders of its own, with what it received.
struct Listening {
    Listening()
        : running(dir.path(), runtime.path())
    {
        listening = running.tryLock() == SingleInstance::Lock::Taken && running.listen();
        QObject::connect(&running, &SingleInstance::argumentReceived, &running,
                         [this](const QString &argument) { received.append(argument); });
    }

    // Waits until count arguments arrived, for at most milliseconds.
    void waitFor(qsizetype count, int milliseconds = 5000)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (received.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // Whether a later start's name still arrives, alone.
    bool hearsALaterStart()
    {
        const QString name = QStringLiteral("/工程/之后.kova");
        const SingleInstance second(dir.path(), runtime.path());
        const bool sent = handOver(second, name);
        waitFor(1);
        return sent && received == QStringList{name};
    }

    QTemporaryDir dir;
    QTemporaryDir runtime;
    SingleInstance running;
    bool listening = false;
    QStringList received;
};

// Waits until every socket is closed; false when one stays connected.
bool allClosed(const std::vector<std::unique_ptr<QLocalSocket>> &sockets, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    const auto closed = [&] {
        return std::all_of(sockets.begin(), sockets.end(),
                           [](const auto &socket) { return socket->state() == QLocalSocket::UnconnectedState; });
    };
    while (!closed() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (const auto &socket : sockets) {
            if (socket->state() != QLocalSocket::UnconnectedState)
                socket->waitForDisconnected(1);
        }
    }
    return closed();
}

TEST(SingleInstance, SecondStartIsRefusedAndHandsItsArgumentOver)
{
    Listening instance;
    ASSERT_TRUE(instance.listening);
    SingleInstance second(instance.dir.path(), instance.runtime.path());
    EXPECT_EQ(second.tryLock(), SingleInstance::Lock::HeldByAnother);
    EXPECT_TRUE(QFileInfo(instance.running.socketPath()).absolutePath()
                == QFileInfo(instance.runtime.path()).absoluteFilePath());
    EXPECT_TRUE(handOver(second, QStringLiteral("/工程/某工程.kova")));
    instance.waitFor(1);
    EXPECT_EQ(instance.received, QStringList({QStringLiteral("/工程/某工程.kova")}));
}

// A file name may hold anything but a NUL: it arrives as it was sent.
TEST(SingleInstance, NamesArriveExactly)
{
    Listening instance;
    ASSERT_TRUE(instance.listening);
    const QStringList names{QStringLiteral("/工程/第一行\n第二行.kova"), QStringLiteral("/工程/ 前后有空格 .kova "),
                            QStringLiteral("/工程/\t制表符\r.kova"), QStringLiteral("/工程/结尾换行.kova\n")};
    SingleInstance second(instance.dir.path(), instance.runtime.path());
    for (const QString &name : names)
        EXPECT_TRUE(handOver(second, name));
    instance.waitFor(names.size());
    EXPECT_EQ(instance.received, names);
}

// A program that takes the connection but does not confirm the name has not got it.
TEST(SingleInstance, NameThatIsNotConfirmedIsNotReportedDelivered)
{
    QTemporaryDir dir;
    QTemporaryDir runtime;
    SingleInstance second(dir.path(), runtime.path());
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(second.socketPath()));
    EXPECT_FALSE(second.sendToRunning(QStringLiteral("/工程/无人确认.kova")));
}

// A message longer than any name is not kept: its connection is closed, nothing is handed on,
// and later starts are heard as before.
TEST(SingleInstance, OverlongMessageIsDropped)
{
    Listening instance;
    ASSERT_TRUE(instance.listening);
    std::vector<std::unique_ptr<QLocalSocket>> flooding;
    flooding.push_back(std::make_unique<QLocalSocket>());
    flooding.back()->connectToServer(instance.running.socketPath());
    ASSERT_TRUE(flooding.back()->waitForConnected(2000));
    flooding.back()->write(QByteArray(4 * 1024 * 1024, 'a'));
    EXPECT_TRUE(allClosed(flooding, 10000));
    instance.waitFor(1, 500);
    EXPECT_TRUE(instance.received.isEmpty());

    EXPECT_TRUE(instance.hearsALaterStart());
}

// Connections that say nothing are closed after a while, so that many of them do not use up
// the program's file descriptors; a start after them is heard.
TEST(SingleInstance, SilentConnectionsAreClosed)
{
    Listening instance;
    ASSERT_TRUE(instance.listening);
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < 100; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(instance.running.socketPath());
    }
    EXPECT_TRUE(allClosed(silent, 15000));

    EXPECT_TRUE(instance.hearsALaterStart());
}

TEST(SingleInstance, LockIsFreeAgainWhenTheRunningInstanceEnds)
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        ASSERT_EQ(first.tryLock(), SingleInstance::Lock::Taken);
    }
    SingleInstance next(dir.path());
    EXPECT_EQ(next.tryLock(), SingleInstance::Lock::Taken);
    EXPECT_FALSE(next.sendToRunning(QStringLiteral("x")));
}

// A lock that cannot be made is no sign of another instance.
TEST(SingleInstance, FolderThatCannotBeWrittenIsNotTakenForARunningInstance)
{
    QTemporaryDir dir;
    const QString readOnly = dir.filePath(QStringLiteral("只读"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("文件")), "a file where the folder should be"));
    const QString leftBehind = dir.filePath(QStringLiteral("留下的锁"));
    {
        SingleInstance gone(leftBehind);
        ASSERT_EQ(gone.tryLock(), SingleInstance::Lock::Taken);
        // As a run that was killed leaves it: its process is gone.
        const QByteArray lock = readFile(leftBehind + QStringLiteral("/XQSOFT_KOVA.lock"));
        ASSERT_TRUE(writeFile(leftBehind + QStringLiteral("/kept.lock"), "2147483646" + lock.mid(lock.indexOf('\n'))));
    }
    ASSERT_TRUE(QFile::rename(leftBehind + QStringLiteral("/kept.lock"), leftBehind + QStringLiteral("/XQSOFT_KOVA.lock")));
    ReadOnlyFolders folders({readOnly, leftBehind});
    if (!folders.holds())
        GTEST_SKIP() << "permission bits do not stop this process";
    for (const QString &folder : {readOnly, dir.filePath(QStringLiteral("文件")),
                                  dir.filePath(QStringLiteral("只读/下层")), leftBehind}) {
        SingleInstance instance(folder, dir.path());
        EXPECT_EQ(instance.tryLock(), SingleInstance::Lock::FolderNotWritable) << folder.toStdString();
        EXPECT_EQ(instance.folder(), folder);
    }
}

TEST(SingleInstance, SocketLivesInTheRuntimeFolderWhenOneIsSet)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_EQ(SingleInstance::defaultSocketFolder(), runtime.path());
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::defaultSocketFolder(), SingleInstance::defaultFolder());
    if (!saved.isNull())
        qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
