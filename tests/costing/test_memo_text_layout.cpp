#include "costing/reports/PageRenderer.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace reports;
using namespace Qt::StringLiterals;

namespace {

FontSpec fontOf(const QString &family, double pointSize, bool bold = false, bool italic = false)
{
    FontSpec spec;
    if (!family.isEmpty())
        spec.family = family;
    spec.pointSize = pointSize;
    spec.bold = bold;
    spec.italic = italic;
    return spec;
}

// Texts whose width in a line is not the sum of their characters' widths, or that break apart.
const QStringList Texts{
    u""_s,
    u"0.00"_s,
    u"-1234567.89"_s,
    u"台"_s,
    u"主变压器安装 110kV 50MVA以内(人工×1.2,材料×1.1,机械×1.05)"_s,
    u"AVAVAV WAWA To Ty Yo"_s,          // kerning pairs
    u"office affluent ffi"_s,           // ligatures
    u"第一行\n第二行"_s,                // a line break
    u"制表\t符"_s,                      // a tab
    u"e\u0301te\u0301"_s,               // combining marks
    u"\U00020000\U00020001"_s,          // characters beyond the basic plane
    u"co\u00ADoperation"_s,             // a soft hyphen
    u"  spaces around  "_s,
    u"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"_s,
};

const QList<FontSpec> Fonts{
    fontOf({}, 9),
    fontOf({}, 9, true),
    fontOf(u"DejaVu Serif"_s, 14, false, true),
    fontOf(u"Liberation Serif"_s, 10.5),
};

double fullHeight(MemoTextLayout &layout, const FontSpec &font, const QString &text, double width, bool wordWrap)
{
    return layout.lineCount(font, text, width, wordWrap) * layout.lineHeight(font);
}

// Widths over the whole range of memos, and just either side of the text's width in one line.
QList<double> widthsFor(MemoTextLayout &layout, const FontSpec &font, const QString &text)
{
    QList<double> widths;
    for (double width = 0.5; width <= 90; width += 0.75)
        widths.append(width);
    const double natural = layout.laidOut(font, text, 1000, false, Qt::AlignLeft)->lineAt(0).naturalTextWidth() /
                           MemoTextLayout::PixelsPerMillimetre;
    for (const double step : {-0.5, -0.05, -0.005, 0.0, 0.005, 0.05, 0.5})
        widths.append(natural + step);
    return widths;
}

} // namespace

// The height a memo's text is sized by comes without laying the text out where it surely fits on
// one line, and is kept for texts met before; it is always the height of the full layout, over
// widths on both sides of where each text starts to wrap and after a change of each input: the
// width, the text, the font and the wrapping. One layout answers all, so that what it kept for
// one question must not answer another.
TEST(MemoTextLayout, HeightsAreThoseOfTheFullLayout)
{
    MemoTextLayout kept;
    MemoTextLayout full;
    for (const bool wordWrap : {true, false}) {
        for (const FontSpec &font : Fonts) {
            for (const QString &text : Texts) {
                for (const double width : widthsFor(full, font, text)) {
                    SCOPED_TRACE(font.family.toStdString() + " " + std::to_string(font.pointSize) + "pt, " +
                                 std::to_string(width) + " mm, wrap " + std::to_string(wordWrap) + ": " +
                                 text.toStdString());
                    const double expected = fullHeight(full, font, text, width, wordWrap);
                    EXPECT_EQ(kept.height(font, text, width, wordWrap), expected);
                    // Asked again, from what was kept.
                    EXPECT_EQ(kept.height(font, text, width, wordWrap), expected);
                }
            }
        }
    }
}

// A text that fits on one line is one line high; one too wide for its memo is more, and a line
// break always starts another line.
TEST(MemoTextLayout, TextsWrapWhereTheirMemoEnds)
{
    MemoTextLayout layout;
    const FontSpec font = fontOf({}, 9);
    const double line = layout.lineHeight(font);
    const QString name = u"主变压器安装 110kV 50MVA以内(人工×1.2,材料×1.1)"_s;
    EXPECT_EQ(layout.height(font, u"1234.56"_s, 20, true), line);
    EXPECT_EQ(layout.height(font, name, 200, true), line);
    EXPECT_GT(layout.height(font, name, 30, true), 2 * line);
    EXPECT_EQ(layout.height(font, name, 30, false), line);
    EXPECT_EQ(layout.height(font, u"第一行\n第二行"_s, 200, false), 2 * line);
    EXPECT_EQ(layout.height(font, u"第一行\n第二行"_s, 200, true), 2 * line);
}

// Pages drawn one after another share one layout; each is drawn as it is drawn alone.
TEST(MemoTextLayout, PagesDrawnWithASharedLayoutLookAsDrawnAlone)
{
    PreparedReport report;
    for (int p = 0; p < 3; ++p) {
        PreparedPage page;
        page.size = QSizeF(60, 40);
        for (int i = 0; i < 3; ++i) {
            PreparedObject object;
            object.setText(u"第%1页 行%2 AVAV 12.50"_s.arg(p + 1).arg(i + 1));
            object.rect = QRectF(5, 5 + i * 10, 50, 10);
            object.editStyle().font = Fonts[static_cast<qsizetype>((p + i) % Fonts.size())];
            object.editStyle().frames = FrameLeft | FrameBottom;
            page.objects.append(object);
        }
        report.pages.append(page);
    }
    const auto blank = [] {
        QImage image(240, 160, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    };
    MemoTextLayout shared;
    for (const PreparedPage &page : report.pages) {
        QImage alone = blank();
        QImage together = blank();
        {
            QPainter painter(&alone);
            painter.scale(4, 4);
            drawPage(painter, report, page);
        }
        {
            QPainter painter(&together);
            painter.scale(4, 4);
            drawPage(painter, report, page, shared);
        }
        EXPECT_EQ(alone, together);
        EXPECT_NE(alone, blank());
    }
}
