#pragma once

#include "core/jobs/BackgroundJob.h"

#include <QObject>
#include <QStringList>

// Runs every job to its end and keeps every text the progress window would show: the text a job
// was started with and what it told later, a repeat once.
class TextRecordingJobRunner : public JobRunner
{
public:
    TextRecordingJobRunner() { setJobRunner(this); }
    ~TextRecordingJobRunner() override { setJobRunner(nullptr); }
    TextRecordingJobRunner(const TextRecordingJobRunner &) = delete;
    TextRecordingJobRunner &operator=(const TextRecordingJobRunner &) = delete;

    void runToEnd(BackgroundJob &job, const QString &text) override
    {
        record(text);
        QObject::connect(&job, &BackgroundJob::told, &job, [this](const QString &told) { record(told); });
        job.startAndWait();
    }

    QStringList texts;

private:
    void record(const QString &text)
    {
        if (texts.isEmpty() || texts.last() != text)
            texts.append(text);
    }
};
