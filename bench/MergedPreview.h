#pragma once

// What the benchmarks of 多选预览 share: a project of generated sub-projects with the notes'
// parameters, the report window on it, and the floor, each report prepared alone.
#include "app/startup/ProgramFolder.h"
#include "core/data/uDM.h"
#include "costing/print/ReportSession.h"
#include "costing/print/uPrint.h"

#include "GeneratedProject.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include <memory>
#include <vector>

// count calculated sub-projects of quotaRows quota rows each, with the haul distances and
// terrain shares the notes print, and the report templates in the program folder; their keys.
inline QStringList generateReportedSubProjects(OpenProjectFixture &project, int count, int quotaRows)
{
    using namespace Qt::StringLiterals;
    QStringList gcids;
    for (const GeneratedSubProject &generated : generateCalculatedSubProjects(project, count, quotaRows)) {
        const int gcid = generated.context.gcid;
        gcids.append(QString::number(gcid));
        // As the basic-information page keeps them.
        exec(project.document.connection(), u"delete from GCCS where GCID=? and csName in ('xxGDYL','xxDXBL')"_s, {gcid});
        exec(project.document.connection(),
             u"insert into GCCS(GCID,csName,csValue) values(?,'xxGDYL','0,5,0,0,0'),(?,'xxDXBL','100,0,0,0,0,0,0,0')"_s,
             {gcid, gcid});
    }
    if (!copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), AppPath + u"Report"_s))
        stop(u"cannot copy the report templates"_s);
    return gcids;
}

// The report window on the project's sub-projects, as the project window opens it.
inline PageFormInput loadEveryReport(TfrmPrint &window, OpenProjectFixture &project, const QStringList &gcids)
{
    PageFormInput input;
    input.connection = project.document.connection();
    input.GCID = gcids.first();
    input.GCIDList = &gcids;
    window.load(input);
    window.resize(1200, 800);
    return input;
}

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

