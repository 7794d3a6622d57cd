#include "costing/reports/DocumentExport.h"
#include "costing/reports/DocumentLayout.h"
#include "costing/reports/PageRenderer.h"

#include "PreparedPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cctype>

using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// A bill of quantities on A4 landscape: a title, a two-level column header ("序号" and "名称"
// over both its rows, "金额（元）" over "单价" and "合价"), ruled rows whose 分部 merges
// down while it repeats, and a footer with the page count. Columns: 分部 30 mm, 序号 15 mm,
// 名称 100 mm, 单价 40 mm, 合价 40 mm; rows 6 mm.
const QByteArray BillOfQuantities = QByteArrayLiteral(
    "kova-report version=1\n"
    "page width=210 height=297 orientation=landscape\n"
    "band kind=title height=12\n"
    "  memo name=Title x=0 y=0 w=225 h=12 text=\"[GCMC]明细表\" size=16 bold=yes align=center\n"
    "band kind=column-header height=12\n"
    "  memo name=hFB x=0 y=0 w=30 h=12 text=\"分部\" align=center frames=ltrb\n"
    "  memo name=hXH x=30 y=0 w=15 h=12 text=\"序号\" align=center frames=ltrb\n"
    "  memo name=hMC x=45 y=0 w=100 h=12 text=\"名称\" align=center frames=ltrb\n"
    "  memo name=hJE x=145 y=0 w=80 h=6 text=\"金额（元）\" align=center frames=ltrb\n"
    "  memo name=hDJ x=145 y=6 w=40 h=6 text=\"单价\" align=center frames=ltrb\n"
    "  memo name=hHJ x=185 y=6 w=40 h=6 text=\"合价\" align=center frames=ltrb\n"
    "band kind=master-data height=6\n"
    "  memo name=FB x=0 y=0 w=30 h=6 text=\"[FB]\" align=center frames=ltrb merge=yes\n"
    "  memo name=XH x=30 y=0 w=15 h=6 text=\"[XH]\" align=center frames=ltrb\n"
    "  memo name=MC x=45 y=0 w=100 h=6 text=\"[MC]\" frames=ltrb\n"
    "  memo name=DJ x=145 y=0 w=40 h=6 text=\"[DJ]\" align=right frames=ltrb format=\"00.00\"\n"
    "  memo name=HJ x=185 y=0 w=40 h=6 text=\"[HJ]\" align=right valign=bottom frames=ltrb format=\"00.00\"\n"
    "band kind=footer height=8\n"
    "  memo name=PageNo x=0 y=2 w=225 h=6 text=\"第[_PageNo]页 共[_wkt_TotalPages]页\" align=center\n");

