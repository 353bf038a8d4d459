// A real kit window and OpenGL context for the drawing tests and benchmarks.
#include "gl_session.h"

#include <GLFW/glfw3.h>

#include "platform/gl_window.h"
#include "platform/heap_tuning.h"
#include "platform/pixel_projection.h"
#include "platform/settings.h"

namespace kelpwise {

namespace {
// Sessions that got past glfwInit and are not yet destroyed; the first one starts GLFW and the
// last one ends it, so sessions can overlap.
int openSessions = 0;
}

GlSession::GlSession(int antiAliasing, int width, int height) : w(width), h(height) {
  if (openSessions == 0) {
    retainFreedHeapMemory();  // as the tool's main does
  }
  if (openSessions == 0 && !glfwInit()) {
    return;
  }
  // Counted before the window exists, so a session whose window creation fails is still balanced
  // by the decrement in its destructor.
  ++openSessions;
  Settings settings;
  settings.setTitle("Quadstrip from polyline");
  settings.setWindowSize(width, height);
  settings.resizable = false;  // nothing may change the size under the read-back
  window = createGlWindow(settings, antiAliasing);
  if (window == nullptr) {
    return;
  }
  glfwShowWindow(window);
  makeCurrent();
  glfwSwapInterval(0);  // measure drawing, not the display's pace
  // These queries need the context made current above; they store what the display granted, which
  // can differ from the level asked for.
  glGetIntegerv(GL_SAMPLES, &grantedSamples);
  glGetIntegerv(GL_DEPTH_BITS, &grantedDepthBits);
  if (grantedSamples > 0) {
    glEnable(GL_MULTISAMPLE);
  }
  int fbWidth = 0, fbHeight = 0;
  glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
  setPixelProjection(width, height, fbWidth, fbHeight);
}

GlSession::~GlSession() {
  if (window != nullptr) {
    glfwDestroyWindow(window);
  }
  // Runs after this session's own window is gone; with two sessions open, the first destroyed
  // leaves 1 and GLFW stays up for the other.
  if (openSessions > 0 && --openSessions == 0) {
    glfwTerminate();
  }
}

void GlSession::makeCurrent() {
  glfwMakeContextCurrent(window);
}

// Reads before any swap, since a swap leaves the back buffer undefined. Rows come bottom first,
// four bytes a pixel: 512 x 512 gives 1,048,576 bytes.
std::vector<std::uint8_t> GlSession::readBack() {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

void GlSession::swapAndPoll() {
  glfwSwapBuffers(window);
  glfwPollEvents();
}

void GlSession::poll() {
  glfwPollEvents();
}

}  // namespace kelpwise
