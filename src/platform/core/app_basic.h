// The application framework: AppBasic, the class the platform drives, the window Settings and
// renderer choice it is configured with, and the event records its callbacks receive.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/core/graphics.h"

namespace kelpwise {

// Window settings the application may change before the window exists.
struct Settings {
  std::string title;
  int windowWidth = 640;  // client area, without frame and title bar
  int windowHeight = 480;
  double frameRate = 60.0;
  bool resizable = true;
  // The application's frame depends on nothing but its callbacks and the state they leave (no
  // clock, no animation): a tick with no callback since the last frame would draw the same
  // frame, so the frame loop skips it. Off, every tick draws a frame.
  bool framesFollowCallbacks = false;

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

// Samples per pixel that an anti-aliasing level asks for (0 for none); levels out of range clamp.
inline int samplesForLevel(int level) {
  constexpr std::array<int, 7> samplesByLevel = {0, 2, 4, 6, 8, 16, 32};
  const int last = static_cast<int>(samplesByLevel.size()) - 1;
  return samplesByLevel[static_cast<std::size_t>(std::clamp(level, 0, last))];
}

// The multisampling cascade: tryWith the samples of level, then of every lower level, finally
// with none. Returns the samples of the first try that succeeded, or -1.
inline int createWithCascade(int level, const std::function<bool(int samples)>& tryWith) {
  for (int l = std::clamp(level, 0, static_cast<int>(aaMsaa32)); l >= 0; --l) {
    const int samples = samplesForLevel(l);
    if (tryWith(samples)) {
      return samples;
    }
  }
  return -1;
}

// Mouse button codes; a release caused by losing the focus carries noButton.
enum MouseButton : int { noButton = 0, leftButton = 1, rightButton = 2, middleButton = 4 };

struct MouseEvent {
  std::int32_t x;  // client pixels, origin top-left, y down; may lie outside the client area
  std::int32_t y;
  int button;
  float wheelIncrement = 0.0f;  // onMouseWheel: notches turned, positive away from the user
};

// Key codes depend on the key alone, never on Shift, Caps Lock, Ctrl or Alt.
namespace keys {
constexpr int unknown = 0;
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int escape = 27;
constexpr int space = 32;
constexpr int leftBracket = 91;
constexpr int rightBracket = 93;
constexpr int c = 99;
constexpr int o = 111;
constexpr int del = 127;
}  // namespace keys

struct KeyEvent {
  int code;
};

struct ResizeEvent {
  std::int32_t width;  // client pixels; 0 x 0 while minimised
  std::int32_t height;
};

class AppDriver;

// Override the callbacks you need. The order: configureWindow before the window exists; startUp
// once it and its OpenGL context do; one onResize with the set size; then, while the window is
// shown, update and drawFrame once a frame, interleaved with the input callbacks and further
// onResize calls, one at a time on the window's thread; shutdown at the end, then the destructor.
class AppBasic {
 public:
  AppBasic() = default;
  AppBasic(const AppBasic&) = delete;
  AppBasic& operator=(const AppBasic&) = delete;
  virtual ~AppBasic() = default;

  virtual void startUp() {}
  virtual void drawFrame() {}
  virtual void onMousePress(MouseEvent) {}
  virtual void onMouseRelease(MouseEvent) {}
  virtual void onMouseDrag(MouseEvent) {}
  virtual void onKeyPress(KeyEvent) {}
  virtual void onResize(ResizeEvent) {}
  virtual void configureWindow(Settings&) {}
  virtual void update() {}
  virtual void shutdown() {}
  virtual void onMouseWheel(MouseEvent) {}
  virtual void onMouseMove(MouseEvent) {}
  virtual void onKeyRelease(KeyEvent) {}

  // Client size in pixels; during startUp the configured size.
  int windowWidth() const { return width; }
  int windowHeight() const { return height; }

  // Ends the frame loop after the current pass.
  void requestQuit() { quitRequested = true; }

 protected:
  // Where every drawing call goes; bound by the platform before startUp.
  Graphics& gl() { return *graphics; }

 private:
  friend class AppDriver;
  Graphics* graphics = nullptr;
  int width = 0;
  int height = 0;
  bool quitRequested = false;
};

}  // namespace kelpwise
