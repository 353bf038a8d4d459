// The editor launched as the product launches it, at a chosen anti-aliasing level and with a
// chosen number of points, for measuring the idle loop and start-up from outside. It prints the
// monotonic clock of its first swapped frame, then every 60 frames how much of the window
// thread's CPU time went into frames (from drawFrame to the end of the swap) and how much in all.
//
// Usage: launch_probe none|product POINTS
#include <GLFW/glfw3.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/kelpwise_app.h"
#include "platform/heap_tuning.h"
#include "platform/launch.h"
#include "support/scenes.h"

namespace {

std::size_t startPoints = 0;

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window thread's CPU time at the start of the frame being drawn, and the sum over frames.
double frameStart = 0.0;
double frameCpu = 0.0;
long frames = 0;

class ProbeApp : public kelpwise::KelpwiseApp {
 public:
  void startUp() override {
    KelpwiseApp::startUp();
    controlPoints = kelpwise::scenes::zigzag(startPoints);
  }
  void drawFrame() override {
    frameStart = seconds(CLOCK_THREAD_CPUTIME_ID);
    KelpwiseApp::drawFrame();
  }
};

}  // namespace

// Stands in front of GLFW's own glfwSwapBuffers, which the window's frame loop calls.
extern "C" void glfwSwapBuffers(GLFWwindow* window) {
  using Swap = void (*)(GLFWwindow*);
  static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
  static bool first = true;
  real(window);
  if (first) {
    first = false;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first swap %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(stdout);
  }
  const double cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
  frameCpu += cpu - frameStart;
  if (++frames % 60 == 0) {
    std::printf("frames %ld frame_cpu %.6f thread_cpu %.6f at %.6f\n", frames, frameCpu, cpu,
                seconds(CLOCK_MONOTONIC));
    std::fflush(stdout);
  }
}

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "none") != 0 && std::strcmp(argv[1], "product") != 0)) {
    std::fprintf(stderr, "usage: launch_probe none|product POINTS\n");
    return 2;
  }
  const int level = std::strcmp(argv[1], "none") == 0 ? kelpwise::aaNone : kelpwise::aaMsaa32;
  startPoints = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
  kelpwise::retainFreedHeapMemory();  // as the tool's main does
  return kelpwise::launch(std::make_unique<ProbeApp>(), kelpwise::RendererGl(level), "Kelpwise");
}
