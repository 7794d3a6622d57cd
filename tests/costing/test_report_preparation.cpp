/*
 * Checks that prepareReport turns a template, parsed from text or loaded from a shipped file, plus
 * rows and a variable lookup into laid-out pages. It covers where bands land, page breaks, how
 * placeholders and fields resolve, how values are formatted, shared memo styles, stretching,
 * merging and where drawn text ends up. The helpers in the anonymous namespace load a template,
 * build rows, answer project variables and find a page's objects by memo name. inkOf renders a
 * single object through drawPage into an image so its ink can be measured. A parameterised suite
 * checks DisplayFormat notations on their own.
 */
#include "core/settings/ConfigSettings.h"
#include "costing/reports/PageRenderer.h"
#include "costing/reports/ReportPreparation.h"
#include "costing/reports/TemplateFormat.h"

#include <QImage>
#include <QPainter>
#include <QtMath>

#include <gtest/gtest.h>

using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// A page 100 mm high with 10 mm margins leaves 80 mm: the first page holds the title (10), the
// page header (5), the column header (8) and, above the footer (5), five rows of 10 mm;
// later pages hold six rows under the page header and column header.
const QByteArray SmallReport = QByteArrayLiteral(
    "kova-report version=1\n"
    "page width=210 height=100 margin-left=10 margin-top=10 margin-right=10 margin-bottom=10\n"
    "band kind=page-header height=5\n"
    "  memo name=Head x=0 y=0 w=190 h=5 text=\"[GCMC]\"\n"
    "band kind=title height=10\n"
    "  memo name=Title x=0 y=0 w=190 h=10 text=\"[GCMC]预算表\"\n"
    "band kind=column-header height=8\n"
    "  memo name=H1 x=0 y=0 w=30 h=8 text=\"序号\" frames=ltrb\n"
    "band kind=master-data height=10\n"
    "  memo name=XH x=0 y=0 w=30 h=10 text=\"[XH]\" frames=ltrb\n"
    "  memo name=HJ x=30 y=0 w=40 h=10 text=\"[hj]\" format=\"00.00\" frames=ltrb\n"
    "band kind=summary height=10\n"
    "  memo name=Total x=0 y=0 w=70 h=10 text=\"合计 [ZJ] [missing]\" format=\"00\"\n"
    "band kind=footer height=5\n"
    "  memo name=PageNo x=0 y=0 w=190 h=5 text=\"第[_PageNo]页 共[_wkt_TotalPages]页\"\n");

// A failed parse only records a non-fatal expectation with the parser's error text and still
// returns the report, so the calling test goes on and fails on its own later assertions.
ReportTemplate load(const QByteArray &text)
{
    const TemplateLoadResult loaded = parseTemplate(text, QStringLiteral("test"));
    EXPECT_TRUE(loaded.ok) << qPrintable(loaded.error.toString());
    return loaded.report;
}

// Columns XH and HJ; row i holds the text i and the number i × 1.5, so row 2 is "2" and 3.0. A
// count of 0 gives the columns with no rows.
ReportRows numberedRows(int count)
{
    ReportRows rows{{QStringLiteral("XH"), QStringLiteral("HJ")}, {}};
    for (int i = 1; i <= count; ++i)
        rows.rows.append({QString::number(i), i * 1.5});
    return rows;
}

// Only GCMC and ZJ have values; any other name gives nullopt, which the summary check below shows
// as empty text where "[missing]" stood.
std::optional<QString> projectVariables(const QString &name)
{
    if (name == u"GCMC")
        return QStringLiteral("甲变电站");
    if (name == u"ZJ")
        return QStringLiteral("1234.5");
    return std::nullopt;
}

// Pointers into page.objects in page order, valid only while that page's object list is left
// unchanged.
QList<const PreparedObject *> objectsNamed(const PreparedPage &page, const QString &name)
{
    QList<const PreparedObject *> found;
    for (const PreparedObject &object : page.objects) {
        if (object.style().name == name)
            found.append(&object);
    }
    return found;
}

