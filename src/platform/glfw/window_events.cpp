// The window's events, passed to the AppDriver in the application's logical pixels.
#include "platform/glfw/backend_state.h"

#include <GLFW/glfw3.h>

#include <algorithm>

#include "platform/core/app_basic.h"
#include "platform/core/app_driver.h"
#include "platform/core/frame_presenter.h"
#include "platform/gl/window_drawing.h"
#include "platform/glfw/glfw_input.h"

namespace kelpwise {

namespace {

BackendState& stateOf(GLFWwindow* window) {
  return *static_cast<BackendState*>(glfwGetWindowUserPointer(window));
}

// Logical pixel (x, y) of the client area at vertex (x, y), origin top-left, y down, whatever
// framebuffer pixels it covers.
void setViewportAndProjection(const BackendState& state) {
  state.drawing.setView(
      PixelView{state.logicalWidth(), state.logicalHeight(), state.fbWidth, state.fbHeight},
      static_cast<float>(state.drawingScale()));
}

// The window's content scale, where screen coordinates are device pixels. QUIRK: read afresh at
// every size, since Windows resizes a window moved to a monitor of another scale before it reports
// the scale (WM_DPICHANGED, src/win32_window.c, GLFW 3.4).
void readContentScale(GLFWwindow* window, BackendState& state) {
  float x = 1.0f, y = 1.0f;
  if (glfwGetPlatform() != GLFW_PLATFORM_WAYLAND) {
    glfwGetWindowContentScale(window, &x, &y);
  }
  state.scaleX = x > 0.0f ? x : 1.0f;
  state.scaleY = y > 0.0f ? y : 1.0f;
}

void onCursorPos(GLFWwindow* window, double x, double y) {
  const BackendState& state = stateOf(window);
  state.driver.cursorMoved(x / state.scaleX, y / state.scaleY);
}

void onMouseButton(GLFWwindow* window, int button, int action, int) {
  AppDriver& driver = stateOf(window).driver;
  if (action == GLFW_PRESS) {
    driver.buttonPressed(buttonFromGlfw(button));
  } else {
    driver.buttonReleased(buttonFromGlfw(button));
  }
}

void onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
  AppDriver& driver = stateOf(window).driver;
  const int code = keyCodeFromGlfw(key, mods, glfwGetKeyName(key, scancode));
  if (action == GLFW_RELEASE) {
    driver.keyReleased(code);
  } else {
    driver.keyPressed(code);  // GLFW_REPEAT is a press too
  }
}

void onScroll(GLFWwindow* window, double, double y) {
  stateOf(window).driver.wheelTurned(y);
}

// GLFW calls this before it synthesises a release of every held button and key
// (_glfwInputWindowFocus in src/window.c, GLFW 3.3.8 and 3.4): the driver ends the drag here, at
// the last position it saw, and ignores those releases.
void onFocus(GLFWwindow* window, int focused) {
  if (!focused) {
    stateOf(window).driver.releaseMissed();
  }
}

// The application resized to the state's logical size (the driver drops a repeat). The next
// frame shows even if it draws the same: the back buffer and its projection changed.
void resize(BackendState& state) {
  setViewportAndProjection(state);
  state.driver.resized(state.logicalWidth(), state.logicalHeight());
  state.presenter.forceNextPresent();
}

// The window size drives onResize; the framebuffer size only the viewport (they differ on
// HiDPI screens). Both fire for one change.
void onWindowSize(GLFWwindow* window, int width, int height) {
  BackendState& state = stateOf(window);
  state.oversize = !keepWithinLimit(window, state.sizeLimit, width, height);
  if (state.oversize) {
    return;
  }
  state.width = width;
  state.height = height;
  readContentScale(window, state);
  resize(state);
}

// Moved to a monitor of another scale: on Windows the size that follows it came first; on
// Wayland the framebuffer's size follows it.
void onContentScale(GLFWwindow* window, float, float) {
  BackendState& state = stateOf(window);
  readContentScale(window, state);
  resize(state);
}

void onFramebufferSize(GLFWwindow* window, int width, int height) {
  BackendState& state = stateOf(window);
  if (state.sizeLimit.contains(width, height)) {  // else asked back
    state.fbWidth = width;
    state.fbHeight = height;
    setViewportAndProjection(state);
    state.presenter.forceNextPresent();
  }
}

// The window system lost some of the window's pixels (X sends an Expose when a window that
// covered it goes away, or when it is mapped again): the software GLX keeps no copy of its own,
// so they stay lost until a frame is presented.
void onRefresh(GLFWwindow* window) {
  stateOf(window).presenter.forceNextPresent();
}

// X11 reports no size on iconify; the application sees 0 x 0 until the window is restored.
// Nothing is presented meanwhile: the points re-centred on 0 x 0 are no picture to show.
void onIconify(GLFWwindow* window, int iconified) {
  BackendState& state = stateOf(window);
  state.presenter.setIconified(iconified != 0);
  if (iconified) {
    state.driver.resized(0, 0);
  } else {
    resize(state);
  }
}

}  // namespace

void startWindow(GLFWwindow* window, BackendState& state, const Settings& settings) {
  glfwSetCursorPosCallback(window, onCursorPos);
  glfwSetMouseButtonCallback(window, onMouseButton);
  glfwSetScrollCallback(window, onScroll);
  glfwSetKeyCallback(window, onKey);
  glfwSetInputMode(window, GLFW_LOCK_KEY_MODS, GLFW_TRUE);  // Num Lock for the keypad's Delete
  glfwSetWindowFocusCallback(window, onFocus);
  glfwSetWindowSizeCallback(window, onWindowSize);
  glfwSetFramebufferSizeCallback(window, onFramebufferSize);
  glfwSetWindowContentScaleCallback(window, onContentScale);
  glfwSetWindowIconifyCallback(window, onIconify);
  glfwSetWindowRefreshCallback(window, onRefresh);
  // Other clients find the window by its title: only from here on, with the size limit and the
  // size callback in force, can they resize it.
  glfwSetWindowTitle(window, settings.title.c_str());
  // One that resized the window before the size callback was in force may reach no callback
  // (GLFW read the size after it), so the size now is read. Oversize, the window asks for the
  // largest size within the limit; the projection starts within it either way.
  int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
  glfwGetWindowSize(window, &width, &height);
  glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
  const SizeLimit limit = state.sizeLimit;
  state.oversize = !keepWithinLimit(window, limit, width, height);
  state.width = std::min(width, limit.width);
  state.height = std::min(height, limit.height);
  state.fbWidth = std::min(fbWidth, limit.width);
  state.fbHeight = std::min(fbHeight, limit.height);
  readContentScale(window, state);
  centreOnPrimaryMonitor(window, static_cast<int>(std::lround(settings.windowWidth * state.scaleX)),
                         static_cast<int>(std::lround(settings.windowHeight * state.scaleY)));
  setViewportAndProjection(state);
}

}  // namespace kelpwise
