// The state the application sets through Graphics, kept by a drawing that applies it later
// rather than at each call.
#pragma once

#include <cstdint>

#include "platform/graphics.h"

namespace kelpwise {

// The state as the calls left it; OpenGL's initial state until they change it. No padding, as
// recorded frames compare it as bytes.
struct DrawState {
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float width = 1.0f;
  std::int32_t factor = 1;
  std::uint16_t pattern = 0xFFFF;
  std::uint16_t stippled = 0;  // 1 or 0
};
static_assert(sizeof(DrawState) == 4 * sizeof(float) + sizeof(float) + 4 + 2 + 2);

// A Graphics whose state calls only keep `state` up to date; what is drawn in it is the
// subclass's business.
class StateKeepingGraphics : public Graphics {
 public:
  void color4f(float r, float g, float b, float a) final { state.color = Color{r, g, b, a}; }
  void lineWidth(float width) final { state.width = width; }
  void lineStipple(int factor, std::uint16_t pattern) final {
    state.factor = factor;
    state.pattern = pattern;
  }
  void enableLineStipple() final { state.stippled = 1; }
  void disableLineStipple() final { state.stippled = 0; }

 protected:
  DrawState state;
};

}  // namespace kelpwise
