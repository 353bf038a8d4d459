// One segment's quad with mitred joins, bit-exact in 32-bit floats whatever the compiler flags.
#include "geometry/segment_quad.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/stored.h"

namespace kelpwise {
namespace {

// Arithmetic: every stored quantity is a float, and a step with one operation (+, -, *, /, sqrt)
// is done in float, which gives the same bits as doing it in double and rounding once. The
// squared lengths and the dot products are done in double: a product of two floats is exact
// there, so a fused multiply-add the compiler may form gives the same sum as separate operations.
//
// A vector's two components travel together, x in the first lane and y in the second as in a
// Vec2 (GCC's and Clang's vector extensions): an operation on both lanes is the same operation on
// each component, so the bits are those of the steps one component at a time.
typedef float Float2 __attribute__((vector_size(8)));
typedef double Double2 __attribute__((vector_size(16)));
typedef std::int32_t Int2 __attribute__((vector_size(8)));

inline Float2 packed(Vec2 v) {
  Float2 p;
  std::memcpy(&p, &v, sizeof p);
  return p;
}

inline Vec2 unpacked(Float2 p) {
  Vec2 v;
  std::memcpy(&v, &p, sizeof v);
  return v;
}

// A product rounded to float and then added elsewhere must stay two roundings (see stored.h).
inline Float2 stored(Float2 v) {
#if defined(__clang__)
  // Clang has no register operand for a two-float vector: it is kept as the double with the same
  // 64 bits, which lives in the same register.
  double bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits = keptInRegister(bits);
  std::memcpy(&v, &bits, sizeof v);
  return v;
#else
  return keptInRegister(v);
#endif
}

// (x, y) -> (-y, x): the lanes swapped and the first one's sign flipped, as negation does.
inline Float2 quarterTurn(Float2 v) {
  const Float2 swapped = Float2{v[1], v[0]};
  return reinterpret_cast<Float2>(reinterpret_cast<Int2>(swapped) ^ Int2{INT32_MIN, 0});
}

inline bool sameCoordinates(Float2 a, Float2 b) {
  const Int2 equal = a == b;  // each lane all ones where equal
  return (equal[0] & equal[1]) != 0;
}

inline bool isFinite(Float2 v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]);
}

inline float squaredLength(Float2 v) {
  const Double2 d = __builtin_convertvector(v, Double2);
  const Double2 squares = d * d;
  return static_cast<float>(squares[0] + squares[1]);
}

// The dot product of quarterTurn(a) with b: the same two products, summed in the same order.
inline float dotOfQuarterTurn(Float2 a, Float2 b) {
  const Double2 products =
      __builtin_convertvector(a, Double2) * __builtin_convertvector(Float2{b[1], b[0]}, Double2);
  return static_cast<float>(products[0] - products[1]);
}

struct Unit {
  Float2 vector;
  float squaredLength;  // the stored squared length the vector was normalised with
};

// Multiplies by the reciprocal of the length rather than dividing by the length.
inline Unit normalise(Float2 v) {
  const float squared = squaredLength(v);
  const float reciprocal = 1.0f / std::sqrt(squared);
  return {stored(v * reciprocal), squared};
}

// normalise(quarterTurn(v)).vector, from the squared length of v itself: the quarter turn has
// the same two squares, and negating a product commutes with rounding it.
inline Float2 normalOf(Float2 v) {
  const float reciprocal = 1.0f / std::sqrt(squaredLength(v));
  return quarterTurn(stored(v * reciprocal));
}

// An edge between two distinct points is never the zero vector, but its squared length
// underflows to zero below about 1e-23 (and overflows above about 1e19), which would make the
// unit vector NaN (or zero). Only then is the edge scaled by a power of two first: exact, and
// it leaves every other edge bit-exact. Both segments sharing the edge get the same vector.
inline Unit normaliseEdge(Float2 edge) {
  Unit unit = normalise(edge);
  if (!(unit.squaredLength > 0.0f && unit.squaredLength <= FLT_MAX)) {
    const float scale = unit.squaredLength > 0.0f ? 0x1p-100f : 0x1p100f;
    unit = normalise(edge * scale);
  }
  return unit;
}

// An edge of the polyline as stored, with its unit vector.
struct Edge {
  Float2 vector;
  Unit unit;
};

