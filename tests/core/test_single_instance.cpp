#include "app/startup/SingleInstance.h"

#include "ReadOnlyFolders.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, SecondStartIsRefusedAndHandsItsArgumentOver)
{
    QTemporaryDir dir;
    QTemporaryDir runtime;
    SingleInstance running(dir.path(), runtime.path());
    ASSERT_EQ(running.tryLock(), SingleInstance::Lock::Taken);
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::argumentReceived, &running,
                     [&](const QString &argument) { received.append(argument); });

    SingleInstance second(dir.path(), runtime.path());
    EXPECT_EQ(second.tryLock(), SingleInstance::Lock::HeldByAnother);
    EXPECT_TRUE(QFileInfo(running.socketPath()).absolutePath() == QFileInfo(runtime.path()).absoluteFilePath());
    EXPECT_TRUE(second.sendToRunning(QStringLiteral("/工程/某工程.kova")));
    const QDeadlineTimer deadline(5000);
    while (received.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, QStringList({QStringLiteral("/工程/某工程.kova")}));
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
