/*
 * Checks buildSegmentQuad, which turns one segment of a polyline, its two neighbouring points and
 * a half width into the four corners of a mitred quad, or into nothing when the segment has no
 * length. Results are held against hand-written values, against a reference implementation bit for
 * bit, and against geometric properties that need no reference. Seeded random inputs from one
 * generator class feed the broad tests, and tables hold the chosen cases. Much of the effort goes
 * to joints where the line turns back on itself, because there the miter grows without bound and
 * the ends must become square.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "geometry/segment_quad.h"
#include "support/segment_quad_fields.h"
#include "support/segment_quad_reference.h"

namespace kelpwise {
namespace {

// A field by its name, for the tables of expected values.
const Field& field(const std::string& name) {
  for (const Field& f : allFields()) {
    if (name == f.name) {
      return f;
    }
  }
  // A misspelt name in a table is recorded as a failure, and the first field is returned so that
  // the reference stays valid and the test can go on.
  ADD_FAILURE() << "no field " << name;
  return allFields().front();
}

// Nine significant digits are enough to tell any two floats apart, so a printed input can be
// pasted back as a literal to repeat a failure.
std::string show(Vec2 v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.9g, %.9g)", static_cast<double>(v.x),
                static_cast<double>(v.y));
  return text;
}

std::string showInputs(Vec2 p0, Vec2 p1, Vec2 prev, Vec2 next, float halfWidth) {
  return "p0 " + show(p0) + " p1 " + show(p1) + " prev " + show(prev) + " next " + show(next) +
         " halfWidth " + describe(halfWidth);
}

// ---------------------------------------------------------------------------------------------
// Inputs. The standard pins mt19937 down bit for bit, so a seed gives the same inputs everywhere.

class Inputs {
 public:
  explicit Inputs(std::uint32_t seed) : engine_(seed) {}

  // Joins 27 bits of one draw and 26 of another into a 53-bit fraction, the precision of a double,
  // from 0 up to but not including 1. The standard distributions are avoided because their
  // algorithms differ between libraries.
  double uniform(double lo, double hi) {
    const double unit = static_cast<double>(engine_() >> 5) * 0x1p-27 +
                        static_cast<double>(engine_() >> 6) * 0x1p-53;
    return lo + (hi - lo) * unit;
  }
  // Both ends are included: integer(1, 8) takes a remainder modulo 8, 0 to 7, and adds 1. hi must
  // not be below lo.
  int integer(int lo, int hi) { return lo + static_cast<int>(engine_() % (hi - lo + 1)); }
  bool chance(double p) { return uniform(0, 1) < p; }

  // The braces fix the order of evaluation, so x is drawn before y. Whole numbers below 1024 keep
  // sums and differences of coordinates exact in float.
  Vec2 pixel() {
    return {static_cast<float>(integer(0, 1023)), static_cast<float>(integer(0, 1023))};
  }
  Vec2 anywhere() {
    return {static_cast<float>(uniform(-1e6, 1e6)), static_cast<float>(uniform(-1e6, 1e6))};
  }
  // Whole values from 1 to 100, the ones the editor's bracket keys can reach; the next method
  // fills in the fractions between them.
  float halfWidth() { return static_cast<float>(integer(1, 100)); }
  float anyHalfWidth() { return static_cast<float>(uniform(1, 100)); }

  // A point reached from `from` by turning back from the heading `from - before` by the small
  // angle `deviation` (radians; 0 means straight back), at distance `length`.
  static Vec2 turnBack(Vec2 before, Vec2 from, double deviation, double length) {
    // The angle is worked out in double and the point then rounded to float, so a deviation of 0
    // need not give an exact reversal. From (10, 0), coming from (0, 0), length 4 gives x = 6 but
    // y near 5e-16, because the sine of the rounded pi is not zero.
    const double heading =
        std::atan2(static_cast<double>(from.y) - before.y, static_cast<double>(from.x) - before.x);
    const double angle = heading + 3.14159265358979323846 + deviation;
    return {static_cast<float>(from.x + length * std::cos(angle)),
            static_cast<float>(from.y + length * std::sin(angle))};
  }

  // A point reached from `from` along the axis closest to pointing back at `before`.
  static Vec2 axisAlignedBack(Vec2 before, Vec2 from, double length) {
    const double dx = static_cast<double>(from.x) - before.x;
    const double dy = static_cast<double>(from.y) - before.y;
    // The other coordinate is copied unchanged, which makes the edge exactly axis-aligned,
    // something the sine and cosine above cannot promise. From (10, 4), coming from (0, 0), length
    // 3 gives (7, 4). A tie goes to the x axis.
    if (std::fabs(dx) >= std::fabs(dy)) {
      return {static_cast<float>(from.x - std::copysign(length, dx)), from.y};
    }
    return {from.x, static_cast<float>(from.y - std::copysign(length, dy))};
  }

  // A deviation from straight back between 1e-9 and 1e-1 radians, either sign.
  double nearReversal() { return (chance(0.5) ? 1 : -1) * std::pow(10.0, uniform(-9, -1)); }

 private:
  // Each draw advances this state, so adding, removing or reordering draws changes the inputs that
  // follow, and with them the counts the tests expect at their ends.
  std::mt19937 engine_;
};

// ---------------------------------------------------------------------------------------------
// The documented cases, values to nine significant digits (which identify a float uniquely).

struct Expected {
  const char* field;
  float value;
};

// prev equal to p0 stands for no joint at the start, and next equal to p1 for none at the end. The
// expected list may name just the fields a case is about.
struct DocumentedCase {
  const char* name;
  Vec2 p0, p1, prev, next;
  float halfWidth;
  std::vector<Expected> expected;
};

// Left corners lie against the normal and right corners along it. In the first right-angle case
// the normal is (0, 1) and the miter (-0.7071, 0.7071); their dot product is 0.7071, so the miter
// length is 50 / 0.7071 = 70.71. The left corner is then (300, 100) minus 70.71 times the miter,
// which is (350, 50). A half turn of 22.5 degrees gives 50 / 0.9239 = 54.12 in the same way.
const std::vector<DocumentedCase> kDocumentedCases = {
    {"straight segment without joints",
     {100, 100},
     {300, 100},
     {100, 100},
     {300, 100},
     50,
     {{"direction.x", 1},    {"direction.y", 0},  {"normal.x", -0.0f},      {"normal.y", 1},
      {"hasStartJoint", 0},  {"hasEndJoint", 0},  {"startTangent.x", 1},    {"startTangent.y", 0},
      {"endTangent.x", 1},   {"endTangent.y", 0}, {"startMiter.x", -0.0f},  {"startMiter.y", 1},
      {"endMiter.x", -0.0f}, {"endMiter.y", 1},   {"startMiterLength", 50}, {"endMiterLength", 50},
      {"startLeft.x", 100},  {"startLeft.y", 50}, {"startRight.x", 100},    {"startRight.y", 150},
      {"endLeft.x", 300},    {"endLeft.y", 50},   {"endRight.x", 300},      {"endRight.y", 150}}},
    {"right-angle turn, first segment",
     {100, 100},
     {300, 100},
     {100, 100},
     {300, 300},
     50,
     {{"hasStartJoint", 0},
      {"hasEndJoint", 1},
      {"endTangent.x", 0.707106769f},
      {"endTangent.y", 0.707106769f},
      {"endMiter.x", -0.707106769f},
      {"endMiter.y", 0.707106769f},
      {"endMiterLength", 70.7106781f},
      {"endLeft.x", 350},
      {"endLeft.y", 50},
      {"endRight.x", 250},
      {"endRight.y", 150}}},
    {"right-angle turn, second segment",
     {300, 100},
     {300, 300},
     {100, 100},
     {300, 300},
     50,
     {{"direction.x", 0},
      {"direction.y", 1},
      {"normal.x", -1},
      {"normal.y", 0},
      {"hasStartJoint", 1},
      {"hasEndJoint", 0},
      {"startTangent.x", 0.707106769f},
      {"startTangent.y", 0.707106769f},
      {"startMiterLength", 70.7106781f},
      {"startLeft.x", 350},
      {"startLeft.y", 50},
      {"startRight.x", 250},
      {"startRight.y", 150},
      {"endLeft.x", 350},
      {"endLeft.y", 300},
      {"endRight.x", 250},
      {"endRight.y", 300}}},
    {"mirrored right-angle turn, first segment",
     {100, 300},
     {300, 300},
     {100, 300},
     {300, 100},
     50,
     {{"endTangent.x", 0.707106769f},
      {"endTangent.y", -0.707106769f},
      {"endMiter.x", 0.707106769f},
      {"endMiter.y", 0.707106769f},
      {"endMiterLength", 70.7106781f},
      {"endLeft.x", 250},
      {"endLeft.y", 250},
      {"endRight.x", 350},
      {"endRight.y", 350}}},
    {"45 degree turn",
     {100, 100},
     {200, 100},
     {100, 100},
     {300, 200},
     50,
     {{"endTangent.x", 0.923879564f},
      {"endTangent.y", 0.382683456f},
      {"endMiterLength", 54.1196098f},
      {"endLeft.x", 220.710678f},
      {"endLeft.y", 50},
      {"endRight.x", 179.289322f},
      {"endRight.y", 150}}},
    {"straight continuation is a joint with a square end",
     {100, 100},
     {200, 100},
     {100, 100},
     {300, 100},
     50,
     {{"hasEndJoint", 1},
      {"endTangent.x", 1},
      {"endTangent.y", 0},
      {"endMiterLength", 50},
      {"endLeft.x", 200},
      {"endLeft.y", 50},
      {"endRight.x", 200},
      {"endRight.y", 150}}},
    {"components times the stored reciprocal, normal normalised again",
     {0, 0},
     {30, 40},
     {0, 0},
     {30, 40},
     10,
     {{"direction.x", 0.599999964f},
      {"direction.y", 0.799999952f},
      {"normal.x", -0.800000072f},
      {"normal.y", 0.600000024f},
      {"startMiterLength", 10},
      {"endMiterLength", 10},
      {"startLeft.x", 7.99999952f},
      {"startLeft.y", -5.99999952f},
      {"startRight.x", -7.99999952f},
      {"startRight.y", 5.99999952f},
      {"endLeft.x", 38},
      {"endLeft.y", 34},
      {"endRight.x", 22},
      {"endRight.y", 46}}},
    // The sign of zero in the quarter turn: (x, y) -> (-y, x) negates.
    {"leftwards segment",
     {300, 100},
     {100, 100},
     {300, 100},
     {100, 100},
     50,
     {{"direction.x", -1}, {"direction.y", 0}, {"normal.x", -0.0f}, {"normal.y", -1}}},
    {"upwards segment",
     {100, 300},
     {100, 100},
     {100, 300},
     {100, 100},
     50,
     {{"direction.x", 0}, {"direction.y", -1}, {"normal.x", 1}, {"normal.y", 0}}},
};

TEST(SegmentQuadTest, DocumentedCasesBitExact) {
  for (const DocumentedCase& c : kDocumentedCases) {
    SCOPED_TRACE(c.name);
    const std::optional<SegmentQuad> quad =
        buildSegmentQuad(c.p0, c.p1, c.prev, c.next, c.halfWidth);
    ASSERT_TRUE(quad.has_value());
    for (const Expected& e : c.expected) {
      const float actual = field(e.field).get(*quad);
      // Comparing bits rather than values keeps -0 and 0 apart, which the entries written as -0.0f
      // depend on; an ordinary float comparison would accept either.
      EXPECT_EQ(bitsOf(actual), bitsOf(e.value))
          << e.field << " is " << describe(actual) << ", expected " << describe(e.value);
    }
    // Covers the fields a case does not list. An empty string means that no field differs.
    EXPECT_EQ(firstBitDifference(*quad, *referenceQuad(c.p0, c.p1, c.prev, c.next, c.halfWidth)),
              "");
  }
}

// The length is 50, and 30 times the float nearest to 1/50 gives 0.599999964 where 30 / 50 would
// round to 0.600000024. Normalising the turned direction a second time then moves the normal off
// it again. Dividing directly or skipping the second step would look like a harmless tidy-up but
// would change the bits.
TEST(SegmentQuadTest, ReciprocalRuleIsNotTheNearestFloat) {
  const SegmentQuad quad = *buildSegmentQuad({0, 0}, {30, 40}, {0, 0}, {30, 40}, 10);
  EXPECT_NE(quad.direction.x, 0.6f);
  EXPECT_NE(quad.direction.y, 0.8f);
  EXPECT_NE(quad.normal.x, -quad.direction.y);
  EXPECT_NE(quad.normal.y, quad.direction.x);
}

// Equal end points give no quad, whatever the neighbours and the half width are, since no
// direction can be derived.
TEST(SegmentQuadTest, DegenerateSegmentIsEmpty) {
  const Vec2 point{100, 100};
  const struct {
    Vec2 prev, next;
    float halfWidth;
  } neighbours[] = {
      {{100, 100}, {100, 100}, 50}, {{0, 0}, {300, 300}, 1},    {{100, 100}, {-5, 7}, 100},
      {{100, 300}, {100, 100}, 50}, {{100, 0}, {100, 200}, 50},
  };
  for (const auto& n : neighbours) {
    EXPECT_FALSE(buildSegmentQuad(point, point, n.prev, n.next, n.halfWidth).has_value());
  }
  // 0 and -0 are different bits but the same position, so this segment must count as having no
  // length too.
  EXPECT_FALSE(buildSegmentQuad({0.0f, 0.0f}, {-0.0f, -0.0f}, {1, 1}, {2, 2}, 50).has_value());
}

// ---------------------------------------------------------------------------------------------
// Bit for bit against the reference on many inputs, including sharp turns that are not
// reversals. Built at -O3 -march=native this is what catches fused multiply-adds.

TEST(SegmentQuadTest, MatchesStepByStepReferenceOnRandomInputs) {
  // The pass thresholds at the end were met with this seed; another one gives other inputs and
  // other counts.
  Inputs inputs(20240611);
  int compared = 0;
  int squared = 0;
  for (int i = 0; i < 200000; ++i) {
    Vec2 p0, p1, prev, next;
    float halfWidth;
    // Six kinds of input take turns, so each gets about 33,333 of the 200,000 rounds.
    switch (i % 6) {
      case 0:  // pixel positions as the editor makes them
        p0 = inputs.pixel(), p1 = inputs.pixel(), prev = inputs.pixel(), next = inputs.pixel();
        halfWidth = inputs.halfWidth();
        break;
      case 1:  // anywhere within 1e6
        p0 = inputs.anywhere(), p1 = inputs.anywhere(), prev = inputs.anywhere();
        next = inputs.anywhere();
        halfWidth = inputs.anyHalfWidth();
        break;
      // Edges here are at most about 2.8 long while the half width is at least 1, so the quad is
      // often wider than its segment is long.
      case 2:  // small coordinates
        p0 = {static_cast<float>(inputs.uniform(-1, 1)), static_cast<float>(inputs.uniform(-1, 1))};
        p1 = {static_cast<float>(inputs.uniform(-1, 1)), static_cast<float>(inputs.uniform(-1, 1))};
        prev = {static_cast<float>(inputs.uniform(-1, 1)),
                static_cast<float>(inputs.uniform(-1, 1))};
        next = {static_cast<float>(inputs.uniform(-1, 1)),
                static_cast<float>(inputs.uniform(-1, 1))};
        halfWidth = inputs.anyHalfWidth();
        break;
      case 3: {  // sharp turns, 0.06 to 6 degrees short of a reversal
        p0 = inputs.anywhere(), p1 = inputs.anywhere();
        const double deviation =
            (inputs.chance(0.5) ? 1 : -1) * std::pow(10.0, inputs.uniform(-3, -1));
        // The first argument is the far end, so prev is reached by arriving at p0 from p1 and
        // turning back. The opposite signs put both neighbours on the same side of the segment:
        // with p0 (0, 0) and p1 (1, 0), a small positive deviation gives both of them a positive
        // y.
        prev = Inputs::turnBack(p1, p0, deviation, inputs.uniform(1, 1e5));
        next = Inputs::turnBack(p0, p1, -deviation, inputs.uniform(1, 1e5));
        halfWidth = inputs.anyHalfWidth();
        break;
      }
      case 4: {  // nearly or exactly turning back, with axis-aligned edges on either side
        const Vec2 a = inputs.pixel();
        // One coordinate is copied from a, so the edge is exactly horizontal or vertical. If the
        // drawn coordinate matches as well, the two points coincide and the quad is expected to be
        // empty.
        const Vec2 b =
            inputs.chance(0.5) ? Vec2{a.x, inputs.pixel().y} : Vec2{inputs.pixel().x, a.y};
        // About one round in five has no deviation, and the rest lie between 1e-9 and 0.1 radians
        // on either side.
        const double deviation = inputs.chance(0.2) ? 0 : inputs.nearReversal();
        const double length = std::pow(10.0, inputs.uniform(0, 4));
        if (inputs.chance(0.5)) {  // the segment axis-aligned
          p0 = a, p1 = b;
          prev = Inputs::turnBack(p1, p0, deviation, length);
          next = Inputs::turnBack(p0, p1, -deviation, length);
        } else {  // its neighbours' edges axis-aligned
          prev = a, p0 = b;
          p1 = Inputs::turnBack(prev, p0, deviation, length);
          // The middle segment is slanted here, while the edges before and after it each keep one
          // coordinate exactly.
          next = Inputs::axisAlignedBack(p0, p1, inputs.uniform(1, 1e4));
        }
        halfWidth = inputs.halfWidth();
        break;
      }
      default: {  // exact reversals between pixels
        p0 = inputs.pixel(), p1 = inputs.pixel();
        // A factor from 0.25 to 2 in quarter steps. With pixel coordinates the products stay
        // exact, so prev lies exactly on the ray from p0 through p1; a factor of 1 puts it on p1
        // itself, and 2 as far again beyond it.
        const float back = static_cast<float>(inputs.integer(1, 8)) / 4;
        prev = {p0.x + back * (p1.x - p0.x), p0.y + back * (p1.y - p0.y)};
        next = inputs.chance(0.5) ? p0 : inputs.pixel();
        halfWidth = inputs.halfWidth();
        break;
      }
    }
    // Applied after the switch so that each kind of input also occurs without a start joint, and
    // below without an end joint.
    if (inputs.chance(0.1)) {
      prev = p0;
    }
    if (inputs.chance(0.1)) {
      next = p1;
    }
    const std::optional<SegmentQuad> expected = referenceQuad(p0, p1, prev, next, halfWidth);
    const std::optional<SegmentQuad> actual = buildSegmentQuad(p0, p1, prev, next, halfWidth);
    ASSERT_EQ(actual.has_value(), expected.has_value());
    // Both results are empty at this point, so there is nothing to compare and the dereferences
    // below would be invalid.
    if (!expected) {
      continue;
    }
    // Checked before the comparison, because two results holding the same infinity or NaN would
    // agree bit for bit and pass.
    ASSERT_EQ(firstNonFinite(*expected), "") << showInputs(p0, p1, prev, next, halfWidth);
    ASSERT_EQ(firstBitDifference(*actual, *expected), "")
        << showInputs(p0, p1, prev, next, halfWidth);
    ++compared;
    // Counts the joints that this variant keeps and the reference drops, up to two in a round.
    // That shows how often the reversal rule decided the outcome.
    const SegmentQuad literal = *literalQuad(p0, p1, prev, next, halfWidth);
    squared += (literal.hasStartJoint && !expected->hasStartJoint) +
               (literal.hasEndJoint && !expected->hasEndJoint);
  }
  // Without these limits a change to the generator could leave the loop mostly skipping rounds and
  // still passing. At most 9,999 rounds may be empty.
  EXPECT_GT(compared, 190000);
  EXPECT_GT(squared, 10000);  // the reversal rule was exercised, not just ordinary joints
}

// ---------------------------------------------------------------------------------------------
// Consecutive segments of a polyline share each joint.

enum class PolylineKind { kPixels, kAnywhere, kNearReversals, kExactReversals, kTinyEdges };

// At least three points, so there is at least one inner joint. Neighbouring points may coincide,
// and the caller has to cope with the empty quads that follow.
std::vector<Vec2> makePolyline(Inputs& inputs, PolylineKind kind) {
  std::vector<Vec2> points;
  const int count = inputs.integer(3, 10);
  switch (kind) {
    case PolylineKind::kPixels:
      for (int i = 0; i < count; ++i) {
        points.push_back(inputs.pixel());
      }
      break;
    case PolylineKind::kAnywhere:
      for (int i = 0; i < count; ++i) {
        points.push_back(inputs.anywhere());
      }
      break;
    case PolylineKind::kNearReversals:
      // Two starting points are needed because each new one is placed relative to the two before
      // it.
      points = {inputs.anywhere(), inputs.anywhere()};
      while (static_cast<int>(points.size()) < count) {
        const Vec2 before = points[points.size() - 2];
        const Vec2 from = points.back();
        // The new edge is between 0.1 and 1e5 long, so very unequal edges meet at the same sharp
        // joint.
        points.push_back(Inputs::turnBack(before, from, inputs.nearReversal(),
                                          std::pow(10.0, inputs.uniform(-1, 5))));
      }
      break;
    case PolylineKind::kExactReversals:
      // Integer points, each edge a whole multiple (or half) of the previous one reversed.
      points = {inputs.pixel(), inputs.pixel()};
      while (static_cast<int>(points.size()) < count) {
        const Vec2 before = points[points.size() - 2];
        const Vec2 from = points.back();
        // Whole factors from 1 to 7, or in about three cases out of ten half steps from 0.5 to
        // 3.5. With before (0, 0), from (10, 0) and a factor of 2 the next point is (-10, 0), back
        // past the start.
        const float factor =
            static_cast<float>(inputs.integer(1, 7)) / (inputs.chance(0.3) ? 2 : 1);
        // About three points in ten are fresh pixels instead, so reversals also sit next to
        // ordinary joints.
        points.push_back(inputs.chance(0.7) ? Vec2{from.x - factor * (from.x - before.x),
                                                   from.y - factor * (from.y - before.y)}
                                            : inputs.pixel());
      }
      break;
    case PolylineKind::kTinyEdges:
      // Points around the origin whose edges are down to 1e-38 long.
      for (int i = 0; i < count; ++i) {
        // The scale is drawn anew for each point, spread evenly over the powers of ten. At the low
        // end the coordinates fall below 1.18e-38, into the subnormal floats, where precision
        // shrinks.
        const double scale = std::pow(10.0, inputs.uniform(-38, 2));
        points.push_back({static_cast<float>(inputs.uniform(-1, 1) * scale),
                          static_cast<float>(inputs.uniform(-1, 1) * scale)});
      }
      break;
  }
  return points;
}

TEST(SegmentQuadTest, ConsecutiveSegmentsShareTheJointAndStayFinite) {
  const PolylineKind kinds[] = {PolylineKind::kPixels, PolylineKind::kAnywhere,
                                PolylineKind::kNearReversals, PolylineKind::kExactReversals,
                                PolylineKind::kTinyEdges};
  // One generator runs through the five kinds in turn, so changing their order or the 400
  // polylines for each also changes the inputs of the later kinds.
  Inputs inputs(7);
  int sharedJoints = 0;
  int squaredJoints = 0;
  for (const PolylineKind kind : kinds) {
    for (int polyline = 0; polyline < 400; ++polyline) {
      const std::vector<Vec2> points = makePolyline(inputs, kind);
      const float halfWidth = inputs.anyHalfWidth();
      const int n = static_cast<int>(points.size());
      std::vector<std::optional<SegmentQuad>> quads;
      for (int i = 1; i < n; ++i) {
        // At the two ends of the polyline the missing neighbour is replaced by the segment's own
        // end point, which means no joint there. For i = 1 both prev and p0 are points[0].
        const Vec2 prev = points[i >= 2 ? i - 2 : 0];
        const Vec2 next = points[i + 1 < n ? i + 1 : i];
        quads.push_back(buildSegmentQuad(points[i - 1], points[i], prev, next, halfWidth));
        if (quads.back()) {
          ASSERT_EQ(firstNonFinite(*quads.back()), "")
              << showInputs(points[i - 1], points[i], prev, next, halfWidth);
        }
      }
      // quads[i] runs from points[i] to points[i + 1], so the joint it shares with the next quad
      // is points[i + 1], and points[i + 2] is the far end of that next one.
      for (std::size_t i = 0; i + 1 < quads.size(); ++i) {
        // A repeated point gives an empty quad, and then there is no joint to compare.
        if (!quads[i] || !quads[i + 1]) {
          continue;
        }
        const SegmentQuad& in = *quads[i];
        const SegmentQuad& out = *quads[i + 1];
        const std::string where = "joint at " + show(points[i + 1]) + " between " +
                                  show(points[i]) + " and " + show(points[i + 2]);
        // The two segments are built by separate calls that see the joint from opposite sides, yet
        // must reach the same decision. If one were mitred and the other square, their edges would
        // not meet.
        ASSERT_EQ(in.hasEndJoint, out.hasStartJoint) << where;
        // At a square joint each segment uses its own normal, so the tangents and miters are not
        // expected to match.
        if (!in.hasEndJoint) {
          ++squaredJoints;
          continue;
        }
        ++sharedJoints;
        // Exact bits, because each call derives the shared values again and a rounding that
        // depended on the side would already pull the edges apart. The miter lengths are left out,
        // since each segment measures them against its own normal.
        EXPECT_EQ(bitsOf(in.endTangent.x), bitsOf(out.startTangent.x)) << where;
        EXPECT_EQ(bitsOf(in.endTangent.y), bitsOf(out.startTangent.y)) << where;
        EXPECT_EQ(bitsOf(in.endMiter.x), bitsOf(out.startMiter.x)) << where;
        EXPECT_EQ(bitsOf(in.endMiter.y), bitsOf(out.startMiter.y)) << where;
      }
    }
  }
  // Shows that the loop met plenty of both outcomes, so neither branch passed for lack of cases.
  EXPECT_GT(sharedJoints, 5000);
  EXPECT_GT(squaredJoints, 500);
}

// ---------------------------------------------------------------------------------------------
// Corners lie at halfWidth from the centre line, measured along the normal, on the sides named.

TEST(SegmentQuadTest, CornersLieAtHalfWidthAlongTheNormal) {
  Inputs inputs(99);
  for (int i = 0; i < 50000; ++i) {
    // Even rounds use whole pixels, odd ones coordinates up to 1e6 in size.
    const bool pixels = i % 2 == 0;
    const Vec2 p0 = pixels ? inputs.pixel() : inputs.anywhere();
    const Vec2 p1 = pixels ? inputs.pixel() : inputs.anywhere();
    const Vec2 prev = inputs.chance(0.2) ? p0 : (pixels ? inputs.pixel() : inputs.anywhere());
    const Vec2 next = inputs.chance(0.2) ? p1 : (pixels ? inputs.pixel() : inputs.anywhere());
    const float halfWidth = inputs.anyHalfWidth();
    const std::optional<SegmentQuad> quad = buildSegmentQuad(p0, p1, prev, next, halfWidth);
    if (!quad) {
      continue;
    }
    // The projection ignores how far a corner slides along the segment, so it must give the half
    // width at mitred ends as well. For the joint (300, 100) with normal (0, 1) and corner (250,
    // 150), the offset (-50, 50) projects to 50.
    const auto alongNormal = [&](Vec2 corner, Vec2 point) {
      return (static_cast<double>(corner.x) - point.x) * quad->normal.x +
             (static_cast<double>(corner.y) - point.y) * quad->normal.y;
    };
    // Float rounding grows with the coordinates and with the miter length, so the allowance
    // follows both. At coordinate 1000 with miter length and half width 50 it is 1e-6 * 8400 +
    // 0.0005, about 0.009 pixels.
    const auto tolerance = [&](Vec2 point, float miterLength) {
      const double size = std::fmax(std::fabs(point.x), std::fabs(point.y));
      return 1e-6 * (8 * size + 8 * std::fabs(miterLength)) + 1e-5 * halfWidth;
    };
    const std::string where = showInputs(p0, p1, prev, next, halfWidth);
    const double startTolerance = tolerance(p0, quad->startMiterLength);
    const double endTolerance = tolerance(p1, quad->endMiterLength);
    EXPECT_NEAR(alongNormal(quad->startRight, p0), halfWidth, startTolerance) << where;
    EXPECT_NEAR(alongNormal(quad->startLeft, p0), -halfWidth, startTolerance) << where;
    EXPECT_NEAR(alongNormal(quad->endRight, p1), halfWidth, endTolerance) << where;
    EXPECT_NEAR(alongNormal(quad->endLeft, p1), -halfWidth, endTolerance) << where;
    // A square end must not slide along the segment, which the projections above cannot see, so
    // one corner is also checked by its coordinates: the right one at the start and the left one
    // at the end.
    if (!quad->hasStartJoint) {
      EXPECT_NEAR(quad->startMiterLength, halfWidth, 1e-5 * halfWidth) << where;
      EXPECT_NEAR(quad->startRight.x, p0.x + halfWidth * quad->normal.x, startTolerance) << where;
      EXPECT_NEAR(quad->startRight.y, p0.y + halfWidth * quad->normal.y, startTolerance) << where;
    }
    if (!quad->hasEndJoint) {
      EXPECT_NEAR(quad->endMiterLength, halfWidth, 1e-5 * halfWidth) << where;
      EXPECT_NEAR(quad->endLeft.x, p1.x - halfWidth * quad->normal.x, endTolerance) << where;
      EXPECT_NEAR(quad->endLeft.y, p1.y - halfWidth * quad->normal.y, endTolerance) << where;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Reversals: a joint where the polyline turns back on itself, or whose miter would not be finite
// for either segment, ends both segments square; everything else about them is untouched.

struct ReversalCase {
  const char* name;
  Vec2 before, joint, after;  // the segments before -> joint and joint -> after
  bool square;                // reversal: both ends square; otherwise the miter as constructed
};

// Exact reversals come first, in several directions and length ratios, because scaling by rounded
// reciprocals need not make the two directions cancel exactly: in the 3:4 case the edges are 15
// and 20 long. The others deviate slightly, on both sides of the boundary. Small deviation alone
// does not make an end square: the sharp pixel turn is 1 in 400, or 0.0025 radians, and still has
// a usable miter about 800 half widths long.
const std::vector<ReversalCase> kReversalCases = {
    {"back to the same point", {100, 100}, {300, 200}, {100, 100}, true},
    {"back along a horizontal line", {100, 100}, {300, 100}, {200, 100}, true},
    {"back along a vertical line", {100, 100}, {100, 400}, {100, 0}, true},
    {"back along a slanted line, shorter", {0, 0}, {300, 400}, {120, 160}, true},
    {"back along a slanted line, longer", {300, 400}, {600, 800}, {-300, -400}, true},
    {"back along a line, edges 3:4 apart", {10, 10}, {19, 22}, {7, 6}, true},
    {"back along a line at 1e6", {-1e6f, 1e6f}, {1e6f, -1e6f}, {-999999, 999999}, true},
    // The first segment's dot product is exactly zero (infinite miter), the second's is not.
    {"off a reversal by 1e-7, infinite on one side", {-10, 0}, {0, 0}, {-1, 1e-7f}, true},
    {"off a reversal by 1e-7 at pixel scale", {0, 100}, {1000, 100}, {0, 100.00001f}, true},
    // The tangent sum is too small for its squared length to be a float.
    {"off a reversal by 1e-30", {-10, 0}, {0, 0}, {-1, 1e-30f}, true},
    // Against an axis-aligned segment the x components cancel exactly: a zero dot product.
    {"off a horizontal reversal by 0.01 degrees", {100, 100}, {300, 100}, {100, 100.034907f}, true},
    // Rounding leaves a miter on the wrong side of the centre line: negative miter lengths.
    {"off a slanted reversal by 2e-6 radians",
     {100, 100},
     {300, 250},
     {100.000298f, 99.9996033f},
     true},
    {"off a slanted reversal by 7e-6 radians",
     {100, 100},
     {300, 250},
     {100.001053f, 99.9985962f},
     true},
    {"off a slanted reversal by 0.1 degrees",
     {100, 100},
     {300, 250},
     {100.2621f, 99.6511612f},
     false},
    {"off a slanted reversal by 1 degree",
     {100, 100},
     {300, 250},
     {102.648323f, 96.5323639f},
     false},
    {"off a reversal by 1 degree", {100, 100}, {300, 100}, {100, 103.491f}, false},
    {"sharp pixel turn", {100, 100}, {500, 100}, {100, 101}, false},
};

TEST(SegmentQuadTest, ReversalJointsEndSquareAndLeaveTheOtherEndsAlone) {
  for (const ReversalCase& c : kReversalCases) {
    SCOPED_TRACE(c.name);
    // The decision to end square must not depend on the half width, so the smallest, the starting
    // and the largest value the editor allows are tried.
    for (const float halfWidth : {1.0f, 50.0f, 100.0f}) {
      // Outer neighbours that make ordinary joints at the far ends.
      const Vec2 first{c.before.x - 40, c.before.y + 30};
      const Vec2 last{c.after.x + 30, c.after.y - 40};
      const SegmentQuad in = *buildSegmentQuad(c.before, c.joint, first, c.after, halfWidth);
      const SegmentQuad out = *buildSegmentQuad(c.joint, c.after, c.before, last, halfWidth);
      EXPECT_EQ(firstNonFinite(in), "");
      EXPECT_EQ(firstNonFinite(out), "");
      EXPECT_EQ(in.hasEndJoint, !c.square);
      EXPECT_EQ(out.hasStartJoint, !c.square);
      // The far ends keep their ordinary joints, so squaring one end must not switch off the
      // other.
      EXPECT_TRUE(in.hasStartJoint);
      EXPECT_TRUE(out.hasEndJoint);

      // The same segments with the joint's neighbour removed.
      const SegmentQuad inAlone = *buildSegmentQuad(c.before, c.joint, first, c.joint, halfWidth);
      const SegmentQuad outAlone = *buildSegmentQuad(c.joint, c.after, c.joint, last, halfWidth);
      if (c.square) {
        // Equality over the whole quad shows both that the end is square and that nothing at the
        // far end has changed.
        EXPECT_EQ(firstBitDifference(in, inAlone), "");
        EXPECT_EQ(firstBitDifference(out, outAlone), "");
      } else {
        EXPECT_EQ(
            firstBitDifference(in, *referenceQuad(c.before, c.joint, first, c.after, halfWidth)),
            "");
        EXPECT_EQ(
            firstBitDifference(out, *referenceQuad(c.joint, c.after, c.before, last, halfWidth)),
            "");
        EXPECT_EQ(bitsOf(in.endTangent.x), bitsOf(out.startTangent.x));
        EXPECT_EQ(bitsOf(in.endTangent.y), bitsOf(out.startTangent.y));
        // There is no miter limit: just off a reversal the corner may lie far away. At 1 degree
        // the length is the half width divided by the sine of 0.5 degrees, about 115 times as
        // much.
        EXPECT_GT(in.endMiterLength, 10 * halfWidth);
        // The joint at one end must not influence the corners at the other, so these match the
        // quad built without it. One coordinate of each corner is sampled here; the reference
        // comparison above covers the rest.
        EXPECT_EQ(bitsOf(in.startLeft.x), bitsOf(inAlone.startLeft.x));
        EXPECT_EQ(bitsOf(in.startRight.y), bitsOf(inAlone.startRight.y));
        EXPECT_EQ(bitsOf(out.endLeft.x), bitsOf(outAlone.endLeft.x));
        EXPECT_EQ(bitsOf(out.endRight.y), bitsOf(outAlone.endRight.y));
      }
    }
  }
}

// Segments too short for their squared length to be a float still get a unit direction.
TEST(SegmentQuadTest, TinySegmentsGetAUnitDirection) {
  // The square of 1e-30 is 1e-60, far below the smallest float, so a plain length would come out
  // as 0 and the segment would wrongly count as empty. For 1e-40 even the reciprocal, 1e40, is
  // beyond the float range. The third case has (-3e-30, -3e-30) as its difference and tests a
  // diagonal.
  const struct {
    Vec2 p0, p1;
    Vec2 direction;
  } cases[] = {
      {{0, 0}, {1e-30f, 0}, {1, 0}},
      {{0, 0}, {0, -1e-40f}, {0, -1}},
      {{1e-30f, 1e-30f}, {-2e-30f, -2e-30f}, {-0.707106781f, -0.707106781f}},
  };
  for (const auto& c : cases) {
    // The end points are their own neighbours, so there are no joints and the corners are square.
    const SegmentQuad quad = *buildSegmentQuad(c.p0, c.p1, c.p0, c.p1, 50);
    EXPECT_EQ(firstNonFinite(quad), "") << show(c.p0) << " " << show(c.p1);
    EXPECT_NEAR(quad.direction.x, c.direction.x, 1e-6);
    EXPECT_NEAR(quad.direction.y, c.direction.y, 1e-6);
    // The right corner lies 50 along the normal (-y, x) of the direction. For direction (0, -1)
    // that is (50, 0). A tolerance is used because the table gives the mathematical direction and
    // not the exact bits.
    EXPECT_NEAR(quad.startRight.x - c.p0.x, 50 * -c.direction.y, 1e-4);
    EXPECT_NEAR(quad.startRight.y - c.p0.y, 50 * c.direction.x, 1e-4);
  }
}

}  // namespace
}  // namespace kelpwise
