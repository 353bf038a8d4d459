// The GLFW window and its OpenGL context, its place and its size limit.
#include "platform/glfw/glfw_window.h"

#include <GLFW/glfw3.h>

#include <algorithm>

#include "platform/core/app_basic.h"
#include "platform/glfw/window_icon.h"

namespace kelpwise {

GLFWwindow* createGlWindow(const Settings& settings, int antiAliasing) {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once placed and started
  glfwWindowHint(GLFW_RESIZABLE, settings.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 16);
  // GLFW asks for 8 stencil bits unless told otherwise. Nothing uses them, and with a stencil
  // buffer every depth clear has to keep the stencil bits of the same words: a read-modify-write
  // of the whole buffer instead of a fill.
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  // Where window sizes count device pixels (X11, Windows), the window grows with the monitor's
  // content scale: 512 x 512 logical pixels are 1024 x 1024 at 2x. Wayland scales the
  // framebuffer instead and ignores this.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  // What a Wayland desktop matches with org.kelpwise.Kelpwise.desktop.
  glfwWindowHintString(GLFW_WAYLAND_APP_ID, "org.kelpwise.Kelpwise");
  // No version or profile hint: the drawing needs a compatibility context.
  // The desktop entry's StartupWMClass, so that a desktop groups the window with its entry;
  // else GLFW names the class after the title, which is empty at creation.
  glfwWindowHintString(GLFW_X11_CLASS_NAME, KELPWISE_APP_ID);
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, KELPWISE_APP_ID);
  GLFWwindow* window = nullptr;
  // GLFW_SAMPLES is a soft constraint; step down only when creation itself fails.
  createWithCascade(antiAliasing, [&](int samples) {
    glfwWindowHint(GLFW_SAMPLES, samples);
    // Untitled: GLFW draws and presents the new context once before it returns, and a resize
    // by another client then, with no size limit yet, can abort the driver. launch titles it.
    window = glfwCreateWindow(settings.windowWidth, settings.windowHeight, "", nullptr, nullptr);
    return window != nullptr;
  });
  if (window != nullptr) {
    setWindowIcon(window);
  }
  return window;
}

void centreOnPrimaryMonitor(GLFWwindow* window, int width, int height) {
  // A Wayland client has no say in where its window goes (GLFW has no glfwSetWindowPos there):
  // the compositor places it.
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

bool framebufferWithinLimit(SizeLimit limit, int fbWidth, int fbHeight) {
  return fbWidth <= limit.width && fbHeight <= limit.height;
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

StartSizes startSizesWithin(SizeLimit limit, int width, int height, int fbWidth, int fbHeight) {
  const bool within = framebufferWithinLimit(limit, toFramebufferPixels(width, width, fbWidth),
                                             toFramebufferPixels(height, height, fbHeight));
  return StartSizes{std::min(width, limit.width), std::min(height, limit.height),
                    std::min(fbWidth, limit.width), std::min(fbHeight, limit.height), !within};
}

namespace {
// The window and framebuffer sizes now, measured together: their ratio.
struct Sizes {
  int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
};

Sizes sizesOf(GLFWwindow* window) {
  Sizes now;
  glfwGetWindowSize(window, &now.width, &now.height);
  glfwGetFramebufferSize(window, &now.fbWidth, &now.fbHeight);
  return now;
}
}  // namespace

SizeLimit limitSizeToViewport(GLFWwindow* window) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);  // framebuffer pixels
  const Sizes now = sizesOf(window);
  glfwSetWindowSizeLimits(window, GLFW_DONT_CARE, GLFW_DONT_CARE,
                          largestWindowSizeWithin(dims[0], now.width, now.fbWidth),
                          largestWindowSizeWithin(dims[1], now.height, now.fbHeight));
  return SizeLimit{dims[0], dims[1]};
}

bool keepWithinLimit(GLFWwindow* window, SizeLimit limit, int width, int height) {
  const Sizes now = sizesOf(window);
  if (framebufferWithinLimit(limit, toFramebufferPixels(width, now.width, now.fbWidth),
                             toFramebufferPixels(height, now.height, now.fbHeight))) {
    return true;
  }
  // The size now, not the one reported: a later request may already have replaced it.
  if (!framebufferWithinLimit(limit, now.fbWidth, now.fbHeight)) {
    glfwSetWindowSize(
        window, std::min(now.width, largestWindowSizeWithin(limit.width, now.width, now.fbWidth)),
        std::min(now.height, largestWindowSizeWithin(limit.height, now.height, now.fbHeight)));
  }
  return false;
}

}  // namespace kelpwise
