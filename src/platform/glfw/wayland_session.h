// The window system GLFW runs on, chosen from the session, and what its Wayland backend does not
// report itself: a lost connection to the compositor.
#pragma once

namespace kelpwise {

// glfwInit on Wayland where the session offers one that can be connected to (WAYLAND_DISPLAY set
// and not empty), else on X11; on Windows, Windows. GLFW 3.4 on its own tries Wayland first even
// in an X11 session, and with XDG_SESSION_TYPE=wayland never falls back. False when none could be
// had; the last GLFW error then says why.
bool initWindowSystem();

// GLFW runs on Wayland (GLFW initialised).
bool onWayland();

// GLFW runs on Wayland and its connection to the compositor broke (the compositor killed or
// ended). False elsewhere.
bool lostWaylandConnection();

// The compositor's display as the session names it, for the report.
const char* waylandDisplayName();

}  // namespace kelpwise
