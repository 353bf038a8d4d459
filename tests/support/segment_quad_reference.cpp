// The reference construction: each step in double from the stored floats and rounded once.
// Every stored value goes through a volatile, so the compiler can fuse nothing across steps (FMA
// contraction) whatever the flags.
#include "segment_quad_reference.h"

#include <cfloat>
#include <cmath>

namespace kelpwise {
namespace {

// A magnitude too large for a float becomes infinity under IEEE arithmetic, which the finiteness
// checks further down then catch.
float stored(double value) {
  volatile float result = static_cast<float>(value);
  return result;
}

float squaredLength(Vec2 v) {
  return stored(static_cast<double>(v.x) * static_cast<double>(v.x) +
                static_cast<double>(v.y) * static_cast<double>(v.y));
}

// Multiplies by a stored reciprocal instead of dividing, since dividing could round differently in
// the last bit. For (3, 4) the length is 5 and the reciprocal 0.2f. A zero vector gives 0 times
// infinity, which is NaN; a squared length that overflows makes the reciprocal 0.
Vec2 normalise(Vec2 v) {
  const float length = stored(std::sqrt(static_cast<double>(squaredLength(v))));
  const float reciprocal = stored(1.0 / static_cast<double>(length));
  return {stored(static_cast<double>(v.x) * reciprocal),
          stored(static_cast<double>(v.y) * reciprocal)};
}

Vec2 quarterTurn(Vec2 v) {
  return {stored(-static_cast<double>(v.y)), v.x};
}

Vec2 edge(Vec2 from, Vec2 to) {
  return {stored(static_cast<double>(to.x) - from.x), stored(static_cast<double>(to.y) - from.y)};
}

// What is worked out for one end of a segment, before literalQuad copies it into the start or end
// members.
struct End {
  Vec2 tangent, miter;
  float miterLength;
  Vec2 left, right;
};

// The miter is stretched until its extent along the normal equals the half width. With normal (0,
// 1), half width 10 and a 45 degree tangent, the miter is about (-0.707, 0.707), the dot product
// 0.707 and the length 14.14. The offset is then (-10, 10), so left lies at point + (10, -10) and
// right at point + (-10, 10).
End endAt(Vec2 point, Vec2 tangent, Vec2 normal, float halfWidth) {
  End end;
  end.tangent = tangent;
  end.miter = quarterTurn(tangent);
  const float dotProduct = stored(static_cast<double>(end.miter.x) * normal.x +
                                  static_cast<double>(end.miter.y) * normal.y);
  end.miterLength = stored(static_cast<double>(halfWidth) / dotProduct);
  const Vec2 offset{stored(static_cast<double>(end.miter.x) * end.miterLength),
                    stored(static_cast<double>(end.miter.y) * end.miterLength)};
  end.left = {stored(static_cast<double>(point.x) - offset.x),
              stored(static_cast<double>(point.y) - offset.y)};
  end.right = {stored(static_cast<double>(point.x) + offset.x),
               stored(static_cast<double>(point.y) + offset.y)};
  return end;
}

// The normalised sum of two unit vectors halves the angle between them. Exactly opposite vectors
// sum to zero and give NaN.
Vec2 jointTangent(Vec2 from, Vec2 to, Vec2 direction) {
  const Vec2 unit = normalise(edge(from, to));
  return normalise({stored(static_cast<double>(unit.x) + direction.x),
                    stored(static_cast<double>(unit.y) + direction.y)});
}

bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// The miter needs no check of its own: it is a quarter turn of the tangent, so it is finite
// whenever the tangent is.
bool startIsFinite(const SegmentQuad& q) {
  return finite(q.startTangent) && std::isfinite(q.startMiterLength) && finite(q.startLeft) &&
         finite(q.startRight);
}

bool endIsFinite(const SegmentQuad& q) {
  return finite(q.endTangent) && std::isfinite(q.endMiterLength) && finite(q.endLeft) &&
         finite(q.endRight);
}

// Whether the polyline a -> b -> c turns back exactly on itself at b (edges as stored floats).
bool turnsBack(Vec2 a, Vec2 b, Vec2 c) {
  const Vec2 in = edge(a, b);
  const Vec2 out = edge(b, c);
  // Products of floats are exact in double.
  const double inXOutY = static_cast<double>(in.x) * out.y;
  const double inYOutX = static_cast<double>(in.y) * out.x;
  const double inXOutX = static_cast<double>(in.x) * out.x;
  const double inYOutY = static_cast<double>(in.y) * out.y;
  // Equal cross products mean the edges are parallel, and a negative dot product that they point
  // opposite ways. For (0, 0), (4, 0), (1, 0) the edges are (4, 0) and (-3, 0): 0 == 0 and -12 <
  // 0, so it turns back. An edge of zero length gives a dot product of 0 and does not count.
  return inXOutY == inYOutX && inXOutX + inYOutY < 0;
}

}  // namespace

std::optional<SegmentQuad> literalQuad(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next, float halfWidth) {
  if (p0.x == p1.x && p0.y == p1.y) {
    return std::nullopt;
  }
  SegmentQuad q;
  q.direction = normalise(edge(p0, p1));
  // Normalised again although the direction already was: rounding leaves that only nearly of unit
  // length, so this step can change the last bits.
  q.normal = normalise(quarterTurn(q.direction));
  // A neighbour equal to the segment's own end point means there is no joint there.
  q.hasStartJoint = !(prev.x == p0.x && prev.y == p0.y);
  q.hasEndJoint = !(next.x == p1.x && next.y == p1.y);
  const Vec2 startTangent = q.hasStartJoint ? jointTangent(prev, p0, q.direction) : q.direction;
  const Vec2 endTangent = q.hasEndJoint ? jointTangent(p1, next, q.direction) : q.direction;
  const End start = endAt(p0, startTangent, q.normal, halfWidth);
  const End end = endAt(p1, endTangent, q.normal, halfWidth);
  q.startTangent = start.tangent;
  q.endTangent = end.tangent;
  q.startMiter = start.miter;
  q.endMiter = end.miter;
  q.startMiterLength = start.miterLength;
  q.endMiterLength = end.miterLength;
  q.startLeft = start.left;
  q.startRight = start.right;
  q.endLeft = end.left;
  q.endRight = end.right;
  return q;
}

std::optional<SegmentQuad> referenceQuad(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next, float halfWidth) {
  const std::optional<SegmentQuad> literal = literalQuad(p0, p1, prev, next, halfWidth);
  if (!literal) {
    return literal;
  }
  if (literal->hasStartJoint) {
    // The neighbouring segment, of which only the end at p0 is read. It has a value because a
    // start joint implies that prev and p0 differ.
    const SegmentQuad before = *literalQuad(prev, p0, prev, p1, halfWidth);
    // Both segments at the joint apply the same conditions to both sides, so they agree on whether
    // to drop it. Writing !(x > 0) also catches NaN.
    if (turnsBack(prev, p0, p1) || !startIsFinite(*literal) || !endIsFinite(before) ||
        !(literal->startMiterLength > 0) || !(before.endMiterLength > 0)) {
      // Makes the rebuild below see no start joint, so that end uses the segment's own direction
      // as its tangent.
      prev = p0;
    }
  }
  if (literal->hasEndJoint) {
    const SegmentQuad after = *literalQuad(p1, next, p0, next, halfWidth);
    if (turnsBack(p0, p1, next) || !endIsFinite(*literal) || !startIsFinite(after) ||
        !(literal->endMiterLength > 0) || !(after.startMiterLength > 0)) {
      next = p1;
    }
  }
  return literalQuad(p0, p1, prev, next, halfWidth);
}

bool hasLiteralUnitVector(Vec2 from, Vec2 to) {
  const float squared = squaredLength(edge(from, to));
  // An edge of (1e-30, 0) squares to a value stored as 0, and one of (1e20, 0) to infinity; both
  // are turned down, as is NaN.
  return squared > 0 && squared <= FLT_MAX;
}

}  // namespace kelpwise
