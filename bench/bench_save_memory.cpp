// The memory of saving a generated project of 50,000 quota rows (the first argument sets another
// count), calculated, as a user saves it: the project is packed into a file of the work folder,
// opened from that file as the frame's 打开工程 opens it (a working copy extracted, the project
// window on its installation quantity page), calculated again on the window's connection as
// leaving an edited page does (which leaves the working copy with free pages, so that saving
// compacts it), and saved three times as the frame's 保存 runs it:
// the sub-project's fields, then the header row, the pack of the working copy into the project
// file and the register. Prints the resident memory before each save, its peak during the save,
// what the save keeps after it, and what it keeps once the allocator has given its free memory
// back (malloc_trim): the difference is the allocator's retention, the rest is held by the
// program (goal: after a save, memory within 20 MB of before).
// Before that, with the project as its file holds it: 保存 right after opening the project, and
// closing a project opened and left unchanged (with 自动保存工程 on, and off), each against
// reading its working copy's header, the least that telling it unchanged takes; floor and figure
// alternate, and the tries that rewrote the file (a pack renames a new file over it) and the
// questions asked are counted (goal: none of either).
#include "app/startup/HeapRetention.h"
#include "core/data/uDM.h"
#include "workbench/engine/PageDispatch.h"
#include "workbench/project/ProjectSaving.h"
#include "workbench/project/uDGXM.h"

#include "Alternating.h"
#include "GeneratedProject.h"
#include "RecordingPrompter.h"
#include "SavedProjectWindow.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace Qt::StringLiterals;

const int Saves = sizeOfRun(3, 1);
const int Rounds = sizeOfRun(5, 1);

// The generated project closed, registered and packed into file, as a saved project lies in the
// work folder.
void packIntoFile(OpenProjectFixture &project, const QString &file)
{
    project.document.close();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        stop(u"cannot make the work folder"_s);
    TDM &dm = project.program.dm();
    QString error;
    if (!ProjectSaving::registerNewProject(dm.acSys(), project.workingCopy, TDM::GetSaveItemPath(file), &error))
        stop(u"cannot register the project: "_s + error);
    if (!dm.EncDataFile(project.workingCopy, file, true, &error))
        stop(u"cannot pack the project: "_s + error);
}

// A project window on file, opened as the frame opens a project file, with its events run.
std::unique_ptr<TfrmDGXM> openWindow(ProgramFolderFixture &program, const QString &file)
{
    std::unique_ptr<TfrmDGXM> window = openProjectFile(program, file);
    if (!window)
        stop(u"the project did not open"_s);
    QApplication::processEvents();
    return window;
}

// Reading the working copy's header and its size and time: what SQLite keeps of whether the
// copy changed, the least that telling it unchanged takes.
double readHeader(const QString &path)
{
    return elapsedMs([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.read(100).size() != 100)
            stop(u"cannot read the working copy"_s);
        if (!QFileInfo(file).lastModified().isValid())
            stop(u"the working copy has no time"_s);
    });
}

// One path of the project left as opened: the figure against the floor, the tries that
// rewrote the file and the questions asked.
struct UnchangedPath {
    const char *what;
    AlternatingTimings timings;
    int rewritten = 0;
    int asked = 0;

    void add(const QString &file, const QString &workingCopy, RecordingPrompter &prompter,
             const std::function<void()> &figure)
    {
        const quint64 before = inodeOf(file);
        const qsizetype questions = prompter.questions.size();
        const double floor = readHeader(workingCopy);
        timings.addPair(floor, elapsedMs(figure));
        rewritten += inodeOf(file) != before ? 1 : 0;
        asked += static_cast<int>(prompter.questions.size() - questions);
    }
};

void measureUnchanged(ProgramFolderFixture &program, const QString &file)
{
    RecordingPrompter &prompter = program.prompter();
    const bool autoSave = AutoSave;
    UnchangedPath save{"保存 right after opening, against reading the working copy's header", {}};
    UnchangedPath closeSaving{"closing unchanged with 自动保存工程, against reading the working copy's header", {}};
    UnchangedPath closeAsking{"closing unchanged without 自动保存工程, against reading the working copy's header", {}};
    for (int round = 0; round < Rounds; ++round) {
        std::unique_ptr<TfrmDGXM> window = openWindow(program, file);
        save.add(file, window->JYLJ, prompter, [&] {
            window->SaveProject(1);
            if (!window->SaveProject(0))
                stop(u"the save failed"_s);
        });
        AutoSave = true;
        closeSaving.add(file, window->JYLJ, prompter, [&] {
            if (!window->close())
                stop(u"the window did not close"_s);
        });
        window = openWindow(program, file);
        AutoSave = false;
        closeAsking.add(file, window->JYLJ, prompter, [&] {
            if (!window->close())
                stop(u"the window did not close"_s);
        });
    }
    AutoSave = autoSave;
    std::printf("%d rounds on the project as its file holds it, each figure against the floor measured just before it:\n",
                Rounds);
    for (const UnchangedPath *path : {&save, &closeSaving, &closeAsking}) {
        path->timings.print(path->what);
        std::printf("  file rewritten in %d of %d tries, %d questions asked\n", path->rewritten, Rounds, path->asked);
    }
}

