#pragma once

#include "core/jobs/BackgroundJob.h"

#include <functional>
#include <utility>

// Cancels every job as soon as its work reports progress, as a user pressing cancel would; when
// given a condition, at the first progress once the condition holds (a later step of the job).
class CancellingJobRunner : public JobRunner
{
public:
    explicit CancellingJobRunner(std::function<bool()> when = {})
        : m_when(std::move(when))
    {
        setJobRunner(this);
    }
    ~CancellingJobRunner() override { setJobRunner(nullptr); }
    CancellingJobRunner(const CancellingJobRunner &) = delete;
    CancellingJobRunner &operator=(const CancellingJobRunner &) = delete;

    void runToEnd(BackgroundJob &job, const QString &) override
    {
        QObject::connect(
            &job, &BackgroundJob::progressed, &job,
            [this, &job](qint64 done) {
                if (m_when && !m_when())
                    return;
                doneWhenCancelled = done;
                job.cancel();
            },
            Qt::DirectConnection);
        job.startAndWait();
    }

    // The parts that the last job had done when it was cancelled.
    qint64 doneWhenCancelled = -1;

private:
    std::function<bool()> m_when;
};