PreparedReport billPages(int rowCount, const QByteArray &layout = BillOfQuantities)
{
    ReportRows rows{{u"FB"_s, u"XH"_s, u"MC"_s, u"DJ"_s, u"HJ"_s}, {}};
    for (int i = 1; i <= rowCount; ++i)
        rows.rows.append({u"第%1部分"_s.arg((i - 1) / 4 + 1), i, u"电力电缆敷设 {%1}"_s.arg(i), 12.5 * i, -25.0 * i});
    return preparedPages(layout, rows);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray writtenDocument(const PreparedReport &report, const QTemporaryDir &folder)
{
    const QString path = folder.filePath(u"明细表.rtf"_s);
    QString error;
    EXPECT_EQ(exportDocument(report, path, {}, &error), ExportOutcome::Done) << qPrintable(error);
    return readAll(path);
}

// GBK bytes as text.
QString fromGbk(const QByteArray &bytes)
{
    iconv_t gbk = iconv_open("UTF-8", "GBK");
    QByteArray input = bytes;
    QByteArray output(bytes.size() * 2 + 4, '\0');
    char *in = input.data(), *out = output.data();
    size_t inLeft = static_cast<size_t>(input.size()), outLeft = static_cast<size_t>(output.size());
    const bool converted = iconv(gbk, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
    iconv_close(gbk);
    EXPECT_TRUE(converted) << bytes.toHex().constData();
    return QString::fromUtf8(output.constData(), out - output.data());
}

// The characters of Rich Text as a reader shows them: bytes beyond ASCII as GBK (the document's
// code page), Unicode escapes read back (the stand-in character after each skipped),
// hexadecimal escapes decoded, a line break as "\n", a tab as "\t", other control words and
// the braces left out.
QString decodedText(const QByteArray &rtf)
{
    QString text;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{' || c == '}' || c == '\n')
            continue;
        if (uchar(c) >= 0x80) {
            text += fromGbk(rtf.mid(i, 2));
            ++i;
            continue;
        }
        if (c != '\\') {
            text += QLatin1Char(c);
            continue;
        }
        const char next = i + 1 < rtf.size() ? rtf[i + 1] : '\0';
        if (next == '\'') {
            text += QChar(char16_t(rtf.mid(i + 2, 2).toInt(nullptr, 16)));
            i += 3;
            continue;
        }
        if (!std::isalpha(uchar(next))) {
            text += QLatin1Char(next);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < rtf.size() && std::isalpha(uchar(rtf[end])))
            ++end;
        const QByteArray word = rtf.mid(i + 1, end - i - 1);
        qsizetype digits = end;
        while (digits < rtf.size() && (std::isdigit(uchar(rtf[digits])) || (digits == end && rtf[digits] == '-')))
            ++digits;
        if (word == "u") {
            text += QChar(char16_t(rtf.mid(end, digits - end).toShort()));
            ++digits; // the stand-in for readers without Unicode
        } else if (word == "line") {
            text += u'\n';
        } else if (word == "tab") {
            text += u'\t';
        }
        if (word != "u" && digits < rtf.size() && rtf[digits] == ' ')
            ++digits;
        i = digits - 1;
    }
    return text;
}

// The document's pages: each starts a section or follows a page break.
QList<QByteArray> pagesOf(const QByteArray &rtf)
{
    QList<qsizetype> starts;
    for (const char *start : {"\\sectd", "\\pagebb"}) {
        for (qsizetype at = rtf.indexOf(start); at >= 0; at = rtf.indexOf(start, at + 1))
            starts.append(at);
    }
    std::sort(starts.begin(), starts.end());
    QList<QByteArray> pages;
    for (qsizetype i = 0; i < starts.size(); ++i)
        pages.append(rtf.mid(starts[i], i + 1 < starts.size() ? starts[i + 1] - starts[i] : -1));
    return pages;
}

const DocumentCell *cellWith(const DocumentRow &row, const QString &text)
{
    for (const DocumentCell &cell : row.cells) {
        if (cell.object && cell.object->text == text)
            return &cell;
    }
    return nullptr;
}

} // namespace

// The page as a document: the title a paragraph, the header's rows and every data row table
// rows, "序号" and "名称" merged down the header's two rows, 分部 down the rows that repeat it.
TEST(DocumentExport, LaysAPageOutAsParagraphsAndTableRows)
{
    const PreparedReport report = billPages(60);
    const QList<DocumentBlock> blocks = layOutPage(report.pages[0]);
    ASSERT_GE(blocks.size(), 4);
    ASSERT_NE(blocks.first().paragraph, nullptr);
    EXPECT_EQ(blocks.first().paragraph->text, u"甲线路工程明细表"_s);
    ASSERT_NE(blocks.last().paragraph, nullptr);
    EXPECT_EQ(report.displayText(*blocks.last().paragraph), u"第1页 共%1页"_s.arg(report.pageCount()));

    const DocumentBlock &header = blocks[1];
    ASSERT_EQ(header.rows.size(), 2);
    const DocumentRow &upper = header.rows[0];
    const DocumentRow &lower = header.rows[1];
    ASSERT_EQ(upper.cells.size(), 4);
    ASSERT_EQ(lower.cells.size(), 5);
    EXPECT_EQ(cellWith(upper, u"序号"_s)->merge, DocumentCell::Merge::First);
    EXPECT_EQ(cellWith(upper, u"金额（元）"_s)->merge, DocumentCell::Merge::None);
    EXPECT_DOUBLE_EQ(cellWith(upper, u"金额（元）"_s)->right - cellWith(upper, u"金额（元）"_s)->left, 80);
    EXPECT_EQ(lower.cells[1].merge, DocumentCell::Merge::Continued);
    EXPECT_EQ(lower.cells[1].object, cellWith(upper, u"序号"_s)->object);
    EXPECT_EQ(cellWith(lower, u"单价"_s)->merge, DocumentCell::Merge::None);

    // The data rows: the first four share 分部 "第1部分", one memo merged down them.
    const DocumentBlock &data = blocks[2];
    ASSERT_EQ(data.rows.size(), 4);
    EXPECT_EQ(data.rows[0].cells[0].merge, DocumentCell::Merge::First);
    EXPECT_EQ(data.rows[3].cells[0].merge, DocumentCell::Merge::Continued);
    EXPECT_EQ(data.rows[3].cells[0].object->text, u"第1部分"_s);
    EXPECT_NEAR(data.rows[3].bottom - data.rows[0].top, 24, 1e-6);
}

