// The event records the platform hands to the application, and its key codes.
#pragma once

#include <cstdint>

namespace kelpwise {

// Mouse button codes; a release caused by losing the focus carries noButton.
enum MouseButton : int { noButton = 0, leftButton = 1, rightButton = 2, middleButton = 4 };

struct MouseEvent {
  std::int32_t x;  // client pixels, origin top-left, y down; may lie outside the client area
  std::int32_t y;
  int button;
  float wheelIncrement = 0.0f;  // onMouseWheel: notches turned, positive away from the user
};

// Key codes depend on the physical key alone, never on Shift, Caps Lock, Ctrl or Alt.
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

}  // namespace kelpwise
