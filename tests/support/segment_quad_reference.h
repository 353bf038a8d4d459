// An independent statement of the segment quad, written out step by step, for the tests and the
// fuzzer to compare buildSegmentQuad with bit for bit. It uses nothing of the geometry library
// but its types.
#pragma once

#include <optional>

#include "geometry/segment_quad.h"

namespace kelpwise {

// The literal construction: every step in double from the stored floats, rounded once. Nothing
// is tested, so a joint that turns back on itself gives whatever those steps give there.
std::optional<SegmentQuad> literalQuad(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next, float halfWidth);

// The literal construction, except that a joint which turns back on itself, or whose literal
// end is not finite or has a miter length of zero or below in either of the two segments
// sharing it, is built without its neighbour.
std::optional<SegmentQuad> referenceQuad(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next, float halfWidth);

// Whether the edge from -> to has a squared length, as the steps store it, above zero and
// finite. Only such an edge has a literal unit vector; a shorter or longer one gives NaN there,
// and the reference then says nothing about the ends built from it.
bool hasLiteralUnitVector(Vec2 from, Vec2 to);

}  // namespace kelpwise
