// Every scalar of a SegmentQuad by name, and bitwise comparisons that walk all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/segment_quad.h"

namespace kelpwise {

struct Field {
  const char* name;
  std::function<float(const SegmentQuad&)> get;
};

// In declaration order; the two flags read as 1 or 0.
const std::vector<Field>& allFields();

std::uint32_t bitsOf(float v);

// The value to nine significant digits and its bits.
std::string describe(float v);

// Empty when every field has the same bits, else the first differing field.
std::string firstBitDifference(const SegmentQuad& actual, const SegmentQuad& expected);

// Empty when every field is finite, else the first one that is not.
std::string firstNonFinite(const SegmentQuad& q);

}  // namespace kelpwise