// Each line the page rules is ruled by one cell: a line between two cells by the one to its
// right or below, the table's outer right and bottom by the cells along them.
TEST(DocumentExport, RulesEachLineOnceWhereThePageHasIt)
{
    const PreparedReport report = billPages(60);
    const QList<DocumentBlock> blocks = layOutPage(report.pages[0]);
    const DocumentRow &upper = blocks[1].rows[0];
    for (const DocumentCell &cell : upper.cells) {
        EXPECT_GT(cell.ruleTop, 0) << qPrintable(cell.object->text);
        EXPECT_GT(cell.ruleLeft, 0) << qPrintable(cell.object->text);
        EXPECT_EQ(cell.ruleBottom, 0) << "the rows below rule it: " << qPrintable(cell.object->text);
    }
    EXPECT_EQ(upper.cells[0].ruleRight, 0) << "序号 rules the line between 分部 and itself";
    EXPECT_DOUBLE_EQ(upper.cells.last().ruleRight, 0.5);
    // A cell merged down rules its top once, in its first row.
    EXPECT_EQ(blocks[1].rows[1].cells[1].ruleTop, 0);
    EXPECT_GT(blocks[1].rows[1].cells[1].ruleLeft, 0);

    // The last data row of the page rules its bottom; none above it does.
    const DocumentBlock *lastTable = nullptr;
    for (const DocumentBlock &block : blocks) {
        if (!block.rows.isEmpty())
            lastTable = &block;
    }
    ASSERT_NE(lastTable, nullptr);
    for (const DocumentCell &cell : lastTable->rows.last().cells)
        EXPECT_GT(cell.ruleBottom, 0);
    for (const DocumentCell &cell : blocks[2].rows[0].cells)
        EXPECT_EQ(cell.ruleBottom, 0);
}

// A memo that overlaps another cannot share its table: it follows as a paragraph, its text kept.
TEST(DocumentExport, AnOverlappingMemoBecomesAParagraphOfItsOwn)
{
    PreparedPage page;
    for (const QRectF &rect : {QRectF(10, 10, 50, 6), QRectF(60, 10, 50, 6), QRectF(40, 12, 50, 3)}) {
        PreparedObject object;
        object.rect = rect;
        object.editStyle().frames = FrameAll;
        object.setText(u"%1"_s.arg(page.objects.size()));
        page.objects.append(object);
    }
    const QList<DocumentBlock> blocks = layOutPage(page);
    ASSERT_EQ(blocks.size(), 2);
    ASSERT_EQ(blocks[0].rows.size(), 1);
    EXPECT_EQ(blocks[0].rows[0].cells.size(), 2);
    ASSERT_NE(blocks[1].paragraph, nullptr);
    EXPECT_EQ(blocks[1].paragraph->text, u"2"_s);
}

