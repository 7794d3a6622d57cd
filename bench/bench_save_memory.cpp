// The memory of saving a generated project of 50,000 quota rows (the first argument sets another
// count), calculated, from its project window as the frame's save command runs it: the
// sub-project's fields, then the header row, the pack of the working copy into the project file
// and the register (the first save registers the project in the work folder). Prints the
// resident memory before each of three saves, its peak during the save and what the save keeps
// after it (goal: within 20 MB of before).
#include "core/data/uDM.h"
#include "core/frame/FrameTags.h"
#include "workbench/project/uDGXM.h"

#include "Alternating.h"
#include "GeneratedProject.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

constexpr int Saves = 3;

// A project window on the fixture's working copy of a new project, with its open-projects row,
// as the main window opens it; the file dialog of its first save answers file.
std::unique_ptr<TfrmDGXM> openWindow(OpenProjectFixture &project, const QString &file)
{
    project.document.close();
    CurUserName = u"张工"_s;
    DefWorkPath = u"./工程文件"_s;
    if (!QDir().mkpath(AppPath + u"工程文件"_s))
        stop(u"cannot make the work folder"_s);
    TDM &dm = project.program.dm();
    if (!dm.ExecSQL(dm.acSys(), u"insert into glOpenList(XMID,XMLJ,JYLJ) values(?,'',?)"_s,
                    {TabTag::NewProject, project.workingCopy}))
        stop(u"cannot list the open project"_s);
    auto window = std::make_unique<TfrmDGXM>();
    window->XMID = TabTag::NewProject;
    window->JYLJ = project.workingCopy;
    window->show();
    if (!window->OpenProject())
        stop(u"the project window did not open the project"_s);
    project.program.prompter().standingPath = file;
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int quotaRows = quotaRowsArgument(argc, argv, 50000, "usage: bench_save_memory [quota rows, at least 500]");
    OpenProjectFixture project;
    generateCalculatedSubProject(project, quotaRows);
    const QString file = AppPath + u"工程文件/保存基准.kova"_s;
    const std::unique_ptr<TfrmDGXM> window = openWindow(project, file);
    std::printf("project of %d quota rows, working copy %.1f MB\n", quotaRows,
                static_cast<double>(QFileInfo(project.workingCopy).size()) / (1 << 20));
    for (int round = 1; round <= Saves; ++round) {
        const double before = residentMb();
        resetPeak();
        bool saved = false;
        const double ms = elapsedMs([&] {
            window->SaveProject(1);
            saved = window->SaveProject(0);
        });
        if (!saved)
            stop(u"the save failed"_s);
        const double peak = peakMb();
        const double after = residentMb();
        std::printf("save %d: %8.1f ms; resident before %7.1f MB, peak %7.1f MB (%+.1f), after %7.1f MB (kept %+.1f); "
                    "file %.1f MB\n",
                    round, ms, before, peak, peak - before, after, after - before,
                    static_cast<double>(QFileInfo(file).size()) / (1 << 20));
    }
    std::printf("goal: after a save, memory within 20 MB of before\n");
    return 0;
}
