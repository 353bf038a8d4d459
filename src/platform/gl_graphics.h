// Graphics on a legacy OpenGL context: client-side vertex arrays and glDrawArrays, each line and
// disc drawn on its own.
#pragma once

#include <vector>

#include "platform/graphics.h"

namespace kelpwise {

// clearFrame on the current context: the clear colour, and with clearDepth depth writes enabled
// and the depth buffer cleared too.
void clearFramebuffer(Color color, bool clearDepth);

class GlGraphics : public Graphics {
 public:
  // Needs the context current; enables the vertex array that every draw uses.
  GlGraphics();

  void color4f(float r, float g, float b, float a) override;
  void lineWidth(float width) override;
  void lineStipple(int factor, std::uint16_t pattern) override;
  void enableLineStipple() override;
  void disableLineStipple() override;
  void clearFrame(Color color, bool clearDepth) override;
  void strokeLine(Vec2 a, Vec2 b) override;
  void fillDisc(Vec2 centre, float radius, int segments) override;

 private:
  std::vector<Vec2> fan;  // reused between discs so that drawing does not allocate
};

}  // namespace kelpwise
