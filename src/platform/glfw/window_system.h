// The window system GLFW runs on, chosen from the session, and how it is lost where GLFW does not
// report it itself: the X server or Wayland compositor gone, the window destroyed by another
// client.
#pragma once

struct GLFWwindow;

namespace kelpwise {

// glfwInit on Wayland where the session offers one that can be connected to (WAYLAND_DISPLAY set
// and not empty), else on X11; on Windows, Windows. GLFW 3.4 on its own tries Wayland first even
// in an X11 session, and with XDG_SESSION_TYPE=wayland never falls back. False when none could be
// had; the last GLFW error then says why.
bool initWindowSystem();

// GLFW runs on Wayland (GLFW initialised).
bool onWayland();

// From here on, on X11, a broken connection to the X server (the server killed or shut down), or
// an X error, ends the process at once with one line on standard error naming the display, and
// exit code 1, rather than with Xlib's own message.
void endOnX11Failure();

// GLFW runs on X11 and another client destroyed the window, or a window it was reparented into
// (GLFW then forgets it and requests a close).
bool windowDestroyed(GLFWwindow* window);

// GLFW runs on Wayland and its connection to the compositor broke (the compositor killed or
// ended). False elsewhere.
bool lostWaylandConnection();

// The compositor's display as the session names it, for the report.
const char* waylandDisplayName();

}  // namespace kelpwise