// Reads displayText rather than the stored text, because the total-pages placeholder stays in the
// object and is resolved against the report only when shown.
QStringList textsOf(const PreparedReport &report, const PreparedPage &page, const QString &name)
{
    QStringList texts;
    for (const PreparedObject *object : objectsNamed(page, name))
        texts.append(report.displayText(*object));
    return texts;
}

// Where the text of an object drawn alone (without frames) leaves ink, in millimetres of its
// page, drawn at a resolution; null when it leaves none.
QRectF inkOf(const PreparedObject &object, int dpi)
{
    // Frames are switched off on a copy so only the text's pixels count; frames lying on the
    // cell's edges would otherwise always reach the rectangle being checked.
    PreparedObject bare = object;
    bare.editStyle().frames = FrameNone;
    // A one-page report holding just this object, so drawPage paints nothing else into the image.
    PreparedReport alone;
    alone.pages.append(PreparedPage());
    alone.pages[0].objects.append(bare);
    // 10 mm of extra room on every side lets ink that spills out of the cell still be caught,
    // which the containment check relies on.
    const QRectF area = object.rect.adjusted(-10, -10, 10, 10);
    const double dotsPerMillimetre = dpi / 25.4;
    // Pixel size of the area rounded up; a 30 × 10 mm cell gives a 50 × 30 mm area, which at 96
    // dpi (3.78 dots/mm) becomes 189 × 114 pixels.
    QImage image(qCeil(area.width() * dotsPerMillimetre), qCeil(area.height() * dotsPerMillimetre),
                 QImage::Format_RGB32);
    // Gives the image the chosen resolution (96 dpi becomes 3780 dots per metre), which the
    // painter uses to size fonts, so text lays out as it would on that device.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    // Scaling first makes the translation count in millimetres, so page coordinates map onto the
    // image with the area's top-left corner at pixel 0,0.
    painter.scale(dotsPerMillimetre, dotsPerMillimetre);
    painter.translate(-area.topLeft());
    drawPage(painter, alone, alone.pages[0]);
    painter.end();
    QRect ink;
    // Every pixel darker than mid-gray counts as ink; uniting 1-pixel rectangles grows their
    // bounding box.
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    // No dark pixel at all gives a null rectangle, which the caller treats as a failure.
    if (ink.isNull())
        return {};
    // Converts the pixel box back to page millimetres: divide by the dots per millimetre, then
    // offset by the area's top-left corner.
    return QRectF(area.topLeft() + QPointF(ink.left(), ink.top()) / dotsPerMillimetre,
                  QSizeF(ink.width(), ink.height()) / dotsPerMillimetre);
}

} // namespace

