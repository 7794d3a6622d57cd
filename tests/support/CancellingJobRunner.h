#pragma once

#include "core/jobs/BackgroundJob.h"

// Cancels every job as soon as its work reports progress, as a user pressing cancel would.
class CancellingJobRunner : public JobRunner
{
public:
    CancellingJobRunner() { setJobRunner(this); }
    ~CancellingJobRunner() override { setJobRunner(nullptr); }
    CancellingJobRunner(const CancellingJobRunner &) = delete;
    CancellingJobRunner &operator=(const CancellingJobRunner &) = delete;

    void runToEnd(BackgroundJob &job, const QString &) override
    {
        QObject::connect(
            &job, &BackgroundJob::progressed, &job,
            [this, &job](qint64 done) {
                doneWhenCancelled = done;
                job.cancel();
            },
            Qt::DirectConnection);
        job.startAndWait();
    }

    // The parts that the last job had done when it was cancelled.
    qint64 doneWhenCancelled = -1;
};
