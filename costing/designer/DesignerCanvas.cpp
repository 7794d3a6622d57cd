/*
 * Draws a report template: its bands stacked from the top, each under a caption strip, with their
 * memos. Model values in millimetres become pixels at PixelsPerMillimetre. A mouse press decides
 * the drag kind (move the selection, resize the first selected memo, or resize a band) and stores
 * the start point. Moves only update m_offset and repaint, so paintBand and paintMemo draw a
 * preview. The release turns the offset into millimetres and writes it to DesignerModel once. Each
 * model change re-sizes and repaints the canvas through modelChanged.
 */
#include "costing/designer/DesignerCanvas.h"

#include "costing/designer/DesignerModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace designer {

using namespace reports;

namespace {

// One point is 1/72 inch, so 25.4/72 ≈ 0.353 mm. Frame widths and font sizes are converted with
// it.
constexpr double PointInMillimetres = 25.4 / 72.0;
constexpr double HandleSize = 6;
constexpr double EdgeGrip = 4;
// This is the size given to a memo added in insert mode; the click becomes its top-left corner.
const QSizeF NewMemoSize{20, 6}; // millimetres

Qt::Alignment textAlignment(const ReportMemo &memo)
{
    // Any align other than Left or Center becomes right, and any valign other than Top or Middle
    // becomes bottom.
    Qt::Alignment alignment = memo.align == HorizontalAlign::Left     ? Qt::AlignLeft
                              : memo.align == HorizontalAlign::Center ? Qt::AlignHCenter
                                                                      : Qt::AlignRight;
    alignment |= memo.valign == VerticalAlign::Top      ? Qt::AlignTop
                 : memo.valign == VerticalAlign::Middle ? Qt::AlignVCenter
                                                        : Qt::AlignBottom;
    return alignment;
}

} // namespace

QString bandCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::Title: return QStringLiteral("报表标题");
    case BandKind::PageHeader: return QStringLiteral("页眉");
    case BandKind::ColumnHeader: return QStringLiteral("栏头");
    case BandKind::MasterData: return QStringLiteral("主项数据");
    case BandKind::Summary: return QStringLiteral("报表合计");
    case BandKind::Footer: return QStringLiteral("页脚");
    }
    // This is reached only for a value outside the listed kinds, which gets an empty caption.
    return {};
}

DesignerCanvas::DesignerCanvas(DesignerModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    connect(m_model, &DesignerModel::changed, this, &DesignerCanvas::modelChanged);
    modelChanged();
}

QSize DesignerCanvas::sizeHint() const
{
    const ReportTemplate &report = m_model->report();
    // The width is the printable width in pixels plus a border on each side. For example, 190 mm
    // gives 570 + 24 = 594 px.
    const double width = report.page.printableRect().width() * PixelsPerMillimetre + 2 * Border;
    // bandTop past the last index is the bottom of the last band, and one more Border is added
    // below it.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(bandTop(static_cast<int>(report.bands.size()))))
                                                    + Border};
}

double DesignerCanvas::bandTop(int band) const
{
    double top = Border;
    // Each earlier band adds its caption strip and its height. For example, after bands of 20 mm
    // and 10 mm, band 2 starts at 12 + 18 + 60 + 18 + 30 = 138 px.
    for (int b = 0; b < band; ++b)
        top += CaptionHeight + m_model->report().bands[b].height * PixelsPerMillimetre;
    return top;
}

QRectF DesignerCanvas::bandRect(int band) const
{
    // An index out of range gives an empty rect.
    if (band < 0 || band >= m_model->report().bands.size())
        return {};
    // bandTop is the top of the caption, so the area starts CaptionHeight lower.
    return QRectF(Border, bandTop(band) + CaptionHeight, m_model->report().page.printableRect().width() * PixelsPerMillimetre,
                  m_model->report().bands[band].height * PixelsPerMillimetre);
}

QRectF DesignerCanvas::memoRect(const QString &name) const
{
    const MemoPosition at = m_model->find(name);
    if (!at.isValid())
        return {};
    const QRectF &rect = m_model->report().bands[at.band].memos[at.memo].rect;
    const QPointF origin = bandRect(at.band).topLeft();
    // A memo's rect is in millimetres relative to its band's area, so it is scaled and then moved
    // to the band's origin.
    return QRectF(origin + rect.topLeft() * PixelsPerMillimetre, rect.size() * PixelsPerMillimetre);
}

QRectF DesignerCanvas::handleRect(const QRectF &memo) const
{
    // The handle is a 6 × 6 px square inside the memo's bottom-right corner.
    return QRectF(memo.bottomRight() - QPointF(HandleSize, HandleSize), QSizeF(HandleSize, HandleSize));
}

