// The window's size kept within what its context can draw.
#include "platform/window_size_limit.h"

#include <GLFW/glfw3.h>

#include <algorithm>

namespace kelpwise {

SizeLimit limitSizeToViewport(GLFWwindow* window) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  glfwSetWindowSizeLimits(window, GLFW_DONT_CARE, GLFW_DONT_CARE, dims[0], dims[1]);
  return SizeLimit{dims[0], dims[1]};
}

bool keepWithinLimit(GLFWwindow* window, SizeLimit limit, int width, int height) {
  if (width <= limit.width && height <= limit.height) {
    return true;
  }
  // The size now, not the one reported: a later request may already have replaced it.
  glfwGetWindowSize(window, &width, &height);
  if (width > limit.width || height > limit.height) {
    glfwSetWindowSize(window, std::min(width, limit.width), std::min(height, limit.height));
  }
  return false;
}

}  // namespace kelpwise
