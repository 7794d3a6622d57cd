/*
 * Tests editedTemplateText, which writes an edited ReportTemplate back into the text it was loaded
 * from. A line whose model object did not change is kept as written, including its indentation,
 * blank lines and spelled-out defaults. A changed object's line is rewritten in canonical form, a
 * removed memo's line is dropped, and a new band is appended after a blank line. Every merged text
 * must parse back to the edited model. When the original text does not parse, the canonical
 * templateText comes out.
 */
#include "costing/designer/TemplateTextMerge.h"
#include "costing/reports/TemplateFormat.h"

#include <gtest/gtest.h>

#include <functional>

using namespace designer;
using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// Not in the canonical form: no margins, defaults spelled out, blank lines and indentation of
// its own.
const QByteArray Original = QByteArrayLiteral(
    "kova-report version=1\n"
    "page width=210 height=297 orientation=landscape\n"
    "band kind=title height=20\n"
    "    memo name=Title x=0 y=0 w=277 h=11 text=\"总预算表\" font=\"WenQuanYi Micro Hei\" size=16 bold=yes\n"
    "\n"
    "\n"
    "band kind=master-data height=7\n"
    "  memo name=DXH x=0 y=0 w=15 h=7 text=\"[XH]\" align=left frames=ltrb\n"
    "  memo name=fyJE1 x=15 y=0 w=28 h=7 text=\"[HJ]\" align=right frames=ltrb\n");

// The edit runs on a copy of the parsed model, and replaced lists literal substitutions that turn
// Original into the expected merge. An empty list means the text must come back unchanged.
struct MergeCase {
    const char *what;
    std::function<void(ReportTemplate &)> edit;
    QList<std::pair<QByteArray, QByteArray>> replaced; // in Original: this text by that
};

// Compares names exactly, with case, unlike findMemo. A name that is not there throws, and
// GoogleTest reports that as a failure of the test.
ReportMemo &memoNamed(ReportTemplate &report, const QString &name)
{
    for (ReportBand &band : report.bands) {
        for (ReportMemo &memo : band.memos) {
            if (memo.name == name)
                return memo;
        }
    }
    throw std::logic_error("no such memo");
}

} // namespace

TEST(TemplateTextMerge, OnlyWhatChangedIsRewritten)
{
    // From these cases: setting DXH's align to Left equals what was parsed, so its line stays.
    // Changing Title's text rewrites the line with a two-space indent and drops font="WenQuanYi
    // Micro Hei", the default. Setting only the left margin writes all four, the others being 10.
    const QList<MergeCase> cases{
        {"nothing changed", [](ReportTemplate &) {}, {}},
        {"a moved memo",
         [](ReportTemplate &r) { memoNamed(r, u"fyJE1"_s).rect.moveLeft(17); },
         {{"  memo name=fyJE1 x=15 ", "  memo name=fyJE1 x=17 "}}},
        {"a memo whose spelled-out default is set again",
         [](ReportTemplate &r) { memoNamed(r, u"DXH"_s).align = HorizontalAlign::Left; },
         {}},
        {"a changed memo loses only its own spelled-out defaults",
         [](ReportTemplate &r) { memoNamed(r, u"Title"_s).text = u"总表"_s; },
         {{"    memo name=Title x=0 y=0 w=277 h=11 text=\"总预算表\" font=\"WenQuanYi Micro Hei\" size=16 bold=yes",
           "  memo name=Title x=0 y=0 w=277 h=11 text=\"总表\" size=16 bold=yes"}}},
        {"new margins",
         [](ReportTemplate &r) { r.page.margins.setLeft(15); },
         {{"page width=210 height=297 orientation=landscape\n",
           "page width=210 height=297 orientation=landscape margin-left=15 margin-top=10 margin-right=10 "
           "margin-bottom=10\n"}}},
        {"a taller band", [](ReportTemplate &r) { r.bands[1].height = 8; },
         {{"band kind=master-data height=7", "band kind=master-data height=8"}}},
        {"a removed memo",
         [](ReportTemplate &r) { r.bands[1].memos.removeFirst(); },
         {{"  memo name=DXH x=0 y=0 w=15 h=7 text=\"[XH]\" align=left frames=ltrb\n", ""}}},
        {"a new band and memo",
         [](ReportTemplate &r) {
             // The new memo has only a name and rect, yet it is written with text="", so an empty
             // text is still written out.
             ReportMemo memo;
             memo.name = u"PageNo"_s;
             memo.rect = QRectF(0, 0, 277, 6);
             r.bands.append(ReportBand{BandKind::Footer, 6, {memo}});
         },
         {{"frames=ltrb\n  memo name=fyJE1 x=15 y=0 w=28 h=7 text=\"[HJ]\" align=right frames=ltrb\n",
           "frames=ltrb\n  memo name=fyJE1 x=15 y=0 w=28 h=7 text=\"[HJ]\" align=right frames=ltrb\n"
           "\nband kind=footer height=6\n  memo name=PageNo x=0 y=0 w=277 h=6 text=\"\"\n"}}},
    };
    const TemplateLoadResult original = parseTemplate(Original, u"总预算表.rmf"_s);
    ASSERT_TRUE(original.ok) << qPrintable(original.error.toString());
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the parsed model, so the edits do not add up
        // across cases.
        ReportTemplate edited = original.report;
        c.edit(edited);
        QByteArray expected = Original;
        for (const auto &[from, to] : c.replaced) {
            // Without this check, a pair that does not occur in Original would leave expected
            // unchanged, and a wrong merge could pass.
            ASSERT_TRUE(expected.contains(from));
            expected.replace(from, to);
        }
        const QByteArray merged = editedTemplateText(edited, Original);
        EXPECT_EQ(merged, expected);
        const TemplateLoadResult reread = parseTemplate(merged, u"总预算表.rmf"_s);
        ASSERT_TRUE(reread.ok);
        EXPECT_EQ(reread.report, edited);
    }
}

TEST(TemplateTextMerge, AMemoCutIntoAnotherBandIsWrittenUnderThatBand)
{
    const TemplateLoadResult original = parseTemplate(Original, u"总预算表.rmf"_s);
    ASSERT_TRUE(original.ok);
    ReportTemplate edited = original.report;
    // fyJE1, unchanged in itself, moves from the master-data band to the end of the title band.
    edited.bands[0].memos.append(edited.bands[1].memos.takeLast());
    const QByteArray merged = editedTemplateText(edited, Original);
    const TemplateLoadResult reread = parseTemplate(merged, u"总预算表.rmf"_s);
    ASSERT_TRUE(reread.ok);
    EXPECT_EQ(reread.report, edited);
    // The moved memo keeps its line exactly as written and follows the Title line, which is also
    // kept as written.
    EXPECT_TRUE(merged.contains("bold=yes\n  memo name=fyJE1 x=15 y=0 w=28 h=7 text=\"[HJ]\" align=right frames=ltrb\n"));
}

TEST(TemplateTextMerge, AnUnreadableOriginalGivesTheCanonicalText)
{
    const TemplateLoadResult original = parseTemplate(Original, u"总预算表.rmf"_s);
    ASSERT_TRUE(original.ok);
    // "not a template" fails to parse, so there is nothing to merge into and the canonical text is
    // returned.
    EXPECT_EQ(editedTemplateText(original.report, "not a template"), templateText(original.report));
}
