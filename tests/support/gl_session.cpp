// A real window and OpenGL context for the drawing tests and benchmarks.
#include "support/gl_session.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>

#include <stdexcept>
#include <string>

#include "platform/core/app_basic.h"
#include "platform/gl/framebuffer_calls.h"
#include "platform/gl/gl_primitives.h"
#include "platform/glfw/glfw_window.h"
#include "platform/glfw/launch.h"

// Last: Xlib defines macros such as None and Status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// GLFW's own declarations of these, in glfw3native.h, come with XRandR's headers besides.
extern "C" Display* glfwGetX11Display();
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace kelpwise {

namespace {
// Sessions counted since GLFW last started. The first session starts GLFW and the one that brings
// the count back to 0 ends it, so sessions in between share one running library.
int openSessions = 0;

// The same for every context of the driver; needs a current context the first time.
const FramebufferCalls& framebufferCalls() {
  // Loaded on the first call and then shared by every session. If the load throws, the static
  // stays uninitialised and the next call tries again.
  static const FramebufferCalls calls = [] {
    FramebufferCalls c;
    if (!c.load(glfwGetProcAddress)) {
      throw std::runtime_error("the context has no framebuffer objects");
    }
    return c;
  }();
  return calls;
}

void throwOnGlError(const char* what) {
  // Reading the error also clears it, so calling this between stages ties an error to the stage
  // that `what` names.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    throw std::runtime_error(std::string(what) + ": GL error " + std::to_string(error));
  }
}
}  // namespace

GlSession::GlSession(int antiAliasing, int width, int height) : w(width), h(height) {
  if (openSessions == 0) {
    retainFreedHeapMemory();  // as the tool's main does
  }
  if (openSessions == 0) {
    glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);  // the read-back is X11's
    // A failed start returns before the count goes up, so the next session tries to start GLFW
    // again.
    if (!glfwInit()) {
      return;
    }
  }
  // Counted before the window is made, because the destructor takes one off even when
  // createGlWindow gave no window.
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
  // The swap interval and the queries below act on the current context, so this has to come first.
  makeCurrent();
  glfwSwapInterval(0);  // measure drawing, not the display's pace
  // What the context really has, which may differ from the antiAliasing asked for. drawOffscreen
  // reuses this number so that both targets have the same sample count.
  glGetIntegerv(GL_SAMPLES, &grantedSamples);
  glGetIntegerv(GL_DEPTH_BITS, &grantedDepthBits);
  if (grantedSamples > 0) {
    glEnable(GL_MULTISAMPLE);
  }
  glfwGetFramebufferSize(window, &fbW, &fbH);
  setPixelProjection(view());
}

GlSession::~GlSession() {
  if (window != nullptr) {
    // Another session's context may be current, and the names below mean something only in this
    // one's. The context must also still exist here, so the window goes last.
    makeCurrent();
    for (unsigned* f : {&resolveFramebuffer, &offscreenFramebuffer}) {
      if (*f != 0) {
        framebufferCalls().deleteFramebuffers(1, f);
      }
    }
    for (unsigned* r : {&resolveColor, &offscreenColor, &offscreenDepth}) {
      if (*r != 0) {
        framebufferCalls().deleteRenderbuffers(1, r);
      }
    }
    glfwDestroyWindow(window);
  }
  if (openSessions > 0 && --openSessions == 0) {
    glfwTerminate();
  }
}

void GlSession::makeCurrent() {
  glfwMakeContextCurrent(window);
}

// Without multisampling the blit is a plain copy, so both cases take the same way.
std::vector<std::uint8_t> GlSession::readBack() {
  const FramebufferCalls& gl = framebufferCalls();
  throwOnGlError("before the read-back");
  // Made on the first read-back and kept. resize sets the name back to 0, which makes the next
  // call build it again at the new size.
  if (resolveFramebuffer == 0) {
    gl.genRenderbuffers(1, &resolveColor);
    gl.bindRenderbuffer(GL_RENDERBUFFER, resolveColor);
    // Zero samples gives single-sampled storage, which glReadPixels can read; it cannot read a
    // multisampled framebuffer directly.
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGBA8, w, h);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.genFramebuffers(1, &resolveFramebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
    const GLenum status = gl.checkFramebufferStatus(GL_FRAMEBUFFER);
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      throw std::runtime_error("the resolve framebuffer is incomplete: " + std::to_string(status));
    }
    throwOnGlError("making the resolve framebuffer");
  }
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, offscreen ? offscreenFramebuffer : 0);
  // GL_BACK names a buffer of the window's framebuffer only; with a framebuffer object bound it
  // would raise a GL error.
  if (!offscreen) {
    glReadBuffer(GL_BACK);
  }
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
  // Resolving multisampled pixels allows no scaling, so both rectangles have the same size.
  gl.blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Later drawing must land where drawOffscreen last pointed it, not in the resolve buffer.
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, offscreen ? offscreenFramebuffer : 0);
  throwOnGlError("resolving the back buffer");

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer);
  // Rows follow each other without padding, as the buffer's size assumes. At an alignment of 8, a
  // row of 3 pixels (12 bytes) would take 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, offscreen ? offscreenFramebuffer : 0);
  throwOnGlError("reading the resolved frame");
  return pixels;
}