TEST(DocumentExport, WritesTablesAndParagraphsInASectionPerPageSize)
{
    const PreparedReport report = billPages(60);
    QTemporaryDir folder;
    const QByteArray rtf = writtenDocument(report, folder);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"明细表.rtf"_s});
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    // No frame placed on the page, no picture of a page.
    for (const char *placed : {"\\pos", "\\absw", "\\phpg", "\\pict"})
        EXPECT_FALSE(rtf.contains(placed)) << placed;
    // Pages of one size share a section, each after the first following a page break.
    EXPECT_EQ(rtf.count("\\sectd"), 1);
    EXPECT_EQ(rtf.count("\\pagebb"), report.pageCount() - 1);
    // A4 landscape: 297 × 210 mm is 16838 × 11906 twips; the table 10 mm (567 twips) from the
    // left, its cells' edges given where the text starts (a padding, 34 twips, to their right).
    EXPECT_TRUE(rtf.contains("\\sectd\\sbkpage\\pgwsxn16838\\pghsxn11906\\lndscpsxn\\marglsxn567"));
    // Rows of exact height with the memo's padding around the text (0.6 mm, 34 twips), merged
    // cells, vertical centring and bottom alignment.
    EXPECT_TRUE(rtf.contains("\\trrh-340\\trpaddl34\\trpaddr34\\trpaddt34\\trpaddb34"));
    for (const char *control : {"\\clvmgf", "\\clvmrg", "\\clvertalc", "\\clvertalb", "\\qc", "\\qr"})
        EXPECT_TRUE(rtf.contains(control)) << control;
    // The header's upper row: 分部 and 序号 merged down, 名称 too, 金额 over two columns.
    EXPECT_TRUE(rtf.contains("\\clvmgf\\clvertalc\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\cellx1735\n"));
    EXPECT_TRUE(rtf.contains("\\clvertalc\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                             "\\cellx12790\n"));
    // The title a paragraph, bold 16 pt, centred over the table.
    EXPECT_TRUE(rtf.contains("\\pard\\plain\\li34\\ri34\\sb"));
    EXPECT_TRUE(rtf.contains("\\qc\\f0\\fs32\\b "));
    // Every row of every page is a table row: the header's two and each data row. A row like
    // the one before it leaves its definition out.
    EXPECT_EQ(rtf.count("\\row\n"), 2 * report.pageCount() + 60);
    EXPECT_LT(rtf.count("\\trowd"), rtf.count("\\row\n"));
}

// The text of every page is on that page of the document, the same characters the page shows.
TEST(DocumentExport, EveryPagesTextIsOnItsPage)
{
    const PreparedReport report = billPages(60);
    QTemporaryDir folder;
    const QList<QByteArray> pages = pagesOf(writtenDocument(report, folder));
    ASSERT_EQ(pages.size(), report.pageCount());
    for (int p = 0; p < report.pageCount(); ++p) {
        const QString text = decodedText(pages[p]);
        for (const PreparedObject &object : report.pages[p].objects)
            EXPECT_TRUE(text.contains(report.displayText(object))) << p << qPrintable(report.displayText(object));
    }
    EXPECT_TRUE(decodedText(pages.last()).contains(u"电力电缆敷设 {60}"_s));
    EXPECT_TRUE(decodedText(pages.last()).contains(u"-1500.00"_s));
}

// A run of pages of one size and orientation is a section, its margins around the memos of all
// its pages; a page of another size starts the next.
TEST(DocumentExport, EachRunOfPagesOfOneSizeIsASection)
{
    const auto pageWith = [](QSizeF size, QRectF rect) {
        PreparedObject object;
        object.rect = rect;
        object.setText(u"甲"_s);
        return PreparedPage{{}, {}, size, {object}};
    };
    const QSizeF landscape(297, 210), portrait(210, 297);
    PreparedReport report;
    report.pages = {pageWith(landscape, {10, 20, 100, 10}), pageWith(landscape, {15, 10, 200, 10}),
                    pageWith(portrait, {10, 10, 100, 10}), pageWith(landscape, {10, 10, 100, 10})};
    QTemporaryDir folder;
    const QByteArray rtf = writtenDocument(report, folder);
    EXPECT_EQ(rtf.count("\\sectd"), 3);
    EXPECT_EQ(rtf.count("\\pagebb"), 1);
    // The first two pages' memos lie 10 to 215 mm across and 10 to 30 mm down; 2 mm are left
    // below them for rounding.
    EXPECT_TRUE(rtf.contains("\\sectd\\sbkpage\\pgwsxn16838\\pghsxn11906\\lndscpsxn\\marglsxn567\\margrsxn4649"
                             "\\margtsxn567\\margbsxn10091\n"));
    EXPECT_TRUE(rtf.contains("\\sect\\sectd\\sbkpage\\pgwsxn11906\\pghsxn16838\\marglsxn567"));
    const QList<QByteArray> pages = pagesOf(rtf);
    ASSERT_EQ(pages.size(), 4);
    for (const QByteArray &page : pages)
        EXPECT_EQ(decodedText(page), u"甲"_s);
}

// Control characters: the ones that break a line where the page is drawn break it here, a
// tab is a tab, the others print nothing. A ";" in a font's name stays inside the name.
TEST(DocumentExport, EscapesControlCharactersAndFontNames)
{
    PreparedReport report;
    PreparedPage page;
    PreparedObject object;
    object.rect = QRectF(10, 10, 150, 30);
    object.editStyle().font.family = u"宋体;Bold"_s;
    // "㐀" is not in GBK; "乗" is, with a second byte that reads as "\\".
    object.setText(u"甲\t乙\f丙"_s + QChar(0) + u"丁\x1b戊\r己\r\n庚\n辛㐀乗"_s);
    page.objects.append(object);
    report.pages.append(page);
    QTemporaryDir folder;
    const QByteArray rtf = writtenDocument(report, folder);
    for (const char raw : {'\t', '\f', '\0', '\x1b', '\r'})
        EXPECT_FALSE(rtf.contains(raw)) << int(raw);
    EXPECT_TRUE(rtf.contains("\\fnil\\fcharset134 \xcb\xce\xcc\xe5\\'3bBold;}"));
    EXPECT_TRUE(rtf.contains("\\u13312?\\u20055?"));
    EXPECT_EQ(decodedText(pagesOf(rtf).first()), u"甲\t乙\n丙丁戊\n己\n庚\n辛㐀乗"_s);
}

// A page without memos is a page of its size whose text may use the whole page.
TEST(DocumentExport, APageWithoutMemosIsAnEmptySectionOfItsSize)
{
    PreparedReport report;
    report.pages.append(PreparedPage{u"空白"_s, {}, QSizeF(210, 297), {}});
    QTemporaryDir folder;
    const QList<QByteArray> pages = pagesOf(writtenDocument(report, folder));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].startsWith("\\sectd\\sbkpage\\pgwsxn11906\\pghsxn16838\\marglsxn0\\margrsxn0\\margtsxn0"
                                       "\\margbsxn0\n"));
}

