#pragma once

#include "core/jobs/JobProgress.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class BackgroundJob;
class QThread;

enum class JobStatus { Succeeded, Failed, Cancelled };

// What the work of a job has on its thread: progress to report, the user's cancel request, and
// database connections of its own.
class JobContext
{
public:
    JobContext(const JobContext &) = delete;
    JobContext &operator=(const JobContext &) = delete;

    // The context of the job whose work runs on the calling thread; nullptr on any other thread.
    // Services that a job's work calls (packing a data file) report through it and stop on a
    // cancel without every caller in between handing a callback down.
    static JobContext *current();

    // Hands done of total parts to the window's thread; false once the job was cancelled.
    bool reportProgress(qint64 done, qint64 total);
    // Tells the user what the job is doing now, in place of the text it started with; safe on
    // any thread of the work.
    void tell(const QString &text);
    // reportProgress as the callback of a reading or writing function.
    JobProgress progress();
    bool isCancelled() const;
    // A connection of the job's own on the database at path (connections belong to the thread
    // that opened them); closed and removed once the work has returned, so the work keeps no copy
    // of it beyond that. ":memory:" gives a scratch database of the work's own.
    QSqlDatabase openDatabase(const QString &path, QString *error);

private:
    friend class BackgroundJob;
    explicit JobContext(BackgroundJob &job);
    void closeDatabases();

    BackgroundJob &m_job;
    QStringList m_connections;
    qint64 m_reportedTotal = -1;
    qint64 m_reportedShare = -1;
};

// Long work run on a thread of its own, so that the window's thread stays responsive: progress
// and the end come back to the thread that owns the job through queued signals, and the work is
// asked to stop when the job is cancelled. A job runs once.
class BackgroundJob : public QObject
{
    Q_OBJECT

public:
    // Runs on the job's thread; false with the reason when it failed or stopped on a cancel.
    // What it computes it leaves in state of the caller's, read once finished has come.
    using Work = std::function<bool(JobContext &job, QString *error)>;

    explicit BackgroundJob(Work work, QObject *parent = nullptr);
    // A job still running is cancelled and waited for.
    ~BackgroundJob() override;

    void start();
    // Starts the job and returns once finished has come; the calling thread handles its events
    // meanwhile, so progress is shown and a cancel reaches the job.
    void startAndWait();
    // Asks the work to stop; a job cancelled before it started does not run its work.
    void cancel();

    bool isRunning() const { return m_thread != nullptr; }
    bool isCancelled() const { return m_cancelled; }
    // How the job ended, and why when it did not succeed; valid once finished has come.
    JobStatus status() const { return m_status; }
    const QString &error() const { return m_error; }

signals:
    // Parts done of a total, at most once for each thousandth of the total.
    void progressed(qint64 done, qint64 total);
    // What the work is doing now (JobContext::tell).
    void told(const QString &text);
    // The work has returned and its connections are closed.
    void finished();

private:
    void run();
    void threadEnded();

    Work m_work;
    JobContext m_context;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancelled = false;
    bool m_started = false;
    JobStatus m_status = JobStatus::Failed;
    QString m_error;
};

// Runs a job while its caller waits for it. The program installs one that shows the progress
// window with its cancel button; without one a job is waited for alone.
class JobRunner
{
public:
    virtual ~JobRunner() = default;
    // Starts job with text telling what it does, and returns once it has finished.
    virtual void runToEnd(BackgroundJob &job, const QString &text) = 0;
};

// The runner of every long command, installed at start (tests install their own).
void setJobRunner(JobRunner *runner);

// Runs work on a background job through the installed runner, text telling the user what it
// does, and returns once the job has ended, with the reason in error when it did not succeed.
JobStatus runJob(const QString &text, const BackgroundJob::Work &work, QString *error);
