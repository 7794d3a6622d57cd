/*
 * Packs the working copy into the path TDM::XDToZD gives for file, using TDM::EncDataFile on a
 * background job started by runJob; true only when that job succeeded.
 */
#include "core/jobs/WorkingCopyPacking.h"

#include "core/data/uDM.h"
#include "core/jobs/BackgroundJob.h"

#include <QFileInfo>

bool packWorkingCopyOnJob(const TDM &dm, const QString &copy, const QString &file, QString *error)
{
    const QString target = TDM::XDToZD(file);
    // dm is captured by reference, which is sound because runJob returns only once the job has
    // ended, so dm outlives the work.
    const auto pack = [&dm, copy, target](JobContext &, QString *reason) {
        return dm.EncDataFile(copy, target, true, reason);
    };
    const QString text = QStringLiteral("正在保存［%1］，请稍候...").arg(QFileInfo(target).fileName());
    return runJob(text, pack, error) == JobStatus::Succeeded;
}