// Unless `checked`, the unit vector is normalised as it comes: the caller gives up when it is
// not accurate.
template <bool checked>
inline Edge edgeBetween(Float2 from, Float2 to) {
  const Float2 vector = to - from;
  return {vector, checked ? normaliseEdge(vector) : normalise(vector)};
}

struct End {
  Float2 tangent;
  Float2 miter;
  float miterLength;
  Float2 left;
  Float2 right;
};

inline End endFrom(Float2 point, Float2 tangent, Float2 normal, float halfWidth) {
  End end;
  end.tangent = tangent;
  end.miter = quarterTurn(tangent);
  end.miterLength = halfWidth / dotOfQuarterTurn(tangent, normal);
  const Float2 offset = stored(end.miter * end.miterLength);
  end.left = point - offset;
  end.right = point + offset;
  return end;
}

inline bool isFinite(const End& end) {
  return isFinite(end.tangent) && std::isfinite(end.miterLength) && isFinite(end.left) &&
         isFinite(end.right);
}

// Exact in double: the products of floats are exact, so the tests do not depend on rounding.
inline bool pointBackwards(Float2 incoming, Float2 outgoing) {
  const double cross = static_cast<double>(incoming[0]) * outgoing[1] -
                       static_cast<double>(incoming[1]) * outgoing[0];
  const double along = static_cast<double>(incoming[0]) * outgoing[0] +
                       static_cast<double>(incoming[1]) * outgoing[1];
  return cross == 0.0 && along < 0.0;
}

// The unit vector of an accurate normalisation: squared length a normal float.
inline bool isAccurate(const Unit& unit) {
  return unit.squaredLength >= FLT_MIN && unit.squaredLength <= FLT_MAX;
}

// Reversal rule: a joint is built as an end without a joint when its two stored edges point
// exactly opposite ways, or when the miter gives, for either of the two segments that share the
// joint, a miter that does not point to the normal's side (a dot product of zero or below) or a
// non-finite tangent, miter length or corner. Exact opposites leave only rounding noise in the
// tangent sum, so that miter would point anywhere; at any real turn the miter's dot product with
// the normal is the cosine of half the turn, so one of zero or below is rounding noise of a near
// reversal and would swap the corners or make them infinite. Both segments are tested because
// their dot products differ in the last bits (each uses its own normal): one can be zero while
// the other is not, and both segments must decide alike to keep meeting at one miter or both
// ending square. Every other joint keeps its miter exactly as constructed.
inline bool keepsMiter(Float2 point, const Edge& incoming, const Edge& outgoing, Float2 tangent,
                       float halfWidth) {
  const Float2 incomingNormal = normalOf(incoming.unit.vector);
  const Float2 outgoingNormal = normalOf(outgoing.unit.vector);
  return !pointBackwards(incoming.vector, outgoing.vector) &&
         dotOfQuarterTurn(tangent, incomingNormal) > 0.0f &&
         dotOfQuarterTurn(tangent, outgoingNormal) > 0.0f &&
         isFinite(endFrom(point, tangent, incomingNormal, halfWidth)) &&
         isFinite(endFrom(point, tangent, outgoingNormal, halfWidth));
}

// Whether the miter of a joint is certain to be kept, so that the reversal rule need not be
// tested. With both unit edges accurate and |sum| >= 2^-8 (a turn short of a reversal by more
// than about 0.2 degrees), rounding moves each segment's dot product by less than 2^-12 from
// |sum| / 2, so both are above 2^-10; with |halfWidth| <= 2^16 both ends are then finite, and
// exactly opposite edges would have left |sum| below 2^-20. Unless `checked`, the caller has made
// sure of the unit edges and the half width.
template <bool checked>
inline bool certainMiter(const Unit& tangent, const Edge& incoming, const Edge& outgoing,
                         float halfWidth) {
  return tangent.squaredLength >= 0x1p-16f &&
         (!checked || (isAccurate(incoming.unit) && isAccurate(outgoing.unit) &&
                       std::fabs(halfWidth) <= 0x1p16f));
}

inline void setStart(SegmentQuad& quad, const End& end) {
  quad.startTangent = unpacked(end.tangent);
  quad.startMiter = unpacked(end.miter);
  quad.startMiterLength = end.miterLength;
  quad.startLeft = unpacked(end.left);
  quad.startRight = unpacked(end.right);
}

