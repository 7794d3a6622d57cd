#pragma once

// Prepared pages: what a template gives for one set of rows, ready to draw, print and export.
// Pages are kept in a binary stream of ours (a magic, a version, then the pages compressed),
// which can be saved, loaded in place of the pages, or appended after them. The placeholder
// [_wkt_TotalPages] of a template's memo, in any case, is replaced by the report's tag whenever
// the pages are read back: drawn or stored in a stream (which therefore holds the number);
// preparation sets the tag to the page count. Which objects hold the placeholder is known from
// the time their text is set, so that reading pages back looks at those objects only, and a
// value that merely reads like the placeholder is shown as it stands.

#include "costing/reports/ReportTemplate.h"

#include <QByteArray>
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

class PreparedReport
{
public:
    // What one stream may hold, far above any report and far below what exhausts memory: saved
    // pages come with a project, so a stream made to inflate into gigabytes is refused.
    static constexpr qsizetype MaxStreamPayloadBytes = qsizetype(64) << 20;
    static constexpr qsizetype MaxStreamPages = 20000;
    static constexpr qsizetype MaxStreamObjects = 400000;

    int tag = 0;
    QList<PreparedPage> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    void clear() { pages.clear(); }
    // Sets the tag to the number of pages, which the total-pages placeholder then shows.
    void setTagToPageCount() { tag = pageCount(); }
    // Marks the last page as the end of a worksheet of that name; nothing without pages.
    void markWorksheetEnd(const QString &worksheetName);
    // An object's text as it reads back: the total-pages placeholder replaced by the tag.
    QString displayText(const PreparedObject &object) const;

    QByteArray toStream() const;
    // Replaces the pages by those of the stream; on failure the pages stay as they were and
    // error says why.
    bool loadStream(const QByteArray &stream, QString *error);
    // Adds the stream's pages after the present ones; on failure nothing is added.
    bool appendStream(const QByteArray &stream, QString *error);
    // Moves the pages of another report after the present ones, as its stream would add them:
    // its total-pages placeholders answered with its own tag. The other report is left empty.
    void appendPages(PreparedReport &&other);

    bool saveFile(const QString &path, QString *error) const;
    bool loadFile(const QString &path, QString *error);

    bool operator==(const PreparedReport &) const = default;
};

// Every "[_wkt_TotalPages]" of text, compared without case, replaced by the number.
QString replaceTotalPages(const QString &text, int totalPages);
// Whether text holds "[_wkt_TotalPages]", compared without case.
bool holdsTotalPages(const QString &text);

} // namespace reports

// Neither holds a pointer into itself: lists of them grow and shrink by moving their bytes.
Q_DECLARE_TYPEINFO(reports::PreparedObject, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(reports::PreparedPage, Q_RELOCATABLE_TYPE);
