#pragma once

#include <QColor>
#include <QHash>
#include <QTabBar>

// The main window's tab strip: one tab per child window, each carrying the child's tab ID
// and its tag. The selected tab is drawn white with a close box at its right end; a click on
// that box or a double click on any tab asks to close the active child.
class FrameTabBar : public QTabBar
{
    Q_OBJECT

public:
    // The colour of the strip behind the tabs.
    static const QColor StripColour;

    explicit FrameTabBar(QWidget *parent = nullptr);

    int addFrameTab(const QString &caption, int tabId, int tag);
    int tabId(int index) const;
    int tag(int index) const;
    int indexOfTabId(int id) const;
    // The close box of a tab: 16 to 3 pixels left of its right edge, 4 below its top to 3
    // above its bottom.
    QRect closeBoxRect(int index) const;

signals:
    void closeRequested();

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintTab(QPainter &painter, int index) const;

    QHash<int, int> m_tags;
    QPoint m_mousePosition{-1, -1};
};
