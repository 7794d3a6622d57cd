// The background job: work on a thread of its own with database connections of its own, its
// progress and its end handed back to the thread that owns it, cancel, and failures.
#include "core/data/SqlTransaction.h"
#include "core/jobs/BackgroundJob.h"

#include "TestRows.h"
#include "TestSupport.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Reports = QList<std::pair<qint64, qint64>>;

// Runs job behind no window, recording the text it was given.
class RecordingJobRunner : public JobRunner
{
public:
    // Records the caption and then runs the job to its end on the calling thread, with no window
    // shown.
    void runToEnd(BackgroundJob &job, const QString &text) override
    {
        texts.append(text);
        job.startAndWait();
    }

    QStringList texts;
};

} // namespace

TEST(BackgroundJobTest, WorkRunsOnAThreadOfItsOwnAndItsEndComesBackToTheCallersThread)
{
    QThread *workThread = nullptr;
    QThread *endThread = nullptr;
    int answer = 0;
    BackgroundJob job([&](JobContext &, QString *) {
        workThread = QThread::currentThread();
        answer = 42;
        return true;
    });
    // With the job as the context object, the slot runs on the job's own thread, the test thread,
    // so endThread shows where the end is delivered.
    QObject::connect(&job, &BackgroundJob::finished, &job, [&] { endThread = QThread::currentThread(); });
    job.startAndWait();

    EXPECT_EQ(job.status(), JobStatus::Succeeded);
    EXPECT_TRUE(job.error().isEmpty());
    EXPECT_FALSE(job.isRunning());
    ASSERT_NE(workThread, nullptr);
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(endThread, QThread::currentThread());
    EXPECT_EQ(answer, 42);
}

TEST(BackgroundJobTest, ProgressReachesTheCallersThreadOncePerThousandth)
{
    constexpr qint64 parts = 1'000'000;
    Reports reports;
    bool allOnCaller = true;
    BackgroundJob job([](JobContext &context, QString *) {
        // The loop includes parts itself, so the last call is (parts, parts) and the expected
        // reports are 0, 1000, 2000, … up to 1,000,000.
        for (qint64 done = 0; done <= parts; ++done)
            context.reportProgress(done, parts);
        return true;
    });
    QObject::connect(&job, &BackgroundJob::progressed, &job, [&](qint64 done, qint64 total) {
        reports.append({done, total});
        allOnCaller = allOnCaller && QThread::currentThread() == job.thread();
    });
    job.startAndWait();

    EXPECT_TRUE(allOnCaller);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.first(), std::pair(qint64(0), parts));
    EXPECT_EQ(reports.last(), std::pair(parts, parts));
    // A million parts reach the window as a thousand steps, all before the end.
    EXPECT_EQ(reports.size(), 1001);
    // Strictly rising values mean no step is reported twice.
    for (qsizetype i = 1; i < reports.size(); ++i)
        EXPECT_LT(reports[i - 1].first, reports[i].first);
}

TEST(BackgroundJobTest, ACancelledJobLeavesNothingHalfWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"rows.db"_s);
    ASSERT_TRUE(makeDatabase(path, {u"create table T (N integer)"_s}));
    // Ten million rows make sure the cancel lands long before the loop can finish.
    constexpr qint64 rows = 10'000'000;
    qint64 written = 0;
    BackgroundJob job([&](JobContext &context, QString *error) {
        const QSqlDatabase db = context.openDatabase(path, error);
        // All inserts go into one transaction that is committed only after the last row, so a stop
        // leaves it uncommitted and the count afterwards is expected to be 0.
        SqlTransaction transaction(db);
        QSqlQuery insert(db);
        if (!transaction.isActive() || !insert.prepare(u"insert into T values (?)"_s))
            return false;
        for (written = 0; written < rows; ++written) {
            insert.bindValue(0, written);
            // reportProgress returns false once cancel has been asked. The work stops with its
            // reason, and the job still ends as Cancelled, not Failed.
            if (!insert.exec() || !context.reportProgress(written, rows)) {
                *error = u"已停止"_s;
                return false;
            }
        }
        return transaction.commit();
    });
    // The user cancels once the first rows have gone in.
    QObject::connect(&job, &BackgroundJob::progressed, &job, [&job](qint64 done, qint64) {
        // Skipping the first report (done 0) guarantees at least one row is written before the
        // cancel, so written is above 0.
        if (done > 0)
            job.cancel();
    });
    job.startAndWait();

    EXPECT_EQ(job.status(), JobStatus::Cancelled);
    EXPECT_EQ(job.error(), u"已停止"_s);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, rows);
    EXPECT_EQ(readCount(OpenedDatabase(path).connection(), u"select count(*) from T"_s), 0);
}

