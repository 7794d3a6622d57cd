#include "costing/reports/PageRenderer.h"

#include "core/data/SafeFileWrite.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPdfWriter>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace reports {

namespace {

constexpr double MillimetresPerPoint = 25.4 / 72;

Qt::Alignment alignmentOf(const PreparedObject &object)
{
    Qt::Alignment alignment;
    switch (object.style().align) {
    case HorizontalAlign::Left: alignment = Qt::AlignLeft; break;
    case HorizontalAlign::Center: alignment = Qt::AlignHCenter; break;
    case HorizontalAlign::Right: alignment = Qt::AlignRight; break;
    }
    switch (object.style().valign) {
    case VerticalAlign::Top: return alignment | Qt::AlignTop;
    case VerticalAlign::Middle: return alignment | Qt::AlignVCenter;
    case VerticalAlign::Bottom: return alignment | Qt::AlignBottom;
    }
    return alignment;
}

QPageLayout layoutOf(const PreparedPage &page)
{
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// A side of a memo: across is where it lies (x of a vertical side, y of a horizontal one), from
// and to where it starts and ends along itself.
struct FrameSegment {
    double width;
    bool vertical;
    double across;
    double from;
    double to;
};

// Sides closer than this (millimetres) lie on one line: neighbours' edges come from sums of
// sizes that may differ in their last bits.
constexpr double SameLine = 1e-4;

qint64 lineSlot(double across)
{
    return qRound64(across / SameLine);
}

std::vector<FrameSegment> frameSegmentsOf(const PreparedPage &page)
{
    std::vector<FrameSegment> segments;
    for (const PreparedObject &object : page.objects) {
        if (object.style().frames == FrameNone)
            continue;
        const QRectF r = object.rect.normalized();
        const double width = object.style().frameWidth;
        if (object.style().frames & FrameLeft)
            segments.push_back({width, true, r.left(), r.top(), r.bottom()});
        if (object.style().frames & FrameTop)
            segments.push_back({width, false, r.top(), r.left(), r.right()});
        if (object.style().frames & FrameRight)
            segments.push_back({width, true, r.right(), r.top(), r.bottom()});
        if (object.style().frames & FrameBottom)
            segments.push_back({width, false, r.bottom(), r.left(), r.right()});
    }
    return segments;
}

FrameLine frameLineOf(const FrameSegment &segment)
{
    const QLineF line = segment.vertical ? QLineF(segment.across, segment.from, segment.across, segment.to)
                                         : QLineF(segment.from, segment.across, segment.to, segment.across);
    return {line, segment.width};
}

// Units of millimetres from the top left of what the painter paints on.
void scaleToMillimetres(QPainter &painter)
{
    painter.scale(painter.device()->logicalDpiX() / 25.4, painter.device()->logicalDpiY() / 25.4);
}

} // namespace

QList<FrameLine> frameLinesOf(const PreparedPage &page)
{
    std::vector<FrameSegment> segments = frameSegmentsOf(page);
    const auto onOneLine = [](const FrameSegment &a, const FrameSegment &b) {
        return a.width == b.width && a.vertical == b.vertical && lineSlot(a.across) == lineSlot(b.across);
    };
    std::sort(segments.begin(), segments.end(), [](const FrameSegment &a, const FrameSegment &b) {
        return std::tuple(a.width, a.vertical, lineSlot(a.across), a.from)
               < std::tuple(b.width, b.vertical, lineSlot(b.across), b.from);
    });
    QList<FrameLine> lines;
    for (std::size_t i = 0; i < segments.size();) {
        FrameSegment joined = segments[i];
        for (++i; i < segments.size() && onOneLine(joined, segments[i]) && segments[i].from <= joined.to + SameLine; ++i)
            joined.to = std::max(joined.to, segments[i].to);
        lines.append(frameLineOf(joined));
    }
    return lines;
}

void drawFrameLines(QPainter &painter, const PreparedPage &page)
{
    const QList<FrameLine> frameLines = frameLinesOf(page);
    for (qsizetype i = 0; i < frameLines.size();) {
        const double width = frameLines[i].width;
        QList<QLineF> lines;
        for (; i < frameLines.size() && frameLines[i].width == width; ++i)
            lines.append(frameLines[i].line);
        painter.setPen(QPen(Qt::black, width * MillimetresPerPoint, Qt::SolidLine, Qt::SquareCap));
        painter.drawLines(lines);
    }
}

MemoTextLayout::MemoTextLayout() : m_device(1, 1, QImage::Format_RGB32)
{
    m_device.setDotsPerMeterX(qRound(ReferenceDpi / 0.0254));
    m_device.setDotsPerMeterY(qRound(ReferenceDpi / 0.0254));
}

qsizetype MemoTextLayout::indexOf(const FontSpec &spec)
{
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].spec == spec)
            return i;
    }
    // Sized in pixels, so that any device draws it at this size in reference pixels.
    QFont font(spec.family);
    font.setPixelSize(qRound(spec.pointSize * ReferenceDpi / 72));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Made for the reference device once: a layout given this font finds its glyphs set up,
    // where a font of another device would be looked up again for every text.
    const QFont forDevice(font, &m_device);
    const QFontMetricsF metrics(forDevice, &m_device);
    m_fonts.append({spec, forDevice, metrics, metrics.height() / PixelsPerMillimetre,
                    static_cast<double>(font.pixelSize()), {}});
    return m_fonts.size() - 1;
}

