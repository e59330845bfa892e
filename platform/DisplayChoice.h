// Which display system a program runs on.
#pragma once

namespace platform {

// For a program that places its own windows (a popup beside the tray) and
// needs the pointer's movement over its tray icon: in a Wayland session it
// runs on the session's X server (XWayland) when there is one, and says once
// on stderr when there is none. A platform chosen by QT_QPA_PLATFORM stands.
// Call before the application object exists.
void PreferX11(const char* program);

} // namespace platform
