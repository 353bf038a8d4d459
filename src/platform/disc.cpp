// The triangle fan of a filled disc.
#include "platform/disc.h"

#include <cmath>

namespace kelpwise {

namespace {
constexpr double twoPi = 6.283185307179586;
// Bounds the automatic count so that absurd radii cannot ask for an absurd vertex buffer.
constexpr int maxAutomaticSegments = 1 << 16;
}  // namespace

int discSegmentCount(float radius, int segments) {
  if (segments > 0) {
    return segments;
  }
  const double automatic = std::floor(static_cast<double>(radius) * twoPi);
  if (!(automatic >= 2.0)) {  // also catches NaN
    return 2;
  }
  return automatic > maxAutomaticSegments ? maxAutomaticSegments : static_cast<int>(automatic);
}

void discFan(Vec2 centre, float radius, int segments, Vec2* out) {
  out[0] = centre;
  for (int i = 0; i <= segments; ++i) {
    const float angle =
        static_cast<float>(i) / static_cast<float>(segments) * static_cast<float>(twoPi);
    out[i + 1] = Vec2{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
  }
}

}  // namespace kelpwise
