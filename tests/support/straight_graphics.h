// The straightforward drawing the batched one is checked against: every line and disc drawn on
// its own, in call order, with client-side vertex arrays and glDrawArrays, into the framebuffer
// bound.
#pragma once

#include <vector>

#include "platform/core/graphics.h"

namespace kelpwise {

class StraightGraphics : public Graphics {
 public:
  void color4f(float r, float g, float b, float a) override;
  void lineWidth(float width) override;
  void lineStipple(int factor, std::uint16_t pattern) override;
  void enableLineStipple() override;
  void disableLineStipple() override;
  void clearFrame(Color color, bool clearDepth) override;
  void strokeLine(Vec2 a, Vec2 b) override;
  void fillDisc(Vec2 centre, float radius, int segments) override;

 private:
  std::vector<Vec2> fan;  // reused between discs
};

}  // namespace kelpwise
