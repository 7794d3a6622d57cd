/*
 * Runs a work function on its own thread and sends progress, messages and the outcome back through
 * the job's signals. start wraps run in a QThread. run publishes the job's JobContext through a
 * thread-local, calls the work, closes the connections opened through the context and records a
 * status. When the thread finishes, threadEnded deletes it and emits finished. runJob wraps all
 * this for callers, using the installed JobRunner when there is one and otherwise waiting in a
 * local event loop. JobCaption sets a caption for a scope and restores the outer one afterwards.
 */
#include "core/jobs/BackgroundJob.h"
#include "core/jobs/JobCaption.h"

#include "core/data/SqliteConnection.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Progress goes to the window's thread once for each thousandth of the total, not once for
// each part, so that a loop over millions of parts does not flood it.
constexpr qint64 ProgressSteps = 1000;

// Thread-local, so each worker sees only its own job's context; it is null outside run.
thread_local JobContext *currentContext = nullptr;
JobRunner *installedRunner = nullptr;
// Commands are given on the window's thread, where their progress windows are made.
QString commandCaption;

} // namespace

JobContext *JobContext::current()
{
    return currentContext;
}

JobContext::JobContext(BackgroundJob &job)
    : m_job(job)
{
}

bool JobContext::reportProgress(qint64 done, qint64 total)
{
    // The share is counted in thousandths: 2500 of 10000 gives 250. A signal goes out only when
    // that share or the total changes, and a total of 0 always gives share 0.
    const qint64 share = total > 0 ? done * ProgressSteps / total : 0;
    if (share != m_reportedShare || total != m_reportedTotal) {
        m_reportedShare = share;
        m_reportedTotal = total;
        emit m_job.progressed(done, total);
    }
    // The return value tells the work whether to go on.
    return !isCancelled();
}

void JobContext::tell(const QString &text)
{
    emit m_job.told(text);
}

JobProgress JobContext::progress()
{
    return [this](qint64 done, qint64 total) { return reportProgress(done, total); };
}

bool JobContext::isCancelled() const
{
    return m_job.isCancelled();
}

QSqlDatabase JobContext::openDatabase(const QString &path, QString *error)
{
    // The job's address in hex plus a running count gives each connection of each job its own
    // name; a job's second connection ends in "-1".
    const QString name = u"job-%1-%2"_s.arg(quintptr(&m_job), 0, 16).arg(m_connections.size());
    m_connections.append(name);
    return openSqliteConnection(name, path, error);
}

void JobContext::closeDatabases()
{
    for (const QString &name : std::as_const(m_connections))
        closeSqliteConnection(name);
    m_connections.clear();
}

BackgroundJob::BackgroundJob(Work work, QObject *parent)
    : QObject(parent)
    , m_work(std::move(work))
    , m_context(*this)
{
}

BackgroundJob::~BackgroundJob()
{
    if (m_thread == nullptr)
        return;
    // Disconnecting first keeps threadEnded from running on a job that is being destroyed. The job
    // is then cancelled, and the destructor waits for the work to return.
    disconnect(m_thread, nullptr, this, nullptr);
    cancel();
    m_thread->wait();
    delete m_thread;
}

void BackgroundJob::start()
{
    Q_ASSERT(!m_started);
    m_started = true;
    m_thread = QThread::create([this] { run(); });
    connect(m_thread, &QThread::finished, this, &BackgroundJob::threadEnded);
    m_thread->start();
}

void BackgroundJob::startAndWait()
{
    QEventLoop loop;
    // finished is emitted from threadEnded in this thread, so the local loop both delivers it and
    // quits on it.
    connect(this, &BackgroundJob::finished, &loop, &QEventLoop::quit);
    start();
    loop.exec();
}

void BackgroundJob::cancel()
{
    m_cancelled = true;
}

void BackgroundJob::run()
{
    QString error;
    bool done = false;
    currentContext = &m_context;
    try {
        // A job cancelled before its thread runs never calls the work.
        done = !m_cancelled && m_work(m_context, &error);
    } catch (const std::exception &failure) {
        // An exception must not leave the thread: it would end the program.
        error = QString::fromUtf8(failure.what());
    }
    currentContext = nullptr;
    // Connections are closed on the worker thread after the work returns or throws.
    m_context.closeDatabases();
    // Success takes precedence, so work that completes despite a late cancel still counts as
    // succeeded.
    if (done) {
        m_status = JobStatus::Succeeded;
    } else if (m_cancelled) {
        m_status = JobStatus::Cancelled;
        m_error = error.isEmpty() ? u"操作已取消"_s : error;
    } else {
        m_status = JobStatus::Failed;
        m_error = error.isEmpty() ? u"操作失败"_s : error;
    }
}

void BackgroundJob::threadEnded()
{
    // Waiting makes sure the thread has fully ended before it is deleted.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit finished();
}

// The new caption replaces the shared one, and the previous caption is kept so the destructor
// restores it when nested captions unwind.
JobCaption::JobCaption(const QString &caption) : m_outer(std::exchange(commandCaption, caption))
{
}

JobCaption::~JobCaption()
{
    commandCaption = m_outer;
}

QString JobCaption::current()
{
    return commandCaption;
}

void setJobRunner(JobRunner *runner)
{
    installedRunner = runner;
}

JobStatus runJob(const QString &text, const BackgroundJob::Work &work, QString *error)
{
    BackgroundJob job(work);
    if (installedRunner != nullptr)
        installedRunner->runToEnd(job, text);
    else
        job.startAndWait();
    // error is written only for a cancelled or failed job, and the caller's pointer must be valid
    // in that case.
    if (job.status() != JobStatus::Succeeded)
        *error = job.error();
    return job.status();
}
