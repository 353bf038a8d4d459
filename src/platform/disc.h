// The triangle fan of a filled disc.
#pragma once

#include "geometry/vec2.h"

namespace kelpwise {

// segments <= 0 becomes floor(radius * 2 pi), and never fewer than 2.
int discSegmentCount(float radius, int segments);

// Writes the fan's segments + 2 vertices (the centre, then the rim from angle 0 round to 2 pi)
// into out, which must hold that many.
void discFan(Vec2 centre, float radius, int segments, Vec2* out);

}  // namespace kelpwise
