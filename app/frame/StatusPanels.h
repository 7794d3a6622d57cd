#pragma once

#include <QLabel>
#include <QList>
#include <QWidget>

// A framed status-bar label. A plain text that does not fit its panel ends in "…" and shows whole
// when the mouse rests on it.
class StatusPanel : public QLabel
{
public:
    using QLabel::QLabel;

    // The width the panel asks for: its whole text, or room for at most so many characters when
    // that is set.
    int wantedWidth() const;
    void setMostCharacters(int count) { m_mostCharacters = count; }
    // The narrowest the panel goes when it gives way: room for this many characters.
    int leastWidth() const;
    void setLeastCharacters(int count) { m_leastCharacters = count; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool isElided() const;
    QRect textRoom() const;

    int roomFor(int characters) const;

    int m_leastCharacters = 1;
    int m_mostCharacters = 0;
};

// The status bar's panels side by side, each as wide as it asks, the last one also taking
// whatever room is left. On a bar too narrow for that, the panels give way one after the other in
// the order set, each down to its least width before the next one gives anything.
class StatusPanelLayout;

class StatusPanelRow : public QWidget
{
public:
    StatusPanelRow(int count, QWidget *parent);

    StatusPanel *panel(int index) const { return m_panels.at(index); }
    // Indexes of the panels, the first to give way first.
    void setGivingWayOrder(const QList<int> &order);

private:
    QList<StatusPanel *> m_panels;
    StatusPanelLayout *m_layout;
};
