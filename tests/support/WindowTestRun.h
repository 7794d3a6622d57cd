#pragma once

// How every window test runs: QTest's own run of the test object, in which a warning that an item
// view was handed another view's editor, or was asked to edit a cell that cannot be edited, fails
// the test. The first means that a delegate's commit or close reached a view that did not open the
// editor (or no longer knows it), which then may end an edit of its own, or take a typed value
// twice; the second that a move went to a cell where the keys that follow find no editor.
// A widget inside a window that becomes a native window of its own fails the test too: Qt then
// makes its ancestors and siblings native as well, which stack and paint on their own and take
// clicks meant for others. The window tests' build includes this header first in each of their
// files, so that their QTEST_MAIN runs this way.
#include <QApplication>
#include <QTest>

class QObject;

int runWindowTest(QObject *test, int argc, char **argv);

// The widgets inside the program's windows (the main window with its children, the dialogs) that
// are native windows of their own.
QStringList nativeWidgets();

#undef QTEST_MAIN
#define QTEST_MAIN(TestObject)                                                                                         \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QTEST_MAIN_SETUP()                                                                                             \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return runWindowTest(&test, argc, argv);                                                                       \
    }