void GlSession::drawOffscreen(bool on) {
  const FramebufferCalls& gl = framebufferCalls();
  if (on && offscreenFramebuffer == 0) {
    const auto storage = [&](unsigned& buffer, GLenum format) {
      gl.genRenderbuffers(1, &buffer);
      gl.bindRenderbuffer(GL_RENDERBUFFER, buffer);
      // Colour and depth go through the same lambda because a framebuffer is complete only if its
      // attachments agree on the sample count.
      gl.renderbufferStorageMultisample(GL_RENDERBUFFER, grantedSamples, format, w, h);
      gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    };
    storage(offscreenColor, GL_RGBA8);
    storage(offscreenDepth, GL_DEPTH_COMPONENT24);
    gl.genFramebuffers(1, &offscreenFramebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, offscreenFramebuffer);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                               offscreenColor);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                               offscreenDepth);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      throw std::runtime_error("the offscreen framebuffer is incomplete");
    }
    throwOnGlError("making the offscreen framebuffer");
  }
  // readBack takes its source, and the binding it restores, from this flag.
  offscreen = on;
  gl.bindFramebuffer(GL_FRAMEBUFFER, on ? offscreenFramebuffer : 0);
}

void GlSession::swapAndPoll() {
  glfwSwapBuffers(window);
  glfwPollEvents();
}

void GlSession::poll() {
  glfwPollEvents();
}

// Waits for the window to really reach the size, since the request may be answered late or not at
// all. On false, the session's sizes and framebuffers are as before. The context is not made
// current here, so it must be already.
bool GlSession::resize(int width, int height) {
  glfwSetWindowSize(window, width, height);
  int fbWidth = 0, fbHeight = 0;
  for (int tries = 0; tries < 200; ++tries) {
    glfwPollEvents();
    glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
    if (fbWidth == width && fbHeight == height) {
      break;
    }
    // Returns early when an event arrives, so 200 tries wait about 2 seconds at most.
    glfwWaitEventsTimeout(0.01);
  }
  if (fbWidth != width || fbHeight != height) {
    return false;
  }
  for (unsigned* f : {&resolveFramebuffer, &offscreenFramebuffer}) {  // made again at the new size
    if (*f != 0) {
      framebufferCalls().deleteFramebuffers(1, f);
      *f = 0;
    }
  }
  for (unsigned* r : {&resolveColor, &offscreenColor, &offscreenDepth}) {
    if (*r != 0) {
      framebufferCalls().deleteRenderbuffers(1, r);
      *r = 0;
    }
  }
  // The offscreen buffers are gone by now. Drawing goes to the window for the swap below, and
  // drawOffscreen(true) then builds new ones, which needs w and h already updated.
  const bool wasOffscreen = offscreen;
  if (wasOffscreen) {
    drawOffscreen(false);
  }
  w = width;
  h = height;
  fbW = fbWidth;
  fbH = fbHeight;
  // The driver takes the drawable's new size at the next swap, as after the window's first
  // frame at it.
  glfwSwapBuffers(window);
  glfwPollEvents();
  setPixelProjection(view());
  if (wasOffscreen) {
    drawOffscreen(true);
  }
  return true;
}

// Reads what the X server holds for the window after a swap, where readBack reads GL's own buffer
// before one. Both return RGBA rows from the bottom up.
std::vector<std::uint8_t> GlSession::swapAndReadWindow() {
  Display* display = glfwGetX11Display();
  const Window x = glfwGetX11Window(window);
  // Another session's window may lie over this one; what it covers the server does not keep.
  XRaiseWindow(display, x);
  XSync(display, False);
  glfwSwapBuffers(window);
  // Finishes GL's work first, then the XSync lets the server handle the requests sent so far, so
  // that the image shows the new frame.
  glFinish();
  XSync(display, False);
  // X requires the window to be viewable and the rectangle to lie inside both it and the screen.
  XImage* image = XGetImage(display, x, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
  if (image == nullptr) {
    throw std::runtime_error("the X server gave no image of the window");
  }
  // The mask's lowest set bit and its width give each channel's place in the server's pixel.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    unsigned long value = pixel & mask;
    // With a mask of 0xFF00, pixel 0x3366CC gives 0x6600 and, after eight shifts, 0x66. Narrower
    // channels are stretched to 0..255: 16 under a five-bit mask becomes 16 * 255 / 31 = 131.
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      value >>= 1;
    }
    return static_cast<std::uint8_t>(mask == 0xFF ? value : value * 255 / mask);
  };
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < w; ++i) {
      const unsigned long p = XGetPixel(image, i, y);
      // X counts rows from the top, so they are flipped to match GL. With w = 4 and h = 3, pixel 1
      // of X's row 0 goes to byte (2 * 4 + 1) * 4 = 36.
      std::uint8_t* out = &pixels[(static_cast<std::size_t>(h - 1 - y) * w + i) * 4];
      out[0] = channel(p, image->red_mask);
      out[1] = channel(p, image->green_mask);
      out[2] = channel(p, image->blue_mask);
      // Set, not read from the window, so it can differ from the alpha readBack returns.
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace kelpwise