TEST(BackgroundJobTest, AJobCancelledBeforeItStartsDoesNotRunItsWork)
{
    bool ran = false;
    // The lambda assigns and returns true, so ran would show that the work ran.
    BackgroundJob job([&ran](JobContext &, QString *) { return ran = true; });
    job.cancel();
    job.startAndWait();
    EXPECT_FALSE(ran);
    EXPECT_EQ(job.status(), JobStatus::Cancelled);
    // A job cancelled before it starts gets a default message, since no work ran to give one.
    EXPECT_EQ(job.error(), u"操作已取消"_s);
}

TEST(BackgroundJobTest, AFailureComesBackAsAnErrorWithItsReason)
{
    const struct {
        const char *name;
        BackgroundJob::Work work;
        QString error;
    } cases[] = {
        {"reason given", [](JobContext &, QString *error) { *error = u"磁盘已满"_s; return false; }, u"磁盘已满"_s},
        {"exception", [](JobContext &, QString *) -> bool { throw std::runtime_error("表不存在"); }, u"表不存在"_s},
        {"no reason", [](JobContext &, QString *) { return false; }, u"操作失败"_s},
    };
    for (const auto &c : cases) {
        BackgroundJob job(c.work);
        job.startAndWait();
        EXPECT_EQ(job.status(), JobStatus::Failed) << c.name;
        EXPECT_EQ(job.error(), c.error) << c.name;
    }
}

TEST(BackgroundJobTest, TheWorkHasADatabaseConnectionOfItsOwnClosedWhenItEnds)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"shared.db"_s);
    ASSERT_TRUE(makeDatabase(path, {u"create table T (N integer)"_s, u"insert into T values (7)"_s}));
    OpenedDatabase windows(path);
    QString name;
    bool ownedByWorkThread = false;
    int value = 0;
    BackgroundJob job([&](JobContext &context, QString *error) {
        const QSqlDatabase db = context.openDatabase(path, error);
        name = db.connectionName();
        // A connection must be used on the thread that made it; its driver belonging to the work
        // thread shows it was opened there.
        ownedByWorkThread = db.driver() != nullptr && db.driver()->thread() == QThread::currentThread();
        value = readCount(db, u"select N from T"_s);
        return db.isOpen();
    });
    job.startAndWait();

    ASSERT_EQ(job.status(), JobStatus::Succeeded) << job.error().toStdString();
    EXPECT_TRUE(ownedByWorkThread);
    EXPECT_EQ(value, 7);
    EXPECT_NE(name, windows.connection().connectionName());
    // The name is no longer registered once the job has ended.
    EXPECT_FALSE(QSqlDatabase::contains(name));
    // The caller's own connection to the same file still works afterwards.
    EXPECT_EQ(readCount(windows.connection(), u"select N from T"_s), 7);
}

TEST(BackgroundJobTest, DestroyingARunningJobStopsItsWorkAndWaitsForIt)
{
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;
    {
        BackgroundJob job([&](JobContext &context, QString *) {
            started = true;
            // Only a cancel ends this loop, and here only the destructor can ask for one.
            while (!context.isCancelled())
                QThread::msleep(1);
            stopped = true;
            return false;
        });
        job.start();
        // Waiting until the work runs guarantees the destructor meets a running job.
        while (!started)
            QThread::msleep(1);
    }
    EXPECT_TRUE(stopped);
}

TEST(BackgroundJobTest, LongCommandsRunThroughTheInstalledRunner)
{
    RecordingJobRunner runner;
    setJobRunner(&runner);
    QString error;
    const JobStatus counted = runJob(u"正在统计，请稍候..."_s, [](JobContext &, QString *) { return true; }, &error);
    const JobStatus packed = runJob(u"正在打包，请稍候..."_s,
                                    [](JobContext &, QString *reason) {
                                        *reason = u"无法写入"_s;
                                        return false;
                                    },
                                    &error);
    // The runner is uninstalled while it is still alive, before any expectation is checked.
    setJobRunner(nullptr);
    EXPECT_EQ(counted, JobStatus::Succeeded);
    EXPECT_EQ(packed, JobStatus::Failed);
    // The error holds the reason of the job that failed.
    EXPECT_EQ(error, u"无法写入"_s);
    EXPECT_EQ(runner.texts, (QStringList{u"正在统计，请稍候..."_s, u"正在打包，请稍候..."_s}));
}