TEST(DocumentExport, ACancelledOrFailedExportLeavesNoFile)
{
    const PreparedReport report = billPages(60);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"明细表.rtf"_s);
    EXPECT_EQ(exportDocument(report, path, [](int done, int) { return done < 1; }, nullptr), ExportOutcome::Cancelled);
    QString error;
    EXPECT_EQ(exportDocument(report, folder.filePath(u"无此目录/a.rtf"_s), {}, &error), ExportOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A long report, 267 pages of ten thousand rows without merged cells, as the shipped reports
// have none: tables, not a frame per memo, and a file within a few times the PDF of the same pages.
TEST(DocumentExport, ALongReportStaysWithinAFewTimesItsPdf)
{
    const PreparedReport report = billPages(10000, QByteArray(BillOfQuantities).replace(" merge=yes", ""));
    ASSERT_GE(report.pageCount(), 267);
    QTemporaryDir folder;
    const QByteArray rtf = writtenDocument(report, folder);
    const QString pdfPath = folder.filePath(u"明细表.pdf"_s);
    ASSERT_EQ(exportPdf(report, pdfPath, {}, nullptr), ExportOutcome::Done);
    const qint64 pdfSize = QFileInfo(pdfPath).size();
    EXPECT_EQ(rtf.count("\\sectd"), 1);
    EXPECT_EQ(pagesOf(rtf).size(), report.pageCount());
    EXPECT_FALSE(rtf.contains("\\pos"));
    EXPECT_EQ(rtf.count("\\row\n"), 2 * report.pageCount() + 10000);
    // A definition for each of the header's rows, the first data row and the last, whose
    // bottom is ruled: the data rows between repeat the one before.
    EXPECT_EQ(rtf.count("\\trowd"), 4 * report.pageCount());
    EXPECT_LE(rtf.size(), 4 * pdfSize) << rtf.size() << " bytes against the PDF's " << pdfSize;
}
