#include "app/startup/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
    ASSERT_TRUE(running.tryLock());
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::argumentReceived, &running,
                     [&](const QString &argument) { received.append(argument); });

    SingleInstance second(dir.path(), runtime.path());
    EXPECT_FALSE(second.tryLock());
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
        ASSERT_TRUE(first.tryLock());
    }
    SingleInstance next(dir.path());
    EXPECT_TRUE(next.tryLock());
    EXPECT_FALSE(next.sendToRunning(QStringLiteral("x")));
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
