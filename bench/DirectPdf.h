#pragma once

// The floor of writing prepared pages to PDF: Qt drawing the same pages straight into a
// QPdfWriter, in the page's own size, each text with one drawText in its memo's rectangle. The
// frame lines are ruled as the program rules them, with one drawLines for each width.
#include "costing/reports/PageRenderer.h"
#include "costing/reports/PreparedReport.h"

#include <QPainter>
#include <QPdfWriter>

#include <utility>

// The pages as they read back, their total-pages placeholders answered, so that the floor draws
// the texts as they stand.
inline reports::PreparedReport settledPages(const reports::PreparedReport &report)
{
    reports::PreparedReport copy = report;
    reports::PreparedReport settled;
    settled.appendPages(std::move(copy));
    return settled;
}

inline void drawPagesDirectly(const reports::PreparedReport &settled, const QString &path)
{
    constexpr int Dpi = 600;
    QPdfWriter writer(path);
    writer.setResolution(Dpi);
    QPainter painter;
    QList<std::pair<reports::FontSpec, QFont>> fonts;
    const auto fontOf = [&fonts](const reports::FontSpec &spec) {
        for (const auto &[known, font] : fonts) {
            if (known == spec)
                return font;
        }
        QFont font(spec.family);
        font.setPointSizeF(spec.pointSize * 25.4 / Dpi);
        font.setBold(spec.bold);
        font.setItalic(spec.italic);
        font.setUnderline(spec.underline);
        fonts.append({spec, font});
        return font;
    };
    for (qsizetype p = 0; p < settled.pages.size(); ++p) {
        const reports::PreparedPage &page = settled.pages[p];
        const bool landscape = page.size.width() > page.size.height();
        writer.setPageLayout(QPageLayout(QPageSize(landscape ? page.size.transposed() : page.size, QPageSize::Millimeter),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        if (p == 0)
            painter.begin(&writer);
        else
            writer.newPage();
        painter.save();
        painter.scale(Dpi / 25.4, Dpi / 25.4);
        for (const reports::PreparedObject &object : page.objects) {
            if (object.text.isEmpty())
                continue;
            const int horizontal = object.style().align == reports::HorizontalAlign::Left     ? Qt::AlignLeft
                                   : object.style().align == reports::HorizontalAlign::Center ? Qt::AlignHCenter
                                                                                      : Qt::AlignRight;
            const int vertical = object.style().valign == reports::VerticalAlign::Top      ? Qt::AlignTop
                                 : object.style().valign == reports::VerticalAlign::Middle ? Qt::AlignVCenter
                                                                                   : Qt::AlignBottom;
            painter.setFont(fontOf(object.style().font));
            const double pad = reports::MemoPadding;
            painter.drawText(object.rect.adjusted(pad, pad, -pad, -pad),
                             horizontal | vertical | (object.style().wordWrap ? Qt::TextWordWrap : 0), object.text);
        }
        reports::drawFrameLines(painter, page);
        painter.restore();
    }
    painter.end();
}
