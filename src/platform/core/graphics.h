// The drawing seam: every OpenGL state call and drawing operation the application makes, and the
// state kept by the drawings that apply it later rather than at each call.
// The application draws into a FrameRecord; the frame loop replays the frames that must reach the
// window into the OpenGL drawing (gl/).
#pragma once

#include <cstddef>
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

  // A piece of the frame: what is drawn from beginPiece to endPiece depends on nothing but the
  // key's bytes and the state it begins in. A Graphics that keeps pieces from frame to frame may
  // hold one already: then beginPiece returns false, the piece's calls are skipped (endPiece too)
  // and the state is what the piece left. This one keeps none: every piece is drawn.
  virtual bool beginPiece(const void* key, std::size_t bytes) {
    (void)key;
    (void)bytes;
    return true;
  }
  virtual void endPiece() {}
};

// The state the application sets through Graphics, as the calls left it; OpenGL's initial state
// until they change it. No padding, as recorded frames compare it as bytes.
struct DrawState {
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  float width = 1.0f;
  std::int32_t factor = 1;
  std::uint16_t pattern = 0xFFFF;
  std::uint16_t stippled = 0;  // 1 or 0
};
static_assert(sizeof(DrawState) == 4 * sizeof(float) + sizeof(float) + 4 + 2 + 2);

}  // namespace kelpwise
