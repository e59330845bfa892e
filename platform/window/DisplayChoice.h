// Which display system a program runs on.
#pragma once

namespace platform {

// For a tray program, before the application object exists. It places its
// own windows (a popup beside the tray) and needs the pointer's movement over
// its icon: in a Wayland session it runs on the session's X server (XWayland)
// when there is one, and says once on stderr when there is none; a platform
// chosen by QT_QPA_PLATFORM stands. Its windows are small and repainted
// once a second at rest: they are sent to the X server plainly, as shared
// memory would cost a completion event (two more wakeups) per paint.
void PrepareTrayProgramDisplay(const char* program);

// Whether the toolkit finds a display for its windows: a platform named by
// QT_QPA_PLATFORM that needs none (offscreen, say), a Wayland session or an
// X server that answers. When not, says so in one line on stderr, as the
// toolkit would otherwise abort.
bool DisplayFound(const char* program);

} // namespace platform
