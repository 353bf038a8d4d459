// The window's icon, set from the images rendered at build time.
#include "platform/glfw/window_icon.h"

#include <GLFW/glfw3.h>

#include <vector>

namespace kelpwise {

void setWindowIcon([[maybe_unused]] GLFWwindow* window) {
#if !defined(_WIN32)
  std::vector<GLFWimage> images;
  for (int i = 0; i < windowIconImageCount; ++i) {
    const WindowIconImage& image = windowIconImages[i];
    // GLFW only reads the pixels, and copies them before it returns.
    images.push_back(GLFWimage{image.size, image.size, const_cast<unsigned char*>(image.rgba)});
  }
  glfwSetWindowIcon(window, windowIconImageCount, images.data());
#endif
}

}  // namespace kelpwise
