// The editor launched as the product launches it, at a chosen anti-aliasing level and with a
// chosen number of points, for measuring the idle loop and start-up from outside. It prints the
// monotonic clock of its first swapped frame, then every 60 frames how many frames were swapped,
// how much of the window thread's CPU time went into frames (from drawFrame to the wait for the
// next frame) and how much in all. Ticks that draw no frame count as frames.
//
// every-frame: the window's refresh callback is called in every frame, as a window system that
// asks for every frame again would, so every frame is presented, unchanged or not.
//
// steep: the zigzag with rows 200 pixels apart (sharp turns) instead of right angles.
//
// Usage: launch_probe none|product POINTS [every-frame] [steep]
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/kelpwise_app.h"
#include "platform/glfw/launch.h"
#include "support/scenes.h"

namespace {

std::size_t startPoints = 0;
bool everyFrame = false;
bool steep = false;
GLFWwindow* refreshedWindow = nullptr;
GLFWwindowrefreshfun refresh = nullptr;

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window thread's CPU time at the start of the frame being drawn (negative once it ended),
// and the sums over frames.
double frameStart = -1.0;
double frameCpu = 0.0;
long frames = 0;
long swaps = 0;

class ProbeApp : public kelpwise::KelpwiseApp {
 public:
  // The refresh comes from within drawFrame, so every tick must draw one.
  void configureWindow(kelpwise::Settings& settings) override {
    KelpwiseApp::configureWindow(settings);
    settings.framesFollowCallbacks = settings.framesFollowCallbacks && !everyFrame;
  }
  void startUp() override {
    KelpwiseApp::startUp();
    controlPoints =
        steep ? kelpwise::scenes::steepZigzag(startPoints) : kelpwise::scenes::zigzag(startPoints);
  }
  void drawFrame() override {
    frameStart = seconds(CLOCK_THREAD_CPUTIME_ID);
    if (everyFrame && refresh != nullptr) {
      refresh(refreshedWindow);
    }
    KelpwiseApp::drawFrame();
  }
};

// The frame loop waits for the next frame after every frame, presented or not; a tick that drew
// no frame (nothing reached the application) is told by the time since the last: the loop waits
// again within a tick only for events, which draw a frame.
double lastTick = 0.0;
void frameEnded() {
  const double now = seconds(CLOCK_MONOTONIC);
  if (frameStart < 0.0 && now - lastTick < 0.012) {
    return;
  }
  lastTick = now;
  const double cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
  if (frameStart >= 0.0) {
    frameCpu += cpu - frameStart;
    frameStart = -1.0;
  }
  if (++frames % 60 == 0) {
    std::printf("frames %ld swaps %ld frame_cpu %.6f thread_cpu %.6f at %.6f\n", frames, swaps,
                frameCpu, cpu, seconds(CLOCK_MONOTONIC));
    std::fflush(stdout);
  }
}

}  // namespace

// These stand in front of GLFW's own functions, which the window's frame loop calls: the linker
// sends the frame loop's calls to the __wrap_ names and the __real_ names to GLFW's, whether
// GLFW is linked static or shared (see bench/CMakeLists.txt).
extern "C" {
void __real_glfwSwapBuffers(GLFWwindow* window);
void __real_glfwWaitEventsTimeout(double timeout);
void __real_glfwPollEvents();
GLFWwindowrefreshfun __real_glfwSetWindowRefreshCallback(GLFWwindow* window,
                                                         GLFWwindowrefreshfun callback);
}

extern "C" void __wrap_glfwSwapBuffers(GLFWwindow* window) {
  __real_glfwSwapBuffers(window);
  if (swaps++ == 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first swap %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(stdout);
  }
}

extern "C" void __wrap_glfwWaitEventsTimeout(double timeout) {
  frameEnded();
  __real_glfwWaitEventsTimeout(timeout);
}

extern "C" void __wrap_glfwPollEvents() {
  frameEnded();
  __real_glfwPollEvents();
}

extern "C" GLFWwindowrefreshfun __wrap_glfwSetWindowRefreshCallback(GLFWwindow* window,
                                                                    GLFWwindowrefreshfun callback) {
  refreshedWindow = window;
  refresh = callback;
  return __real_glfwSetWindowRefreshCallback(window, callback);
}

int main(int argc, char** argv) {
  const bool levelOk =
      argc >= 3 && (std::strcmp(argv[1], "none") == 0 || std::strcmp(argv[1], "product") == 0);
  bool argsOk = levelOk;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "every-frame") == 0) {
      everyFrame = true;
    } else if (std::strcmp(argv[i], "steep") == 0) {
      steep = true;
    } else {
      argsOk = false;
    }
  }
  if (!argsOk) {
    std::fprintf(stderr, "usage: launch_probe none|product POINTS [every-frame] [steep]\n");
    return 2;
  }
  const int level = std::strcmp(argv[1], "none") == 0 ? kelpwise::aaNone : kelpwise::aaMsaa32;
  startPoints = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
  kelpwise::retainFreedHeapMemory();  // as the tool's main does
  return kelpwise::launch(std::make_unique<ProbeApp>(), kelpwise::RendererGl(level), "Kelpwise");
}