TEST(ReportPreparation, BreaksPagesAndRepeatsHeadersOnEveryPage)
{
    // Twelve rows split 5, 6 and 1 over three pages, going by the layout described above
    // SmallReport.
    const PreparedReport report = prepareReport(load(SmallReport), numberedRows(12), projectVariables);
    ASSERT_EQ(report.pageCount(), 3);
    // The report's tag is the page count that resolves the total-pages placeholder.
    EXPECT_EQ(report.tag, 3);
    const QStringList expectedRows[] = {
        {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s},
        {u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s},
        {u"12"_s}};
    for (int i = 0; i < 3; ++i) {
        const PreparedPage &page = report.pages[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(page.size, QSizeF(210, 100));
        EXPECT_EQ(textsOf(report, page, u"XH"_s), expectedRows[i]);
        EXPECT_EQ(textsOf(report, page, u"Head"_s), QStringList{u"甲变电站"_s});
        EXPECT_EQ(objectsNamed(page, u"H1"_s).size(), 1);
        EXPECT_EQ(textsOf(report, page, u"PageNo"_s), QStringList{QStringLiteral("第%1页 共3页").arg(i + 1)});
        // The footer sits at 100 − 10 − 5 = 85 on every page, against the bottom margin, not under
        // the last row.
        EXPECT_EQ(objectsNamed(page, u"PageNo"_s).first()->rect, QRectF(10, 85, 190, 5));
    }
    EXPECT_EQ(textsOf(report, report.pages[0], u"Title"_s), QStringList{u"甲变电站预算表"_s});
    EXPECT_TRUE(objectsNamed(report.pages[1], u"Title"_s).isEmpty());
    // Title 10..20, page header 20..25, column header 25..33, first row 33..43; on page 2 the
    // column header follows the page header directly.
    EXPECT_EQ(objectsNamed(report.pages[0], u"Title"_s).first()->rect, QRectF(10, 10, 190, 10));
    EXPECT_EQ(objectsNamed(report.pages[0], u"Head"_s).first()->rect, QRectF(10, 20, 190, 5));
    EXPECT_EQ(objectsNamed(report.pages[0], u"XH"_s).first()->rect, QRectF(10, 33, 30, 10));
    // From page 2 on, the page header takes 10..15, so the column header runs 15..23 and the first
    // row starts at 23.
    EXPECT_EQ(objectsNamed(report.pages[1], u"H1"_s).first()->rect, QRectF(10, 15, 30, 8));
    EXPECT_EQ(objectsNamed(report.pages[1], u"XH"_s).first()->rect, QRectF(10, 23, 30, 10));
    // Page 3: page header 10..15, column header 15..23, row 12 at 23..33, then the summary at
    // 33..43.
    EXPECT_EQ(objectsNamed(report.pages[2], u"Total"_s).first()->rect, QRectF(10, 33, 70, 10));
    // Format "00" rounds ZJ's 1234.5 to 1235, and [missing], having no value, leaves nothing after
    // the space.
    EXPECT_EQ(textsOf(report, report.pages[2], u"Total"_s), QStringList{u"合计 1235 "_s});
}

TEST(ReportPreparation, ASummaryThatNoLongerFitsMovesToANewPage)
{
    // Eleven rows fill pages 1 and 2 exactly; the summary goes onto a third page.
    const PreparedReport report = prepareReport(load(SmallReport), numberedRows(11), projectVariables);
    // Page 1 ends its rows at 83 and page 2 also at 83, so a 10 mm summary would run past the
    // footer at 85.
    ASSERT_EQ(report.pageCount(), 3);
    EXPECT_TRUE(objectsNamed(report.pages[2], u"XH"_s).isEmpty());
    // Top 15 puts the summary straight under the page header (10..15), with no column header above
    // it on a page without rows.
    EXPECT_EQ(objectsNamed(report.pages[2], u"Total"_s).first()->rect.top(), 15.0);
    EXPECT_EQ(textsOf(report, report.pages[2], u"PageNo"_s), QStringList{u"第3页 共3页"_s});
}

// Only the template's placeholder is the page count: a value that reads like it is shown as it
// stands, drawn, in the pages' stream and moved into a merged preview.
TEST(ReportPreparation, TheTotalPagesPlaceholderIsTheTemplatesNotTheValues)
{
    // The row's own text is spelled like the placeholder but in a different case; it must come out
    // exactly as it stands.
    const QString lookalike = u"[_WKT_TotalPages]"_s;
    ReportRows rows = numberedRows(7);
    rows.rows[0][0] = lookalike;
    PreparedReport report = prepareReport(load(SmallReport), rows, projectVariables);
    // Seven rows: five on page 1, two on page 2 at 23..43, and the summary fits at 43..53.
    ASSERT_EQ(report.pageCount(), 2);
    EXPECT_EQ(textsOf(report, report.pages[0], u"XH"_s).first(), lookalike);
    EXPECT_EQ(textsOf(report, report.pages[1], u"PageNo"_s), QStringList{u"第2页 共2页"_s});

    PreparedReport loaded;
    // Round trip through the stream: the literal text and the placeholder's page count both
    // survive.
    ASSERT_TRUE(loaded.loadStream(report.toStream(), nullptr));
    EXPECT_EQ(textsOf(loaded, loaded.pages[0], u"XH"_s).first(), lookalike);
    EXPECT_EQ(textsOf(loaded, loaded.pages[1], u"PageNo"_s), QStringList{u"第2页 共2页"_s});

    // A one-page report with the two-page report appended after it.
    PreparedReport merged = prepareReport(load(SmallReport), numberedRows(1), projectVariables);
    merged.appendPages(std::move(report));
    // After the merge the tag becomes 3. The first page's placeholder follows it, while the
    // appended pages still show their own "共2页".
    merged.setTagToPageCount();
    ASSERT_EQ(merged.pageCount(), 3);
    EXPECT_EQ(textsOf(merged, merged.pages[0], u"PageNo"_s), QStringList{u"第1页 共3页"_s});
    EXPECT_EQ(textsOf(merged, merged.pages[1], u"XH"_s).first(), lookalike);
    EXPECT_EQ(textsOf(merged, merged.pages[2], u"PageNo"_s), QStringList{u"第2页 共2页"_s});
}

TEST(ReportPreparation, WithoutRowsGivesTheFixedBandsOnOnePage)
{
    // No rows and no variable lookup: the fixed bands still make one page, and [GCMC] in the title
    // resolves to nothing.
    const PreparedReport report = prepareReport(load(SmallReport), numberedRows(0), {});
    ASSERT_EQ(report.pageCount(), 1);
    EXPECT_TRUE(objectsNamed(report.pages[0], u"XH"_s).isEmpty());
    EXPECT_EQ(textsOf(report, report.pages[0], u"Title"_s), QStringList{u"预算表"_s});
}

TEST(ReportPreparation, FieldsShowInTheMemoFormatAndKeepTheirNumber)
{
    const PreparedReport report = prepareReport(load(SmallReport), numberedRows(2), projectVariables);
    const QList<const PreparedObject *> amounts = objectsNamed(report.pages[0], u"HJ"_s);
    ASSERT_EQ(amounts.size(), 2);
    // The memo's format "00.00" gives the shown text, 1 × 1.5 as "1.50" and 2 × 1.5 as "3.00",
    // while number keeps the raw value.
    EXPECT_EQ(amounts[0]->text, u"1.50"_s);
    EXPECT_EQ(amounts[1]->text, u"3.00"_s);
    EXPECT_EQ(amounts[1]->number, 3.0);
    // Texts that mix fields and literals carry no number.
    EXPECT_FALSE(objectsNamed(report.pages[0], u"Total"_s).first()->number.has_value());
}

// Every object a memo places, on any page, holds the one style the memo gives (a merged
// preview keeps hundreds of thousands); a style changed on one object stays that object's own.
TEST(ReportPreparation, ObjectsOfOneMemoShareItsStyleUntilOneIsChanged)
{
    // Thirteen rows make 5 + 6 + 2, so the first and last HJ objects lie two pages apart.
    PreparedReport report = prepareReport(load(SmallReport), numberedRows(13), projectVariables);
    ASSERT_EQ(report.pageCount(), 3);
    const PreparedObject &first = *objectsNamed(report.pages[0], u"HJ"_s).first();
    const PreparedObject &last = *objectsNamed(report.pages[2], u"HJ"_s).last();
    // Same address: objects from one memo hold one style object, not copies.
    EXPECT_EQ(&first.style(), &last.style());
    EXPECT_EQ(first.style().name, u"HJ"_s);
    EXPECT_EQ(first.style().band, BandKind::MasterData);
    EXPECT_EQ(first.style().frames, quint8(FrameAll));
    EXPECT_EQ(first.style().format.notation(), u"00.00"_s);
    EXPECT_NE(&first.style(), &objectsNamed(report.pages[0], u"XH"_s).first()->style());

    // The page-number footer is each page's last object, which the next assertion guards.
    PreparedObject &changed = report.pages[1].objects.last();
    ASSERT_EQ(changed.style().name, u"PageNo"_s);
    const PreparedObject &otherPageNo = report.pages[0].objects.last();
    ASSERT_EQ(&changed.style(), &otherPageNo.style());
    // editStyle gives this object a style of its own before the change, so the other page's footer
    // keeps the shared, unchanged one.
    changed.editStyle().font.bold = true;
    EXPECT_TRUE(changed.style().font.bold);
    EXPECT_FALSE(otherPageNo.style().font.bold);
    EXPECT_NE(&changed.style(), &otherPageNo.style());
}

// A zero in a column that means nothing for the row (the quantity of a title row) is left
// blank, also when its format shows it as 0.00; a memo without the option keeps its 0.
TEST(ReportPreparation, ABlankZeroMemoLeavesANumberShownAsZeroBlank)
{
    const ReportTemplate report = load(QByteArrayLiteral(
        "kova-report version=1\n"
        "band kind=master-data height=6\n"
        "  memo name=Quantity x=0 y=0 w=20 h=6 text=\"[SL]\" format=\"00.00\" blank-zero=yes\n"
        "  memo name=Amount x=20 y=0 w=20 h=6 text=\"[SL]\" format=\"00.00\"\n"));
    // 0.0, 0.004 and -0.004 all show as 0.00, and "0" is a string; "text" and a null value cover
    // what is not a number.
    const ReportRows rows{{u"SL"_s}, {{0.0}, {0.004}, {-0.004}, {0.5}, {u"0"_s}, {u"text"_s}, {QVariant()}}};
    const PreparedReport prepared = prepareReport(report, rows, {});
    ASSERT_EQ(prepared.pageCount(), 1);
    // With blank-zero, everything shown as zero goes blank, the string "0" included; "text" passes
    // through, and null is empty either way.
    EXPECT_EQ(textsOf(prepared, prepared.pages[0], u"Quantity"_s),
              (QStringList{u""_s, u""_s, u""_s, u"0.50"_s, u""_s, u"text"_s, u""_s}));
    EXPECT_EQ(textsOf(prepared, prepared.pages[0], u"Amount"_s),
              (QStringList{u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.50"_s, u"0.00"_s, u"text"_s, u""_s}));
    const QList<const PreparedObject *> quantities = objectsNamed(prepared.pages[0], u"Quantity"_s);
    EXPECT_FALSE(quantities[0]->number.has_value()); // a workbook gets an empty cell, not 0
    EXPECT_EQ(quantities[3]->number, 0.5);
}

TEST(ReportPreparation, MergesOrSuppressesRepeatedValuesWithinAPage)
{
    const ReportTemplate report = load(QByteArrayLiteral(
        "kova-report version=1\n"
        "band kind=master-data height=6\n"
        "  memo name=Kind x=0 y=0 w=20 h=6 text=\"[LB]\" merge=yes\n"
        "  memo name=Unit x=20 y=0 w=20 h=6 text=\"[DW]\" suppress=yes\n"));
    // The first three rows share the kind 材料; units run t, t, m, m.
    const ReportRows rows{{u"LB"_s, u"DW"_s},
                          {{u"材料"_s, u"t"_s}, {u"材料"_s, u"t"_s}, {u"材料"_s, u"m"_s}, {u"机械"_s, u"m"_s}}};
    const PreparedReport prepared = prepareReport(report, rows, {});
    ASSERT_EQ(prepared.pageCount(), 1);
    const QList<const PreparedObject *> kinds = objectsNamed(prepared.pages[0], u"Kind"_s);
    ASSERT_EQ(kinds.size(), 2);
    // Merge turns the three equal Kind cells in a row into one object 3 × 6 = 18 mm tall, followed
    // by 机械 at 28.
    EXPECT_EQ(kinds[0]->rect, QRectF(10, 10, 20, 18));
    EXPECT_EQ(kinds[1]->rect, QRectF(10, 28, 20, 6));
    // Suppress keeps one object per row but blanks a unit equal to the previous row's.
    EXPECT_EQ(textsOf(prepared, prepared.pages[0], u"Unit"_s), (QStringList{u"t"_s, u""_s, u"m"_s, u""_s}));
}

TEST(ReportPreparation, AStretchingMemoGrowsItsBandAndPushesTheNextRowDown)
{
    const ReportTemplate report = load(QByteArrayLiteral(
        "kova-report version=1\n"
        "band kind=master-data height=6\n"
        "  memo name=Name x=0 y=0 w=20 h=6 text=\"[MC]\" stretch=yes frames=ltrb\n"
        "  memo name=Code x=20 y=0 w=20 h=6 text=\"[MC]\" frames=ltrb\n"));
    // The first name has four lines; the second is short.
    const ReportRows rows{{u"MC"_s}, {{u"第一行\n第二行\n第三行\n第四行"_s}, {u"短"_s}}};
    const PreparedReport prepared = prepareReport(report, rows, {});
    const QList<const PreparedObject *> names = objectsNamed(prepared.pages[0], u"Name"_s);
    const QList<const PreparedObject *> codes = objectsNamed(prepared.pages[0], u"Code"_s);
    ASSERT_EQ(names.size(), 2);
    // The stretching memo grows past two rows' height, while Code in the same band keeps its 6 mm.
    EXPECT_GT(names[0]->rect.height(), 12.0);
    EXPECT_EQ(codes[0]->rect.height(), 6.0);
    // The next row starts where the stretched one ends, and the short row returns to the band's 6
    // mm.
    EXPECT_EQ(names[1]->rect.top(), names[0]->rect.bottom());
    EXPECT_EQ(names[1]->rect.height(), 6.0);
}

// Adjusted quotas' long names in the shipped detail budget of either template set: a row grows
// to the lines its name takes, and every line lies inside the cell, drawn as on screen and as in
// a PDF.
TEST(ReportPreparation, AdjustedQuotaNamesPrintInsideTheirRows)
{
    const QStringList names{u"主变压器安装 110kV 50MVA以内(人工×1.2)"_s,
                            u"主变压器安装 110kV 50MVA以内(人工×1.2,材料×1.1,机械×1.05,定额×0.95)"_s};
    // The second name is longer, so it wraps to more lines in the name column.
    ReportRows rows{{u"XH"_s, u"BZYJ"_s, u"XMMC"_s, u"DW"_s, u"SL"_s}, {}};
    for (const QString &name : names)
        rows.rows.append({u"1"_s, u"YS1-12"_s, name, u"台"_s, 1.0});
    // Each shipped template set's installation budget template, read from under KOVA_PROGRAM_DIR.
    for (const QString &set : ShippedTemplateSets) {
        const TemplateLoadResult loaded =
            loadTemplateFile(QStringLiteral(KOVA_PROGRAM_DIR "/Report/") + set + u"/技改工程/安装工程预算表.rmf"_s);
        ASSERT_TRUE(loaded.ok) << qPrintable(loaded.error.toString());
        const PreparedReport prepared = prepareReport(loaded.report, rows, {});
        const QList<const PreparedObject *> cells = objectsNamed(prepared.pages[0], u"DXMMC"_s);
        ASSERT_EQ(cells.size(), 2);
        EXPECT_GT(cells[1]->rect.height(), cells[0]->rect.height()); // more lines, a taller row
        for (const PreparedObject *cell : cells) {
            // The cell shrunk by MemoPadding on each side, less 0.1 mm of tolerance, is where all
            // ink must fall.
            const QRectF inside = cell->rect.adjusted(MemoPadding - 0.1, MemoPadding - 0.1, 0.1 - MemoPadding,
                                                      0.1 - MemoPadding);
            // 96 dpi for screen drawing and 600 dpi as for a PDF; both must keep the text inside
            // its cell.
            for (const int dpi : {96, 600}) {
                SCOPED_TRACE(set.toStdString() + " at " + std::to_string(dpi) + " dpi: " + cell->text.toStdString());
                const QRectF ink = inkOf(*cell, dpi);
                ASSERT_FALSE(ink.isNull());
                EXPECT_TRUE(inside.contains(ink))
                    << "ink " << ink.left() << "," << ink.top() << " to " << ink.right() << "," << ink.bottom()
                    << ", cell " << cell->rect.left() << "," << cell->rect.top() << " to " << cell->rect.right() << ","
                    << cell->rect.bottom();
            }
        }
    }
}

TEST(ReportPreparation, ARowTallerThanAPageStillGetsAPageOfItsOwn)
{
    // A page 50 high with 10 mm margins leaves 30 mm, less than the 5 mm column header plus one 40
    // mm row.
    const ReportTemplate report = load(QByteArrayLiteral(
        "kova-report version=1\n"
        "page width=100 height=50 margin-left=10 margin-top=10 margin-right=10 margin-bottom=10\n"
        "band kind=column-header height=5\n"
        "  memo name=Head x=0 y=0 w=80 h=5 text=\"文字\"\n"
        "band kind=master-data height=40\n"
        "  memo name=Text x=0 y=0 w=80 h=40 text=\"[T]\"\n"));
    const ReportRows rows{{u"T"_s}, {{u"a"_s}, {u"b"_s}}};
    const PreparedReport prepared = prepareReport(report, rows, {});
    // Each oversized row still gets a page rather than looping or being dropped, and the column
    // header repeats on page 2.
    ASSERT_EQ(prepared.pageCount(), 2);
    EXPECT_EQ(textsOf(prepared, prepared.pages[0], u"Text"_s), QStringList{u"a"_s});
    EXPECT_EQ(textsOf(prepared, prepared.pages[1], u"Text"_s), QStringList{u"b"_s});
    EXPECT_EQ(objectsNamed(prepared.pages[1], u"Head"_s).size(), 1);
}

// Notation text, input value and expected display, both strings in UTF-8.
struct FormatCase {
    const char *notation;
    QVariant value;
    const char *expected;
};

class DisplayFormats : public testing::TestWithParam<FormatCase>
{
};

TEST_P(DisplayFormats, ShowValuesAsTheMaskSays)
{
    const FormatCase &c = GetParam();
    // An unparsable notation gives nullopt and stops the case before apply is reached.
    const auto format = DisplayFormat::fromNotation(QString::fromUtf8(c.notation));
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->apply(c.value), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayFormats,
    testing::Values(FormatCase{"00.00", 1234.5, "1234.50"},
                    FormatCase{"00.00", 0, "0.00"},
                    FormatCase{"00.00", 0.125, "0.13"},
                    FormatCase{"00.00", -2.005, "-2.01"},
                    FormatCase{"00.00", QStringLiteral(" 12.3 "), "12.30"},
                    FormatCase{"00.00", QStringLiteral("暂估"), "暂估"},
                    FormatCase{"00.00", QVariant(), ""},
                    FormatCase{"00", 1234.5, "1235"},
                    FormatCase{"00", 0, "0"},
                    FormatCase{"00", 0.4, "0"},
                    FormatCase{"00", -0.4, "0"},
                    FormatCase{"00", 7LL, "7"},
                    FormatCase{"0#,##0.00", 1234567.891, "1,234,567.89"},
                    FormatCase{"0#.##", 0.5, ".5"},
                    FormatCase{"00.00;(0.00);", -3.456, "(3.46)"},
                    FormatCase{"00.00;(0.00);", 0.001, ""},
                    FormatCase{"00.0元", 12, "12.0元"},
                    FormatCase{"", 1234.5678, "1234.5678"},
                    // Without a mask: the digits the value holds, not those of its binary fraction.
                    FormatCase{"", 40.620400000000004, "40.6204"},
                    FormatCase{"", 109.83640000000001, "109.8364"},
                    FormatCase{"", 0.1 + 0.2, "0.3"},
                    FormatCase{"", 1e-7, "0.0000001"},
                    FormatCase{"", 123456789012.5, "123456789012.5"},
                    FormatCase{"", -0.0, "0"},
                    FormatCase{"", 7LL, "7"},
                    FormatCase{"", QStringLiteral("40.620400000000004"), "40.620400000000004"}));

TEST(DisplayFormat, FixedDecimalsBuildsTheWindowsNotation)
{
    // The notation is the mask with one extra leading 0: two decimals give mask "0.00" and
    // notation "00.00".
    EXPECT_EQ(DisplayFormat::fixedDecimals(2).notation(), u"00.00"_s);
    EXPECT_EQ(DisplayFormat::fixedDecimals(2).mask(), u"0.00"_s);
    EXPECT_EQ(DisplayFormat::fixedDecimals(0).notation(), u"00"_s);
    EXPECT_EQ(DisplayFormat::fixedDecimals(0).mask(), u"0"_s);
}

TEST(DisplayFormat, RefusesNotationsThatAreNotNumberFormats)
{
    // Each of these gives nullopt: "0" alone, a leading 1, a non-format tail, four sections where
    // three are accepted, and "#,##0" without the leading 0.
    for (const char *notation : {"0", "1.00", "0abc", "00;0;0;0", "#,##0"})
        EXPECT_FALSE(DisplayFormat::fromNotation(QString::fromUtf8(notation)).has_value()) << notation;
}
