// Every line and disc drawn on its own, in order.
#include "support/straight_graphics.h"

#include "platform/gl/gl_primitives.h"
#include "platform/gl/opengl.h"

namespace kelpwise {

// The stride of 0 used below tells GL the vertices are tightly packed, so padding in Vec2 would
// shift every vertex after the first.
static_assert(sizeof(Vec2) == 2 * sizeof(GLfloat), "Vec2 arrays are handed to GL as they are");

void StraightGraphics::color4f(float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
}

void StraightGraphics::lineWidth(float width) {
  glLineWidth(width);
}

void StraightGraphics::lineStipple(int factor, std::uint16_t pattern) {
  glLineStipple(factor, pattern);
}

void StraightGraphics::enableLineStipple() {
  glEnable(GL_LINE_STIPPLE);
}

void StraightGraphics::disableLineStipple() {
  glDisable(GL_LINE_STIPPLE);
}

void StraightGraphics::clearFrame(Color color, bool clearDepth) {
  clearFramebuffer(color, clearDepth);
}

void StraightGraphics::strokeLine(Vec2 a, Vec2 b) {
  const Vec2 line[2] = {a, b};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, line);
  // GL reads the client array during this call, so the local array only has to live until it
  // returns.
  glDrawArrays(GL_LINES, 0, 2);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void StraightGraphics::fillDisc(Vec2 centre, float radius, int segments) {
  const int count = discSegmentCount(radius, segments);
  // Sized before data() is taken, since growing may move the storage. A fan of count + 2 vertices
  // makes count triangles: 8 segments need 10 vertices.
  fan.resize(static_cast<std::size_t>(count) + 2);
  discFan(centre, radius, count, fan.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, fan.data());
  glDrawArrays(GL_TRIANGLE_FAN, 0, count + 2);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace kelpwise
