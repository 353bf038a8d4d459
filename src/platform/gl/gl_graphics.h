// Drawing on a legacy OpenGL context: GlGraphics, each line and disc drawn on its own with
// client-side vertex arrays and glDrawArrays; the disc's triangle fan and the pixel projection,
// which the batched drawing shares.
#pragma once

#include <vector>

#include "geometry/vec2.h"
#include "platform/core/graphics.h"

namespace kelpwise {

// segments <= 0 becomes floor(radius * 2 pi), and never fewer than 2.
int discSegmentCount(float radius, int segments);

// Writes the fan's segments + 2 vertices (the centre, then the rim from angle 0 round to 2 pi)
// into out, which must hold that many.
void discFan(Vec2 centre, float radius, int segments, Vec2* out);

// The platform's coordinate convention on the current context: vertex (x, y) at z = 0 lands on
// client pixel (x, y), origin top-left, y down.
// Viewport over the whole framebuffer and an orthographic projection over the client size;
// the two differ on HiDPI screens. A 0 x 0 client area leaves the projection at identity.
void setPixelProjection(int width, int height, int framebufferWidth, int framebufferHeight);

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
