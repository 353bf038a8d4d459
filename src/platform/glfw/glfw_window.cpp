// The GLFW window and its OpenGL context, its place and its size limit.
#include "platform/glfw/glfw_window.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <vector>

#include "platform/core/app_basic.h"
#include "platform/glfw/window_icon.h"

namespace kelpwise {

GLFWwindow* createGlWindow(const Settings& settings, int antiAliasing) {
  glfwDefaultWindowHints();  // double-buffered, 8 bits each of red, green, blue and alpha
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once placed and started
  glfwWindowHint(GLFW_RESIZABLE, settings.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DEPTH_BITS, 16);
  // GLFW asks for 8 stencil bits unless told otherwise. Nothing uses them, and with a stencil
  // buffer every depth clear has to keep the stencil bits of the same words: a read-modify-write
  // of the whole buffer instead of a fill.
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  // Where window sizes count device pixels (X11, Windows), the window grows with the monitor's
  // content scale: 512 x 512 logical pixels are 1024 x 1024 at 2x. Wayland scales the
  // framebuffer instead and ignores this.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  // No version or profile hint: the drawing needs a compatibility context.
  // The desktop entry's name and, on X11, its StartupWMClass, so that a desktop groups the window
  // with its entry; else GLFW names the class after the title, which is empty at creation.
  glfwWindowHintString(GLFW_WAYLAND_APP_ID, KELPWISE_APP_ID);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, KELPWISE_APP_ID);
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, KELPWISE_APP_ID);
  GLFWwindow* window = nullptr;
  // GLFW_SAMPLES is a soft constraint; step down only when creation itself fails.
  createWithCascade(antiAliasing, [&](int samples) {
    glfwWindowHint(GLFW_SAMPLES, samples);
    // Untitled: GLFW draws and presents the new context once before it returns, and a resize
    // by another client then, with no size limit yet, can abort the driver. startWindow titles it.
    window = glfwCreateWindow(settings.windowWidth, settings.windowHeight, "", nullptr, nullptr);
    return window != nullptr;
  });
  if (window == nullptr) {
    return nullptr;
  }
#if !defined(_WIN32)  // there GLFW gives the window the program's icon resource (GLFW_ICON)
  std::vector<GLFWimage> images;
  for (int i = 0; i < windowIconImageCount; ++i) {
    const WindowIconImage& image = windowIconImages[i];
    // GLFW only reads the pixels, and copies them before it returns.
    images.push_back(GLFWimage{image.size, image.size, const_cast<unsigned char*>(image.rgba)});
  }
  glfwSetWindowIcon(window, windowIconImageCount, images.data());
#endif
  return window;
}

void centreOnPrimaryMonitor(GLFWwindow* window, int width, int height) {
  if (glfwGetPlatform() == GLFW_PLATFORM_WAYLAND) {
    return;
  }
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (mode == nullptr) {
    return;
  }
  int monitorX = 0, monitorY = 0;
  glfwGetMonitorPos(monitor, &monitorX, &monitorY);
  glfwSetWindowPos(window, monitorX + (mode->width - width) / 2,
                   monitorY + (mode->height - height) / 2);
}

int toFramebufferPixels(int size, int windowSize, int framebufferSize) {
  if (windowSize <= 0 || framebufferSize <= 0) {
    return size;
  }
  const long long scaled = static_cast<long long>(size) * framebufferSize;
  return static_cast<int>((scaled + windowSize - 1) / windowSize);
}

int largestWindowSizeWithin(int limit, int windowSize, int framebufferSize) {
  if (windowSize <= 0 || framebufferSize <= 0) {
    return limit;
  }
  return static_cast<int>(static_cast<long long>(limit) * windowSize / framebufferSize);
}

SizeLimit limitSizeToViewport(GLFWwindow* window) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);  // framebuffer pixels
  int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
  glfwGetWindowSize(window, &width, &height);
  glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
  glfwSetWindowSizeLimits(window, GLFW_DONT_CARE, GLFW_DONT_CARE,
                          largestWindowSizeWithin(dims[0], width, fbWidth),
                          largestWindowSizeWithin(dims[1], height, fbHeight));
  return SizeLimit{dims[0], dims[1]};
}

bool keepWithinLimit(GLFWwindow* window, SizeLimit limit, int width, int height) {
  // The ratio, and the size now, not the one reported: a later request may have replaced it.
  int nowWidth = 0, nowHeight = 0, fbWidth = 0, fbHeight = 0;
  glfwGetWindowSize(window, &nowWidth, &nowHeight);
  glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
  if (limit.contains(toFramebufferPixels(width, nowWidth, fbWidth),
                     toFramebufferPixels(height, nowHeight, fbHeight))) {
    return true;
  }
  if (!limit.contains(fbWidth, fbHeight)) {
    glfwSetWindowSize(
        window, std::min(nowWidth, largestWindowSizeWithin(limit.width, nowWidth, fbWidth)),
        std::min(nowHeight, largestWindowSizeWithin(limit.height, nowHeight, fbHeight)));
  }
  return false;
}

}  // namespace kelpwise
