#pragma once

// A prepared page and the objects on it, as preparation places them and drawing, printing and
// export read them.

#include "costing/reports/ReportTemplate.h"

#include <QList>
#include <QRectF>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QSizeF>
#include <QString>

#include <optional>

namespace reports {

// What a memo gives every object it places on the pages: its name, font, format, frame,
// alignment and band.
struct ObjectStyle {
    QString name;
    FontSpec font;
    DisplayFormat format;
    double frameWidth = 0.5;
    quint8 frames = FrameNone; // FrameSide bits
    BandKind band = BandKind::MasterData;
    HorizontalAlign align = HorizontalAlign::Left;
    VerticalAlign valign = VerticalAlign::Middle;
    bool wordWrap = true;
    bool wktModi = false;

    bool operator==(const ObjectStyle &) const = default;
};

// A style that the objects of one memo share.
struct SharedObjectStyle : QSharedData {
    ObjectStyle style;
};
using ObjectStylePointer = QSharedDataPointer<SharedObjectStyle>;

// One memo as placed on a page; the rectangle is millimetres from the page's top left. A long
// report holds hundreds of thousands, and every page of a merged preview stays in memory:
// the objects of one memo share one style, and their strings share their data with the
// template's memo.
class PreparedObject
{
public:
    // An object of the default style.
    PreparedObject();
    explicit PreparedObject(ObjectStylePointer style) : m_style(std::move(style)) {}

    QString text;
    QRectF rect;

    const ObjectStyle &style() const { return m_style->style; }
    // The style for changing, made the object's own first when others share it.
    ObjectStyle &editStyle() { return m_style->style; }
    // The style as the objects of its memo share it.
    const ObjectStylePointer &sharedStyle() const { return m_style; }

    // The number behind the text when the memo shows a single numeric field, for workbooks.
    std::optional<double> number;
    // Whether the text holds the total-pages placeholder: set with the text, by preparation
    // from the template's memo and by setText for a text from elsewhere.
    bool totalPages = false;

    // Sets a text and notes whether it holds the placeholder.
    void setText(const QString &newText);

    bool operator==(const PreparedObject &other) const
    {
        return text == other.text && rect == other.rect && number == other.number &&
               totalPages == other.totalPages && style() == other.style();
    }

private:
    ObjectStylePointer m_style;
};

struct PreparedPage {
    // Shown in the preview's list of pages.
    QString name;
    // Set on the last page of a worksheet: the pages since the previous mark form that sheet.
    QString worksheetName;
    QSizeF size{210, 297}; // millimetres, as printed
    QList<PreparedObject> objects;

    bool operator==(const PreparedPage &) const = default;
};

// Every "[_wkt_TotalPages]" of text, compared without case, replaced by the number.
QString replaceTotalPages(const QString &text, int totalPages);
// Whether text holds "[_wkt_TotalPages]", compared without case.
bool holdsTotalPages(const QString &text);

} // namespace reports

// Neither holds a pointer into itself: lists of them grow and shrink by moving their bytes.
Q_DECLARE_TYPEINFO(reports::PreparedObject, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(reports::PreparedPage, Q_RELOCATABLE_TYPE);
