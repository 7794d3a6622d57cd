#pragma once

#include <QString>

// What the windows inside the main window ask of it: the recent list, packing a project's
// working copy into its file, a tab's caption. The main window provides it.
class FrameServices
{
public:
    virtual ~FrameServices() = default;

    virtual void AddRecentItem(const QString &path) = 0;
    // Packs a working copy into a project file; "保存工程失败，请检查。" and false on failure.
    virtual bool SaveItemFile(const QString &file, const QString &workingCopy) = 0;
    virtual void setTabCaption(int tabId, const QString &caption) = 0;
};

// The main window of the running program, as the windows inside it reach it; set while it exists.
inline FrameServices *frameServices = nullptr;
