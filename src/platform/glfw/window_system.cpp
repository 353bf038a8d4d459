// The window system chosen from the session, and its losses that GLFW does not report.
#include "platform/glfw/window_system.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

#if !defined(_WIN32)
#include <X11/Xlib.h>
#include <dlfcn.h>

// GLFW's native access, declared here rather than through glfw3native.h, whose X11 and Wayland
// parts need the XRandR and libwayland headers.
extern "C" {
Window glfwGetX11Window(GLFWwindow* window);
struct wl_display* glfwGetWaylandDisplay(void);
}
#endif

namespace kelpwise {

namespace {

#if !defined(_WIN32)
bool setIn(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Xlib calls these inside the call that failed, and ends the process itself if the first returns.
// _Exit runs no exit handlers that could reach the dead connection; the tool has nothing to save.
int onConnectionBroken(Display* display) {
  std::fprintf(stderr, "kelpwise: lost the connection to display %s\n", DisplayString(display));
  std::_Exit(1);
}

// Xlib's default ends the process with five lines of its own. GLFW 3.4 installs a handler only
// around the requests it expects to fail (_glfwGrabErrorHandlerX11, src/x11_init.c), and puts
// this one back after.
int onXError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "kelpwise: X error on display %s: %s (request %d.%d)\n",
               DisplayString(display), text, error->request_code, error->minor_code);
  std::_Exit(1);
}

// QUIRK: GLFW 3.4 takes a failed flush of the Wayland connection for a close request of every
// window (handleEvents, src/wl_window.c; so in its development tree), which would end the tool
// as the close button does, with 0. The connection itself keeps the error: libwayland-client,
// which GLFW loads at run time, is asked through the copy already loaded, so that the tool
// links no Wayland library of its own.
bool lostWaylandConnection() {
  if (glfwGetPlatform() != GLFW_PLATFORM_WAYLAND) {
    return false;
  }
  void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (client == nullptr) {
    return false;
  }
  using GetError = int (*)(wl_display*);
  const auto getError = reinterpret_cast<GetError>(dlsym(client, "wl_display_get_error"));
  wl_display* display = glfwGetWaylandDisplay();
  const bool lost = getError != nullptr && display != nullptr && getError(display) != 0;
  dlclose(client);
  return lost;
}
#endif

}  // namespace

bool initWindowSystem() {
#if !defined(_WIN32)
  // A session variable left from a Wayland session names a socket that is gone: X11 then, as
  // GLFW's own choice would, and as quietly.
  if (setIn("WAYLAND_DISPLAY")) {
    glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_WAYLAND);
    if (glfwInit()) {
      return true;
    }
    if (!setIn("DISPLAY")) {
      return false;
    }
  }
  glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
#endif
  return glfwInit() == GLFW_TRUE;
}

void endOnX11Failure() {
#if !defined(_WIN32)
  if (glfwGetPlatform() == GLFW_PLATFORM_X11) {
    XSetIOErrorHandler(onConnectionBroken);
    XSetErrorHandler(onXError);
  }
#endif
}

bool windowLost([[maybe_unused]] GLFWwindow* window) {
#if !defined(_WIN32)
  if (lostWaylandConnection()) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "kelpwise: lost the connection to Wayland display %s\n",
                 name != nullptr ? name : "wayland-0");
    std::_Exit(1);
  }
  // Our GLFW forgets a window that another client destroyed
  // (scripts/glfw-x11-destroyed-window.patch).
  if (glfwGetPlatform() == GLFW_PLATFORM_X11 && glfwGetX11Window(window) == None) {
    std::fprintf(stderr, "kelpwise: the window was destroyed by another client\n");
    return true;
  }
#endif
  return false;
}

}  // namespace kelpwise
