#pragma once

// Every editable grid against every gesture a user makes on a cell, at a person's pace and at
// once: the value stored after typing "7" replaces the cell's value, or follows it where the
// gesture edits in place (F2, a double click where that edits), and Escape keeps it. A window
// test opens the grid as a case and hands it to checkGesture. Header only: the logic tests'
// support library has no windows.
#include "core/gridkit/GridKitWidgets.h"

#include "MouseGestures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <functional>

enum class Gesture { ClickTypeAtOnce, ClickWaitType, EnterClickType, DoubleClickType, F2Type, ClickTypeEscape };

// A grid as a test drives it: the cell typed into, the cell whose Enter opens its editor (the cell
// before it, or itself; invalid in a grid whose Enter opens none), the value stored for the cell, and what its double click
// does: edit in place, leave the cell as it is (a command of other cells), or a command of its
// own that the gesture table leaves out.
struct GridCase {
    enum class DoubleClick { Edits, Selects, OwnCommand };

    QAbstractItemView *view = nullptr;
    QPersistentModelIndex target;
    QPersistentModelIndex before;
    std::function<QString()> stored;
    DoubleClick doubleClick = DoubleClick::Selects;
};

// A row for each grid and gesture: "grid / gesture".
inline void addGestureRows(const QStringList &grids)
{
    const QList<std::pair<const char *, Gesture>> gestures = {
        {"click, type at once", Gesture::ClickTypeAtOnce}, {"click, type after 0.5 s", Gesture::ClickWaitType},
        {"Enter, click, type", Gesture::EnterClickType},   {"double click, type", Gesture::DoubleClickType},
        {"F2, type", Gesture::F2Type},                     {"click, type, Escape", Gesture::ClickTypeEscape}};
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("gesture");
    for (const QString &grid : grids) {
        for (const auto &[name, gesture] : gestures)
            QTest::addRow("%s / %s", qPrintable(grid), name) << grid << int(gesture);
    }
}

// A stored number as the editor shows it: 5 and not 5.0.
inline QString numberText(const QVariant &value)
{
    return QString::number(value.toDouble(), 'g', 15);
}

namespace gesturedetail {

// The widget at the cell's centre, the editor when one is open there, and the point in it.
inline std::pair<QWidget *, QPoint> widgetAtCell(const QAbstractItemView *view, const QModelIndex &index)
{
    QWidget *viewport = view->viewport();
    const QPoint centre = view->visualRect(index).center();
    QWidget *under = viewport->childAt(centre);
    return under == nullptr ? std::pair{viewport, centre} : std::pair{under, under->mapFrom(viewport, centre)};
}

inline void clickCell(const QAbstractItemView *view, const QModelIndex &index)
{
    const auto [widget, point] = widgetAtCell(view, index);
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
}

inline void typeSeven()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
}

inline void perform(const GridCase &grid, Gesture gesture)
{
    QAbstractItemView *view = grid.view;
    switch (gesture) {
    case Gesture::ClickTypeAtOnce:
    case Gesture::ClickTypeEscape:
        clickCell(view, grid.target);
        typeSeven();
        break;
    case Gesture::ClickWaitType:
        clickCell(view, grid.target);
        QTest::qWait(500);
        typeSeven();
        break;
    case Gesture::EnterClickType:
        // Enter on the cell before opens the target's editor with its text selected; in a grid
        // whose Enter moves nowhere, Enter ends an edit of the target, which is then clicked.
        if (grid.before.isValid()) {
            view->setCurrentIndex(grid.before);
            QTest::keyClick(view, Qt::Key_Return);
            QTRY_VERIFY(isEditing(view));
            QCOMPARE(QModelIndex(view->currentIndex()), QModelIndex(grid.target));
        } else {
            QTest::keyClick(view, Qt::Key_F2);
            QTRY_VERIFY(isEditing(view));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(!isEditing(view));
        }
        clickCell(view, grid.target);
        typeSeven();
        break;
    case Gesture::DoubleClickType: {
        const auto [widget, point] = widgetAtCell(view, grid.target);
        doubleClickAt(widget, point);
        typeSeven();
        break;
    }
    case Gesture::F2Type:
        QTest::keyClick(view, Qt::Key_F2);
        typeSeven();
        break;
    }
    QTest::keyClick(QApplication::focusWidget(), gesture == Gesture::ClickTypeEscape ? Qt::Key_Escape : Qt::Key_Return);
}

} // namespace gesturedetail

// Makes the gesture on the grid's target cell, which is selected first, and checks the value
// stored: "7" typed in place of the value, after it, or not at all.
inline void checkGesture(const GridCase &grid, Gesture gesture)
{
    if (gesture == Gesture::DoubleClickType && grid.doubleClick == GridCase::DoubleClick::OwnCommand)
        QSKIP("the grid's double click has a command of its own");
    QVERIFY(grid.view != nullptr && grid.target.isValid());
    QVERIFY(grid.target.flags().testFlag(Qt::ItemIsEditable));
    const QString original = grid.stored();
    // Keys go to the window of the grid, which may be a picker over the window that opened it.
    grid.view->window()->windowHandle()->requestActivate();
    QTRY_COMPARE(QApplication::activeWindow(), grid.view->window());
    grid.view->setFocus();
    grid.view->setCurrentIndex(grid.target);
    QVERIFY(grid.view->selectionModel()->isSelected(grid.target));

    gesturedetail::perform(grid, gesture);
    if (QTest::currentTestFailed())
        return;

    const bool inPlace =
        gesture == Gesture::F2Type || (gesture == Gesture::DoubleClickType && grid.doubleClick == GridCase::DoubleClick::Edits);
    const QString expected = gesture == Gesture::ClickTypeEscape ? original : inPlace ? original + u'7' : QStringLiteral("7");
    QTRY_COMPARE(grid.stored(), expected);
}

// Runs the current row of the table: opens its grid, which sets the case, and makes its gesture.
inline void runGestureRow(const std::function<void(const QString &)> &openGrid, const GridCase &opened)
{
    QFETCH(QString, grid);
    QFETCH(int, gesture);
    openGrid(grid);
    if (!QTest::currentTestFailed())
        checkGesture(opened, Gesture(gesture));
}
