// One segment's quad with mitred joins, bit-exact in 32-bit floats whatever the compiler flags.
#include "geometry/segment_quad.h"

#include <cfloat>
#include <cmath>

#include "geometry/stored.h"

namespace kelpwise {
namespace {

// Arithmetic: every stored quantity is a float, and a step with one operation (+, -, *, /, sqrt)
// is done in float, which gives the same bits as doing it in double and rounding once. The
// squared lengths and the dot products are done in double: a product of two floats is exact
// there, so a fused multiply-add the compiler may form gives the same sum as separate operations.

inline Vec2 quarterTurn(Vec2 v) {
  return {-v.y, v.x};
}

inline bool sameCoordinates(Vec2 a, Vec2 b) {
  return a.x == b.x && a.y == b.y;
}

inline bool isFinite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

inline float squaredLength(Vec2 v) {
  return static_cast<float>(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y);
}

inline float dot(Vec2 a, Vec2 b) {
  return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y);
}

struct Unit {
  Vec2 vector;
  float squaredLength;  // the stored squared length the vector was normalised with
};

// Multiplies by the reciprocal of the length rather than dividing by the length.
inline Unit normalise(Vec2 v) {
  const float squared = squaredLength(v);
  const float reciprocal = 1.0f / std::sqrt(squared);
  return {scaled(v, reciprocal), squared};
}

// An edge between two distinct points is never the zero vector, but its squared length
// underflows to zero below about 1e-23 (and overflows above about 1e19), which would make the
// unit vector NaN (or zero). Only then is the edge scaled by a power of two first: exact, and
// it leaves every other edge bit-exact. Both segments sharing the edge get the same vector.
inline Unit normaliseEdge(Vec2 edge) {
  Unit unit = normalise(edge);
  if (!(unit.squaredLength > 0.0f && unit.squaredLength <= FLT_MAX)) {
    const float scale = unit.squaredLength > 0.0f ? 0x1p-100f : 0x1p100f;
    unit = normalise({edge.x * scale, edge.y * scale});
  }
  return unit;
}

// An edge of the polyline as stored, with its unit vector.
struct Edge {
  Vec2 vector;
  Unit unit;
};

// Unless `checked`, the unit vector is normalised as it comes: the caller gives up when it is
// not accurate.
template <bool checked>
inline Edge edgeBetween(Vec2 from, Vec2 to) {
  const Vec2 vector = minus(to, from);
  return {vector, checked ? normaliseEdge(vector) : normalise(vector)};
}

struct End {
  Vec2 tangent;
  Vec2 miter;
  float miterLength;
  Vec2 left;
  Vec2 right;
};

inline End endFrom(Vec2 point, Vec2 tangent, Vec2 normal, float halfWidth) {
  End end;
  end.tangent = tangent;
  end.miter = quarterTurn(tangent);
  end.miterLength = halfWidth / dot(end.miter, normal);
  const Vec2 offset = scaled(end.miter, end.miterLength);
  end.left = minus(point, offset);
  end.right = plus(point, offset);
  return end;
}

inline bool isFinite(const End& end) {
  return isFinite(end.tangent) && std::isfinite(end.miterLength) && isFinite(end.left) &&
         isFinite(end.right);
}

// Exact in double: the products of floats are exact, so the tests do not depend on rounding.
inline bool pointBackwards(Vec2 incoming, Vec2 outgoing) {
  const double cross =
      static_cast<double>(incoming.x) * outgoing.y - static_cast<double>(incoming.y) * outgoing.x;
  const double along =
      static_cast<double>(incoming.x) * outgoing.x + static_cast<double>(incoming.y) * outgoing.y;
  return cross == 0.0 && along < 0.0;
}

// The unit vector of an accurate normalisation: squared length a normal float.
inline bool isAccurate(const Unit& unit) {
  return unit.squaredLength >= FLT_MIN && unit.squaredLength <= FLT_MAX;
}

// Reversal rule: a joint is built as an end without a joint when its two stored edges point
// exactly opposite ways, or when the mitre gives, for either of the two segments that share the
// joint, a miter that does not point to the normal's side (a dot product of zero or below) or a
// non-finite tangent, miter length or corner. Exact opposites leave only rounding noise in the
// tangent sum, so that miter would point anywhere; at any real turn the miter's dot product with
// the normal is the cosine of half the turn, so one of zero or below is rounding noise of a near
// reversal and would swap the corners or make them infinite. Both segments are tested because
// their dot products differ in the last bits (each uses its own normal): one can be zero while
// the other is not, and both segments must decide alike to keep meeting at one miter or both
// ending square. Every other joint keeps its mitre exactly as constructed.
inline bool keepsMitre(Vec2 point, const Edge& incoming, const Edge& outgoing, Vec2 tangent,
                       float halfWidth) {
  const Vec2 miter = quarterTurn(tangent);
  const Vec2 incomingNormal = normalise(quarterTurn(incoming.unit.vector)).vector;
  const Vec2 outgoingNormal = normalise(quarterTurn(outgoing.unit.vector)).vector;
  return !pointBackwards(incoming.vector, outgoing.vector) && dot(miter, incomingNormal) > 0.0f &&
         dot(miter, outgoingNormal) > 0.0f &&
         isFinite(endFrom(point, tangent, incomingNormal, halfWidth)) &&
         isFinite(endFrom(point, tangent, outgoingNormal, halfWidth));
}

// What the end at a joint is built from.
struct Joint {
  Vec2 tangent;   // the averaged tangent; `direction` itself at a reversal
  bool hasJoint;  // false at a reversal: the end is built as one without a joint
  bool certain;   // false when, unless `checked`, the joint may be a reversal: no answer then
};

// The joint at `point` between `incoming` and `outgoing`, one of them the segment's own edge.
//
// Certain: with both unit edges accurate and |sum| >= 2^-8 (a turn short of a reversal by more
// than about 0.2 degrees), rounding moves each segment's dot product by less than 2^-12 from
// |sum| / 2, so both are above 2^-10; with |halfWidth| <= 2^16 both ends are then finite, and
// exactly opposite edges would have left |sum| below 2^-20.
template <bool checked>
inline Joint jointAt(Vec2 point, const Edge& incoming, const Edge& outgoing, Vec2 direction,
                     float halfWidth) {
  const Unit tangent = normalise({incoming.unit.vector.x + outgoing.unit.vector.x,
                                  incoming.unit.vector.y + outgoing.unit.vector.y});
  // Unless `checked`, the caller has made sure of the unit edges and the half width.
  const bool clear = tangent.squaredLength >= 0x1p-16f &&
                     (!checked || (isAccurate(incoming.unit) && isAccurate(outgoing.unit) &&
                                   std::fabs(halfWidth) <= 0x1p16f));
  if (clear) {
    return {tangent.vector, true, true};
  }
  if (!checked) {
    return {tangent.vector, true, false};
  }
  if (keepsMitre(point, incoming, outgoing, tangent.vector, halfWidth)) {
    return {tangent.vector, true, true};
  }
  return {direction, false, true};
}

// Builds the quad of a segment that is not degenerate. Unless `checked`, gives up (empty) on
// rare inputs: a joint that may be a reversal, an edge whose squared length is not a normal float
// (too short or too long for an accurate unit vector), a half width beyond 2^16 (whose miter
// lengths could overflow even at ordinary joints).
template <bool checked>
inline bool build(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next, float halfWidth, SegmentQuad& quad) {
  bool certain = true;
  const Edge along = edgeBetween<checked>(p0, p1);
  if (!checked && !(isAccurate(along.unit) && std::fabs(halfWidth) <= 0x1p16f)) {
    return false;
  }
  quad.direction = along.unit.vector;
  quad.normal = normalise(quarterTurn(quad.direction)).vector;

  End start;
  quad.hasStartJoint = !sameCoordinates(prev, p0);
  if (quad.hasStartJoint) {
    const Edge incoming = edgeBetween<checked>(prev, p0);
    if (!checked && !isAccurate(incoming.unit)) {
      return false;
    }
    const Joint joint = jointAt<checked>(p0, incoming, along, quad.direction, halfWidth);
    certain = joint.certain;
    start = endFrom(p0, joint.tangent, quad.normal, halfWidth);
    quad.hasStartJoint = joint.hasJoint;
  } else {
    start = endFrom(p0, quad.direction, quad.normal, halfWidth);
  }
  End end;
  quad.hasEndJoint = !sameCoordinates(next, p1);
  if (quad.hasEndJoint) {
    const Edge outgoing = edgeBetween<checked>(p1, next);
    if (!checked && !isAccurate(outgoing.unit)) {
      return false;
    }
    const Joint joint = jointAt<checked>(p1, along, outgoing, quad.direction, halfWidth);
    certain = certain && joint.certain;
    end = endFrom(p1, joint.tangent, quad.normal, halfWidth);
    quad.hasEndJoint = joint.hasJoint;
  } else {
    end = endFrom(p1, quad.direction, quad.normal, halfWidth);
  }
  if (!certain) {
    return false;
  }

  quad.startTangent = start.tangent;
  quad.endTangent = end.tangent;
  quad.startMiter = start.miter;
  quad.endMiter = end.miter;
  quad.startMiterLength = start.miterLength;
  quad.endMiterLength = end.miterLength;
  quad.startLeft = start.left;
  quad.startRight = start.right;
  quad.endLeft = end.left;
  quad.endRight = end.right;
  return true;
}

// Rare inputs are built out of line so the common path carries none of their work.
[[gnu::noinline]] SegmentQuad buildChecked(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next,
                                           float halfWidth) {
  SegmentQuad quad;
  build<true>(p0, p1, prev, next, halfWidth, quad);
  return quad;
}

}  // namespace

std::optional<SegmentQuad> buildSegmentQuad(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next,
                                            float halfWidth) {
  if (sameCoordinates(p0, p1)) {
    return std::nullopt;
  }
  SegmentQuad quad;
  if (build<false>(p0, p1, prev, next, halfWidth, quad)) {
    return quad;
  }
  return buildChecked(p0, p1, prev, next, halfWidth);
}

}  // namespace kelpwise
