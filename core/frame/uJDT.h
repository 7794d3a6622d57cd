#pragma once

#include "core/jobs/BackgroundJob.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window shown during long loops: a text and a bar of completed parts. It stays
// above other windows and frees itself when closed. Following a background job, it shows the
// job's progress, offers to cancel it and closes when the job has finished.
class TfrmJDT : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmJDT(QWidget *parent = nullptr);

    // Shows the window and returns once it is on the screen and drawn, for work that then holds
    // the window's thread: the window system puts a window up a while after it is shown.
    void showDrawn();
    void setTotalParts(int total);
    void setPartsComplete(int parts);
    // Shows job's progress and the cancel button until job has finished.
    void follow(BackgroundJob &job);
    // Shows the cancel button for work that drives the window itself; cancelled() tells that
    // work that the user pressed it.
    void allowCancel();
    bool cancelled() const { return m_cancelled; }

    QLabel *Label1;
    QProgressBar *RzPB_TS;
    QPushButton *btCancel;

protected:
    // Closing the window or Escape while a job runs cancels the job; the window closes when the
    // job has stopped.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void showJobProgress(qint64 done, qint64 total);
    void cancelJob();
    void jobFinished();

    QPointer<BackgroundJob> m_job;
    bool m_cancelled = false;
};

// Runs jobs behind the progress window: it is shown over the active window with the job's text,
// and the program's windows take no input until the job has ended.
class ProgressWindowRunner : public JobRunner
{
public:
    void runToEnd(BackgroundJob &job, const QString &text) override;
};
