#include "WindowTestRun.h"

#include <QWidget>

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

QString widgetName(const QWidget *widget)
{
    return widget->objectName() + QLatin1Char(':') + QLatin1String(widget->metaObject()->className());
}

// Fails the test when a widget that is not a window gets a native window, whatever asked for it.
class NativeChildWatch : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            if (!widget->isWindow() && widget->internalWinId() != 0) {
                QTest::qFail(qPrintable(QLatin1String("a widget inside a window became native: ") + widgetName(widget)), __FILE__, __LINE__);
            }
        }
        return false;
    }
};

} // namespace

QStringList nativeWidgets()
{
    QStringList natives;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        for (const QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isWindow() && (widget->testAttribute(Qt::WA_NativeWindow) || widget->internalWinId() != 0))
                natives.append(widgetName(widget));
        }
    }
    return natives;
}

int runWindowTest(QObject *test, int argc, char **argv)
{
    QTest::qInit(test, argc, argv);
    // After QTest's own handler, which logs the message and knows the test it belongs to.
    qtestHandler = qInstallMessageHandler(failOnEditingFaults);
    NativeChildWatch nativeChildWatch;
    QCoreApplication::instance()->installEventFilter(&nativeChildWatch);
    const int failures = QTest::qRun();
    qInstallMessageHandler(qtestHandler);
    QTest::qCleanup();
    return failures;
}
