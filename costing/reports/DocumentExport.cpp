#include "costing/reports/DocumentExport.h"

#include "core/data/SafeFileWrite.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace reports {

namespace {

// Pictures at 150 dots an inch keep the text readable and the file moderate.
constexpr double DotsPerMillimetre = 150.0 / 25.4;
constexpr double TwipsPerMillimetre = 1440.0 / 25.4;

QByteArray pagePicture(const PreparedReport &report, const PreparedPage &page)
{
    QImage image(static_cast<int>(std::lround(page.size.width() * DotsPerMillimetre)),
                 static_cast<int>(std::lround(page.size.height() * DotsPerMillimetre)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(DotsPerMillimetre, DotsPerMillimetre);
        drawPage(painter, report, page);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// One section per page, in the page's size and orientation, without margins.
QByteArray pageSection(const PreparedReport &report, const PreparedPage &page, bool first)
{
    const long width = std::lround(page.size.width() * TwipsPerMillimetre);
    const long height = std::lround(page.size.height() * TwipsPerMillimetre);
    const QByteArray png = pagePicture(report, page);
    const QImage size = QImage::fromData(png, "PNG");
    QByteArray section = first ? QByteArray() : QByteArray("\\sect");
    section += "\\sectd\\pgwsxn" + QByteArray::number(width) + "\\pghsxn" + QByteArray::number(height)
               + (width > height ? "\\lndscpsxn" : "") + "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\\pard\\plain"
               + "{\\pict\\pngblip\\picw" + QByteArray::number(size.width()) + "\\pich" + QByteArray::number(size.height())
               + "\\picwgoal" + QByteArray::number(width) + "\\pichgoal" + QByteArray::number(height) + "\n"
               + png.toHex() + "}\\par\n";
    return section;
}

} // namespace

ExportOutcome exportDocument(const PreparedReport &report, const QString &path, const ProgressCallback &progress,
                             QString *error)
{
    QByteArray document("{\\rtf1\\ansi\\deff0\n");
    for (int i = 0; i < report.pageCount(); ++i) {
        if (progress && !progress(i, report.pageCount()))
            return ExportOutcome::Cancelled;
        document += pageSection(report, report.pages.at(i), i == 0);
    }
    document += "}\n";
    if (!writeFileAtomically(path, document)) {
        if (error)
            *error = QStringLiteral("无法写入 %1").arg(QFileInfo(path).fileName());
        return ExportOutcome::Failed;
    }
    return ExportOutcome::Done;
}

} // namespace reports
