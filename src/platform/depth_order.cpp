// Depths that keep primitives in the order they were made.
#include "platform/depth_order.h"

#include <algorithm>

namespace kelpwise {

namespace {
constexpr int mostBitsUsed = 16;
// Two units of the buffer a step: a rounding either way of the window depth to the buffer's
// fixed point cannot make two consecutive primitives meet.
constexpr int unitsPerStep = 2;
}  // namespace

DepthOrder::DepthOrder(int depthBits) {
  const int used = std::min(depthBits, mostBitsUsed);
  if (used < 2) {
    return;
  }
  const int units = (1 << used) - 1;
  step = static_cast<double>(unitsPerStep) / units;
  stepCount = units / unitsPerStep - 1;  // all strictly nearer than the cleared 1.0
}

float DepthOrder::vertexZ(int k) const {
  const double depth = 1.0 - (k + 1) * step;
  return static_cast<float>(2.0 * depth - 1.0);
}

}  // namespace kelpwise
