// The drawing seam: every OpenGL state call and drawing operation the application makes.
// The window draws through BatchedGlGraphics (GlGraphics where the context has no depth buffer);
// tests record the same calls with RecordingGraphics.
#pragma once

#include <cstdint>

#include "geometry/vec2.h"

namespace kelpwise {

struct Color {
  float r;
  float g;
  float b;
  float a;
};

class Graphics {
 public:
  virtual ~Graphics() = default;

  // OpenGL state, set by the application itself.
  virtual void color4f(float r, float g, float b, float a) = 0;     // glColor4f
  virtual void lineWidth(float width) = 0;                          // glLineWidth
  virtual void lineStipple(int factor, std::uint16_t pattern) = 0;  // glLineStipple
  virtual void enableLineStipple() = 0;                             // glEnable(GL_LINE_STIPPLE)
  virtual void disableLineStipple() = 0;                            // glDisable(GL_LINE_STIPPLE)

  // Drawing operations. None of them changes the colour, line width or stipple state.
  // clearDepth also enables depth writes so that the depth buffer really is cleared.
  virtual void clearFrame(Color color, bool clearDepth) = 0;
  // One separate line; the stipple pattern starts afresh at a.
  virtual void strokeLine(Vec2 a, Vec2 b) = 0;
  // A filled disc as a triangle fan; segments <= 0 picks the count from the radius.
  virtual void fillDisc(Vec2 centre, float radius, int segments) = 0;
};

}  // namespace kelpwise
