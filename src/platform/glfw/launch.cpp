// launch: the GLFW window's life, the paced frame loop, and the callbacks that pass the
// window's events to the AppDriver and tell the FramePresenter when the picture may be gone;
// the heap settings main makes first.
#include "platform/glfw/launch.h"

// Windows' own OpenGL header stops at 1.1; GL_SAMPLES and GL_MULTISAMPLE come from glext.h.
#define GLFW_INCLUDE_GLEXT
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>  // defines __GLIBC__ on the GNU C library
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/app_driver.h"
#include "platform/core/frame_presenter.h"
#include "platform/gl/gl_primitives.h"
#include "platform/gl/window_drawing.h"
#include "platform/glfw/glfw_input.h"
#include "platform/glfw/glfw_window.h"
#include "platform/glfw/startup_failure.h"
#include "platform/glfw/wayland_session.h"
#include "platform/glfw/x11_quirks.h"

namespace kelpwise {

namespace {

std::string lastGlfwError;

void recordGlfwError(int, const char* description) {
  lastGlfwError = description;
}

// One line naming the cause: GLFW's own description says which display or driver failed.
void fail(const char* what) {
  reportStartupFailure(what, lastGlfwError.empty() ? "no reason given" : lastGlfwError.c_str());
}

// What the callbacks reach through the window's user pointer.
struct WindowState {
  AppDriver& driver;
  X11PointerEvents& pointer;
  FramePresenter& presenter;
  SizeLimit sizeLimit;
  // Larger than the context can draw, until the size asked for instead comes: a frame drawn
  // then would be of that size, and near 32767 x 32767 the driver aborts presenting it.
  bool oversize = false;
  // The window and framebuffer sizes GLFW last reported. The projection follows these, not the
  // size the server has now: a window manager may send its ConfigureNotify before it resizes
  // the window (openbox, restoring from maximised), and GLFW 3.3.8 and 3.4 drop the server's
  // own that follows as a repeat (processEvent, src/x11_window.c). The window size is in
  // GLFW's screen coordinates: device pixels on X11 and Windows, logical ones on Wayland.
  int width = 0;
  int height = 0;
  int fbWidth = 0;
  int fbHeight = 0;
  // Screen coordinates per logical pixel: the content scale where they are device pixels, 1 on
  // Wayland, where the compositor scales and GLFW already counts logical pixels.
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  // Where the frames are drawn: their line widths and stipple follow drawingScale.
  WindowDrawing* drawing = nullptr;

