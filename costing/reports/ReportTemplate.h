#pragma once

// The report template: a page with bands, each band holding memo objects. Templates are kept
// as text (TemplateFormat.h, FORMAT.md), prepared into pages (ReportPreparation.h), and drawn,
// printed and exported from the prepared pages (PreparedReport.h).

#include "costing/reports/DisplayFormat.h"

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace reports {

// Millimetres between a memo's frame and its text.
inline constexpr double MemoPadding = 0.6;

// A byte each: every object of a prepared page keeps them.
enum class BandKind : quint8 { Title, PageHeader, ColumnHeader, MasterData, Footer, Summary };

enum class HorizontalAlign : quint8 { Left, Center, Right };
enum class VerticalAlign : quint8 { Top, Middle, Bottom };

// Frame lines drawn on the sides of a memo's rectangle.
enum FrameSide : unsigned { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8,
                            FrameAll = 15 };

struct FontSpec {
    QString family = QStringLiteral("WenQuanYi Micro Hei");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec &) const = default;
};

// A text object. Positions and sizes are millimetres, relative to the top left of its band
// (bands span the printable width of the page).
struct ReportMemo {
    QString name;
    QRectF rect;
    // Literal text mixed with [name] references: a column of the report's rows, else a
    // variable answered by the caller; [_PageNo] is the page number, and [_wkt_TotalPages]
    // stays in the prepared page until it is read back (PreparedReport.h).
    QString text;
    FontSpec font;
    HorizontalAlign align = HorizontalAlign::Left;
    VerticalAlign valign = VerticalAlign::Middle;
    unsigned frames = FrameNone;
    double frameWidth = 0.5; // points
    DisplayFormat format;
    bool wordWrap = true;
    // A value equal to the one just above it on the same page is joined into one cell (merge)
    // or left blank (suppress).
    bool mergeRepeated = false;
    bool suppressRepeated = false;
    // Grows the band when the text needs more lines than the memo's height holds.
    bool stretch = false;
    // A number shown as zero is left blank: the column means nothing on some rows (the quantity
    // or unit price of a title, subtotal or fee row).
    bool blankZero = false;
    bool wktModi = false;

    bool operator==(const ReportMemo &) const = default;
};

struct ReportBand {
    BandKind kind = BandKind::MasterData;
    double height = 0; // millimetres
    QList<ReportMemo> memos;

    bool operator==(const ReportBand &) const = default;
};

struct PageSetup {
    QSizeF paperSize{210, 297}; // millimetres, portrait
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10}; // millimetres

    // The page as printed: the paper size with width and height swapped in landscape.
    QSizeF pageSize() const;
    QRectF printableRect() const;

    bool operator==(const PageSetup &) const = default;
};

class ReportTemplate
{
public:
    PageSetup page;
    QList<ReportBand> bands;

    // The first band of a kind, or null.
    const ReportBand *band(BandKind kind) const;
    // The first memo of that name in band order (names compare without case), or null.
    ReportMemo *findMemo(const QString &name);
    const ReportMemo *findMemo(const QString &name) const;
    // Sets the display format of the named memo; false when the template holds no such memo.
    bool setDisplayFormat(const QString &memoName, const DisplayFormat &format);

    bool operator==(const ReportTemplate &) const = default;
};

QString bandKindName(BandKind kind);
std::optional<BandKind> bandKindFromName(const QString &name);

} // namespace reports
