// A detail budget of 5,000 quota rows on A4 landscape: preparing it from its template and
// writing it to PDF, against drawing the same cells (texts, grid lines, headers and page
// footers) directly with QPainter into QPdfWriter (goal within 3 times); and writing the
// prepared pages to PDF against Qt drawing the same prepared pages straight into a QPdfWriter
// (goal within 1.3 times). Prints the first run apart and the min and median of alternating
// pairs.
// Arguments: the number of rows (5,000), and a folder to keep the two PDFs in for looking at.
#include "costing/reports/PageRenderer.h"
#include "costing/reports/ReportPreparation.h"
#include "costing/reports/TemplateFormat.h"

#include "Alternating.h"
#include "DirectPdf.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace reports;

namespace {

const int Pairs = sizeOfRun(5, 1);
// Passed to runAlternately as the number of pairs for each of the three comparisons below.
constexpr double RowHeight = 6;
constexpr double HeaderHeight = 10;
constexpr double TitleHeight = 12;
constexpr double FooterHeight = 6;
constexpr double Margin = 10;

// One entry yields the template's header memo, its data memo and the position of the value in each
// row; amount marks columns drawn right-aligned with two decimals.
struct Column {
    const char *title;
    const char *field;
    double width;
    bool amount;
};

// The widths add up to 277, the printable width of landscape A4 (297 less two margins of 10), the
// width the title and footer memos span.
const Column Columns[] = {
    {"序号", "XH", 12, false},   {"编号", "BH", 24, false},   {"名称", "XMMC", 76, false},
    {"单位", "DW", 14, false},   {"数量", "SL", 18, true},    {"单价", "DJ", 22, true},
    {"合价", "HJ", 24, true},    {"人工", "RG", 22, true},    {"材料", "CL", 22, true},
    {"机械", "JX", 22, true},    {"主材", "ZC", 21, true},
};

// Header and data memos are made in the same loop so each data memo sits under its header; the
// data band is collected apart and appended after the header band.
QByteArray templateText()
{
    QByteArray text = "kova-report version=1\n"
                      "page width=210 height=297 orientation=landscape margin-left=10 margin-top=10 "
                      "margin-right=10 margin-bottom=10\n"
                      "band kind=title height=12\n"
                      "  memo name=Title x=0 y=0 w=277 h=12 text=\"[GCMC]安装工程预算表\" size=14 bold=yes align=center\n"
                      "band kind=column-header height=10\n";
    QByteArray data = "band kind=master-data height=6\n";
    // Running left edge: each memo starts where the previous ended, e.g. the third column at 12 +
    // 24 = 36.
    double x = 0;
    int n = 0;
    for (const Column &column : Columns) {
        ++n;
        text += QStringLiteral("  memo name=h%1 x=%2 y=0 w=%3 h=10 text=\"%4\" align=center frames=ltrb\n")
                    .arg(n).arg(x).arg(column.width).arg(QString::fromUtf8(column.title)).toUtf8();
        // The memo text names its field in brackets; amount columns also get right alignment and
        // the "00.00" format.
        data += QStringLiteral("  memo name=%1 x=%2 y=0 w=%3 h=6 text=\"[%1]\" size=9 frames=ltrb%4\n")
                    .arg(QString::fromUtf8(column.field)).arg(x).arg(column.width)
                    .arg(column.amount ? QStringLiteral(" align=right format=\"00.00\"") : QString())
                    .toUtf8();
        x += column.width;
    }
    return text + data
           + "band kind=footer height=6\n"
             "  memo name=PageNo x=0 y=0 w=277 h=6 text=\"第[_PageNo]页 共[_wkt_TotalPages]页\" align=center\n";
}

// Values are appended in Columns order, which drawDirectly relies on when it indexes a row by
// column. For i = 1: quantity 1.5, price 100 + 37 + 0.25 = 137.25, total 205.875; the last column
// is always 0.
ReportRows budgetRows(int count)
{
    ReportRows rows;
    for (const Column &column : Columns)
        rows.columns.append(QString::fromUtf8(column.field));
    for (int i = 1; i <= count; ++i) {
        // Ranges from 0.5 to 16.5, repeating every 17 rows.
        const double quantity = 0.5 + i % 17;
        const double price = 100 + (i * 37) % 900 + 0.25;
        rows.rows.append({i, QStringLiteral("JD7-%1").arg(i % 300), QStringLiteral("电力电缆敷设 截面240mm²以内 第%1段").arg(i),
                          QStringLiteral("100m"), quantity, price, quantity * price, price * 0.3, price * 0.5,
                          price * 0.2, 0.0});
    }
    return rows;
}

// Amounts get fixed two decimals, e.g. 1.5 becomes "1.50"; other values use their plain string
// form.
QString cellText(const QVariant &value, bool amount)
{
    return amount ? QString::number(value.toDouble(), 'f', 2) : value.toString();
}

// The text is inset by MemoPadding on every side while the frame covers the whole cell.
void drawCell(QPainter &painter, const QRectF &rect, const QString &text, Qt::Alignment alignment)
{
    painter.drawText(rect.adjusted(MemoPadding, MemoPadding, -MemoPadding, -MemoPadding),
                     static_cast<int>(alignment) | Qt::TextWordWrap, text);
    painter.drawRect(rect);
}

// The floor: the same page layout computed and drawn by hand.
void drawDirectly(const ReportRows &rows, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    // Zero margins put the painter's origin at the paper corner, so every position adds Margin by
    // hand.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    // 600 dots per inch over 25.4 mm per inch makes one logical unit one millimetre; the pen is
    // 0.5 pt converted to millimetres.
    painter.scale(600 / 25.4, 600 / 25.4);
    painter.setPen(QPen(Qt::black, 0.5 * 25.4 / 72));
    // 210 is the landscape page height; the footer starts at 194.
    const double bottom = 210 - Margin - FooterHeight;
    const auto rowsOnPage = [&](bool first) {
        const double top = Margin + (first ? TitleHeight : 0) + HeaderHeight;
        // First page: top 10 + 12 + 10 = 32, (194 − 32) / 6 = 27 rows; later pages: top 20, 29
        // rows. The small epsilon keeps an exact fit from being truncated one row short.
        return static_cast<int>((bottom - top) / RowHeight + 1e-9);
    };
    const int firstRows = rowsOnPage(true), laterRows = rowsOnPage(false);
    const int rowCount = static_cast<int>(rows.rows.size());
    // Ceiling division of the rows after the first page; 5,000 rows give 1 + ⌈4973 / 29⌉ = 173
    // pages.
    const int pages = 1 + (rowCount > firstRows ? (rowCount - firstRows + laterRows - 1) / laterRows : 0);
    QFont text(QStringLiteral("WenQuanYi Micro Hei"));
    QFont small = text;
    // Point sizes are divided by the painter's scale so the glyphs come out at 10, 9 and 14 points
    // after scaling.
    text.setPointSizeF(10 * 25.4 / 600);
    small.setPointSizeF(9 * 25.4 / 600);
    QFont title = text;
    title.setPointSizeF(14 * 25.4 / 600);
    title.setBold(true);
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        double y = Margin;
        if (page == 1) {
            painter.setFont(title);
            // The template's title with GCMC replaced as main's variable lookup replaces it.
            painter.drawText(QRectF(Margin, y, 277, TitleHeight), Qt::AlignCenter, QStringLiteral("甲工程安装工程预算表"));
            y += TitleHeight;
        }
        painter.setFont(text);
        double x = Margin;
        for (const Column &column : Columns) {
            drawCell(painter, QRectF(x, y, column.width, HeaderHeight), QString::fromUtf8(column.title), Qt::AlignCenter);
            x += column.width;
        }
        y += HeaderHeight;
        painter.setFont(small);
        // row carries over between pages; the loop ends at the page's quota or when the rows run
        // out.
        for (int onPage = 0; onPage < (page == 1 ? firstRows : laterRows) && row < rowCount; ++onPage, ++row) {
            x = Margin;
            for (int c = 0; c < int(std::size(Columns)); ++c) {
                const Qt::Alignment alignment = Columns[c].amount ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
                drawCell(painter, QRectF(x, y, Columns[c].width, RowHeight), cellText(rows.rows[row][c], Columns[c].amount),
                         alignment);
                x += Columns[c].width;
            }
            y += RowHeight;
        }
        painter.setFont(text);
        // The same text the template's footer memo produces from its page number and total page
        // count.
        painter.drawText(QRectF(Margin, bottom, 277, FooterHeight), Qt::AlignCenter,
                         QStringLiteral("第%1页 共%2页").arg(page).arg(pages));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is set, so the benchmark runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A non-numeric or non-positive argument gives toInt zero or less, clamped to one row.
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : sizeOfRun(5000, 100);
    const TemplateLoadResult loaded = parseTemplate(templateText(), QStringLiteral("bench"));
    // A template that fails to parse prints its error and ends with status 1 before anything is
    // timed.
    if (!loaded.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.error.toString()));
        return 1;
    }
    const ReportRows rows = budgetRows(count);
    // Only GCMC is answered; every other variable name yields no value.
    const VariableLookup variables = [](const QString &name) -> std::optional<QString> {
        return name == u"GCMC" ? std::optional<QString>(QStringLiteral("甲工程")) : std::nullopt;
    };
    // The temporary folder is deleted when main returns, so the PDFs stay only when a second
    // argument names a folder.
    QTemporaryDir temporary;
    const QDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    const QString enginePath = folder.filePath(QStringLiteral("engine.pdf"));
    const QString directPath = folder.filePath(QStringLiteral("direct.pdf"));

    int pages = 0;
    // This same lambda is the floor of both the first and the third comparison.
    const auto direct = [&] { drawDirectly(rows, directPath); };
    const AlternatingTimings prepare =
        runAlternately(Pairs, direct, [&] { pages = prepareReport(loaded.report, rows, variables).pageCount(); });
    // Preparation happens once outside the timing, so the second comparison times only the writing
    // of pages.
    const PreparedReport prepared = prepareReport(loaded.report, rows, variables);
    const PreparedReport settled = settledPages(prepared);
    const AlternatingTimings pdf = runAlternately(Pairs, [&] { drawPagesDirectly(settled, directPath); },
                                                  [&] { exportPdf(prepared, enginePath, {}, nullptr); });
    // Preparing and exporting together, against the same direct drawing: the figure the 3 times
    // goal is about.
    const AlternatingTimings engine = runAlternately(Pairs, direct, [&] {
        exportPdf(prepareReport(loaded.report, rows, variables), enginePath, {}, nullptr);
    });
    std::printf("detail budget of %d rows, %d pages; the floor draws the cells directly into QPdfWriter\n", count,
                pages);
    prepare.print("prepare pages");
    pdf.print("write prepared pages to PDF, against drawing the same pages straight into QPdfWriter");
    engine.print("prepare and write PDF");
    std::printf("goals: prepare and write PDF within 3x; write prepared pages within 1.3x\n");
    std::fflush(stdout);
    return 0;
}
