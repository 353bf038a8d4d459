// launch: the GLFW window's life and the paced frame loop (its events: window_events.cpp); the
// heap settings main makes first.
#include "platform/glfw/launch.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>  // defines __GLIBC__ on the GNU C library
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/core/app_driver.h"
#include "platform/core/frame_presenter.h"
#include "platform/gl/window_drawing.h"
#include "platform/glfw/backend_state.h"
#include "platform/glfw/glfw_window.h"
#include "platform/glfw/window_system.h"

#if defined(_WIN32)  // last: its macros reach no other header
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace kelpwise {

namespace {

// One line naming the cause: GLFW's own description of its last error says which display or
// driver failed. On Windows in a message box too where standard error leads nowhere (and so
// never in a test, which a box nobody closes would stop).
void fail(const char* what) {
  const char* reason = nullptr;
  glfwGetError(&reason);
  const std::string line =
      std::string("kelpwise: ") + what + ": " + (reason != nullptr ? reason : "no reason given");
  std::fprintf(stderr, "%s\n", line.c_str());
#if defined(_WIN32)
  // Started from Explorer, a shortcut or a console without redirection, a GUI program has no
  // standard error handle; given a console, a file or a pipe, one of a known type.
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) == FILE_TYPE_UNKNOWN) {
    MessageBoxA(nullptr, line.c_str(), "Kelpwise", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
#endif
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
void runFrames(GLFWwindow* window, BackendState& state, const Settings& settings) {
  AppDriver& driver = state.driver;
  FramePresenter& presenter = state.presenter;
  const double period = settings.frameRate > 0.0 ? 1.0 / settings.frameRate : 1.0 / 60.0;
  double due = glfwGetTime() + period;
  while (!driver.quitRequested() && !glfwWindowShouldClose(window)) {
    // Where the application's frame follows its callbacks alone, a tick without one would
    // record and compare the same frame again: skipped, unless the window needs a present.
    const bool sameFrame = settings.framesFollowCallbacks && !driver.calledSinceFrame() &&
                           !presenter.nextPresentForced();
    if (!sameFrame) {
      presenter.beginFrame();
      driver.frame();
      if (!state.oversize && presenter.present(state.drawing)) {
        glfwSwapBuffers(window);
      }
    }
    waitForFrame(window, driver, due, period);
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
  if (!initWindowSystem()) {
    fail("cannot open a window");
    return 1;
  }
  endOnX11Failure();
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
  glfwSwapInterval(glfwGetPlatform() == GLFW_PLATFORM_WAYLAND ? 0 : 1);
  const SizeLimit sizeLimit = limitSizeToViewport(window);

  bool lost = false;
  {
    WindowDrawing drawing(glfwGetProcAddress, renderer.antiAliasing);
    FramePresenter presenter;
    AppDriver driver(*app, presenter.graphics());
    BackendState state{driver, presenter, drawing, sizeLimit};
    glfwSetWindowUserPointer(window, &state);
    startWindow(window, state, settings);
    driver.start(state.logicalWidth(), state.logicalHeight());
    glfwShowWindow(window);
    glfwFocusWindow(window);

    runFrames(window, state, settings);
    lost = windowLost(window);
    driver.shutDown();
    glfwSetWindowUserPointer(window, nullptr);  // the state ends with this block
  }
  glfwDestroyWindow(window);
  app.reset();
  glfwTerminate();
  return lost ? 1 : 0;
}

}  // namespace kelpwise
