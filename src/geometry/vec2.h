// Vec2: a point or vector in window pixels, two 32-bit floats.
#pragma once

namespace kelpwise {

struct Vec2 {
  float x;
  float y;
};

}  // namespace kelpwise
