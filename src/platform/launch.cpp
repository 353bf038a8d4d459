// launch: the GLFW window's life, the paced frame loop, and the callbacks that hand the
// window's events to the AppDriver and tell the FramePresenter when the picture may be gone.
#include "platform/launch.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/app_driver.h"
#include "platform/batched_gl_graphics.h"
#include "platform/frame_presenter.h"
#include "platform/gl_graphics.h"
#include "platform/gl_window.h"
#include "platform/input_mapping.h"
#include "platform/pixel_projection.h"
#include "platform/window_size_limit.h"
#include "platform/x11_lost_display.h"
#include "platform/x11_pointer_events.h"

namespace kelpwise {

namespace {

std::string lastGlfwError;

void recordGlfwError(int, const char* description) {
  lastGlfwError = description;
}

// One line naming the cause: GLFW's own description says which display or driver failed.
void fail(const char* what) {
  std::fprintf(stderr, "kelpwise: %s: %s\n", what,
               lastGlfwError.empty() ? "no reason given" : lastGlfwError.c_str());
}

// What the callbacks reach through the window's user pointer.
struct WindowState {
  AppDriver& driver;
  X11PointerEvents& pointer;
  FramePresenter& presenter;
  SizeLimit sizeLimit;
};

WindowState& stateOf(GLFWwindow* window) {
  return *static_cast<WindowState*>(glfwGetWindowUserPointer(window));
}

// The driver, once it has every pointer event that came before the one being dispatched.
AppDriver& driverOf(GLFWwindow* window) {
  WindowState& state = stateOf(window);
  state.pointer.deliverTaken(state.driver);
  return state.driver;
}

// Pixel (x, y) of the client area at vertex (x, y), origin top-left, y down.
void setViewportAndProjection(GLFWwindow* window) {
  int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
  glfwGetWindowSize(window, &width, &height);
  glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
  setPixelProjection(width, height, fbWidth, fbHeight);
}

void onCursorPos(GLFWwindow* window, double x, double y) {
  driverOf(window).cursorMoved(x, y);
}

void onMouseButton(GLFWwindow* window, int button, int action, int) {
  if (action == GLFW_PRESS) {
    driverOf(window).buttonPressed(buttonFromGlfw(button));
  } else {
    driverOf(window).buttonReleased(buttonFromGlfw(button));
  }
}

void onKey(GLFWwindow* window, int key, int, int action, int) {
  if (action == GLFW_RELEASE) {
    driverOf(window).keyReleased(keyCodeFromGlfw(key));
  } else {
    driverOf(window).keyPressed(keyCodeFromGlfw(key));  // GLFW_REPEAT is a press too
  }
}

void onScroll(GLFWwindow* window, double, double y) {
  driverOf(window).wheelTurned(y);
}

void onFocus(GLFWwindow* window, int focused) {
  if (!focused) {
    driverOf(window).focusLost();
  }
}

// The window size drives onResize; the framebuffer size only the viewport (they differ on
// HiDPI screens). Both fire for one change, so the driver drops the repeat. A new size shows
// the next frame even if it draws the same: the back buffer and its projection changed.
void onWindowSize(GLFWwindow* window, int width, int height) {
  if (!keepWithinLimit(window, stateOf(window).sizeLimit, width, height)) {
    return;
  }
  setViewportAndProjection(window);
  driverOf(window).resized(width, height);
  stateOf(window).presenter.forceNextPresent();
}

void onFramebufferSize(GLFWwindow* window, int width, int height) {
  const SizeLimit limit = stateOf(window).sizeLimit;
  if (width <= limit.width && height <= limit.height) {  // else the window size asks it back
    setViewportAndProjection(window);
    stateOf(window).presenter.forceNextPresent();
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
  stateOf(window).presenter.setIconified(iconified != 0);
  if (iconified) {
    driverOf(window).resized(0, 0);
    return;
  }
  int width = 0, height = 0;
  glfwGetWindowSize(window, &width, &height);
  setViewportAndProjection(window);
  driverOf(window).resized(width, height);
}

void centreOnPrimaryMonitor(GLFWwindow* window, const Settings& settings) {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (mode == nullptr) {
    return;
  }
  int monitorX = 0, monitorY = 0;
  glfwGetMonitorPos(monitor, &monitorX, &monitorY);
  glfwSetWindowPos(window, monitorX + (mode->width - settings.windowWidth) / 2,
                   monitorY + (mode->height - settings.windowHeight) / 2);
}

void installCallbacks(GLFWwindow* window, bool pointerFromGlfw) {
  if (pointerFromGlfw) {  // else the X events themselves reach the driver
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetMouseButtonCallback(window, onMouseButton);
  }
  glfwSetScrollCallback(window, onScroll);
  glfwSetKeyCallback(window, onKey);
  glfwSetWindowFocusCallback(window, onFocus);
  glfwSetWindowSizeCallback(window, onWindowSize);
  glfwSetFramebufferSizeCallback(window, onFramebufferSize);
  glfwSetWindowIconifyCallback(window, onIconify);
  glfwSetWindowRefreshCallback(window, onRefresh);
}

// Batched where the depth buffer can keep the calls in order, else every call drawn on its own.
class WindowGraphics {
 public:
  WindowGraphics() {
    if (BatchedGlGraphics::contextHasDepth()) {
      batched.emplace();
    } else {
      direct.emplace();
    }
  }
  Graphics& graphics() { return batched ? static_cast<Graphics&>(*batched) : *direct; }
  void flush() {
    if (batched) {
      batched->flush();
    }
  }

 private:
  std::optional<BatchedGlGraphics> batched{};
  std::optional<GlGraphics> direct{};
};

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
        glfwPollEvents();  // late: still hand over what came during the frame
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
               FramePresenter& presenter, WindowGraphics& graphics, double frameRate) {
  const double period = frameRate > 0.0 ? 1.0 / frameRate : 1.0 / 60.0;
  double due = glfwGetTime() + period;
  while (!driver.quitRequested() && !glfwWindowShouldClose(window)) {
    presenter.beginFrame();
    driver.frame();
    if (presenter.present(graphics.graphics())) {
      graphics.flush();  // the frame's batched lines and discs
      glfwSwapBuffers(window);
    }
    waitForFrame(window, driver, due, period);
    pointer.deliverTaken(driver);  // those dispatched after the last other event
  }
}

}  // namespace

int launch(std::unique_ptr<AppBasic> app, RendererGl renderer, const char* appName) {
  glfwSetErrorCallback(recordGlfwError);
  if (!glfwInit()) {
    fail("cannot open a window");
    return 1;
  }
  endOnLostDisplay();
  const Settings settings = AppDriver::configure(*app, appName);

  GLFWwindow* window = createGlWindow(settings, renderer.antiAliasing);
  if (window == nullptr) {
    fail("cannot create a window with an OpenGL context");
    glfwTerminate();
    return 1;
  }
  glfwMakeContextCurrent(window);  // the one context, current on this thread for the whole run
  glfwSwapInterval(1);  // where the driver waits for the display, a presented frame never tears
  const SizeLimit sizeLimit = limitSizeToViewport(window);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);  // what the driver granted, not what was asked
  if (samples > 0) {
    glEnable(GL_MULTISAMPLE);
  }

  {
    WindowGraphics graphics;
    FramePresenter presenter;
    AppDriver driver(*app, presenter.graphics());
    X11PointerEvents pointer(window);
    WindowState state{driver, pointer, presenter, sizeLimit};
    glfwSetWindowUserPointer(window, &state);
    installCallbacks(window, !pointer.active());
    centreOnPrimaryMonitor(window, settings);
    setViewportAndProjection(window);
    driver.start(settings.windowWidth, settings.windowHeight);
    glfwShowWindow(window);
    glfwFocusWindow(window);

    runFrames(window, driver, pointer, presenter, graphics, settings.frameRate);
    driver.end();
    glfwSetWindowUserPointer(window, nullptr);  // the state ends with this block
  }
  glfwDestroyWindow(window);
  app.reset();
  glfwTerminate();
  return 0;
}

}  // namespace kelpwise
