#include "geometry/segment_quad.h"

#include <cfloat>
#include <cmath>

namespace kelpwise {
namespace {

// Arithmetic: every stored quantity is a float, and a step with one operation (+, -, *, /, sqrt)
// is done in float, which gives the same bits as doing it in double and rounding once. The
// squared lengths and the dot products are done in double: a product of two floats is exact
// there, so a fused multiply-add the compiler may form gives the same sum as separate operations.

// Blocks FMA contraction across steps: compilers (GCC by default, even for
// float(double(a) * b)) fuse a rounded product into the next step's addition.
inline float settle(float v) {
#if defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
  __asm__("" : "+x"(v));
#elif defined(__GNUC__) && defined(__aarch64__)
  __asm__("" : "+w"(v));
#else
  volatile float stored = v;
  v = stored;
#endif
  return v;
}

inline Vec2 quarterTurn(Vec2 v) {
  return {-v.y, v.x};
}

inline Vec2 difference(Vec2 to, Vec2 from) {
  return {to.x - from.x, to.y - from.y};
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
  return {{settle(v.x * reciprocal), settle(v.y * reciprocal)}, squared};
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

struct End {
  Vec2 tangent;
  Vec2 miter;
  float miterDotNormal;
  float miterLength;
  Vec2 left;
  Vec2 right;
};

inline End endFrom(Vec2 point, Vec2 tangent, Vec2 normal, float halfWidth) {
  End end;
  end.tangent = tangent;
  end.miter = quarterTurn(tangent);
  end.miterDotNormal = dot(end.miter, normal);
  end.miterLength = halfWidth / end.miterDotNormal;
  const Vec2 offset{settle(end.miter.x * end.miterLength), settle(end.miter.y * end.miterLength)};
  end.left = {point.x - offset.x, point.y - offset.y};
  end.right = {point.x + offset.x, point.y + offset.y};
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

// The mitred end at the joint `point` between the edges `incoming` and `outgoing`, seen from the
// segment whose normal is `ownNormal`. Returns false when the joint is a reversal.
//
// Reversal rule: the joint is a reversal when its two stored edges point exactly opposite ways,
// or when the mitre construction gives a non-finite tangent, miter length or corner for either of
// the two segments that share the joint. Exact opposites leave only rounding noise in the tangent
// sum, so its miter would point anywhere; a non-finite end would put NaN or infinite corners into
// the strip. The test looks at both segments' ends because their dot products differ in the last
// bits (each uses its own normal): one may be zero while the other is not, and both segments must
// come to the same decision so that they keep meeting at the same miter or both end square.
// Every other joint keeps the mitre exactly as constructed.
inline bool mitredEnd(Vec2 point, Vec2 incoming, const Unit& incomingUnit, Vec2 outgoing,
                      const Unit& outgoingUnit, Vec2 ownNormal, bool ownIsIncoming, float halfWidth,
                      End& end) {
  // Incoming plus outgoing in both segments; the sum's bits do not depend on the order anyway.
  const Vec2 sum{incomingUnit.vector.x + outgoingUnit.vector.x,
                 incomingUnit.vector.y + outgoingUnit.vector.y};
  const Unit tangent = normalise(sum);
  end = endFrom(point, tangent.vector, ownNormal, halfWidth);

  // Fast acceptance. With both unit edges accurate (normal-range squared lengths), |sum| >= 1/16
  // and the own dot product >= 1/256, the other segment's dot product differs from it by less
  // than 2^-14, so its miter length is less than twice ours and every value of both ends is finite.
  const bool clearlyMitred = incomingUnit.squaredLength >= FLT_MIN &&
                             outgoingUnit.squaredLength >= FLT_MIN &&
                             tangent.squaredLength >= 0x1p-8f && end.miterDotNormal >= 0x1p-8f &&
                             std::fabs(end.miterLength) <= 0x1p24f;
  if (clearlyMitred) {
    return true;
  }
  const Unit& otherDirection = ownIsIncoming ? outgoingUnit : incomingUnit;
  const Vec2 otherNormal = normalise(quarterTurn(otherDirection.vector)).vector;
  const End other = endFrom(point, tangent.vector, otherNormal, halfWidth);
  return !pointBackwards(incoming, outgoing) && isFinite(end) && isFinite(other);
}

}  // namespace

std::optional<SegmentQuad> buildSegmentQuad(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next,
                                            float halfWidth) {
  if (sameCoordinates(p0, p1)) {
    return std::nullopt;
  }
  SegmentQuad quad;
  const Vec2 along = difference(p1, p0);
  const Unit direction = normaliseEdge(along);
  quad.direction = direction.vector;
  quad.normal = normalise(quarterTurn(quad.direction)).vector;

  End start;
  quad.hasStartJoint = !sameCoordinates(prev, p0);
  if (quad.hasStartJoint) {
    const Vec2 incoming = difference(p0, prev);
    quad.hasStartJoint = mitredEnd(p0, incoming, normaliseEdge(incoming), along, direction,
                                   quad.normal, false, halfWidth, start);
  }
  if (!quad.hasStartJoint) {
    start = endFrom(p0, quad.direction, quad.normal, halfWidth);
  }

  End end;
  quad.hasEndJoint = !sameCoordinates(next, p1);
  if (quad.hasEndJoint) {
    const Vec2 outgoing = difference(next, p1);
    quad.hasEndJoint = mitredEnd(p1, along, direction, outgoing, normaliseEdge(outgoing),
                                 quad.normal, true, halfWidth, end);
  }
  if (!quad.hasEndJoint) {
    end = endFrom(p1, quad.direction, quad.normal, halfWidth);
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
  return quad;
}

}  // namespace kelpwise