int pragmaValue(const QSqlDatabase &db, const QString &pragma)
{
    QSqlQuery query(db);
    if (!query.exec(u"pragma "_s + pragma) || !query.next())
        stop(u"cannot read pragma "_s + pragma);
    return query.value(0).toInt();
}

struct SaveMemory {
    double ms = 0;
    double before = 0;
    double peak = 0;
    double after = 0;
    double trimmed = 0; // after malloc_trim
};

SaveMemory saveOnce(TfrmDGXM &window)
{
    SaveMemory memory;
    malloc_trim(0);
    memory.before = residentMb();
    resetPeak();
    bool saved = false;
    memory.ms = elapsedMs([&] {
        window.SaveProject(1);
        saved = window.SaveProject(0);
    });
    if (!saved)
        stop(u"the save failed"_s);
    memory.peak = peakMb();
    QApplication::processEvents();
    memory.after = residentMb();
    malloc_trim(0);
    memory.trimmed = residentMb();
    return memory;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    retainFreedHeap(); // as the program's start does
    QApplication application(argc, argv);
    const int quotaRows = quotaRowsArgument(argc, argv, 50000, "usage: bench_save_memory [quota rows, at least 500]");
    OpenProjectFixture project;
    CalculationContext context = generateCalculatedSubProject(project, quotaRows).context;
    context.connection = {}; // the fixture's connection closes when the project is packed
    // The window calculates with the program's settings: those the project was computed with.
    RCJLibFile = context.resourceLibrary;
    AmountDecimals = context.amountDecimals;
    PriceDecimals = context.priceDecimals;
    CurUserName = u"张工"_s;
    DefWorkPath = u"./工程文件"_s;
    const QString file = AppPath + u"工程文件/保存基准.kova"_s;
    packIntoFile(project, file);
    // Opened and saved once by an earlier session, as a project the program saved holds its
    // sheets' marks; without them the opening computes every sheet, a change to save.
    {
        const std::unique_ptr<TfrmDGXM> window = openWindow(project.program, file);
        window->SaveProject(1);
        if (!window->SaveProject(0) || !window->close())
            stop(u"the first save failed"_s);
    }
    measureUnchanged(project.program, file);
    const double beforeOpening = residentMb();
    const std::unique_ptr<TfrmDGXM> window = openWindow(project.program, file);
    std::printf("register key %d; project of %d quota rows, file %.1f MB, working copy %.1f MB; opening took "
                "%.1f MB\n",
                window->XMID, quotaRows,
                static_cast<double>(QFileInfo(file).size()) / (1 << 20),
                static_cast<double>(QFileInfo(window->JYLJ).size()) / (1 << 20), residentMb() - beforeOpening);
    context.connection = window->acPub();
    QString error;
    const double beforeCalculation = residentMb();
    if (!runCalculationSteps(project.program.dm(), context, PageDispatch::fullOrder(), &error))
        stop(u"the calculation failed: "_s + error);
    std::printf("the calculation took %.1f MB; the working copy has %d of %d pages free\n",
                residentMb() - beforeCalculation, pragmaValue(context.connection, u"freelist_count"_s),
                pragmaValue(context.connection, u"page_count"_s));
    for (int round = 1; round <= Saves; ++round) {
        const SaveMemory memory = saveOnce(*window);
        std::printf("save %d: %8.1f ms; resident before %7.1f MB, peak %+7.1f MB, kept %+7.1f MB, kept after "
                    "malloc_trim %+7.1f MB\n",
                    round, memory.ms, memory.before, memory.peak - memory.before, memory.after - memory.before,
                    memory.trimmed - memory.before);
    }
    // A save after much was deleted compacts the working copy on its way into the file.
    exec(context.connection, u"delete from ZMCJ"_s);
    std::printf("after deleting the components, %d of %d pages free\n",
                pragmaValue(context.connection, u"freelist_count"_s), pragmaValue(context.connection, u"page_count"_s));
    for (int round = 1; round <= 2; ++round) {
        const SaveMemory memory = saveOnce(*window);
        std::printf("compacting save %d: %8.1f ms; resident before %7.1f MB, peak %+7.1f MB, kept %+7.1f MB, kept "
                    "after malloc_trim %+7.1f MB\n",
                    round, memory.ms, memory.before, memory.peak - memory.before, memory.after - memory.before,
                    memory.trimmed - memory.before);
    }
    std::printf("goals: 保存 right after opening within 10x its floor; after a save, memory within 20 MB of before\n");
    context.connection = {}; // before the window closes its connection
    return 0;
}
