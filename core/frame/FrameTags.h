#pragma once

// The tag of a tab in the frame's tab strip. A project's tab carries the register key that its
// window keeps as XMID: the project's register ID when positive, otherwise one of these.
namespace TabTag {
inline constexpr int Manager = -1;      // the project manager
inline constexpr int Unregistered = -2; // a project file outside the register
inline constexpr int NewProject = -3;   // a new project that has not reached a file yet
}

// The tag the frame gives itself or a project window while one of its commands runs.
namespace CommandTag {
inline constexpr int Save = 9;    // the save command, on the project window it saves
inline constexpr int Batch = 999; // a batch run: no wait window and no question to the user
}
