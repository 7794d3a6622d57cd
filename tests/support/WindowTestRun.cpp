#include "WindowTestRun.h"

namespace {

QtMessageHandler qtestHandler = nullptr;

// The warnings of an item view that went with typed keys going astray.
bool isEditingFault(const QString &message)
{
    return message.contains(QLatin1String("with an editor that does not belong to this view")) ||
           message.contains(QLatin1String("edit: editing failed"));
}

void failOnEditingFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    qtestHandler(type, context, message);
    if (type == QtWarningMsg && isEditingFault(message))
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

} // namespace

int runWindowTest(QObject *test, int argc, char **argv)
{
    QTest::qInit(test, argc, argv);
    // After QTest's own handler, which logs the message and knows the test it belongs to.
    qtestHandler = qInstallMessageHandler(failOnEditingFaults);
    const int failures = QTest::qRun();
    qInstallMessageHandler(qtestHandler);
    QTest::qCleanup();
    return failures;
}
