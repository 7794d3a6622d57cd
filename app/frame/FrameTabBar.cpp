/*
 * Draws the main window's tab strip itself and maps each tab to a tab ID, kept in the tab's data,
 * and a tag, kept in m_tags by that ID. paintEvent fills the strip and paints every tab. The mouse
 * position, tracked by the move and leave events, decides which tab text and close box are drawn
 * hot. A click on the selected tab's close box, or a double click on any tab, emits closeRequested
 * instead of reaching QTabBar.
 */
#include "app/frame/FrameTabBar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor HotFill(0xe6, 0xe9, 0xf0);
const QColor HotPen(0x0a, 0x24, 0x6a);

} // namespace

const QColor FrameTabBar::StripColour(0xa3, 0xb2, 0xcc);

FrameTabBar::FrameTabBar(QWidget *parent)
    : QTabBar(parent)
{
    setObjectName(QStringLiteral("tcMain"));
    setMovable(true);
    setExpanding(false);
    setDrawBase(false);
    // Move events must arrive with no button held, so that the hot text and close box follow the
    // mouse.
    setMouseTracking(true);
    // Matches the height of 21 that tabSizeHint gives every tab.
    setFixedHeight(21);
    setSelectionBehaviorOnRemove(QTabBar::SelectLeftTab);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The tag is keyed by tab ID, not by index, so it stays with its tab when the user drags tabs into
// a new order; the tab data moves with the tab too.
int FrameTabBar::addFrameTab(const QString &caption, int tabId, int tag)
{
    const int index = addTab(caption);
    setTabData(index, tabId);
    m_tags.insert(tabId, tag);
    return index;
}

int FrameTabBar::tabId(int index) const
{
    return tabData(index).toInt();
}

int FrameTabBar::tag(int index) const
{
    // A tab ID with no stored tag gives 0.
    return m_tags.value(tabId(index), 0);
}

int FrameTabBar::indexOfTabId(int id) const
{
    for (int index = 0; index < count(); ++index) {
        if (tabId(index) == id)
            return index;
    }
    return -1;
}

QRect FrameTabBar::closeBoxRect(int index) const
{
    const QRect tab = tabRect(index);
    // For example, a tab whose right edge is at 100, top at 0 and bottom at 20 gets a box from
    // (84, 4) to (97, 17).
    return {QPoint(tab.right() - 16, tab.top() + 4), QPoint(tab.right() - 3, tab.bottom() - 3)};
}

QSize FrameTabBar::tabSizeHint(int index) const
{
    QFont bold = font();
    bold.setBold(true);
    // The text is measured in bold so a tab does not grow when it is selected. The extra 34 pixels
    // cover the text's 6-pixel left margin and the 18 pixels kept clear for the close box.
    return {QFontMetrics(bold).horizontalAdvance(tabText(index)) + 34, 21};
}

void FrameTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, StripColour.lighter(115));
    gradient.setColorAt(1, StripColour);
    painter.fillRect(rect(), gradient);
    for (int index = 0; index < count(); ++index)
        paintTab(painter, index);
}

void FrameTabBar::paintTab(QPainter &painter, int index) const
{
    // Leaves a pixel between neighbouring tabs and 2 pixels above each one.
    const QRect tab = tabRect(index).adjusted(1, 2, -1, 0);
    const bool selected = index == currentIndex();
    QPainterPath outline;
    // The outline runs 4 pixels below the tab and is clipped there, so only the top corners show
    // as rounded and the bottom stays open onto the page. The half-pixel inset puts the
    // antialiased pen on pixel centres.
    outline.addRoundedRect(QRectF(tab).adjusted(0.5, 0.5, -0.5, 4), 4, 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(tab);
    painter.fillPath(outline, selected ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    painter.setPen(StripColour.darker(130));
    painter.drawPath(outline);
    painter.restore();

    QFont font = painter.font();
    font.setBold(selected);
    painter.setFont(font);
    // After leaveEvent the position is (-1, -1), which lies in no tab.
    const bool hot = tab.contains(m_mousePosition);
    painter.setPen(selected || hot ? QColor(Qt::blue) : QColor(Qt::black));
    painter.drawText(tab.adjusted(6, 0, selected ? -18 : -6, 0), Qt::AlignVCenter | Qt::AlignLeft, tabText(index));
    if (!selected)
        return;
    const QRect box = closeBoxRect(index);
    // Only the box's background depends on the mouse; the cross is always drawn on the selected
    // tab.
    if (box.contains(m_mousePosition)) {
        painter.setPen(HotPen);
        painter.setBrush(HotFill);
        painter.drawRect(box);
    }
    painter.setPen(QPen(HotPen, 1.5));
    const QRect cross = box.adjusted(4, 3, -3, -3);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.bottomLeft(), cross.topRight());
}

void FrameTabBar::mousePressEvent(QMouseEvent *event)
{
    // A click inside the close box returns without reaching QTabBar, so it neither starts a drag
    // nor changes the selection.
    if (event->button() == Qt::LeftButton && currentIndex() >= 0
        && closeBoxRect(currentIndex()).contains(event->position().toPoint())) {
        emit closeRequested();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void FrameTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && tabAt(event->position().toPoint()) >= 0) {
        emit closeRequested();
        return;
    }
    QTabBar::mouseDoubleClickEvent(event);
}

void FrameTabBar::mouseMoveEvent(QMouseEvent *event)
{
    m_mousePosition = event->position().toPoint();
    update();
    QTabBar::mouseMoveEvent(event);
}

void FrameTabBar::leaveEvent(QEvent *event)
{
    // Moves the position outside every tab, so nothing stays hot once the mouse has left the bar.
    m_mousePosition = {-1, -1};
    update();
    QTabBar::leaveEvent(event);
}
