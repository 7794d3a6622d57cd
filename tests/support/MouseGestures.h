#pragma once

// Mouse gestures as the platform delivers them to a widget.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

// A drag with the left button, as a user makes it over a list: the move carries the held button.
inline void dragWithLeftButton(QWidget *widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

// A double click: a click, then the second press arriving as a double click, then its release.
inline void doubleClickAt(QWidget *widget, QPoint position)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, position);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, position);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, position);
}
