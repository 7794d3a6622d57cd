#include "core/startup/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, SecondStartIsRefusedAndHandsItsArgumentOver)
{
    QTemporaryDir dir;
    SingleInstance running(dir.path());
    ASSERT_TRUE(running.tryLock());
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::argumentReceived, &running,
                     [&](const QString &argument) { received.append(argument); });

    SingleInstance second(dir.path());
    EXPECT_FALSE(second.tryLock());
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

} // namespace
