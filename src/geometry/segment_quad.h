// The quad one polyline segment occupies in a thick line with mitred joins.
#pragma once

#include <optional>

#include "geometry/vec2.h"

namespace kelpwise {

// One segment's quad with its construction. Window pixels, y downwards; the quarter turn
// (x, y) -> (-y, x) makes `normal` point to the right of the direction of travel on screen, and
// the Right corners lie on the normal's side of the centre line.
struct SegmentQuad {
  Vec2 direction;  // unit vector from p0 towards p1
  Vec2 normal;     // direction turned a quarter turn, normalised again
  bool hasStartJoint;
  bool hasEndJoint;
  Vec2 startTangent;  // direction itself without a start joint
  Vec2 endTangent;    // direction itself without an end joint
  Vec2 startMiter;    // startTangent turned a quarter turn
  Vec2 endMiter;      // endTangent turned a quarter turn
  float startMiterLength;
  float endMiterLength;
  Vec2 startLeft;   // p0 - startMiterLength * startMiter
  Vec2 startRight;  // p0 + startMiterLength * startMiter
  Vec2 endLeft;     // p1 - endMiterLength * endMiter
  Vec2 endRight;    // p1 + endMiterLength * endMiter
};

// Builds the quad of the segment p0 -> p1. `prev` is the point before p0 (p0 itself at the start
// of the polyline) and `next` the point after p1 (p1 itself at its end). Empty when p0 equals p1.
//
// Every value is a 32-bit float; each step is evaluated as if in double precision from the stored
// floats and rounded once, whatever the compiler flags. A joint where the polyline turns back on
// itself is built as an end without a joint (see segment_quad.cpp), so every field is finite.
std::optional<SegmentQuad> buildSegmentQuad(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next,
                                            float halfWidth);

}  // namespace kelpwise