int DesignerCanvas::bandAt(const QPointF &point, bool *onCaption, bool *onLowerEdge) const
{
    for (int b = 0; b < m_model->report().bands.size(); ++b) {
        const QRectF area = bandRect(b);
        // Both out flags are overwritten for each band. On a -1 result they are false, because any
        // band that set one would have been returned.
        const QRectF caption(area.left(), area.top() - CaptionHeight, area.width(), CaptionHeight);
        *onCaption = caption.contains(point);
        *onLowerEdge = point.x() >= area.left() && point.x() <= area.right()
                       && std::abs(point.y() - area.bottom()) <= EdgeGrip;
        if (*onCaption || *onLowerEdge || area.contains(point))
            return b;
    }
    return -1;
}

QString DesignerCanvas::memoAt(int band, const QPointF &point) const
{
    const QList<ReportMemo> &memos = m_model->report().bands[band].memos;
    // Memos are searched from the back, so the one painted last, and so on top, wins where memos
    // overlap.
    for (auto memo = memos.crbegin(); memo != memos.crend(); ++memo) {
        if (memoRect(memo->name).contains(point))
            return memo->name;
    }
    return {};
}

void DesignerCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int b = 0; b < m_model->report().bands.size(); ++b)
        paintBand(painter, b);
}

void DesignerCanvas::paintBand(QPainter &painter, int band) const
{
    const QRectF area = bandRect(band);
    const QRectF caption(area.left(), area.top() - CaptionHeight, area.width(), CaptionHeight);
    const bool current = band == m_model->currentBand();
    painter.fillRect(caption, current ? QColor(0xb8, 0xd4, 0xf0) : QColor(0xdd, 0xdd, 0xdd));
    painter.setPen(Qt::black);
    painter.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     bandCaption(m_model->report().bands[band].kind));
    QRectF shown = area;
    // During a band resize, only the dragged band grows in the preview, clamped to
    // MinimumBandHeight. Bands below are not shifted until the release.
    if (m_drag == Drag::ResizeBand && m_dragBand == band)
        shown.setHeight(std::max(DesignerModel::MinimumBandHeight * PixelsPerMillimetre, area.height() + m_offset.y()));
    painter.fillRect(shown, Qt::white);
    painter.setPen(QPen(QColor(0xee, 0xee, 0xee), 0));
    const double step = 5 * PixelsPerMillimetre;
    // Grid lines are drawn every 5 mm (15 px), starting one step in from the edges.
    for (double x = shown.left() + step; x < shown.right(); x += step)
        painter.drawLine(QPointF(x, shown.top()), QPointF(x, shown.bottom()));
    for (double y = shown.top() + step; y < shown.bottom(); y += step)
        painter.drawLine(QPointF(shown.left(), y), QPointF(shown.right(), y));
    painter.setPen(QPen(Qt::gray, 0, Qt::DashLine));
    painter.drawRect(shown);
    for (int m = 0; m < m_model->report().bands[band].memos.size(); ++m)
        paintMemo(painter, band, m);
}

