// libFuzzer target: a polyline of four fuzzed points, its three segments' quads built as the
// segment layer builds them, at any half width from 1 to 100.
//
// Checked for every input: a segment is empty exactly when its endpoints coincide; every field of
// every quad is finite; every quad is bit for bit the step-by-step reference's, but for the ends
// built from an edge whose squared length comes out as zero or infinite in floats (the reference
// has no unit vector there, the geometry scales such an edge first); direction and normal are
// unit vectors (for edges not too short to say); and where two consecutive segments share a
// joint they agree on having it and build bit for bit the same tangent and miter there.
//
// Input: a mode byte, a relation byte, the half width, then the eight coordinates, four bytes each
// (missing bytes read as zero). The mode picks how the coordinates are read: any float bit pattern
// (folded into +-1e6), whole or half pixels up to 1e6, or a small grid that makes coincident,
// collinear and reversing points common. The relation byte ties points to each other the way
// editing does: a point dropped onto another or a few floats beside one (a turn all but back on
// itself), or placed on the line through two others.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "geometry/segment_quad.h"
#include "support/segment_quad_fields.h"
#include "support/segment_quad_reference.h"

namespace {

using kelpwise::SegmentQuad;
using kelpwise::Vec2;

constexpr float coordinateLimit = 1e6f;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::uint32_t word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
      w |= static_cast<std::uint32_t>(byte()) << (8 * i);
    }
    return w;
  }

 private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

