/*
 * Turns a SegmentQuad into a flat table of named float getters and runs its checks over that
 * table. Both searches walk the table in order, stop at the first field that fails and return its
 * name with the value formatted as decimal and hex. Equality is decided on the bit pattern, not
 * with ==, so a difference in the last place or in the sign of zero counts. A member that is not
 * in the table is invisible to both searches.
 */
#include "segment_quad_fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelpwise {

// Built once, at the first call, and kept until the program ends, so the returned reference stays
// valid. A scalar added to SegmentQuad needs a row here, and the row order decides which of
// several differences is reported.
const std::vector<Field>& allFields() {
  static const std::vector<Field> fields = {
      {"direction.x", [](const SegmentQuad& q) { return q.direction.x; }},
      {"direction.y", [](const SegmentQuad& q) { return q.direction.y; }},
      {"normal.x", [](const SegmentQuad& q) { return q.normal.x; }},
      {"normal.y", [](const SegmentQuad& q) { return q.normal.y; }},
      {"hasStartJoint", [](const SegmentQuad& q) { return q.hasStartJoint ? 1.0f : 0.0f; }},
      {"hasEndJoint", [](const SegmentQuad& q) { return q.hasEndJoint ? 1.0f : 0.0f; }},
      {"startTangent.x", [](const SegmentQuad& q) { return q.startTangent.x; }},
      {"startTangent.y", [](const SegmentQuad& q) { return q.startTangent.y; }},
      {"endTangent.x", [](const SegmentQuad& q) { return q.endTangent.x; }},
      {"endTangent.y", [](const SegmentQuad& q) { return q.endTangent.y; }},
      {"startMiter.x", [](const SegmentQuad& q) { return q.startMiter.x; }},
      {"startMiter.y", [](const SegmentQuad& q) { return q.startMiter.y; }},
      {"endMiter.x", [](const SegmentQuad& q) { return q.endMiter.x; }},
      {"endMiter.y", [](const SegmentQuad& q) { return q.endMiter.y; }},
      {"startMiterLength", [](const SegmentQuad& q) { return q.startMiterLength; }},
      {"endMiterLength", [](const SegmentQuad& q) { return q.endMiterLength; }},
      {"startLeft.x", [](const SegmentQuad& q) { return q.startLeft.x; }},
      {"startLeft.y", [](const SegmentQuad& q) { return q.startLeft.y; }},
      {"startRight.x", [](const SegmentQuad& q) { return q.startRight.x; }},
      {"startRight.y", [](const SegmentQuad& q) { return q.startRight.y; }},
      {"endLeft.x", [](const SegmentQuad& q) { return q.endLeft.x; }},
      {"endLeft.y", [](const SegmentQuad& q) { return q.endLeft.y; }},
      {"endRight.x", [](const SegmentQuad& q) { return q.endRight.x; }},
      {"endRight.y", [](const SegmentQuad& q) { return q.endRight.y; }},
  };
  return fields;
}

std::uint32_t bitsOf(float v) {
  std::uint32_t bits;
  // Copying the bytes avoids the undefined behaviour of reading a float through an integer
  // pointer. For example, 1.0f gives 0x3f800000.
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

std::string describe(float v) {
  // The longest finite text, such as -1.17549435e-38 with its bits, takes 28 characters, so 64
  // leaves ample room.
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(v), bitsOf(v));
  return text;
}

std::string firstBitDifference(const SegmentQuad& actual, const SegmentQuad& expected) {
  for (const Field& f : allFields()) {
    // Here 0.0 and -0.0 differ (0x00000000 against 0x80000000), while two NaNs with the same bits
    // agree; == would say the opposite in both cases.
    if (bitsOf(f.get(actual)) != bitsOf(f.get(expected))) {
      return std::string(f.name) + ": " + describe(f.get(actual)) + " instead of " +
             describe(f.get(expected));
    }
  }
  return "";
}

std::string firstNonFinite(const SegmentQuad& q) {
  for (const Field& f : allFields()) {
    // Rejects NaN and both infinities. The flags read as 1 or 0 and so pass.
    if (!std::isfinite(f.get(q))) {
      return std::string(f.name) + " = " + describe(f.get(q));
    }
  }
  return "";
}

}  // namespace kelpwise