inline void setEnd(SegmentQuad& quad, const End& end) {
  quad.endTangent = unpacked(end.tangent);
  quad.endMiter = unpacked(end.miter);
  quad.endMiterLength = end.miterLength;
  quad.endLeft = unpacked(end.left);
  quad.endRight = unpacked(end.right);
}

// The arguments of buildSegmentQuad.
struct Segment {
  Float2 p0;
  Float2 p1;
  Float2 prev;
  Float2 next;
  float halfWidth;
};

// The joints `build` left open, near a reversal: the reversal rule decides each, and one that
// fails it becomes an end without a joint. Out of line, and called last, so that the common path
// carries none of this work.
template <bool checked>
[[gnu::noinline]] void settleOpenJoints(const Segment& s, bool startOpen, bool endOpen,
                                        SegmentQuad& quad) {
  const Edge along = edgeBetween<checked>(s.p0, s.p1);
  const Float2 direction = along.unit.vector;
  const Float2 normal = packed(quad.normal);
  if (startOpen && !keepsMiter(s.p0, edgeBetween<checked>(s.prev, s.p0), along,
                               packed(quad.startTangent), s.halfWidth)) {
    quad.hasStartJoint = false;
    setStart(quad, endFrom(s.p0, direction, normal, s.halfWidth));
  }
  if (endOpen && !keepsMiter(s.p1, along, edgeBetween<checked>(s.p1, s.next),
                             packed(quad.endTangent), s.halfWidth)) {
    quad.hasEndJoint = false;
    setEnd(quad, endFrom(s.p1, direction, normal, s.halfWidth));
  }
}

// Builds the quad of a segment that is not degenerate. Unless `checked`, gives up (false) on
// rare inputs: an edge whose squared length is not a normal float (too short or too long for an
// accurate unit vector), a half width beyond 2^16 (whose miter lengths could overflow even at
// ordinary joints).
template <bool checked>
inline bool build(const Segment& s, SegmentQuad& quad) {
  const Edge along = edgeBetween<checked>(s.p0, s.p1);
  if (!checked && !(isAccurate(along.unit) && std::fabs(s.halfWidth) <= 0x1p16f)) {
    return false;
  }
  const Float2 direction = along.unit.vector;
  const Float2 normal = normalOf(direction);

  Float2 startTangent = direction;
  bool startOpen = false;
  quad.hasStartJoint = !sameCoordinates(s.prev, s.p0);
  if (quad.hasStartJoint) {
    const Edge incoming = edgeBetween<checked>(s.prev, s.p0);
    if (!checked && !isAccurate(incoming.unit)) {
      return false;
    }
    const Unit tangent = normalise(incoming.unit.vector + direction);
    startTangent = tangent.vector;
    startOpen = !certainMiter<checked>(tangent, incoming, along, s.halfWidth);
  }
  Float2 endTangent = direction;
  bool endOpen = false;
  quad.hasEndJoint = !sameCoordinates(s.next, s.p1);
  if (quad.hasEndJoint) {
    const Edge outgoing = edgeBetween<checked>(s.p1, s.next);
    if (!checked && !isAccurate(outgoing.unit)) {
      return false;
    }
    const Unit tangent = normalise(direction + outgoing.unit.vector);
    endTangent = tangent.vector;
    endOpen = !certainMiter<checked>(tangent, along, outgoing, s.halfWidth);
  }

  quad.direction = unpacked(direction);
  quad.normal = unpacked(normal);
  setStart(quad, endFrom(s.p0, startTangent, normal, s.halfWidth));
  setEnd(quad, endFrom(s.p1, endTangent, normal, s.halfWidth));
  if (startOpen || endOpen) {
    settleOpenJoints<checked>(s, startOpen, endOpen, quad);
  }
  return true;
}

// Rare inputs are built out of line so the common path carries none of their work.
[[gnu::noinline]] SegmentQuad buildChecked(const Segment& s) {
  SegmentQuad quad;
  build<true>(s, quad);
  return quad;
}

}  // namespace

std::optional<SegmentQuad> buildSegmentQuad(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next,
                                            float halfWidth) {
  const Segment segment{packed(p0), packed(p1), packed(prev), packed(next), halfWidth};
  if (sameCoordinates(segment.p0, segment.p1)) {
    return std::nullopt;
  }
  SegmentQuad quad;
  if (build<false>(segment, quad)) {
    return quad;
  }
  return buildChecked(segment);
}

}  // namespace kelpwise
