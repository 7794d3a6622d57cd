#include "costing/reports/PageRenderer.h"
#include "costing/reports/ReportPreparation.h"
#include "costing/reports/TemplateFormat.h"
#include "costing/reports/WorkbookExport.h"

#include "PreparedPages.h"
#include "WorkbookReadBack.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// A detail table: a title across all columns, a two-level column header ("金额" over "单价"
// and "合价"), ruled rows and a footer with the page count. Columns: 序号 15 mm, 名称 60 mm,
// 单价 25 mm, 合价 25 mm.
const QByteArray DetailTable = QByteArrayLiteral(
    "kova-report version=1\n"
    "page width=210 height=120 margin-left=10 margin-top=10 margin-right=10 margin-bottom=10\n"
    "band kind=title height=10\n"
    "  memo name=Title x=0 y=0 w=125 h=10 text=\"[GCMC]明细表\" size=14 bold=yes align=center\n"
    "band kind=column-header height=12\n"
    "  memo name=hXH x=0 y=0 w=15 h=12 text=\"序号\" align=center frames=ltrb\n"
    "  memo name=hMC x=15 y=0 w=60 h=12 text=\"名称\" align=center frames=ltrb\n"
    "  memo name=hJE x=75 y=0 w=50 h=6 text=\"金额（元）\" align=center frames=ltrb\n"
    "  memo name=hDJ x=75 y=6 w=25 h=6 text=\"单价\" align=center frames=ltrb\n"
    "  memo name=hHJ x=100 y=6 w=25 h=6 text=\"合价\" align=center frames=ltrb\n"
    "band kind=master-data height=7\n"
    "  memo name=XH x=0 y=0 w=15 h=7 text=\"[XH]\" align=center frames=ltrb\n"
    "  memo name=MC x=15 y=0 w=60 h=7 text=\"[MC]\" frames=ltrb\n"
    "  memo name=fyJG1 x=75 y=0 w=25 h=7 text=\"[DJ]\" align=right frames=ltrb format=\"00.00\"\n"
    "  memo name=fyJE1 x=100 y=0 w=25 h=7 text=\"[HJ]\" align=right frames=ltrb format=\"00.00\"\n"
    "band kind=footer height=6\n"
    "  memo name=PageNo x=0 y=0 w=125 h=6 text=\"第[_PageNo]页 共[_wkt_TotalPages]页\" align=center\n");

PreparedReport detailPages(int rowCount, const QByteArray &layout = DetailTable)
{
    ReportRows rows{{u"XH"_s, u"MC"_s, u"DJ"_s, u"HJ"_s}, {}};
    for (int i = 1; i <= rowCount; ++i)
        rows.rows.append({i, u"电力电缆敷设 %1"_s.arg(i), 12.5 * i, 25.0 * i});
    return preparedPages(layout, rows);
}

QStringList filesIn(const QTemporaryDir &folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
}

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

} // namespace

TEST(ReportOutput, DrawsTextAndRuledLinesWhereThePageSaysSo)
{
    const PreparedReport report = detailPages(3);
    // Four pixels per millimetre.
    QImage image(840, 480, QImage::Format_RGB32);
    image.setDotsPerMeterX(4000);
    image.setDotsPerMeterY(4000);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(4, 4);
        drawPage(painter, report, report.pages[0]);
    }
    // The left rule of the table runs at x = 10 mm from the header (y 20 mm) down the rows.
    for (const int y : {90, 120, 150})
        EXPECT_TRUE(isDark(image.pixel(40, y))) << y;
    // Nothing outside the table and its footer.
    EXPECT_FALSE(isDark(image.pixel(20, 200)));
    EXPECT_FALSE(isDark(image.pixel(700, 200)));
    // The header cell "名称" (x 25..85 mm, y 20..32 mm) holds dark text pixels inside its frame.
    int dark = 0;
    for (int x = 110; x < 330; ++x) {
        for (int y = 85; y < 123; ++y)
            dark += isDark(image.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_GT(dark, 30);
}

namespace {

PreparedObject framed(QRectF rect, quint8 frames, double width = 0.5)
{
    PreparedObject object;
    object.rect = rect;
    object.editStyle().frames = frames;
    object.editStyle().frameWidth = width;
    return object;
}

PreparedPage pageOf(const QList<PreparedObject> &objects)
{
    PreparedPage page;
    page.objects = objects;
    return page;
}

FrameLine ruled(double x1, double y1, double x2, double y2, double width = 0.5)
{
    return {QLineF(x1, y1, x2, y2), width};
}

bool sameLines(QList<FrameLine> a, QList<FrameLine> b)
{
    const auto order = [](const FrameLine &l, const FrameLine &r) {
        return std::tuple(l.width, l.line.x1(), l.line.y1(), l.line.x2(), l.line.y2())
               < std::tuple(r.width, r.line.x1(), r.line.y1(), r.line.x2(), r.line.y2());
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].width != b[i].width || QLineF(a[i].line.p1(), b[i].line.p1()).length() > 1e-3
            || QLineF(a[i].line.p2(), b[i].line.p2()).length() > 1e-3)
            return false;
    }
    return true;
}

