#include "costing/reports/PageRenderer.h"

#include "core/data/SafeFileWrite.h"

#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace reports {

namespace {

constexpr double MillimetresPerPoint = 25.4 / 72;

Qt::Alignment alignmentOf(const PreparedObject &object)
{
    Qt::Alignment alignment;
    switch (object.align) {
    case HorizontalAlign::Left: alignment = Qt::AlignLeft; break;
    case HorizontalAlign::Center: alignment = Qt::AlignHCenter; break;
    case HorizontalAlign::Right: alignment = Qt::AlignRight; break;
    }
    switch (object.valign) {
    case VerticalAlign::Top: return alignment | Qt::AlignTop;
    case VerticalAlign::Middle: return alignment | Qt::AlignVCenter;
    case VerticalAlign::Bottom: return alignment | Qt::AlignBottom;
    }
    return alignment;
}

// A font whose size is right in millimetre units: the painter turns points into units at the
// device's resolution, so the size is given in the points that make that many millimetres.
QFont fontOf(const FontSpec &spec, int deviceDpi)
{
    QFont font(spec.family);
    font.setPointSizeF(spec.pointSize * 25.4 / deviceDpi);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

void drawFrames(QPainter &painter, const PreparedObject &object)
{
    if (object.frames == FrameNone)
        return;
    painter.setPen(QPen(Qt::black, object.frameWidth * MillimetresPerPoint, Qt::SolidLine, Qt::SquareCap));
    const QRectF &r = object.rect;
    if (object.frames & FrameLeft)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (object.frames & FrameTop)
        painter.drawLine(r.topLeft(), r.topRight());
    if (object.frames & FrameRight)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (object.frames & FrameBottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

QPageLayout layoutOf(const PreparedPage &page)
{
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

} // namespace

void drawPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page)
{
    painter.save();
    const int dpi = painter.device()->logicalDpiY();
    QFont current;
    FontSpec currentSpec;
    bool haveFont = false;
    painter.setPen(Qt::black);
    for (const PreparedObject &object : page.objects) {
        const QString text = report.displayText(object);
        if (text.isEmpty())
            continue;
        if (!haveFont || !(object.font == currentSpec)) {
            currentSpec = object.font;
            current = fontOf(currentSpec, dpi);
            haveFont = true;
            painter.setFont(current);
        }
        const int flags = static_cast<int>(alignmentOf(object)) | (object.wordWrap ? Qt::TextWordWrap : 0);
        painter.drawText(object.rect.adjusted(MemoPadding, MemoPadding, -MemoPadding, -MemoPadding), flags, text);
    }
    for (const PreparedObject &object : page.objects)
        drawFrames(painter, object);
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
    device.setPageLayout(layoutOf(report.pages[first]));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("无法开始输出");
        return ExportOutcome::Failed;
    }
    const int total = last - first + 1;
    for (int index = first; index <= last; ++index) {
        if (progress && !progress(index - first, total)) {
            painter.end();
            return ExportOutcome::Cancelled;
        }
        if (index > first) {
            device.setPageLayout(layoutOf(report.pages[index]));
            device.newPage();
        }
        painter.save();
        const double scale = device.logicalDpiX() / 25.4;
        painter.scale(scale, device.logicalDpiY() / 25.4);
        drawPage(painter, report, report.pages[index]);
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
