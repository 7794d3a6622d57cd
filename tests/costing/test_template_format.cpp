/*
 * Tests the text template format: parseTemplate turns template text into a ReportTemplate model,
 * templateText writes a model back as text, and saveTemplateFile and loadTemplateFile do the same
 * through files. The canonical text must load and then be written back unchanged, and its values
 * are checked field by field in the model. Bad input must fail with the file name given to
 * parseTemplate, a line and column of at least 1, and a message, and toString must begin with
 * "file:line:column: ". Other tests cover setDisplayFormat, independent copies of the model, a
 * missing file, and every prefix of the canonical text.
 */
#include "costing/reports/TemplateFormat.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

using namespace reports;

namespace {

// A template in canonical form: every band kind, defaults left out, quoting and escapes.
const QByteArray CanonicalText = QByteArrayLiteral(
    "kova-report version=1\n"
    "page width=210 height=297 orientation=landscape margin-left=15 margin-top=12.5 margin-right=15 margin-bottom=10\n"
    "\n"
    "band kind=title height=20\n"
    "  memo name=Title x=0 y=2 w=267 h=12 text=\"[GCMC] \\\"预算\\\"\\n表\" font=\"SimSun\" size=16 bold=yes align=center\n"
    "\n"
    "band kind=page-header height=6\n"
    "  memo name=\"head 1\" x=0 y=0 w=100 h=6 text=\"工程名称：[GCMCLX]\" valign=bottom\n"
    "\n"
    "band kind=column-header height=8\n"
    "  memo name=h1 x=0 y=0 w=20 h=8 text=\"序号\" align=center frames=ltrb frame-width=1\n"
    "\n"
    "band kind=master-data height=7\n"
    "  memo name=XH x=0 y=0 w=20 h=7 text=\"[XH]\" frames=lrb merge=yes\n"
    "  memo name=fyJE1 x=20 y=0 w=30.25 h=7 text=\"[HJ_FYJE]\" align=right frames=rb format=\"00.00\" suppress=yes blank-zero=yes\n"
    "  memo name=XMMC x=50.25 y=0 w=60 h=7 text=\"[XMMC]\" italic=yes underline=yes valign=top wrap=no stretch=yes wktModi=yes\n"
    "\n"
    "band kind=footer height=6\n"
    "  memo name=PageNo x=0 y=0 w=267 h=6 text=\"第[_PageNo]页 共[_wkt_TotalPages]页\" align=center\n"
    "\n"
    "band kind=summary height=8\n"
    "  memo name=Signed x=0 y=0 w=100 h=8 text=\"\"\n");

// All parse tests go through this helper so that error.file is always this one name, which the
// BadTemplate cases compare against.
TemplateLoadResult parse(const QByteArray &text)
{
    return parseTemplate(text, QStringLiteral("模板.rpt"));
}

} // namespace

// The writer must reproduce the text exactly, so any change in the order of attributes, spacing,
// quoting or escaping, or in the blank lines between bands, breaks this test.
TEST(TemplateFormat, CanonicalTextReadsAndWritesBackByteForByte)
{
    const TemplateLoadResult loaded = parse(CanonicalText);
    ASSERT_TRUE(loaded.ok) << qPrintable(loaded.error.toString());
    EXPECT_EQ(templateText(loaded.report), CanonicalText);
}