// The pixels a ruling inks, at four pixels per millimetre. Only whether a pixel is inked: how
// dark a line thinner than a pixel shows depends on how often it was drawn.
QImage inkedPixels(const std::function<void(QPainter &)> &rule)
{
    QImage image(840, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(4, 4);
        rule(painter);
    }
    QImage inked(image.size(), QImage::Format_Mono);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked.setPixel(x, y, image.pixel(x, y) == qRgb(255, 255, 255) ? 0 : 1);
    }
    return inked;
}

} // namespace

TEST(ReportOutput, FrameLinesAreRuledOnceAndJoinedWhereTheyRunOn)
{
    constexpr quint8 All = FrameLeft | FrameTop | FrameRight | FrameBottom;
    const struct {
        const char *what;
        QList<PreparedObject> objects;
        QList<FrameLine> lines;
    } cases[] = {
        {"a memo without frames", {framed({0, 0, 10, 5}, FrameNone)}, {}},
        {"some sides only", {framed({0, 0, 10, 5}, FrameLeft | FrameBottom)}, {ruled(0, 0, 0, 5), ruled(0, 5, 10, 5)}},
        {"two memos side by side share their middle side and join top and bottom",
         {framed({0, 0, 10, 5}, All), framed({10, 0, 20, 5}, All)},
         {ruled(0, 0, 0, 5), ruled(10, 0, 10, 5), ruled(30, 0, 30, 5), ruled(0, 0, 30, 0), ruled(0, 5, 30, 5)}},
        {"rows below one another join their sides and share the edge between",
         {framed({0, 0, 10, 5}, All), framed({0, 5, 10, 5}, All), framed({0, 10, 10, 5}, All)},
         {ruled(0, 0, 0, 15), ruled(10, 0, 10, 15), ruled(0, 0, 10, 0), ruled(0, 5, 10, 5), ruled(0, 10, 10, 10),
          ruled(0, 15, 10, 15)}},
        {"edges that differ in their last bits lie on one line",
         {framed({0, 0.1 + 0.2, 10, 5}, FrameTop), framed({10, 0.3, 10, 5}, FrameTop)}, {ruled(0, 0.3, 20, 0.3)}},
        {"a gap between two sides keeps them apart",
         {framed({0, 0, 10, 5}, FrameTop), framed({12, 0, 10, 5}, FrameTop)}, {ruled(0, 0, 10, 0), ruled(12, 0, 22, 0)}},
        {"a side inside a longer one is ruled by it",
         {framed({0, 0, 30, 5}, FrameTop), framed({10, 0, 5, 5}, FrameTop)}, {ruled(0, 0, 30, 0)}},
        {"sides of different widths are each ruled at their own",
         {framed({0, 0, 10, 5}, FrameRight, 0.5), framed({10, 0, 10, 5}, FrameLeft, 1.5)},
         {ruled(10, 0, 10, 5, 0.5), ruled(10, 0, 10, 5, 1.5)}},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(sameLines(frameLinesOf(pageOf(c.objects)), c.lines)) << c.what;
}

TEST(ReportOutput, JoinedFrameLinesInkTheSamePixelsAsEachMemosSides)
{
    const PreparedReport report = detailPages(3);
    for (const PreparedPage &page : report.pages) {
        const QImage joined = inkedPixels([&](QPainter &painter) { drawFrameLines(painter, page); });
        const QImage eachSide = inkedPixels([&](QPainter &painter) {
            for (const PreparedObject &object : page.objects) {
                PreparedPage alone;
                alone.objects = {object};
                drawFrameLines(painter, alone);
            }
        });
        EXPECT_EQ(joined, eachSide);
    }
}

TEST(ReportOutput, WritesEveryPageToAPdfFileAndNothingElse)
{
    const PreparedReport report = detailPages(30);
    ASSERT_EQ(report.pageCount(), 3);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"明细表.pdf"_s);
    QList<int> reported;
    QString error;
    const ExportOutcome outcome = exportPdf(report, path, [&](int done, int total) {
        EXPECT_EQ(total, 3);
        reported.append(done);
        return true;
    }, &error);
    ASSERT_EQ(outcome, ExportOutcome::Done) << qPrintable(error);
    EXPECT_EQ(reported, (QList<int>{0, 1, 2, 3}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains("/Count 3"));
    EXPECT_EQ(filesIn(folder), QStringList{u"明细表.pdf"_s});
}

TEST(ReportOutput, ACancelledOrFailedPdfLeavesNoFile)
{
    const PreparedReport report = detailPages(30);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"明细表.pdf"_s);
    const auto cancelAtSecondPage = [](int done, int) { return done < 1; };
    EXPECT_EQ(exportPdf(report, path, cancelAtSecondPage, nullptr), ExportOutcome::Cancelled);
    EXPECT_TRUE(filesIn(folder).isEmpty());

    QString error;
    EXPECT_EQ(exportPdf(report, folder.filePath(u"无此目录/a.pdf"_s), {}, &error), ExportOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(exportPdf(PreparedReport(), path, {}, &error), ExportOutcome::Failed);
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST(ReportOutput, WorkbookHasASheetPerWorksheetWithMergedHeadingsAndNumbers)
{
    PreparedReport report = detailPages(30);
    report.markWorksheetEnd(u"表三甲"_s);
    PreparedReport second = detailPages(2);
    second.markWorksheetEnd(u"表三甲"_s);
    ASSERT_TRUE(report.appendStream(second.toStream(), nullptr));

    QTemporaryDir folder;
    const QString path = folder.filePath(u"预算.xlsx"_s);
    QString error;
    ASSERT_EQ(exportWorkbook(report, path, {}, &error), ExportOutcome::Done) << qPrintable(error);
    EXPECT_EQ(filesIn(folder), QStringList{u"预算.xlsx"_s});

    Workbook workbook;
    ASSERT_TRUE(readWorkbook(path, workbook, &error)) << qPrintable(error);
    ASSERT_EQ(workbook.sheets.size(), 2);
    EXPECT_EQ(workbook.sheets[1].name, u"表三甲(2)"_s);
    const WorkbookSheet &sheet = workbook.sheets[0];
    EXPECT_EQ(sheet.name, u"表三甲"_s);
    EXPECT_EQ(sheet.cells.value(u"A1"_s).value, u"甲线路工程明细表"_s);
    EXPECT_TRUE(sheet.cells.value(u"A1"_s).bold);
    EXPECT_EQ(sheet.cells.value(u"C2"_s).value, u"金额（元）"_s);
    EXPECT_EQ(sheet.cells.value(u"D3"_s).value, u"合价"_s);
    for (const QString &range : {u"A1:D1"_s, u"A2:A3"_s, u"B2:B3"_s, u"C2:D2"_s})
        EXPECT_TRUE(sheet.mergedRanges.contains(range)) << qPrintable(range);
    // Row 4 is the first data row; its amounts are numbers in the two-decimal format.
    EXPECT_EQ(sheet.cells.value(u"B4"_s).value, u"电力电缆敷设 1"_s);
    EXPECT_TRUE(sheet.cells.value(u"D4"_s).isNumber);
    EXPECT_EQ(sheet.cells.value(u"D4"_s).value.toDouble(), 25.0);
    EXPECT_EQ(sheet.cells.value(u"D4"_s).numberFormat, u"0.00"_s);
    // The first page holds ten rows (32 mm down to the footer at 104 mm): rows 4 to 13; the
    // footer follows in row 14, without the gap above it, and the second page's header after it.
    EXPECT_EQ(sheet.cells.value(u"A13"_s).value, u"10"_s);
    EXPECT_EQ(sheet.cells.value(u"A14"_s).value, u"第1页 共3页"_s);
    EXPECT_EQ(sheet.cells.value(u"A15"_s).value, u"序号"_s);
    // Column widths follow the memo widths: 60 mm against 15 mm.
    EXPECT_NEAR(sheet.columnWidths.value(2) / sheet.columnWidths.value(1), 4.0, 0.6);
}

TEST(ReportOutput, WorkbookSheetPrintsOnTheReportsPages)
{
    // The detail table on an A4 sheet upright, as it stands on a short wide page, and on a
    // narrow page that it fits only where the characters are Calibri's.
    QByteArray upright = DetailTable;
    upright.replace("page width=210 height=120", "page width=210 height=297");
    QByteArray narrow = DetailTable;
    narrow.replace("page width=210 height=120", "page width=170 height=297");
    // Where Calibri is not installed, another suite measures column widths in its substitute's
    // digits, 9.33 pixels of DejaVu Sans against Calibri's 7, and the sheet is scaled for that.
    // The detail table's columns, 15, 60, 25 and 25 mm, are 472.4 pixels at 96 dots per inch;
    // stored with 5 pixels of padding each they are 492.4 / 7 = 70.3 digits, which DejaVu Sans
    // makes 656 pixels, 173.6 mm. The narrow page's 150 mm between its margins take 86 % at
    // most; the 190 mm of the A4 pages take it unshrunk. Shrinking much further than needed
    // would print smaller than need be.
    struct Case {
        QByteArray layout;
        int rows;
        QString orientation;
        QString paper;
        int smallestScale;
        int largestScale;
    } cases[] = {{DetailTable, 30, u"landscape"_s, u"0"_s, 100, 100},
                 {upright, 80, u"portrait"_s, u"9"_s, 100, 100},
                 {narrow, 80, u"portrait"_s, u"0"_s, 80, 86}};
    for (const Case &c : cases) {
        const PreparedReport report = detailPages(c.rows, c.layout);
        ASSERT_GE(report.pageCount(), 3);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"预算.xlsx"_s);
        QString error;
        ASSERT_EQ(exportWorkbook(report, path, {}, &error), ExportOutcome::Done) << qPrintable(error);
        Workbook workbook;
        ASSERT_TRUE(readWorkbook(path, workbook, &error)) << qPrintable(error);
        const WorkbookSheet &sheet = workbook.sheets.at(0);
        EXPECT_EQ(sheet.pageSetup.value(u"orientation"_s), c.orientation);
        EXPECT_EQ(sheet.pageSetup.value(u"paperSize"_s, u"0"_s), c.paper);
        // The margins are the page's: the memos start 10 mm from the left and the top edge, and
        // the room right of the 125 mm table is not taken for a margin wider than the left one.
        EXPECT_NEAR(sheet.pageSetup.value(u"left"_s).toDouble(), 10 / 25.4, 0.01);
        EXPECT_NEAR(sheet.pageSetup.value(u"top"_s).toDouble(), 10 / 25.4, 0.01);
        EXPECT_NEAR(sheet.pageSetup.value(u"right"_s).toDouble(), 10 / 25.4, 0.01);
        // The sheet is scaled, not fitted to the width, which would drop the page breaks.
        const int scale = sheet.pageSetup.value(u"scale"_s, u"100"_s).toInt();
        EXPECT_GE(scale, c.smallestScale);
        EXPECT_LE(scale, c.largestScale);
        EXPECT_NE(sheet.pageSetup.value(u"fitToPage"_s), u"1"_s);
        // A page ends before each page's column header: the first after the title, the two
        // header rows, ten or more rows and the footer.
        EXPECT_EQ(sheet.rowBreaks.size(), report.pageCount() - 1);
        for (const int row : sheet.rowBreaks) {
            EXPECT_EQ(sheet.cells.value(u"A%1"_s.arg(row + 1)).value, u"序号"_s) << row;
            EXPECT_NE(sheet.cells.value(u"A%1"_s.arg(row)).value.indexOf(u"页"_s), -1) << row;
        }
        EXPECT_TRUE(workbook.definedNames.contains(u"_xlnm.Print_Area"_s));
    }
}

TEST(ReportOutput, ACancelledOrFailedWorkbookLeavesNoFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"预算.xlsx"_s);
    const auto cancelAtOnce = [](int, int) { return false; };
    EXPECT_EQ(exportWorkbook(detailPages(3), path, cancelAtOnce, nullptr), ExportOutcome::Cancelled);
    EXPECT_TRUE(filesIn(folder).isEmpty());

    QString error;
    EXPECT_EQ(exportWorkbook(detailPages(3), folder.filePath(u"无此目录/a.xlsx"_s), {}, &error), ExportOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST(ReportOutput, WorksheetNamesAreMadeAcceptableToTheWorkbook)
{
    const QString longName = u"主要材料设备明细表"_s.repeated(4);
    PreparedReport report;
    for (const QString &name : {u"表/三:甲"_s, u"[汇总]"_s, longName, longName, QString()}) {
        PreparedReport one = detailPages(1);
        one.markWorksheetEnd(name);
        ASSERT_TRUE(report.appendStream(one.toStream(), nullptr));
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(u"预算.xlsx"_s);
    QString error;
    ASSERT_EQ(exportWorkbook(report, path, {}, &error), ExportOutcome::Done) << qPrintable(error);
    Workbook workbook;
    ASSERT_TRUE(readWorkbook(path, workbook, &error)) << qPrintable(error);
    QStringList names;
    for (const WorkbookSheet &sheet : workbook.sheets)
        names.append(sheet.name);
    // An empty mark ends no worksheet: the last page forms a sheet named after nothing.
    EXPECT_EQ(names, (QStringList{u"表_三_甲"_s, u"_汇总_"_s, longName.left(31), longName.left(28) + u"(2)"_s,
                                  u"报表"_s}));
}

// Cells alike in font, alignment, frames, wrapping and number format share one workbook format;
// cells that differ in any one of them get their own. Each object lies in its own column.
TEST(ReportOutput, WorkbookGivesEachCellStyleOneFormat)
{
    const auto numberIn = [](const QString &notation) {
        return [notation](PreparedObject &object) {
            object.number = 1234.5;
            object.editStyle().format = *DisplayFormat::fromNotation(notation);
        };
    };
    using Change = std::function<void(PreparedObject &)>;
    // The style group each object belongs to: the same group, the same format.
    const std::pair<int, Change> cases[] = {
        {0, [](PreparedObject &) {}},
        {0, [](PreparedObject &object) { object.text = u"另一段文字"_s; }},
        {1, [](PreparedObject &object) { object.editStyle().font.bold = true; }},
        {2, [](PreparedObject &object) { object.editStyle().font.italic = true; }},
        {3, [](PreparedObject &object) { object.editStyle().font.underline = true; }},
        {4, [](PreparedObject &object) { object.editStyle().font.pointSize = 12; }},
        {5, [](PreparedObject &object) { object.editStyle().font.family = u"Noto Serif CJK SC"_s; }},
        {6, [](PreparedObject &object) { object.editStyle().align = HorizontalAlign::Right; }},
        {7, [](PreparedObject &object) { object.editStyle().valign = VerticalAlign::Top; }},
        {8, [](PreparedObject &object) { object.editStyle().frames = FrameLeft; }},
        {9, [](PreparedObject &object) { object.editStyle().frames = FrameTop; }},
        {10, [](PreparedObject &object) { object.editStyle().wordWrap = false; }},
        {11, numberIn(u"00.00"_s)},
        {11, numberIn(u"00.00"_s)},
        {12, numberIn(u"00.000"_s)},
        // A number format on a text cell is no number format.
        {0, [](PreparedObject &object) { object.editStyle().format = *DisplayFormat::fromNotation(u"00.00"_s); }},
    };
    PreparedReport report;
    PreparedPage page;
    for (const auto &[group, change] : cases) {
        PreparedObject object;
        object.text = u"文字"_s;
        object.rect = QRectF(10 + 20 * double(page.objects.size()), 10, 20, 8);
        change(object);
        page.objects.append(object);
    }
    report.pages.append(page);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"样式.xlsx"_s);
    QString error;
    ASSERT_EQ(exportWorkbook(report, path, {}, &error), ExportOutcome::Done) << qPrintable(error);
    Workbook workbook;
    ASSERT_TRUE(readWorkbook(path, workbook, &error)) << qPrintable(error);
    ASSERT_EQ(workbook.sheets.size(), 1);
    const WorkbookSheet &sheet = workbook.sheets[0];
    QMap<int, int> styleOfGroup;
    QSet<int> styles;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString reference = QChar(u'A' + i) + u"1"_s;
        ASSERT_TRUE(sheet.cells.contains(reference)) << qPrintable(reference);
        const WorkbookCell &cell = sheet.cells[reference];
        const int group = cases[i].first;
        if (styleOfGroup.contains(group))
            EXPECT_EQ(cell.style, styleOfGroup[group]) << qPrintable(reference);
        else
            EXPECT_FALSE(styles.contains(cell.style)) << qPrintable(reference);
        styleOfGroup.insert(group, cell.style);
        styles.insert(cell.style);
    }
    EXPECT_EQ(sheet.cells[u"B1"_s].value, u"另一段文字"_s);
    EXPECT_TRUE(sheet.cells[u"M1"_s].isNumber);
    EXPECT_EQ(sheet.cells[u"M1"_s].value.toDouble(), 1234.5);
    EXPECT_EQ(sheet.cells[u"M1"_s].numberFormat, u"0.00"_s);
    EXPECT_EQ(sheet.cells[u"O1"_s].numberFormat, u"0.000"_s);
    EXPECT_TRUE(sheet.cells[u"C1"_s].bold);
}