float fromBits(std::uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// Any finite float of magnitude up to 1e6: larger ones are folded back, infinities and NaNs
// become the whole number their low bits spell.
float anyCoordinate(std::uint32_t w) {
  const float f = fromBits(w);
  if (!std::isfinite(f)) {
    return static_cast<float>(w & 0xFFFFF);
  }
  return std::fabs(f) <= coordinateLimit ? f : std::fmod(f, coordinateLimit);
}

float coordinate(std::uint8_t mode, std::uint32_t w) {
  const auto s = static_cast<std::int32_t>(w);
  switch (mode % 4) {
    case 0:
      return anyCoordinate(w);
    case 1:
      return static_cast<float>(s % 1000001);
    case 2:
      return static_cast<float>(s % 2000001) * 0.5f;
    default:
      return static_cast<float>(static_cast<std::int8_t>(w & 0xFF) % 8) * 100.0f;
  }
}

// A whole number 1..100 as the editor has it, or for the odd mode any float in 1..100.
float halfWidth(std::uint8_t mode, std::uint32_t w) {
  if (mode & 0x10) {
    const double t = static_cast<double>(w) / 4294967295.0;
    return static_cast<float>(1.0 + 99.0 * t);
  }
  return static_cast<float>(1 + w % 100);
}

// p = q + k * (q - r), componentwise in floats: on the line through r and q, possibly rounded
// off it, forwards for k > 0 and back over q for k < 0.
Vec2 onLine(Vec2 r, Vec2 q, int k) {
  const float kf = static_cast<float>(k);
  return Vec2{q.x + kf * (q.x - r.x), q.y + kf * (q.y - r.y)};
}

// v moved by |steps| floats along x (towards +x for steps > 0), and along y for odd steps too.
Vec2 nudged(Vec2 v, int steps) {
  const float towards = steps > 0 ? INFINITY : -INFINITY;
  for (int i = 0; i < std::abs(steps); ++i) {
    v.x = std::nextafter(v.x, towards);
  }
  if (steps % 2 != 0) {
    v.y = std::nextafter(v.y, towards);
  }
  return v;
}

void relate(std::uint8_t relation, Vec2 (&p)[4]) {
  switch (relation % 8) {
    case 1:
      p[2] = p[0];  // back exactly onto the point before
      break;
    case 2:
      p[3] = p[1];
      break;
    case 3:
      p[2] = onLine(p[0], p[1], static_cast<int>(relation >> 3) - 16);
      break;
    case 4:
      p[3] = onLine(p[1], p[2], static_cast<int>(relation >> 3) - 16);
      break;
    case 5:
      p[1] = p[0];  // a segment of no length
      break;
    case 6:
      p[2] = p[1];
      break;
    case 7:
      p[2] = nudged(p[0], static_cast<int>(relation >> 3) - 16);  // all but back onto it
      break;
    default:
      break;  // 0: the points as read
  }
}

[[noreturn]] void fail(const std::string& what, int segment, const Vec2 (&p)[4], float width) {
  std::fprintf(stderr, "segment %d: %s\n", segment, what.c_str());
  for (const Vec2& q : p) {
    std::fprintf(stderr, "  point (%a, %a) = (%.9g, %.9g)\n", static_cast<double>(q.x),
                 static_cast<double>(q.y), static_cast<double>(q.x), static_cast<double>(q.y));
  }
  std::fprintf(stderr, "  half width %a = %.9g\n", static_cast<double>(width),
               static_cast<double>(width));
  std::abort();
}

// Edges so short that their squared length is below the smallest normal float are normalised
// from a squared length with few significant bits; their unit vectors are only roughly unit.
bool normalEdge(Vec2 from, Vec2 to) {
  const double x = to.x - from.x;
  const double y = to.y - from.y;
  return x * x + y * y >= FLT_MIN;
}

bool unit(Vec2 v) {
  const double length = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
  return std::fabs(length - 1.0) <= 1e-6;
}

bool sameBits(Vec2 a, Vec2 b) {
  return kelpwise::bitsOf(a.x) == kelpwise::bitsOf(b.x) &&
         kelpwise::bitsOf(a.y) == kelpwise::bitsOf(b.y);
}

bool same(Vec2 a, Vec2 b) {
  return a.x == b.x && a.y == b.y;
}

// The reference's quad for the segment p0 -> p1, with the parts it cannot speak for taken from
// `actual`: everything when the segment's own edge has no literal unit vector, else an end with a
// joint whose outer edge has none.
SegmentQuad comparable(const SegmentQuad& actual, Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next,
                       float width) {
  if (!kelpwise::hasLiteralUnitVector(p0, p1)) {
    return actual;
  }
  SegmentQuad expected = *kelpwise::referenceQuad(p0, p1, prev, next, width);
  if (!same(prev, p0) && !kelpwise::hasLiteralUnitVector(prev, p0)) {
    expected.hasStartJoint = actual.hasStartJoint;
    expected.startTangent = actual.startTangent;
    expected.startMiter = actual.startMiter;
    expected.startMiterLength = actual.startMiterLength;
    expected.startLeft = actual.startLeft;
    expected.startRight = actual.startRight;
  }
  if (!same(next, p1) && !kelpwise::hasLiteralUnitVector(p1, next)) {
    expected.hasEndJoint = actual.hasEndJoint;
    expected.endTangent = actual.endTangent;
    expected.endMiter = actual.endMiter;
    expected.endMiterLength = actual.endMiterLength;
    expected.endLeft = actual.endLeft;
    expected.endRight = actual.endRight;
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const std::uint8_t mode = in.byte();
  const std::uint8_t relation = in.byte();
  const float width = halfWidth(mode, in.word());
  Vec2 p[4];
  for (Vec2& q : p) {
    const float x = coordinate(mode, in.word());
    q = Vec2{x, coordinate(mode, in.word())};
  }
  relate(relation, p);

  // The polyline p[0] .. p[3]: neighbours clamped at its ends, as the segment layer has them.
  std::optional<SegmentQuad> quads[3];
  for (int i = 0; i < 3; ++i) {
    const Vec2 prev = p[i > 0 ? i - 1 : 0];
    const Vec2 next = p[i < 2 ? i + 2 : 3];
    quads[i] = kelpwise::buildSegmentQuad(p[i], p[i + 1], prev, next, width);
    if (quads[i].has_value() == same(p[i], p[i + 1])) {
      fail("empty exactly when the endpoints coincide", i, p, width);
    }
    if (!quads[i]) {
      continue;
    }
    const SegmentQuad& q = *quads[i];
    const std::string nonFinite = kelpwise::firstNonFinite(q);
    if (!nonFinite.empty()) {
      fail("a field is not finite: " + nonFinite, i, p, width);
    }
    const std::string difference =
        kelpwise::firstBitDifference(q, comparable(q, p[i], p[i + 1], prev, next, width));
    if (!difference.empty()) {
      fail("differs from the reference in " + difference, i, p, width);
    }
    if (normalEdge(p[i], p[i + 1]) && (!unit(q.direction) || !unit(q.normal))) {
      fail("direction or normal is not a unit vector", i, p, width);
    }
    if ((q.hasStartJoint && same(prev, p[i])) || (q.hasEndJoint && same(next, p[i + 1]))) {
      fail("a joint at an end whose neighbour coincides with it", i, p, width);
    }
  }
  for (int i = 0; i + 1 < 3; ++i) {
    if (!quads[i] || !quads[i + 1]) {
      continue;
    }
    const SegmentQuad& before = *quads[i];
    const SegmentQuad& after = *quads[i + 1];
    if (before.hasEndJoint != after.hasStartJoint) {
      fail("the two segments disagree on the joint they share", i, p, width);
    }
    if (before.hasEndJoint && (!sameBits(before.endTangent, after.startTangent) ||
                               !sameBits(before.endMiter, after.startMiter))) {
      fail("tangent or miter differ at the shared joint", i, p, width);
    }
  }
  return 0;
}