TEST(TemplateFormat, ReadsEveryFieldOfTheModel)
{
    const TemplateLoadResult loaded = parse(CanonicalText);
    ASSERT_TRUE(loaded.ok);
    const ReportTemplate &report = loaded.report;
    EXPECT_TRUE(report.page.landscape);
    // With orientation=landscape the page size swaps the paper's 210x297 to 297x210.
    EXPECT_EQ(report.page.pageSize(), QSizeF(297, 210));
    // Printable rect: left 15, top 12.5, width 297-15-15 = 267, height 210-12.5-10 = 187.5.
    EXPECT_EQ(report.page.printableRect(), QRectF(15, 12.5, 267, 187.5));
    // The text has six bands, and index 3 is master-data, the fourth band written.
    ASSERT_EQ(report.bands.size(), 6);
    EXPECT_EQ(report.bands[3].kind, BandKind::MasterData);

    // The memo is written as "Title" but found as "title", so findMemo ignores letter case.
    const ReportMemo *title = report.findMemo(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    // The escapes \" and \n inside the quoted value come back as a quote and a newline.
    EXPECT_EQ(title->text, QStringLiteral("[GCMC] \"预算\"\n表"));
    // Only bold=yes was given, so the last two flags stay false.
    EXPECT_EQ(title->font, (FontSpec{QStringLiteral("SimSun"), 16, true, false, false}));
    EXPECT_EQ(title->align, HorizontalAlign::Center);

    const ReportMemo *amount = report.findMemo(QStringLiteral("fyJE1"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->rect, QRectF(20, 0, 30.25, 7));
    // frames=rb maps to the right and bottom bits, compared as unsigned.
    EXPECT_EQ(amount->frames, unsigned(FrameRight | FrameBottom));
    EXPECT_EQ(amount->format.notation(), QStringLiteral("00.00"));
    EXPECT_TRUE(amount->suppressRepeated);
    EXPECT_TRUE(amount->blankZero);

    const ReportMemo *name = report.findMemo(QStringLiteral("XMMC"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->wktModi);
    EXPECT_TRUE(name->stretch);
    // wrap=no clears wordWrap. The canonical text leaves defaults out, so wrapping is on unless it
    // is written off.
    EXPECT_FALSE(name->wordWrap);
    EXPECT_EQ(name->valign, VerticalAlign::Top);
    EXPECT_TRUE(report.findMemo(QStringLiteral("XH"))->mergeRepeated);
}

// A model built in code with fractional margins, a tab and a backslash in its text, and non-ASCII
// memo and file names must come back from a file equal to the original under ReportTemplate's
// operator==.
TEST(TemplateFormat, ModelBuiltInCodeSurvivesSaveAndLoadThroughAFile)
{
    ReportTemplate report;
    report.page.paperSize = QSizeF(297, 420);
    report.page.margins = QMarginsF(1.5, 2, 3, 4);
    ReportBand band{BandKind::MasterData, 7.5, {}};
    ReportMemo memo;
    memo.name = QStringLiteral("金额");
    memo.rect = QRectF(0.1, 0.2, 33.3, 7.5);
    memo.text = QStringLiteral("[HJ]\t\\[x]");
    // The result of fromNotation is dereferenced without a check, so this notation must be
    // accepted.
    memo.format = *DisplayFormat::fromNotation(QStringLiteral("0#,##0.00;(0.00);"));
    memo.frames = FrameAll;
    memo.wktModi = true;
    band.memos.append(memo);
    report.bands.append(band);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("明细表.rpt"));
    QString error;
    ASSERT_TRUE(saveTemplateFile(report, path, &error)) << qPrintable(error);
    const TemplateLoadResult loaded = loadTemplateFile(path);
    ASSERT_TRUE(loaded.ok) << qPrintable(loaded.error.toString());
    EXPECT_EQ(loaded.report, report);
}

// setDisplayFormat matches names without regard to case ("FYJE1" sets fyJE1) and returns false
// when no memo has that name. fixedDecimals(0) is written as "00", next to "00.00" for two
// decimals.
TEST(TemplateFormat, SetsTheDisplayFormatOfANamedMemoOnly)
{
    TemplateLoadResult loaded = parse(CanonicalText);
    ASSERT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.report.setDisplayFormat(QStringLiteral("FYJE1"), DisplayFormat::fixedDecimals(0)));
    EXPECT_EQ(loaded.report.findMemo(QStringLiteral("fyJE1"))->format.notation(), QStringLiteral("00"));
    EXPECT_FALSE(loaded.report.setDisplayFormat(QStringLiteral("fyJE2"), DisplayFormat::fixedDecimals(0)));
}

// Both the display format and the text are changed through the copy. The original, read through
// the const overload of findMemo, must keep its own values.
TEST(TemplateFormat, AChangeToACopyLeavesTheOriginalAsItWas)
{
    TemplateLoadResult loaded = parse(CanonicalText);
    ASSERT_TRUE(loaded.ok);
    const QString before = loaded.report.findMemo(QStringLiteral("fyJE1"))->format.notation();
    ReportTemplate copy = loaded.report;
    ASSERT_TRUE(copy.setDisplayFormat(QStringLiteral("fyJE1"), DisplayFormat::fixedDecimals(0)));
    copy.findMemo(QStringLiteral("fyJE1"))->text = QStringLiteral("changed");
    EXPECT_EQ(std::as_const(loaded.report).findMemo(QStringLiteral("fyJE1"))->format.notation(), before);
    EXPECT_NE(std::as_const(loaded.report).findMemo(QStringLiteral("fyJE1"))->text, QStringLiteral("changed"));
    EXPECT_EQ(copy.findMemo(QStringLiteral("fyJE1"))->format.notation(), QStringLiteral("00"));
}

// One bad input, the line and column the error must name, and a part that the message must
// contain.
struct BadTemplateCase {
    const char *text;
    int line;
    int column;
    const char *messagePart;
};

class BadTemplate : public testing::TestWithParam<BadTemplateCase>
{
};

TEST_P(BadTemplate, IsReportedWithTheFileAndThePlace)
{
    const BadTemplateCase &c = GetParam();
    const TemplateLoadResult loaded = parse(QByteArray(c.text));
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.error.file, QStringLiteral("模板.rpt"));
    EXPECT_EQ(loaded.error.line, c.line);
    EXPECT_EQ(loaded.error.column, c.column);
    // The message is checked for a part only, so the rest of its wording can change.
    EXPECT_TRUE(loaded.error.message.contains(QString::fromUtf8(c.messagePart))) << qPrintable(loaded.error.message);
    EXPECT_TRUE(loaded.error.toString().startsWith(
        QStringLiteral("模板.rpt:%1:%2: ").arg(c.line).arg(c.column)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplate,
    testing::Values(
        BadTemplateCase{"", 1, 1, "kova-report"},
        BadTemplateCase{"report\n", 1, 1, "kova-report"},
        BadTemplateCase{"kova-report version=9\n", 1, 13, "版本"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=x\n", 2, 17, "height 应为数字"},
        BadTemplateCase{"kova-report version=1\nband kind=body height=5\n", 2, 6, "body"},
        BadTemplateCase{"kova-report version=1\nband kind=title\n", 2, 1, "缺少属性 height"},
        BadTemplateCase{"kova-report version=1\n  memo name=a w=1 h=1\n", 2, 3, "band"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\n memo name=a w=1 h=1 text=\"abc\n", 3, 27,
                        "引号没有结束"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=a w=1 h=1 text=\"a\\qb\"\n", 3,
                        28, "转义"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=a w=0 h=1\n", 3, 13, "w 应大于 0"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=a w=1 h=1 colour=red\n", 3, 21,
                        "未知的属性 colour"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=a w=1 h=1 w=2\n", 3, 21,
                        "重复"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=a w=1 h=1\nmemo name=A w=1 h=1\n",
                        4, 6, "重复"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=a w=1 h=1 format=\"#.00\"\n", 3,
                        21, "显示格式"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=a w=1 h=1 frames=lx\n", 3, 21,
                        "frames"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=a w=1 h=1 bold=true\n", 3, 21,
                        "yes 或 no"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name a\n", 3, 10, "名称=值"},
        BadTemplateCase{"kova-report version=1\npage width=100 margin-left=60 margin-right=40\n", 2, 1, "页边距"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\npage width=100\n", 3, 1, "page"},
        BadTemplateCase{"kova-report version=1\r\nband kind=title height=5\r\nband kind=title height=6\r\n", 3, 6,
                        "重复"},
        BadTemplateCase{"kova-report version=1\nband kind=title height=5\nmemo name=\xff w=1 h=1\n", 3, 1,
                        "UTF-8"}));

TEST(TemplateFormat, AMissingFileIsReportedWithItsPath)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("无此模板.rpt"));
    const TemplateLoadResult loaded = loadTemplateFile(path);
    EXPECT_FALSE(loaded.ok);
    // error.file is the full path passed to loadTemplateFile, not only the file name. Line and
    // column are not checked here.
    EXPECT_EQ(loaded.error.file, path);
    EXPECT_FALSE(loaded.error.message.isEmpty());
}

// Each prefix, from the empty text to one byte short, may cut through a quote, an escape or a
// multi-byte character. A cut may still load, but if it fails it must name a place of at least 1:1
// and give a message. The empty prefix fails at 1:1.
TEST(TemplateFormat, EveryCutOfAGoodTemplateLoadsOrNamesAPlace)
{
    for (qsizetype length = 0; length < CanonicalText.size(); ++length) {
        const TemplateLoadResult loaded = parse(CanonicalText.left(length));
        if (!loaded.ok) {
            EXPECT_GE(loaded.error.line, 1) << length;
            EXPECT_GE(loaded.error.column, 1) << length;
            EXPECT_FALSE(loaded.error.message.isEmpty()) << length;
        }
    }
}
