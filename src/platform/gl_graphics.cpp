// Graphics on a legacy OpenGL context.
#include "platform/gl_graphics.h"

#include <GL/gl.h>

#include "platform/disc.h"

namespace kelpwise {

// Passes each call straight to OpenGL. Colour, width and stipple stay set in the context, so they
// must precede the shapes they affect. Both shapes point GL at packed Vec2 pairs, hence the size
// check.
static_assert(sizeof(Vec2) == 2 * sizeof(GLfloat), "Vec2 arrays are handed to GL as they are");

void clearFramebuffer(Color color, bool clearDepth) {
  glClearColor(color.r, color.g, color.b, color.a);
  if (clearDepth) {
    // glClear obeys the depth mask: with writes off, the depth buffer would keep its old values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

GlGraphics::GlGraphics() {
  glEnableClientState(GL_VERTEX_ARRAY);
}

void GlGraphics::color4f(float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
}

void GlGraphics::lineWidth(float width) {
  glLineWidth(width);
}

void GlGraphics::lineStipple(int factor, std::uint16_t pattern) {
  glLineStipple(factor, pattern);
}

void GlGraphics::enableLineStipple() {
  glEnable(GL_LINE_STIPPLE);
}

void GlGraphics::disableLineStipple() {
  glDisable(GL_LINE_STIPPLE);
}

void GlGraphics::clearFrame(Color color, bool clearDepth) {
  clearFramebuffer(color, clearDepth);
}

void GlGraphics::strokeLine(Vec2 a, Vec2 b) {
  const Vec2 line[2] = {a, b};
  // The local array suffices, as glDrawArrays reads it before returning.
  glVertexPointer(2, GL_FLOAT, 0, line);
  glDrawArrays(GL_LINES, 0, 2);
}

void GlGraphics::fillDisc(Vec2 centre, float radius, int segments) {
  const int count = discSegmentCount(radius, segments);
  // A fan of n + 2 vertices makes n triangles: 10 for a count of 8. Resizing may move the storage,
  // so the pointer is set afterwards.
  fan.resize(static_cast<std::size_t>(count) + 2);
  discFan(centre, radius, count, fan.data());
  glVertexPointer(2, GL_FLOAT, 0, fan.data());
  glDrawArrays(GL_TRIANGLE_FAN, 0, count + 2);
}

}  // namespace kelpwise
