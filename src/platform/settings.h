// Window settings the application may change before the window exists, and the renderer choice.
#pragma once

#include <string>
#include <utility>

namespace kelpwise {

struct Settings {
  std::string title;
  int windowWidth = 640;  // client area, without frame and title bar
  int windowHeight = 480;
  double frameRate = 60.0;
  bool resizable = true;

  void setTitle(std::string text) { title = std::move(text); }
  void setWindowSize(int width, int height) {
    windowWidth = width;
    windowHeight = height;
  }
};

// Anti-aliasing levels, from none to the highest; each asks for a number of samples per pixel.
enum AntiAliasing : int { aaNone = 0, aaMsaa2, aaMsaa4, aaMsaa6, aaMsaa8, aaMsaa16, aaMsaa32 };

struct RendererGl {
  int antiAliasing = aaNone;

  RendererGl() = default;
  explicit RendererGl(int level) : antiAliasing(level) {}
};

}  // namespace kelpwise