  // The application's size: logical pixels, 512 x 512 at start at every content scale.
  int logicalWidth() const { return static_cast<int>(std::lround(width / scaleX)); }
  int logicalHeight() const { return static_cast<int>(std::lround(height / scaleY)); }
  // Framebuffer pixels per logical pixel, across: what line widths and stipple factors are
  // multiplied by for the picture to be the 1x picture at this scale. 1 with no size yet.
  double drawingScale() const {
    const int logical = logicalWidth();
    return logical > 0 && fbWidth > 0 ? static_cast<double>(fbWidth) / logical : 1.0;
  }
};

WindowState& stateOf(GLFWwindow* window) {
  return *static_cast<WindowState*>(glfwGetWindowUserPointer(window));
}

// Every callback that reaches the driver first delivers the pointer events that came before the
// one being dispatched, so that the driver sees them all in the order the server sent them.
AppDriver& deliverPointerEventsFirst(WindowState& state) {
  state.pointer.deliverDispatched(state.driver);
  return state.driver;
}

// Logical pixel (x, y) of the client area at vertex (x, y), origin top-left, y down, whatever
// framebuffer pixels it covers.
void setViewportAndProjection(const WindowState& state) {
  setPixelProjection(state.logicalWidth(), state.logicalHeight(), state.fbWidth, state.fbHeight);
  if (state.drawing != nullptr) {
    state.drawing->setPixelScale(static_cast<float>(state.drawingScale()));
  }
}

// The window's content scale, where screen coordinates are device pixels. QUIRK: read afresh at
// every size, since Windows resizes a window moved to a monitor of another scale before it reports
// the scale (WM_DPICHANGED, src/win32_window.c, GLFW 3.4).
void readContentScale(GLFWwindow* window, WindowState& state) {
  float x = 1.0f, y = 1.0f;
  if (!onWayland()) {
    glfwGetWindowContentScale(window, &x, &y);
  }
  state.scaleX = x > 0.0f ? x : 1.0f;
  state.scaleY = y > 0.0f ? y : 1.0f;
  state.pointer.setContentScale(state.scaleX, state.scaleY);
}

// Only where the pointer events do not come from X (x11_quirks.h says why).
void onCursorPos(GLFWwindow* window, double x, double y) {
  const WindowState& state = stateOf(window);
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
  AppDriver& driver = deliverPointerEventsFirst(stateOf(window));
  const int code = keyCodeFromGlfw(key, mods, glfwGetKeyName(key, scancode));
  if (action == GLFW_RELEASE) {
    driver.keyReleased(code);
  } else {
    driver.keyPressed(code);  // GLFW_REPEAT is a press too
  }
}

void onScroll(GLFWwindow* window, double, double y) {
  deliverPointerEventsFirst(stateOf(window)).wheelTurned(y);
}

// GLFW calls this before it synthesises a release of every held button and key
// (_glfwInputWindowFocus in src/window.c, GLFW 3.3.8 and 3.4): the driver ends the drag here, at
// the last position it saw, and ignores those releases.
void onFocus(GLFWwindow* window, int focused) {
  if (!focused) {
    deliverPointerEventsFirst(stateOf(window)).releaseMissed();
  }
}

// The window size drives onResize; the framebuffer size only the viewport (they differ on
// HiDPI screens). Both fire for one change, so the driver drops the repeat. A new size shows
// the next frame even if it draws the same: the back buffer and its projection changed.
void onWindowSize(GLFWwindow* window, int width, int height) {
  WindowState& state = stateOf(window);
  state.oversize = !keepWithinLimit(window, state.sizeLimit, width, height);
  if (state.oversize) {
    return;
  }
  state.width = width;
  state.height = height;
  readContentScale(window, state);
  setViewportAndProjection(state);
  deliverPointerEventsFirst(state).resized(state.logicalWidth(), state.logicalHeight());
  state.presenter.forceNextPresent();
}

// Moved to a monitor of another scale: on Windows the size that follows it came first; on
// Wayland the framebuffer's size follows it. The pointer events before it were at the old scale.
void onContentScale(GLFWwindow* window, float, float) {
  WindowState& state = stateOf(window);
  deliverPointerEventsFirst(state);
  readContentScale(window, state);
  setViewportAndProjection(state);
  state.driver.resized(state.logicalWidth(), state.logicalHeight());
  state.presenter.forceNextPresent();
}

void onFramebufferSize(GLFWwindow* window, int width, int height) {
  WindowState& state = stateOf(window);
  if (framebufferWithinLimit(state.sizeLimit, width, height)) {  // else asked back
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
  WindowState& state = stateOf(window);
  state.presenter.setIconified(iconified != 0);
  if (iconified) {
    deliverPointerEventsFirst(state).resized(0, 0);
    return;
  }
  setViewportAndProjection(state);
  deliverPointerEventsFirst(state).resized(state.logicalWidth(), state.logicalHeight());
}

void installCallbacks(GLFWwindow* window, bool pointerFromGlfw) {
  if (pointerFromGlfw) {  // else the X events themselves reach the driver
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetMouseButtonCallback(window, onMouseButton);
  }
  glfwSetScrollCallback(window, onScroll);
  glfwSetKeyCallback(window, onKey);
  glfwSetInputMode(window, GLFW_LOCK_KEY_MODS, GLFW_TRUE);  // Num Lock for the keypad's Delete
  glfwSetWindowFocusCallback(window, onFocus);
  glfwSetWindowSizeCallback(window, onWindowSize);
  glfwSetFramebufferSizeCallback(window, onFramebufferSize);
  glfwSetWindowContentScaleCallback(window, onContentScale);
  glfwSetWindowIconifyCallback(window, onIconify);
  glfwSetWindowRefreshCallback(window, onRefresh);
}

// Dispatches events until the next frame is due, sleeping in between rather than spinning. Each
// wait dispatches what is pending first, so a frame on time needs no separate poll.
void waitForFrame(GLFWwindow* window, const AppDriver& driver, double& due, double period) {
  bool dispatched = false;
  for (;;) {
    if (driver.quitRequested() || glfwWindowShouldClose(window)) {
      return;
    }
    const double remaining = due - glfwGetTime();
    if (remaining <= 0.0) {
      if (!dispatched) {
        glfwPollEvents();  // late: still dispatch what came during the frame
      }
      break;
    }
    glfwWaitEventsTimeout(remaining);
    dispatched = true;
  }
  due += period;
  const double now = glfwGetTime();
  if (due < now) {
    due = now;  // fell behind: do not try to catch up with a burst of frames
  }
}

// Paced by its own timer, which keeps the set rate where the swap does not wait for the display
// (Xvfb, a display faster than 60 Hz, a driver that ignores the swap interval). Every frame is
// drawn into the presenter's record; only one that must be presented reaches OpenGL and the
// swap.
void runFrames(GLFWwindow* window, AppDriver& driver, X11PointerEvents& pointer,
               FramePresenter& presenter, WindowDrawing& drawing, const Settings& settings) {
  const double period = settings.frameRate > 0.0 ? 1.0 / settings.frameRate : 1.0 / 60.0;
  double due = glfwGetTime() + period;
  while (!driver.quitRequested() && !glfwWindowShouldClose(window) && !pointer.windowDestroyed()) {
    // Where the application's frame follows its callbacks alone, a tick without one would
    // record and compare the same frame again: skipped, unless the window needs a present.
    const bool sameFrame = settings.framesFollowCallbacks && !driver.calledSinceFrame() &&
                           !presenter.nextPresentForced();
    if (!sameFrame) {
      presenter.beginFrame();
      driver.frame();
      if (!stateOf(window).oversize && presenter.present(drawing)) {
        glfwSwapBuffers(window);
      }
    }
    waitForFrame(window, driver, due, period);
    pointer.deliverDispatched(driver);  // those dispatched after the last other event
  }
}

}  // namespace

void retainFreedHeapMemory() {
#if defined(__GLIBC__)
  // Up to this much freed memory stays at the top of the heap instead of being trimmed away.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Blocks below this come from the heap, so freeing them does not unmap them. 16 MiB is
  // within the C library's ceiling on every word size.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif
}

int launch(std::unique_ptr<AppBasic> app, RendererGl renderer, const char* appName) {
  glfwSetErrorCallback(recordGlfwError);
  chooseWindowSystem();
  if (!glfwInit()) {
    fail("cannot open a window");
    return 1;
  }
  endOnLostDisplay();
  const Settings settings = AppDriver::configure(*app, appName);

  // The frames are multisampled offscreen and resolved into the window, which needs no samples.
  GLFWwindow* window = createGlWindow(settings, aaNone);
  if (window == nullptr) {
    fail("cannot create a window with an OpenGL context");
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(window);  // the one context, current on this thread for the whole run
  // Where the driver waits for the display, a presented frame never tears. QUIRK: not on
  // Wayland: a swap there waits for the compositor's frame callback, which a hidden window never
  // gets (GLFW issues 1350 and 2640; GLFW 3.4 reports no iconify there), and the tool paces itself.
  glfwSwapInterval(onWayland() ? 0 : 1);
  const SizeLimit sizeLimit = limitSizeToViewport(window);
  glEnable(GL_MULTISAMPLE);  // for the offscreen framebuffer's samples

  bool destroyed = false;
  {
    WindowDrawing drawing(glfwGetProcAddress, renderer.antiAliasing);
    FramePresenter presenter;
    AppDriver driver(*app, presenter.graphics());
    X11PointerEvents pointer(window);
    WindowState state{driver, pointer, presenter, sizeLimit};
    state.drawing = &drawing;
    glfwSetWindowUserPointer(window, &state);
    installCallbacks(window, !pointer.active());
    // Other clients find the window by its title: only from here on, with the size limit and the
    // size callback in force, can they resize it. One that found it otherwise and resized it
    // earlier may reach no callback (GLFW read the size after it), so the size now is read.
    glfwSetWindowTitle(window, settings.title.c_str());
    int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
    glfwGetWindowSize(window, &width, &height);
    glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
    const StartSizes start = startSizesWithin(sizeLimit, width, height, fbWidth, fbHeight);
    // Oversize, it asks for the largest size within the limit.
    state.oversize = start.oversize && !keepWithinLimit(window, sizeLimit, width, height);
    state.width = start.width;
    state.height = start.height;
    state.fbWidth = start.fbWidth;
    state.fbHeight = start.fbHeight;
    readContentScale(window, state);
    centreOnPrimaryMonitor(window,
                           static_cast<int>(std::lround(settings.windowWidth * state.scaleX)),
                           static_cast<int>(std::lround(settings.windowHeight * state.scaleY)));
    setViewportAndProjection(state);
    driver.start(state.logicalWidth(), state.logicalHeight());
    glfwShowWindow(window);
    glfwFocusWindow(window);

    runFrames(window, driver, pointer, presenter, drawing, settings);
    if (lostWaylandConnection()) {  // as endOnLostDisplay does on X11
      std::fprintf(stderr, "kelpwise: lost the connection to Wayland display %s\n",
                   waylandDisplayName());
      std::_Exit(1);
    }
    destroyed = pointer.windowDestroyed();
    if (destroyed) {
      std::fprintf(stderr, "kelpwise: the window was destroyed by another client\n");
      ignoreErrorsOfGoneWindow();
    }
    driver.shutDown();
    glfwSetWindowUserPointer(window, nullptr);  // the state ends with this block
  }
  glfwDestroyWindow(window);
  app.reset();
  glfwTerminate();
  return destroyed ? 1 : 0;
}

}  // namespace kelpwise
