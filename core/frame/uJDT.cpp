/*
 * Builds the progress dialog and ties it to a BackgroundJob. follow connects the job's progress,
 * text and finished signals, and the cancel button and close requests reach the job through
 * cancelJob. The window closes only once the job has finished. ProgressWindowRunner creates one
 * such window over the active modal or active window, shows it application-modal and then blocks
 * in startAndWait.
 */
#include "core/frame/uJDT.h"
#include "core/jobs/JobCaption.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// The bar counts thousandths of a job, whose totals may exceed what the bar holds.
constexpr int JobParts = 1000;

} // namespace

TfrmJDT::TfrmJDT(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint)
    , Label1(new QLabel(this))
    , RzPB_TS(new QProgressBar(this))
    , btCancel(new QPushButton(QStringLiteral("取 消"), this))
{
    setObjectName(QStringLiteral("frmJDT"));
    setWindowTitle(QStringLiteral("进度条"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(381, 69);
    Label1->setObjectName(QStringLiteral("Label1"));
    RzPB_TS->setObjectName(QStringLiteral("RzPB_TS"));
    RzPB_TS->setTextVisible(true);
    RzPB_TS->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #808080; text-align: center; background: white; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #40d040, stop:1 #00b000); }"));
    // A range of 0 to 0 makes the bar show a busy indicator until setTotalParts gives it a real
    // range.
    RzPB_TS->setRange(0, 0);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    btCancel->hide();
    connect(btCancel, &QPushButton::clicked, this, &TfrmJDT::cancelJob);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(Label1);
    layout->addWidget(RzPB_TS);
    layout->addLayout(buttons);
}

void TfrmJDT::showDrawn()
{
    show();
    // Bounded, so that a window system that never reports the window does not hold up the work.
    const QDeadlineTimer deadline(2000);
    // Events are processed every 5 ms until the native window exists and is exposed, or until 2 s
    // have passed.
    while ((windowHandle() == nullptr || !windowHandle()->isExposed()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // repaint draws at once, before the caller's work stops the event loop from doing it.
    repaint();
}

void TfrmJDT::setTotalParts(int total)
{
    RzPB_TS->setRange(0, total);
    RzPB_TS->setValue(0);
}

void TfrmJDT::setPartsComplete(int parts)
{
    RzPB_TS->setValue(parts);
}

void TfrmJDT::follow(BackgroundJob &job)
{
    m_job = &job;
    connect(&job, &BackgroundJob::progressed, this, &TfrmJDT::showJobProgress);
    connect(&job, &BackgroundJob::told, Label1, &QLabel::setText);
    connect(&job, &BackgroundJob::finished, this, &TfrmJDT::jobFinished);
    setTotalParts(JobParts);
    allowCancel();
}

void TfrmJDT::allowCancel()
{
    btCancel->setEnabled(true);
    btCancel->show();
    setFixedSize(381, 101);
}

void TfrmJDT::showJobProgress(qint64 done, qint64 total)
{
    // The product is taken in qint64 before dividing: done 3 of total 8 gives 3 * 1000 / 8 = 375
    // parts. A done above total is clamped to total, and a zero or negative total shows an empty
    // bar.
    setPartsComplete(total > 0 ? static_cast<int>(std::min(done, total) * JobParts / total) : 0);
}

void TfrmJDT::cancelJob()
{
    m_cancelled = true;
    if (m_job)
        m_job->cancel();
    btCancel->setEnabled(false);
}

void TfrmJDT::jobFinished()
{
    // Clearing m_job first lets the close below pass through closeEvent instead of cancelling
    // again.
    m_job = nullptr;
    close();
}

void TfrmJDT::closeEvent(QCloseEvent *event)
{
    if (m_job) {
        cancelJob();
        // The window stays up; jobFinished closes it once the job stops.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmJDT::reject()
{
    if (m_job)
        cancelJob();
    else
        QDialog::reject();
}

void ProgressWindowRunner::runToEnd(BackgroundJob &job, const QString &text)
{
    // The active modal dialog comes first, so the window appears above it.
    QWidget *over = QApplication::activeModalWidget();
    auto *window = new TfrmJDT(over != nullptr ? over : QApplication::activeWindow());
    if (!JobCaption::current().isEmpty())
        window->setWindowTitle(JobCaption::current());
    window->Label1->setText(text);
    window->setWindowModality(Qt::ApplicationModal);
    window->follow(job);
    window->show();
    job.startAndWait();
}
