// 多选预览 of every listed report of a project of 20 sub-projects of 2,500 quota rows each, through
// the report window's own command ("全选", then "多选预览"), against the sum of preparing each
// report for each sub-project alone (the cover, the notes and the grand summary once); then the
// merged pages written to PDF as "导出PDF" writes them, against Qt drawing the same prepared pages
// straight into a QPdfWriter. Arguments: the quota rows of each sub-project, the sub-projects.
// Goals: the merged preview within 1.3 times the reports prepared alone; the PDF within 1.3 times.
#include "core/data/uDM.h"
#include "costing/print/ReportSession.h"
#include "costing/print/uPrint.h"
#include "costing/reports/PageRenderer.h"

#include "Alternating.h"
#include "MergedPreview.h"
#include "DirectPdf.h"
#include "GeneratedProject.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

const int Pairs = sizeOfRun(5, 1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int quotaRows = quotaRowsArgument(argc, argv, sizeOfRun(2500, 500),
                                            "usage: bench_report_merge [quota rows of each sub-project, at least 500] "
                                            "[sub-projects]");
    const int subProjects = argc > 2 ? std::max(1, std::atoi(argv[2])) : sizeOfRun(20, 2);
    OpenProjectFixture project;
    const QStringList gcids = generateReportedSubProjects(project, subProjects, quotaRows);
    TfrmPrint window;
    const PageFormInput input = loadEveryReport(window, project, gcids);
    ReportsAlone alone(input.connection, gcids);

    int pagesAlone = 0;
    int pagesMerged = 0;
    const AlternatingTimings merge = runAlternately(Pairs, [&] { pagesAlone = alone.prepare(); },
                                                    [&] { pagesMerged = window.prepareEveryReport().pageCount(); });
    std::printf("%d sub-projects of %d quota rows, %lld reports listed: %d pages merged (%d prepared alone)\n",
                subProjects, quotaRows, static_cast<long long>(alone.reportCount()), pagesMerged, pagesAlone);
    merge.print("多选预览 of every report, against preparing each report alone");

    const reports::PreparedReport merged = window.prepareEveryReport();
    const reports::PreparedReport settled = settledPages(merged);
    QTemporaryDir folder;
    const QString exported = folder.filePath(u"exported.pdf"_s);
    const QString direct = folder.filePath(u"direct.pdf"_s);
    const AlternatingTimings pdf = runAlternately(Pairs, [&] { drawPagesDirectly(settled, direct); }, [&] {
        QString error;
        if (reports::exportPdf(merged, exported, {}, &error) != reports::ExportOutcome::Done)
            stop(error);
    });
    pdf.print("导出PDF of the merged pages, against drawing the same pages straight into QPdfWriter");
    std::printf("goals: 多选预览 within 1.3x; 导出PDF within 1.3x\n");
    return 0;
}
