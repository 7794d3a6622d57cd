#pragma once

// The designer's drawing of a template: its bands one under the other, each under a caption
// strip, with their memos. Memos are chosen with the mouse (Ctrl or Shift adds), moved by
// dragging or with the arrow keys, resized by dragging their corner handle or with Shift and
// the arrow keys; a band's height follows a drag of its lower edge. In insert mode a click in
// a band adds a memo there.

#include "costing/reports/ReportTemplate.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace designer {

class DesignerModel;

// The caption of a band kind as the designer shows it.
QString bandCaption(reports::BandKind kind);

class DesignerCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr int CaptionHeight = 18; // pixels
    static constexpr int Border = 12;        // pixels around the bands

    explicit DesignerCanvas(DesignerModel *model, QWidget *parent = nullptr);

    static constexpr double PixelsPerMillimetre = 3.0;
    void setInsertMode(bool insert) { m_insert = insert; }

    // Where a memo lies on the canvas, in pixels; empty for an unknown name.
    QRectF memoRect(const QString &name) const;
    // The area of a band below its caption, in pixels.
    QRectF bandRect(int band) const;
    QSize sizeHint() const override;

signals:
    void insertDone();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Drag { None, Move, ResizeMemo, ResizeBand };

    double bandTop(int band) const;
    int bandAt(const QPointF &point, bool *onCaption, bool *onLowerEdge) const;
    QString memoAt(int band, const QPointF &point) const;
    QRectF handleRect(const QRectF &memo) const;
    void paintBand(QPainter &painter, int band) const;
    void paintMemo(QPainter &painter, int band, int memo) const;
    void pressInBand(int band, const QPointF &point, Qt::KeyboardModifiers modifiers);
    void modelChanged();

    DesignerModel *m_model;
    bool m_insert = false;
    Drag m_drag = Drag::None;
    int m_dragBand = -1;
    QPointF m_pressed;
    QPointF m_offset; // of the drag so far, in pixels
};

} // namespace designer