namespace {

// Whether a character is as wide in a text as alone, give or take kerning: no mark, surrogate,
// tab, control or format character, and no break.
bool hasOwnAdvance(QChar c)
{
    switch (c.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Separator_Space: return true;
    default: return false;
    }
}

} // namespace

// Without wrapping, a text without breaks is one line. With it, a text is surely one line when
// the advances of its characters taken alone, with room to spare for what shaping may add
// between them (kerning) and past the last (an overhanging glyph), stay inside the width.
// Anything else is left to the full layout.
bool MemoTextLayout::surelyOneLine(KnownFont &font, const QString &text, bool wordWrap, double width)
{
    if (text.isEmpty() || width <= 0)
        return false;
    if (!wordWrap)
        return !text.contains(u'\n') && !text.contains(QChar::LineSeparator) && !text.contains(QChar::ParagraphSeparator);
    const double room = width * PixelsPerMillimetre;
    const double sparePerCharacter = 0.1 * font.em;
    double bound = 0.5 * font.em;
    for (const QChar c : text) {
        if (!hasOwnAdvance(c))
            return false;
        auto advance = font.advances.constFind(c.unicode());
        if (advance == font.advances.cend())
            advance = font.advances.insert(c.unicode(), font.metrics.horizontalAdvance(c));
        bound += *advance + sparePerCharacter;
        if (bound > room)
            return false;
    }
    return true;
}

QFont MemoTextLayout::font(const FontSpec &spec)
{
    return known(spec).font;
}

std::unique_ptr<QTextLayout> MemoTextLayout::laidOut(const FontSpec &font, const QString &text, double width,
                                                     bool wordWrap, Qt::Alignment horizontal)
{
    QString laidOut = text;
    laidOut.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(laidOut, this->font(font), &m_device);
    QTextOption option;
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(horizontal);
    layout->setTextOption(option);
    // Drawing then uses the glyphs shaped for breaking the lines, rather than shaping them again.
    layout->setCacheEnabled(true);
    const double step = lineHeight(font) * PixelsPerMillimetre;
    double top = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max(width, 0.0) * PixelsPerMillimetre);
        line.setPosition(QPointF(0, top));
        top += step;
    }
    layout->endLayout();
    return layout;
}

QStringList MemoTextLayout::lines(const FontSpec &font, const QString &text, double width, bool wordWrap)
{
    const std::unique_ptr<QTextLayout> layout = laidOut(font, text, width, wordWrap, Qt::AlignLeft);
    const QString &laidOut = layout->text();
    QStringList lines;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        QString shown = laidOut.mid(line.textStart(), line.textLength());
        while (!shown.isEmpty() && (shown.back() == QChar::LineSeparator || shown.back().isSpace()))
            shown.chop(1);
        lines.append(shown);
    }
    return lines;
}

double MemoTextLayout::lineHeight(const FontSpec &font)
{
    return known(font).lineHeight;
}

int MemoTextLayout::lineCount(const FontSpec &font, const QString &text, double width, bool wordWrap)
{
    return laidOut(font, text, width, wordWrap, Qt::AlignLeft)->lineCount();
}

