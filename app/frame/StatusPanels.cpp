/*
 * Sizes a row of status-bar labels. Each StatusPanel reports the width its text wants and the
 * least it may shrink to, counted in CJK characters, and when given less it elides its text and
 * offers the full text as a tooltip. StatusPanelLayout places the row's panels left to right,
 * PanelGap apart, and on each setGeometry it asks givenWidths how much each panel gets. Panels
 * named in the giving-way order shrink first when the row is short, and any room to spare goes to
 * the last panel.
 */
#include "app/frame/StatusPanels.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <numeric>

namespace {

constexpr int PanelGap = 3;

// Widths for panels that want `wanted` in `room`: while the panels do not fit, those in `order`
// give way one after the other, each down to its least width; room left over goes to the last.
QList<int> givenWidths(const QList<int> &wanted, const QList<int> &least, const QList<int> &order, int room)
{
    QList<int> widths = wanted;
    // Example: wanted 100, 80, 60, least 40, 30, 20, order 1, 0, room 150 gives an excess of 90;
    // panel 1 gives 50 and panel 0 gives 40, leaving 60, 30, 60. With room 300 the excess is -60,
    // and the last panel grows to 120.
    int excess = std::accumulate(wanted.begin(), wanted.end(), 0) - room;
    for (const int index : order) {
        if (excess <= 0)
            break;
        // A panel already at or below its least gives nothing, and no panel gives more than the
        // excess still left.
        const int given = std::clamp(widths.at(index) - least.at(index), 0, excess);
        widths[index] -= given;
        excess -= given;
    }
    if (excess < 0)
        widths.last() -= excess;
    return widths;
}

} // namespace

int StatusPanel::wantedWidth() const
{
    // Rich text is measured by the label's own size hint, since its markup is not what shows.
    if (Qt::mightBeRichText(text()))
        return sizeHint().width();
    // Width minus text room is the frame, margins and indent; the text's advance is added to that,
    // with one pixel to spare.
    const int whole = width() - textRoom().width() + fontMetrics().horizontalAdvance(text()) + 1;
    // A positive m_mostCharacters caps the wanted width; zero or less leaves it uncapped.
    return m_mostCharacters > 0 ? std::min(whole, roomFor(m_mostCharacters)) : whole;
}

int StatusPanel::leastWidth() const
{
    return roomFor(m_leastCharacters);
}

// A CJK character is as wide as any.
int StatusPanel::roomFor(int characters) const
{
    return width() - textRoom().width() + fontMetrics().horizontalAdvance(QString(characters, u'中'));
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    // Text that fits, and any rich text, is painted by QLabel unchanged.
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = textRoom();
    // Cut at the right with an ellipsis, to the width the label would give its text.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

bool StatusPanel::event(QEvent *event)
{
    // The full text becomes the tooltip only when the panel has no tooltip of its own and its text
    // is elided; returning true consumes the event in either case.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

bool StatusPanel::isElided() const
{
    return !Qt::mightBeRichText(text()) && fontMetrics().horizontalAdvance(text()) > textRoom().width();
}

// As the label lays its text out: a framed label without an indent of its own keeps half an "x"
// from its left edge.
QRect StatusPanel::textRoom() const
{
    const int left = indent() >= 0 ? indent() : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0);
    return contentsRect().adjusted(margin() + left, margin(), -margin(), -margin());
}

// Lays the panels out side by side, as the row's comment says.
class StatusPanelLayout : public QLayout
{
public:
    explicit StatusPanelLayout(QWidget *parent) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(PanelGap);
    }
    // The layout owns its items and deletes them.
    ~StatusPanelLayout() override { qDeleteAll(m_items); }

    void setGivingWayOrder(const QList<int> &order)
    {
        m_order = order;
        // Invalidating makes the next layout pass use the new order.
        invalidate();
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }

    QSize sizeHint() const override { return size(&StatusPanel::wantedWidth); }
    QSize minimumSize() const override { return size(&StatusPanel::leastWidth); }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        QList<int> wanted;
        QList<int> least;
        for (int i = 0; i < count(); ++i) {
            wanted.append(panel(i)->wantedWidth());
            least.append(panel(i)->leastWidth());
        }
        // The panels share the row's width less the gaps between them.
        const QList<int> widths = givenWidths(wanted, least, m_order, rect.width() - gaps());
        int x = rect.left();
        for (int i = 0; i < count(); ++i) {
            panel(i)->setGeometry(x, rect.top(), widths.at(i), rect.height());
            x += widths.at(i) + PanelGap;
        }
    }

private:
    // Assumes every item wraps a StatusPanel, as every item StatusPanelRow adds does.
    StatusPanel *panel(int index) const { return static_cast<StatusPanel *>(m_items.at(index)->widget()); }
    int gaps() const { return PanelGap * std::max(count() - 1, 0); }

    QSize size(int (StatusPanel::*width)() const) const
    {
        QSize total(gaps(), 0);
        // The widths add up, and the height is the tallest size hint.
        for (int i = 0; i < count(); ++i)
            total = {total.width() + (panel(i)->*width)(), std::max(total.height(), panel(i)->sizeHint().height())};
        return total;
    }

    QList<QLayoutItem *> m_items;
    QList<int> m_order;
};

StatusPanelRow::StatusPanelRow(int count, QWidget *parent) : QWidget(parent), m_layout(new StatusPanelLayout(this))
{
    for (int i = 0; i < count; ++i) {
        auto *panel = new StatusPanel(this);
        // A sunken panel frame; its nonzero frame width also gives textRoom its half-x indent.
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_layout->addWidget(panel);
        m_panels.append(panel);
    }
}

void StatusPanelRow::setGivingWayOrder(const QList<int> &order)
{
    m_layout->setGivingWayOrder(order);
}
