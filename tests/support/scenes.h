// Polylines the drawing tests and benchmarks share.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/vec2.h"

namespace kelpwise::scenes {

// count points evenly across a 512-pixel window, alternately amplitude / 2 above and below its
// middle.
inline std::vector<Vec2> zigzag(std::size_t count, float amplitude) {
  std::vector<Vec2> points;
  for (std::size_t i = 0; i < count; ++i) {
    const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.5f;
    const float offset = i % 2 == 0 ? -0.5f * amplitude : 0.5f * amplitude;
    points.push_back(Vec2{40.0f + 432.0f * t, 256.0f + offset});
  }
  return points;
}

// Right-angle turns: segments from 68 pixels long at 10 points to under one at 1,000, each
// drawing its cross-sections, miters and outline at the full half width.
inline std::vector<Vec2> zigzag(std::size_t count) {
  const float step = count > 1 ? 432.0f / static_cast<float>(count - 1) : 0.0f;
  return zigzag(count, step);
}

// Rows 200 pixels apart: ever sharper turns, whose miter lines and outlines run thousands of
// pixels beyond the window as the count grows.
inline std::vector<Vec2> steepZigzag(std::size_t count) {
  return zigzag(count, 200.0f);
}

}  // namespace kelpwise::scenes
