// The window system chosen from the session, and the lost compositor that GLFW turns into a
// close request.
#include "platform/glfw/wayland_session.h"

#include <GLFW/glfw3.h>

#include <cstdlib>

#if !defined(_WIN32)
#include <dlfcn.h>

// GLFW's native access, declared here rather than through glfw3native.h, whose Wayland part
// needs libwayland's headers. Weak, because a GLFW built for X11 alone has no such function.
extern "C" {
struct wl_display* glfwGetWaylandDisplay(void) __attribute__((weak));
}
#endif

namespace kelpwise {

namespace {
bool setIn(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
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

bool onWayland() {
  return glfwGetPlatform() == GLFW_PLATFORM_WAYLAND;
}

// QUIRK: GLFW 3.4 takes a failed flush of the Wayland connection for a close request of every
// window (handleEvents, src/wl_window.c; so in its development tree), which would end the tool
// as the close button does, with 0. The connection itself keeps the error: libwayland-client,
// which GLFW loads at run time, is asked through the copy already loaded, so that the tool
// links no Wayland library of its own.
bool lostWaylandConnection() {
#if defined(_WIN32)
  return false;
#else
  if (!onWayland()) {
    return false;
  }
  void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (client == nullptr) {
    return false;
  }
  using GetError = int (*)(wl_display*);
  const auto getError = reinterpret_cast<GetError>(dlsym(client, "wl_display_get_error"));
  wl_display* display = glfwGetWaylandDisplay != nullptr ? glfwGetWaylandDisplay() : nullptr;
  const bool lost = getError != nullptr && display != nullptr && getError(display) != 0;
  dlclose(client);
  return lost;
#endif
}

const char* waylandDisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr ? name : "wayland-0";
}

}  // namespace kelpwise
