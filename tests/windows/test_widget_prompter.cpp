// The questions as the running program asks them: message boxes with the right default, and the
// wait window out of the way while one is up.
#include "core/frame/WidgetPrompter.h"
#include "core/frame/uWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What a message box showed while it was up.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool waitVisible = true;
};

// Answers the next message box with button, or with Escape for NoButton, once it is up.
void answerNextBox(QMessageBox::StandardButton button, const WidgetNotifier &notifier, SeenBox *seen)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [=, &notifier] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll->deleteLater();
        poll->stop();
        const TfrmWait *wait = notifier.waitWindow();
        *seen = {box->windowTitle(), box->text(), box->standardButton(box->defaultButton()),
                 wait != nullptr && wait->isVisible()};
        if (button == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(button)->click();
    });
    poll->start(10);
}

} // namespace

class TestWidgetPrompter : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void waitWindowStepsAsideWhileAsking();
};

void TestWidgetPrompter::answers_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");
    using Answer = UserPrompter::Answer;
    QTest::newRow("yes") << false << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("no") << false << int(QMessageBox::No) << int(Answer::No);
    QTest::newRow("closed is no") << false << int(QMessageBox::NoButton) << int(Answer::No);
    QTest::newRow("yes of three") << true << int(QMessageBox::Yes) << int(Answer::Yes);
    QTest::newRow("no of three") << true << int(QMessageBox::No) << int(Answer::No);
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << int(Answer::Cancel);
    QTest::newRow("closed is cancel") << true << int(QMessageBox::NoButton) << int(Answer::Cancel);
}

void TestWidgetPrompter::answers()
{
    QFETCH(bool, withCancel);
    QFETCH(int, button);
    QFETCH(int, expected);
    WidgetNotifier notifier;
    WidgetPrompter prompter(notifier);
    SeenBox seen;
    answerNextBox(QMessageBox::StandardButton(button), notifier, &seen);
    const auto answer = withCancel ? prompter.askYesNoCancel(u"是否保存？"_s)
                                   : (prompter.askYesNo(u"是否保存？"_s) ? UserPrompter::Answer::Yes
                                                                          : UserPrompter::Answer::No);
    QCOMPARE(int(answer), expected);
    QCOMPARE(seen.caption, u"提示"_s);
    QCOMPARE(seen.text, u"是否保存？"_s);
    QCOMPARE(seen.defaultButton, withCancel ? QMessageBox::Cancel : QMessageBox::No);
}

void TestWidgetPrompter::waitWindowStepsAsideWhileAsking()
{
    WidgetNotifier notifier;
    WidgetPrompter prompter(notifier);
    notifier.showWait(u"正在打开工程，请稍候..."_s);
    const QPointer<TfrmWait> wait = notifier.waitWindow();
    QVERIFY(!wait.isNull());
    QVERIFY(wait->isVisible());
    SeenBox seen;
    answerNextBox(QMessageBox::Yes, notifier, &seen);
    QVERIFY(prompter.askYesNo(u"是否打开上次未保存的工程？"_s));
    QVERIFY(!seen.waitVisible);
    QCOMPARE(notifier.waitWindow(), wait.data());
    QVERIFY(wait->isVisible());
    QCOMPARE(wait->text(), u"正在打开工程，请稍候..."_s);
    notifier.closeWait();
}

QTEST_MAIN(TestWidgetPrompter)
#include "test_widget_prompter.moc"
