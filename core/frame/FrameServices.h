#pragma once

#include <QString>

// What the windows inside the main window ask of it: the recent list, a tab's caption, and
// whether a project file is open in another tab. The main window provides it.
class FrameServices
{
public:
    virtual ~FrameServices() = default;

    virtual void AddRecentItem(const QString &path) = 0;
    virtual void setTabCaption(int tabId, const QString &caption) = 0;
    // True when a project window other than the tab's own holds the file (named any way).
    virtual bool isOpenInAnotherTab(const QString &projectFile, int tabId) const = 0;
};

// The main window of the running program, as the windows inside it reach it; set while it exists.
inline FrameServices *frameServices = nullptr;
