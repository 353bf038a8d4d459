// The editor launched as the product launches it, at a chosen anti-aliasing level and with a
// chosen number of points, for measuring the idle loop and start-up from outside. It prints the
// monotonic clock of its first swapped frame.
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
#include "platform/launch.h"
#include "scenes.h"

namespace {

std::size_t startPoints = 0;

class ProbeApp : public kelpwise::KelpwiseApp {
 public:
  void startUp() override {
    KelpwiseApp::startUp();
    controlPoints = kelpwise::scenes::zigzag(startPoints);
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
}

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "none") != 0 && std::strcmp(argv[1], "product") != 0)) {
    std::fprintf(stderr, "usage: launch_probe none|product POINTS\n");
    return 2;
  }
  const int level = std::strcmp(argv[1], "none") == 0 ? kelpwise::aaNone : kelpwise::aaMsaa32;
  startPoints = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
  return kelpwise::launch(std::make_unique<ProbeApp>(), kelpwise::RendererGl(level), "Kelpwise");
}
