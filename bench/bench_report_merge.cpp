// 多选预览 of every listed report of a project of 20 sub-projects of 2,500 quota rows each, through
// the report window's own command ("全选", then "多选预览"), against the sum of preparing each
// report for each sub-project alone (the cover, the notes and the grand summary once); then the
// merged pages written to PDF as "导出PDF" writes them, against Qt drawing the same prepared pages
// straight into a QPdfWriter. Arguments: the quota rows of each sub-project, the sub-projects.
// Goals: the merged preview within 1.3 times the reports prepared alone; the PDF within 1.3 times.
#include "app/startup/ProgramFolder.h"
#include "core/data/uDM.h"
#include "costing/print/ReportSession.h"
#include "costing/print/uPrint.h"
#include "costing/reports/PageRenderer.h"

#include "Alternating.h"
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

// The floor: each report prepared alone, every one but the cover, the notes and the grand
// summary by a session of one sub-project.
class ReportsAlone
{
public:
    ReportsAlone(const QSqlDatabase &project, const QStringList &gcids)
    {
        m_whole = std::make_unique<ReportSession>(project, DM->acSys(), ReportSessionSettings::ofProgram(0, gcids));
        for (const QString &gcid : gcids)
            m_each.push_back(std::make_unique<ReportSession>(project, DM->acSys(), ReportSessionSettings::ofProgram(0, {gcid})));
        QString error;
        const std::optional<QList<CatalogueReport>> listed = m_whole->loadList(&error);
        if (!listed)
            stop(error);
        m_reports = *listed;
        for (const auto &session : m_each) {
            if (!session->loadList(&error))
                stop(error);
        }
    }

    int prepare()
    {
        int pages = 0;
        QString error;
        for (std::size_t p = 0; p < m_each.size(); ++p) {
            for (const CatalogueReport &report : m_reports) {
                const bool once = report.kind >= 1 && report.kind <= 3;
                if (once && p > 0)
                    continue;
                ReportSession &session = once ? *m_whole : *m_each[p];
                if (!session.choose(report, &error))
                    stop(error);
                pages += session.pages().pageCount();
            }
        }
        return pages;
    }

    qsizetype reportCount() const { return m_reports.size(); }

private:
    std::unique_ptr<ReportSession> m_whole;
    std::vector<std::unique_ptr<ReportSession>> m_each;
    QList<CatalogueReport> m_reports;
};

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
    QStringList gcids;
    for (const GeneratedSubProject &generated : generateCalculatedSubProjects(project, subProjects, quotaRows)) {
        const int gcid = generated.context.gcid;
        gcids.append(QString::number(gcid));
        // The haul distances and terrain shares the notes print, as the basic-information page keeps them.
        exec(project.document.connection(), u"delete from GCCS where GCID=? and csName in ('xxGDYL','xxDXBL')"_s, {gcid});
        exec(project.document.connection(),
             u"insert into GCCS(GCID,csName,csValue) values(?,'xxGDYL','0,5,0,0,0'),(?,'xxDXBL','100,0,0,0,0,0,0,0')"_s,
             {gcid, gcid});
    }
    if (!copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), AppPath + u"Report"_s))
        stop(u"cannot copy the report templates"_s);

    TfrmPrint window;
    PageFormInput input;
    input.connection = project.document.connection();
    input.GCID = gcids.first();
    input.GCIDList = &gcids;
    window.load(input);
    window.resize(1200, 800);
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
