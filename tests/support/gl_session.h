// A real window and OpenGL context on the display in DISPLAY, for the drawing tests and
// benchmarks: the product's context, projection and multisampling cascade, with read-back of
// the pixels as the window shows them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl/gl_primitives.h"

struct GLFWwindow;

namespace kelpwise {

class GlSession {
 public:
  // A shown 512 x 512 window at the anti-aliasing level; ok() says whether it could be had.
  explicit GlSession(int antiAliasing, int width = 512, int height = 512);
  ~GlSession();
  GlSession(const GlSession&) = delete;
  GlSession& operator=(const GlSession&) = delete;

  bool ok() const { return window != nullptr; }
  void makeCurrent();
  int samples() const { return grantedSamples; }
  int depthBits() const { return grantedDepthBits; }
  int width() const { return w; }
  int height() const { return h; }
  // The window's size as the product's drawing is given it, its projection set on the context.
  PixelView view() const { return PixelView{w, h, fbW, fbH}; }

  // The back buffer as RGBA bytes, bottom row first, after everything drawn has finished, with
  // every pixel's samples resolved to its one colour, as the swap shows it. A plain read of a
  // multisampled back buffer may return a single sample of each pixel. Throws
  // std::runtime_error if the context refuses the resolve.
  std::vector<std::uint8_t> readBack();
  void swapAndPoll();
  // Raises the window, swaps, and reads what the X server then holds in it, in the layout of
  // readBack with alpha 255. The back buffer is undefined afterwards.
  std::vector<std::uint8_t> swapAndReadWindow();
  void poll();  // the event dispatch alone, for a frame not presented
  // From here on, drawing and readBack go to a framebuffer object of colour and a 24-bit depth
  // with the window's samples and size, as the window's frames are drawn offscreen; or, off,
  // to the window's back buffer again.
  void drawOffscreen(bool on);
  // Gives the window a new size, as a user's resize would, and waits until the framebuffer has
  // it; the viewport and projection follow. False if the window system does not grant it.
  bool resize(int width, int height);

 private:
  GLFWwindow* window = nullptr;
  int w;
  int h;
  int fbW = 0;
  int fbH = 0;
  int grantedSamples = 0;
  int grantedDepthBits = 0;
  // A single-sample framebuffer the back buffer is resolved into, made at the first read-back.
  unsigned resolveFramebuffer = 0;
  unsigned resolveColor = 0;
  bool offscreen = false;
  unsigned offscreenFramebuffer = 0;
  unsigned offscreenColor = 0;
  unsigned offscreenDepth = 0;
};

}  // namespace kelpwise
