// The kit's GLFW window and its OpenGL context.
#include "platform/kit_window.h"

#include <GLFW/glfw3.h>

#include "platform/multisample.h"
#include "platform/settings.h"

namespace kelpwise {

GLFWwindow* createKitWindow(const Settings& settings, int antiAliasing) {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once placed and started
  glfwWindowHint(GLFW_RESIZABLE, settings.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 16);
  // No version or profile hint: the drawing needs a compatibility context.
  GLFWwindow* window = nullptr;
  // GLFW_SAMPLES is a soft constraint; step down only when creation itself fails.
  createWithCascade(antiAliasing, [&](int samples) {
    glfwWindowHint(GLFW_SAMPLES, samples);
    window = glfwCreateWindow(settings.windowWidth, settings.windowHeight, settings.title.c_str(),
                              nullptr, nullptr);
    return window != nullptr;
  });
  return window;
}

}  // namespace kelpwise
