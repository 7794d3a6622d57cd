// The progress window following a background job: the job's text and progress, the cancel
// button, Escape and closing the window, and the window closing when the job has ended.
#include "core/frame/uJDT.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;

class TestProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    void showsTheJobsTextAndProgressAndClosesWhenItEnds();
    void theUserCancelsTheJobFromTheWindow();
    void theWindowShowsWhatTheJobTellsItIsDoing();
};

namespace {

TfrmJDT *shownProgressWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<TfrmJDT *>(widget);
        if (window != nullptr && window->isVisible())
            return window;
    }
    return nullptr;
}

// Calls act with the progress window while a job runs behind it, once act returns true;
// gives up after five seconds, so that a test that never sees the window fails instead of hanging.
class WhileShown : public QObject
{
public:
    explicit WhileShown(std::function<bool(TfrmJDT *)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &WhileShown::poll);
        m_timer.start();
        m_deadline.start();
    }

    std::atomic<bool> done = false;
    std::atomic<bool> timedOut = false;

private:
    void poll()
    {
        TfrmJDT *window = shownProgressWindow();
        timedOut = m_deadline.hasExpired(5000);
        if ((window != nullptr && m_act(window)) || timedOut) {
            done = true;
            m_timer.stop();
        }
    }

    std::function<bool(TfrmJDT *)> m_act;
    QTimer m_timer;
    QElapsedTimer m_deadline;
};

} // namespace

void TestProgressWindow::showsTheJobsTextAndProgressAndClosesWhenItEnds()
{
    QPointer<TfrmJDT> seen;
    QString text;
    bool cancelOffered = false;
    // The job reports half its parts and waits until the window has shown them.
    WhileShown watcher([&](TfrmJDT *window) {
        if (window->RzPB_TS->value() != window->RzPB_TS->maximum() / 2)
            return false;
        seen = window;
        text = window->Label1->text();
        cancelOffered = window->btCancel->isVisible() && window->btCancel->isEnabled();
        return true;
    });
    BackgroundJob job([&watcher](JobContext &context, QString *) {
        context.reportProgress(5, 10);
        while (!watcher.done)
            QThread::msleep(1);
        return context.reportProgress(10, 10);
    });
    ProgressWindowRunner().runToEnd(job, u"正在保存［RCJ.bde］，请稍候..."_s);

    QCOMPARE(job.status(), JobStatus::Succeeded);
    QVERIFY(seen);
    QCOMPARE(text, u"正在保存［RCJ.bde］，请稍候..."_s);
    QVERIFY(cancelOffered);
    QCOMPARE(seen->windowModality(), Qt::ApplicationModal);
    QVERIFY(!seen->isVisible());
    QTRY_VERIFY(seen.isNull());
}

void TestProgressWindow::theUserCancelsTheJobFromTheWindow()
{
    const struct {
        const char *name;
        std::function<void(TfrmJDT *)> cancel;
    } cases[] = {
        {"cancel button", [](TfrmJDT *window) { QTest::mouseClick(window->btCancel, Qt::LeftButton); }},
        {"Escape", [](TfrmJDT *window) { QTest::keyClick(window, Qt::Key_Escape); }},
        {"window closed", [](TfrmJDT *window) { window->close(); }},
    };
    for (const auto &c : cases) {
        QPointer<TfrmJDT> seen;
        bool openUntilTheJobStops = false;
        bool cancelDisabled = false;
        // The user cancels once the work is under way.
        WhileShown watcher([&](TfrmJDT *window) {
            if (window->RzPB_TS->value() == 0)
                return false;
            seen = window;
            c.cancel(window);
            openUntilTheJobStops = window->isVisible();
            cancelDisabled = !window->btCancel->isEnabled();
            return true;
        });
        BackgroundJob job([&watcher](JobContext &context, QString *error) {
            while (context.reportProgress(1, 2) && !watcher.timedOut)
                QThread::msleep(1);
            *error = u"已停止"_s;
            return false;
        });
        ProgressWindowRunner().runToEnd(job, u"正在读取，请稍候..."_s);

        QVERIFY2(seen, c.name);
        QCOMPARE(job.status(), JobStatus::Cancelled);
        QCOMPARE(job.error(), u"已停止"_s);
        QVERIFY2(openUntilTheJobStops, c.name);
        QVERIFY2(cancelDisabled, c.name);
        QTRY_VERIFY2(seen.isNull(), c.name);
    }
}

// The window starts with the text the job was started with and shows what the job tells later.
void TestProgressWindow::theWindowShowsWhatTheJobTellsItIsDoing()
{
    QStringList texts;
    WhileShown watcher([&](TfrmJDT *window) {
        if (texts.isEmpty() || texts.last() != window->Label1->text())
            texts.append(window->Label1->text());
        return texts.last() == u"共有2个项目，正在导入第2个项目..."_s;
    });
    BackgroundJob job([&watcher](JobContext &context, QString *) {
        QThread::msleep(20);
        context.tell(u"共有2个项目，正在导入第2个项目..."_s);
        while (!watcher.done)
            QThread::msleep(1);
        return true;
    });
    ProgressWindowRunner().runToEnd(job, u"共有2个项目，正在导入第1个项目..."_s);

    QVERIFY(!watcher.timedOut);
    QCOMPARE(texts, (QStringList{u"共有2个项目，正在导入第1个项目..."_s, u"共有2个项目，正在导入第2个项目..."_s}));
}

QTEST_MAIN(TestProgressWindow)
#include "test_progress_window.moc"
