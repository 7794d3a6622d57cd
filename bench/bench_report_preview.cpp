// The preview of a sub-project's installation detail budget in the report window, on a generated
// project of 5,000 quota rows (the first argument sets another count): the window's session
// prepares the shipped template's pages and the preview shows the first one. The floor reads the
// same rows, formats and measures every cell, breaks the rows into pages and draws the first
// page (texts and frames, as the template places them) directly with QPainter onto a page
// image. Prints the first run of each apart, then the ratio of pairs run alternately (goal
// within 2 times), and the memory the preview takes per row of the report at its peak (goal at
// most 6 KB) and keeps while it shows the pages.
#include "app/startup/ProgramFolder.h"
#include "core/data/SqlStatement.h"
#include "costing/print/ReportSession.h"
#include "costing/reports/ReportPreview.h"
#include "costing/reports/TemplateFormat.h"

#include "Alternating.h"
#include "GeneratedProject.h"

#include <QApplication>
#include <QFontMetricsF>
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

// The floor: the budget's rows as the report reads them, every cell formatted (numbers to two
// decimals) and measured (the wrapped height each stretching memo needs, which sets its row's
// height), the rows broken into pages by those heights, and the first page's cells drawn with
// their frames onto a page image, as the preview shows it.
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

    struct Drawn {
        int pages = 0;
        int rows = 0;
    };

    Drawn draw()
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
        QFont font(data->memos.first().font.family);
        font.setPointSizeF(data->memos.first().font.pointSize);
        const QFontMetricsF metrics(font);
        Drawn drawn{1, 0};
        double y = area.top();
        QList<std::pair<QRectF, QString>> firstPage;
        QStringList texts;
        while (query.next()) {
            ++drawn.rows;
            texts.clear();
            double height = data->height;
            for (int column = 0; column < data->memos.size(); ++column) {
                const reports::ReportMemo &memo = data->memos[column];
                const QVariant value = query.value(column);
                texts.append(memo.format.isNumber() ? QString::number(value.toDouble(), 'f', 2) : value.toString());
                const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, memo.rect.width() * PixelsPerMillimetre, 1e6),
                                                            Qt::TextWordWrap, texts.last());
                height = std::max(height, wrapped.height() / PixelsPerMillimetre + 2 * reports::MemoPadding);
            }
            if (y + height > area.bottom()) {
                y = area.top();
                ++drawn.pages;
            }
            for (int column = 0; drawn.pages == 1 && column < data->memos.size(); ++column) {
                const QRectF &rect = data->memos[column].rect;
                firstPage.append({QRectF(rect.left() + area.left(), y, rect.width(), height), texts[column]});
            }
            y += height;
        }
        drawFirstPage(font, firstPage);
        return drawn;
    }

private:
    void drawFirstPage(const QFont &font, const QList<std::pair<QRectF, QString>> &cells) const
    {
        const QSizeF size = m_template.page.pageSize();
        QImage page(qRound(size.width() * PixelsPerMillimetre), qRound(size.height() * PixelsPerMillimetre),
                    QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.scale(PixelsPerMillimetre, PixelsPerMillimetre);
        QFont scaled = font;
        scaled.setPointSizeF(font.pointSizeF() / PixelsPerMillimetre);
        painter.setFont(scaled);
        for (const auto &[cell, text] : cells) {
            painter.drawText(cell, Qt::AlignVCenter | Qt::TextWordWrap, text);
            painter.drawRect(cell);
        }
    }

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
    const DirectDrawing::Drawn drawn = direct.draw();
    const double before = residentMb();
    resetPeak();
    const int pages = previewOnce(session, report, preview);
    const double peak = peakMb();
    const double kept = residentMb();
    qsizetype objects = 0;
    for (const reports::PreparedPage &page : session.pages().pages)
        objects += page.objects.size();
    std::printf("sub-project of %d quota rows: the installation detail budget has %d rows, %d pages, %lld objects "
                "(the floor breaks them into %d pages)\n",
                quotaRows, drawn.rows, pages, static_cast<long long>(objects), drawn.pages);
    std::printf("memory of the first preview: peak %.1f MB above before (%.2f KB per report row), kept %.1f MB "
                "while shown (%.2f KB per report row)\n",
                peak - before, (peak - before) * 1024 / drawn.rows, kept - before, (kept - before) * 1024 / drawn.rows);
    const AlternatingTimings timings =
        runAlternately(Pairs, [&] { direct.draw(); }, [&] { previewOnce(session, report, preview); });
    timings.print("preview (prepare and show the first page) against drawing every cell directly");
    std::printf("goals: preview within 2x the floor; at most 6 KB per report row at the peak\n");
    return 0;
}