void DesignerCanvas::paintMemo(QPainter &painter, int band, int memo) const
{
    const ReportMemo &object = m_model->report().bands[band].memos[memo];
    QRectF rect = memoRect(object.name);
    const bool chosen = m_model->selection().contains(object.name);
    // Every selected memo shows the move preview, but only the first selected one shows the
    // resize, matching what the release writes.
    if (chosen && m_drag == Drag::Move)
        rect.translate(m_offset);
    if (chosen && m_drag == Drag::ResizeMemo && object.name == m_model->selection().first())
        rect.setBottomRight(rect.bottomRight() + m_offset);
    painter.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 0, Qt::DotLine));
    painter.drawRect(rect);
    // The frame width in points becomes pixels, with at least 1 px. For example, 0.5 pt gives 0.5
    // × 0.353 × 3 ≈ 0.53 px, which is raised to 1.
    painter.setPen(QPen(Qt::black, std::max(1.0, object.frameWidth * PointInMillimetres * PixelsPerMillimetre)));
    if (object.frames & FrameLeft)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (object.frames & FrameTop)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (object.frames & FrameRight)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (object.frames & FrameBottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    QFont font(object.font.family);
    // For example, 10 pt gives 10 × 0.353 × 3 ≈ 10.58, which rounds to 11 px. The size is never
    // below 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(object.font.pointSize * PointInMillimetres * PixelsPerMillimetre))));
    font.setBold(object.font.bold);
    font.setItalic(object.font.italic);
    font.setUnderline(object.font.underline);
    painter.setFont(font);
    const int flags = static_cast<int>(textAlignment(object)) | (object.wordWrap ? Qt::TextWordWrap : 0);
    // The text is inset 2 px at the sides and 1 px at the top and bottom of the memo.
    painter.drawText(rect.adjusted(2, 1, -2, -1), flags, object.text);
    // The selection outline and handle are drawn after the text so they stay on top.
    if (chosen) {
        painter.setPen(QPen(QColor(0x20, 0x60, 0xd0), 0));
        painter.drawRect(rect);
        painter.fillRect(handleRect(rect), QColor(0x20, 0x60, 0xd0));
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    m_pressed = event->position();
    // The offset is cleared so a leftover offset from an earlier drag cannot show in the preview.
    m_offset = {};
    bool onCaption = false;
    bool onLowerEdge = false;
    const int band = bandAt(m_pressed, &onCaption, &onLowerEdge);
    if (band < 0) {
        m_model->clearSelection();
        return;
    }
    if (onCaption) {
        m_model->clearSelection();
        m_model->setCurrentBand(band);
    } else if (onLowerEdge && memoAt(band, m_pressed).isEmpty()) {
        m_model->setCurrentBand(band);
        m_drag = Drag::ResizeBand;
        m_dragBand = band;
    } else {
        pressInBand(band, m_pressed, event->modifiers());
    }
}

void DesignerCanvas::pressInBand(int band, const QPointF &point, Qt::KeyboardModifiers modifiers)
{
    if (m_insert) {
        // The click becomes millimetres inside the band. For example, 30 px right and 15 px below
        // the area's origin gives (10, 5) mm.
        const QPointF at = (point - bandRect(band).topLeft()) / PixelsPerMillimetre;
        m_model->addMemo(band, QRectF(at, NewMemoSize));
        // One memo is added per click. m_insert is not cleared here; it changes only through
        // setInsertMode.
        emit insertDone();
        return;
    }
    const QString hit = memoAt(band, point);
    if (hit.isEmpty()) {
        m_model->clearSelection();
        m_model->setCurrentBand(band);
        return;
    }
    // Ctrl or Shift toggles the memo and starts no drag.
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) {
        m_model->toggleSelected(hit);
        return;
    }
    const QStringList &chosen = m_model->selection();
    // A resize starts only on the handle of the first selected memo. A press on another memo's
    // handle starts a move instead.
    if (!chosen.isEmpty() && chosen.first() == hit && handleRect(memoRect(hit)).contains(point)) {
        m_drag = Drag::ResizeMemo;
        return;
    }
    // Pressing a memo that is already selected keeps the whole selection, so all the selected
    // memos move together.
    if (!chosen.contains(hit))
        m_model->select({hit});
    m_drag = Drag::Move;
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // Without a drag, a move only sets the cursor, showing the vertical resize cursor over a
    // band's lower-edge grip.
    if (m_drag == Drag::None) {
        bool onCaption = false;
        bool onLowerEdge = false;
        const int band = bandAt(event->position(), &onCaption, &onLowerEdge);
        setCursor(band >= 0 && onLowerEdge ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // The offset is measured from the press point. Only the preview changes until the release.
    m_offset = event->position() - m_pressed;
    update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return;
    const Drag drag = m_drag;
    // A drag in pixels becomes millimetres. For example, 30 px to the right is 10 mm.
    const QPointF moved = (event->position() - m_pressed) / PixelsPerMillimetre;
    m_drag = Drag::None;
    m_offset = {};
    // A press with no movement writes nothing, and the repaint just removes the drag state.
    if (moved.isNull()) {
        update();
        return;
    }
    if (drag == Drag::Move) {
        m_model->moveSelection(moved.x(), moved.y());
    } else if (drag == Drag::ResizeMemo) {
        const QString name = m_model->selection().first();
        QRectF rect = m_model->memo(name)->rect;
        // The resize keeps the top-left corner and adds the drag to the width and height.
        rect.setSize(rect.size() + QSizeF(moved.x(), moved.y()));
        m_model->setMemoRect(name, rect);
    } else {
        // The band height changes by the vertical drag in millimetres.
        m_model->setBandHeight(m_dragBand, m_model->report().bands[m_dragBand].height + moved.y());
    }
    update();
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    // Each arrow press moves or resizes by one model grid step.
    const double step = m_model->gridSize();
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    // Other keys go to QWidget so they still reach default handling.
    default: QWidget::keyPressEvent(event); return;
    }
    if (event->modifiers() & Qt::ShiftModifier)
        m_model->resizeSelection(dx, dy);
    else
        m_model->moveSelection(dx, dy);
}

void DesignerCanvas::modelChanged()
{
    // The minimum size and the size both follow sizeHint, so the widget grows or shrinks with the
    // band count and band heights.
    setMinimumSize(sizeHint());
    resize(sizeHint());
    update();
}

} // namespace designer
