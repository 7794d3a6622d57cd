// The preview of a sub-project's installation detail budget in the report window, on a generated
// project of 5,000 quota rows (the first argument sets another count): the window's session
// prepares the shipped template's pages and the preview shows the first one. The floor reads the
// same rows and draws every cell of every page (texts and frames, as the template places them)
// directly with QPainter onto a page image. Prints the first run of each apart, then the ratio
// of pairs run alternately (goal within 2 times), and the memory the preview takes per quota row
// at its peak (goal at most 6 KB) and keeps while it shows the pages.
#include "app/startup/ProgramFolder.h"
#include "core/data/SqlStatement.h"
#include "costing/print/ReportSession.h"
#include "costing/reports/ReportPreview.h"
#include "costing/reports/TemplateFormat.h"

#include "Alternating.h"
#include "GeneratedProject.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>

#include <cstdio>

namespace {

using namespace Qt::StringLiterals;

const int Pairs = sizeOfRun(5, 1);
constexpr int DetailBudgetOfInstallation = 16;
constexpr double PixelsPerMillimetre = 96 / 25.4;

CatalogueReport detailBudget(ReportSession &session)
{
    QString error;
    const std::optional<QList<CatalogueReport>> reports = session.loadList(&error);
    if (!reports)
        stop(error);
    for (const CatalogueReport &report : *reports) {
        if (report.kind == DetailBudgetOfInstallation)
            return report;
    }
    stop(u"the detail budget of the installation sheet is not listed"_s);
}

// What the report window does when the report is chosen: prepare, hand the pages to the
// preview, show the first page.
int previewOnce(ReportSession &session, const CatalogueReport &report, reports::ReportPreview &preview)
{
    QString error;
    if (!session.choose(report, &error))
        stop(error);
    preview.setReport(session.pages());
    preview.viewport()->grab();
    return preview.pageCount();
}

// The floor: the budget's rows as the report reads them, every cell of every page drawn with
// its frame where the template places it, one row height each.
class DirectDrawing
{
public:
    DirectDrawing(const QSqlDatabase &db, int gcid, const QString &templatePath) : m_db(db), m_gcid(gcid)
    {
        const reports::TemplateLoadResult loaded = reports::loadTemplateFile(templatePath);
        if (!loaded.ok)
            stop(loaded.error.toString());
        m_template = loaded.report;
    }

    int draw()
    {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        QString error;
        if (!runStatement(query,
                          u"select XH,BZYJ,XMMC,DW,SL,SBJG,ZCJG,DEJJ,QZGZ,HJ_SB,HJ_ZC,HJ_FYJE,HJ_QZGZ from pYSB "
                          "where GCID=? and ZLB=2 order by HFPX,PX"_s,
                          {m_gcid}, &error))
            stop(error);
        const reports::ReportBand *data = m_template.band(reports::BandKind::MasterData);
        const QRectF area = m_template.page.printableRect();
        const QSizeF size = m_template.page.pageSize();
        QImage page(qRound(size.width() * PixelsPerMillimetre), qRound(size.height() * PixelsPerMillimetre),
                    QImage::Format_RGB32);
        QPainter painter(&page);
        painter.scale(PixelsPerMillimetre, PixelsPerMillimetre);
        QFont font(data->memos.first().font.family);
        font.setPointSizeF(data->memos.first().font.pointSize);
        painter.setFont(font);
        int pages = 1;
        double y = area.top();
        page.fill(Qt::white);
        while (query.next()) {
            if (y + data->height > area.bottom()) {
                page.fill(Qt::white);
                y = area.top();
                ++pages;
            }
            for (int column = 0; column < data->memos.size(); ++column) {
                const QRectF cell = data->memos[column].rect.translated(area.left(), y);
                painter.drawText(cell, Qt::AlignVCenter | Qt::TextWordWrap, query.value(column).toString());
                painter.drawRect(cell);
            }
            y += data->height;
        }
        return pages;
    }

private:
    QSqlDatabase m_db;
    int m_gcid;
    reports::ReportTemplate m_template;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int quotaRows = quotaRowsArgument(argc, argv, 5000, "usage: bench_report_preview [quota rows, at least 500]");
    OpenProjectFixture project;
    const GeneratedSubProject generated = generateCalculatedSubProject(project, quotaRows);

    if (!copyMissingFiles(QStringLiteral(KOVA_PROGRAM_DIR "/Report"), project.program.appPath() + u"Report"_s))
        stop(u"cannot copy the report templates"_s);
    ReportSessionSettings settings;
    settings.appPath = project.program.appPath();
    settings.gcids = {QString::number(generated.context.gcid)};
    settings.amountDecimals = 2;
    ReportSession session(generated.context.connection, project.program.dm().acSys(), settings);
    const CatalogueReport report = detailBudget(session);
    reports::ReportPreview preview;
    preview.resize(1200, 800);
    DirectDrawing direct(generated.context.connection, generated.context.gcid, session.templatePath(report.name));

    // The fonts are set up by the first drawing, which the memory of the preview leaves out.
    const int directPages = direct.draw();
    const double before = residentMb();
    resetPeak();
    const int pages = previewOnce(session, report, preview);
    const double peak = peakMb();
    const double kept = residentMb();
    qsizetype objects = 0;
    for (const reports::PreparedPage &page : session.pages().pages)
        objects += page.objects.size();
    std::printf("sub-project of %d quota rows: the installation detail budget has %d pages, %lld objects (floor "
                "draws %d pages)\n",
                quotaRows, pages, static_cast<long long>(objects), directPages);
    std::printf("memory of the first preview: peak %.1f MB above before (%.2f KB per quota row), kept %.1f MB "
                "while shown (%.2f KB per quota row)\n",
                peak - before, (peak - before) * 1024 / quotaRows, kept - before, (kept - before) * 1024 / quotaRows);
    const AlternatingTimings timings =
        runAlternately(Pairs, [&] { direct.draw(); }, [&] { previewOnce(session, report, preview); });
    timings.print("preview (prepare and show the first page) against drawing every cell directly");
    std::printf("goals: preview within 2x drawing directly; at most 6 KB per quota row at the peak\n");
    return 0;
}
