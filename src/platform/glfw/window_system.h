// The window system GLFW runs on, chosen from the session, and its losses GLFW does not report.
#pragma once

struct GLFWwindow;

namespace kelpwise {

// glfwInit on Wayland where the session names a compositor (WAYLAND_DISPLAY set and not empty)
// that can be reached, else on X11; on Windows, Windows. GLFW 3.4 on its own tries Wayland first
// even in an X11 session, and with XDG_SESSION_TYPE=wayland never falls back. False when none
// could be had; the last GLFW error then says why.
bool initWindowSystem();

// From here on, on X11, a broken connection to the X server or an X error ends the process at
// once with exit code 1 and one line on standard error naming the display, not Xlib's message.
void endOnX11Failure();

// After the frame loop: true, after one line on standard error, where another client destroyed
// the window or one it was reparented into. A broken connection to the Wayland compositor (GLFW
// takes it for a close request) ends the process there as endOnX11Failure does.
bool windowLost(GLFWwindow* window);

}  // namespace kelpwise
