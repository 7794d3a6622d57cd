#include "WindowTestRun.h"

namespace {

QtMessageHandler qtestHandler = nullptr;

void failOnForeignEditors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    qtestHandler(type, context, message);
    if (type == QtWarningMsg && message.contains(QLatin1String("with an editor that does not belong to this view")))
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

} // namespace

int runWindowTest(QObject *test, int argc, char **argv)
{
    QTest::qInit(test, argc, argv);
    // After QTest's own handler, which logs the message and knows the test it belongs to.
    qtestHandler = qInstallMessageHandler(failOnForeignEditors);
    const int failures = QTest::qRun();
    qInstallMessageHandler(qtestHandler);
    QTest::qCleanup();
    return failures;
}
