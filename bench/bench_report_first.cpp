// The first 多选预览 after the program starts: each run is a process of its own that starts the
// program, generates a project of 4 sub-projects of 1,000 quota rows each (the arguments set
// others), opens the report window on it, shows it and lets the events waiting run, as they do
// while an estimator opens the project and its report page, and then times the window's own
// "全选" and "多选预览", the first in the process. The floor, also a process of its own, prepares
// each report alone once untimed and times the second preparation: what a later preview
// costs. Floor and figure processes alternate. Goal: the first preview within 1.3 times.
#include "Alternating.h"
#include "MergedPreview.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace Qt::StringLiterals;

const int Pairs = sizeOfRun(5, 1);
const QString FloorRole = u"--floor"_s;
const QString FigureRole = u"--figure"_s;

// One run in a process of its own: its milliseconds, as the child printed them.
double runChild(const QString &role, const QStringList &sizes)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{role} + sizes);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        stop(u"the %1 run failed"_s.arg(role));
    bool ok = false;
    const double ms = child.readAllStandardOutput().trimmed().split('\n').last().toDouble(&ok);
    if (!ok)
        stop(u"the %1 run printed no time"_s.arg(role));
    return ms;
}

// The child's run: the project made, then the floor's or the figure's time printed alone on
// the last line.
int runRole(const QString &role, int subProjects, int quotaRows)
{
    OpenProjectFixture project;
    const QStringList gcids = generateReportedSubProjects(project, subProjects, quotaRows);
    TfrmPrint window;
    const PageFormInput input = loadEveryReport(window, project, gcids);
    double ms = 0;
    if (role == FloorRole) {
        ReportsAlone alone(input.connection, gcids);
        alone.prepare();
        ms = elapsedMs([&] { alone.prepare(); });
    } else {
        window.show();
        QApplication::processEvents();
        ms = elapsedMs([&] {
            if (window.prepareEveryReport().pageCount() == 0)
                stop(u"the preview has no pages"_s);
        });
    }
    std::printf("%.3f\n", ms);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const QString role = !arguments.isEmpty() && arguments.first().startsWith(u"--"_s) ? arguments.takeFirst() : QString();
    const int quotaRows = arguments.size() > 0 ? std::max(500, arguments.at(0).toInt()) : sizeOfRun(1000, 500);
    const int subProjects = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : sizeOfRun(4, 1);
    if (!role.isEmpty())
        return runRole(role, subProjects, quotaRows);
    const QStringList sizes{QString::number(quotaRows), QString::number(subProjects)};
    AlternatingTimings timings;
    for (int pair = 0; pair < Pairs; ++pair) {
        const double floorMs = runChild(FloorRole, sizes);
        timings.addPair(floorMs, runChild(FigureRole, sizes));
    }
    std::printf("%d sub-projects of %d quota rows, each run in a fresh process\n", subProjects, quotaRows);
    timings.print("the first 多选预览 after the start, against a later preparation of each report alone");
    std::printf("goal: the first 多选预览 within 1.3x\n");
    return 0;
}