double MemoTextLayout::height(const FontSpec &font, const QString &text, double width, bool wordWrap)
{
    const qsizetype index = indexOf(font);
    if (surelyOneLine(m_fonts[index], text, wordWrap, width))
        return m_fonts[index].lineHeight;
    const MeasuredText key{text, index, width, wordWrap};
    auto kept = m_lineCounts.constFind(key);
    if (kept == m_lineCounts.cend())
        kept = m_lineCounts.insert(key, lineCount(font, text, width, wordWrap));
    return static_cast<double>(*kept) * lineHeight(font);
}

namespace {

// Draws the memo's text in the lines the layout gives, placed by the memo's alignments inside its
// padding. The text is drawn in reference pixels (the painter's units here), from the layout it
// was broken in: no device rounds its size to whole pixels of its own, so the lines are as wide
// as laid out, and the text is shaped once.
void drawText(QPainter &painter, MemoTextLayout &layout, const PreparedObject &object, const QString &text)
{
    const QRectF inner = object.rect.adjusted(MemoPadding, MemoPadding, -MemoPadding, -MemoPadding);
    const auto horizontal = alignmentOf(object) & Qt::AlignHorizontal_Mask;
    const std::unique_ptr<QTextLayout> laidOut =
        layout.laidOut(object.style().font, text, inner.width(), object.style().wordWrap, horizontal);
    const double height = static_cast<double>(laidOut->lineCount()) * layout.lineHeight(object.style().font);
    double top = inner.top();
    if (object.style().valign == VerticalAlign::Middle)
        top = inner.center().y() - height / 2;
    else if (object.style().valign == VerticalAlign::Bottom)
        top = inner.bottom() - height;
    const double pixels = MemoTextLayout::PixelsPerMillimetre;
    laidOut->draw(&painter, QPointF(inner.left() * pixels, top * pixels));
}

} // namespace

void drawPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page)
{
    MemoTextLayout layout;
    drawPage(painter, report, page, layout);
}

void drawPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page, MemoTextLayout &layout)
{
    painter.save();
    painter.setPen(Qt::black);
    painter.save();
    const double pixels = MemoTextLayout::PixelsPerMillimetre;
    painter.scale(1 / pixels, 1 / pixels);
    for (const PreparedObject &object : page.objects) {
        const QString text = report.displayText(object);
        if (!text.isEmpty())
            drawText(painter, layout, object, text);
    }
    painter.restore();
    drawFrameLines(painter, page);
    painter.restore();
}

ExportOutcome paintPages(QPagedPaintDevice &device, const PreparedReport &report, int first, int last,
                         const ProgressCallback &progress, QString *error)
{
    first = std::max(first, 0);
    last = std::min(last, report.pageCount() - 1);
    if (first > last) {
        if (error)
            *error = QStringLiteral("没有可输出的页");
        return ExportOutcome::Failed;
    }
    device.setPageLayout(layoutOf(report.pageOutline(first)));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("无法开始输出");
        return ExportOutcome::Failed;
    }
    MemoTextLayout layout;
    const int total = last - first + 1;
    for (int index = first; index <= last; ++index) {
        if (progress && !progress(index - first, total)) {
            painter.end();
            return ExportOutcome::Cancelled;
        }
        if (index > first) {
            device.setPageLayout(layoutOf(report.pageOutline(index)));
            device.newPage();
        }
        painter.save();
        scaleToMillimetres(painter);
        drawPage(painter, report, report.page(index), layout);
        painter.restore();
    }
    if (progress)
        progress(total, total);
    painter.end();
    return ExportOutcome::Done;
}

ExportOutcome exportPdf(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                        QString *error)
{
    const QFileInfo target(path);
    ScopedTemporaryPath temporary(target.absolutePath(), target.fileName());
    if (!temporary.isValid()) {
        if (error)
            *error = QStringLiteral("无法在 %1 中写入文件").arg(target.absolutePath());
        return ExportOutcome::Failed;
    }
    ExportOutcome outcome;
    {
        QPdfWriter writer(temporary.path());
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("kova"));
        writer.setTitle(target.completeBaseName());
        outcome = paintPages(writer, report, 0, report.pageCount() - 1, progress, error);
    }
    if (outcome != ExportOutcome::Done)
        return outcome;
    if (!renameOver(temporary.path(), path)) {
        if (error)
            *error = QStringLiteral("无法写入 %1").arg(target.fileName());
        return ExportOutcome::Failed;
    }
    temporary.release();
    return ExportOutcome::Done;
}

} // namespace reports
