#pragma once

#include <QString>

// What the main window needs from a window it holds as a child (the project manager and the
// project windows): the ID of its tab, its help topic and its part of the exit.
// A child is a QWidget that also derives from this class.
class FrameChild
{
public:
    virtual ~FrameChild() = default;

    // The ID of the child's tab in the main window's tab strip, set when the tab is added.
    int TabID = 0;

    // Runs the window's own closing at the exit (saving as the settings say, or asking) and
    // closes it; false when it stays open because its user cancelled, which stops the exit.
    virtual bool closeForExit() = 0;

    // The help page for this window, relative to the help folder.
    virtual QString helpTopic() const = 0;
};
