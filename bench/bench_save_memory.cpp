// The memory of saving a generated project of 50,000 quota rows (the first argument sets another
// count), calculated as the project window leaves it: the header row, the pack of the working
// copy into the project file and the register brought in step, as "保存" runs them. Prints the
// resident memory before each of three saves, its peak during the save and what the save keeps
// after it (goal: within 20 MB of before).
#include "core/data/uDM.h"
#include "workbench/project/ProjectSaving.h"

#include "Alternating.h"
#include "GeneratedProject.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

constexpr int Saves = 3;

// One save as the project window runs it for a registered project (the first one registers it).
void save(OpenProjectFixture &project, const QString &file, std::optional<Registration> &registration)
{
    TDM &dm = project.program.dm();
    const QSqlDatabase db = project.document.connection();
    QString error;
    if (!ProjectSaving::updateHeaderRow(db, {QString(), u"保存基准"_s, QString(), QString()}, true, &error)
        || !dm.EncDataFile(project.workingCopy, file, false, &error))
        stop(error);
    if (!registration)
        registration = ProjectSaving::registerNewProject(dm.acSys(), project.workingCopy, file, &error);
    else if (ProjectSaving::updateRegisteredProject(dm.acSys(), project.workingCopy, *registration, &error)
             != RegisterUpdate::Updated)
        registration.reset();
    if (!registration)
        stop(error);
    dm.SaveSystemDatabaseIfChanged();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int quotaRows = quotaRowsArgument(argc, argv, 50000, "usage: bench_save_memory [quota rows, at least 500]");
    OpenProjectFixture project;
    generateCalculatedSubProject(project, quotaRows);
    const QString file = QDir(project.program.appPath()).filePath(u"工程文件/保存基准.kova"_s);
    std::optional<Registration> registration;
    std::printf("project of %d quota rows, working copy %.1f MB\n", quotaRows,
                static_cast<double>(QFileInfo(project.workingCopy).size()) / (1 << 20));
    for (int round = 1; round <= Saves; ++round) {
        const double before = residentMb();
        resetPeak();
        const double ms = elapsedMs([&] { save(project, file, registration); });
        const double peak = peakMb();
        const double after = residentMb();
        std::printf("save %d: %8.1f ms; resident before %7.1f MB, peak %7.1f MB (+%.1f), after %7.1f MB (kept %+.1f)\n",
                    round, ms, before, peak, peak - before, after, after - before);
    }
    std::printf("goal: after a save, memory within 20 MB of before\n");
    return 0;
}
