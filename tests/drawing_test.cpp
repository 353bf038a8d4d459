// The segment layer's drawing calls, in order and with exact coordinates, through the
// recording seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "editor_harness.h"

namespace kelpwise {
namespace {

using namespace calls;
using Calls = std::vector<Call>;

// Compares the calls that the editor records with lists built by hand from the constants and small
// builders below. A LineStipple call opens each drawn segment, so later tests also use it to count
// segments or tell them apart. Fixed shapes are checked as whole frames; long polylines against
// direct drawSegmentConstruction calls; awkward joints by looking for single calls; and random
// polylines by checkFrameInvariants, which takes its expectations from buildSegmentQuad. The lists
// copy the calls defined above them while the program initialises, top to bottom, so a call must
// stay above each list that uses it.
const Call pattern = LineStipple{1, 0xF0F0};
const Call on = EnableLineStipple{};
const Call off = DisableLineStipple{};
const Call black = Color4f{0, 0, 0, 1};
const Call red = Color4f{1, 0, 0, 1};
const Call grey = Color4f{0.5f, 0.5f, 0.5f, 1};
const Call width2 = LineWidth{2.0f};
const Call width3 = LineWidth{3.0f};

Call line(float x0, float y0, float x1, float y1) {
  return StrokeLine{{x0, y0}, {x1, y1}};
}
Call corner(float x, float y) {
  return FillDisc{{x, y}, 2.5f, 0};
}

// Takes whole lists, so a single call goes in as a list of one: join({{pattern}, straightOutline})
// is the pattern followed by the nine outline calls.
Calls join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

// The straight segment (100, 100) - (300, 100) at half width 50.
const Calls straightConstruction = {width2,
                                    black,
                                    line(100, 100, 300, 100),
                                    red,
                                    on,
                                    line(100, 50, 100, 150),
                                    line(300, 50, 300, 150),
                                    off,
                                    grey,
                                    on,
                                    line(100, 50, 300, 50),
                                    line(100, 150, 300, 150),
                                    off,
                                    black,
                                    corner(100, 50),
                                    corner(100, 150),
                                    corner(300, 50),
                                    corner(300, 150)};
// Sets its own width and colour and ends with the stipple off, so the same list fits directly
// after the pattern or after the construction. Only the two long edges are solid; the start edge,
// the diagonal from (100, 50) to (300, 150) and the end edge are stippled.
const Calls straightOutline = {width3,
                               black,
                               line(100, 50, 300, 50),
                               line(100, 150, 300, 150),
                               on,
                               line(100, 50, 100, 150),
                               line(100, 50, 300, 150),
                               line(300, 50, 300, 150),
                               off};

// The right-angle turn (100, 100), (300, 100), (300, 300): the joint's tangent and miter lines.
const Call turnTangent = line(264.644653f, 64.6446609f, 335.355347f, 135.355347f);
// Both lines are centred on the joint (300, 100). The tangent follows the sum of the directions
// (1, 0) and (0, 1) and reaches 50 each way, which is 50 / sqrt(2) = 35.355 along each axis. The
// miter line is perpendicular to it and ends where the offset edges meet: y = 50 with x = 350, and
// y = 150 with x = 250.
const Call turnMiter = line(350, 50, 250, 150);
// The construction keeps the square end at x = 300, from (300, 50) to (300, 150), while the corner
// discs and the outline use the mitred end (350, 50) and (250, 150).
const Calls turnFirst = {pattern,
                         width2,
                         black,
                         line(100, 100, 300, 100),
                         red,
                         on,
                         line(100, 50, 100, 150),
                         line(300, 50, 300, 150),
                         off,
                         grey,
                         on,
                         line(100, 50, 300, 50),
                         line(100, 150, 300, 150),
                         off,
                         turnTangent,
                         black,
                         on,
                         turnMiter,
                         off,
                         corner(100, 50),
                         corner(100, 150),
                         corner(350, 50),
                         corner(250, 150),
                         width3,
                         black,
                         line(100, 50, 350, 50),
                         line(100, 150, 250, 150),
                         on,
                         line(100, 50, 100, 150),
                         line(100, 50, 250, 150),
                         line(350, 50, 250, 150),
                         off};
// Starts at the corners where turnFirst ended, so the two outlines share the miter edge. The
// joint's tangent and miter line are drawn again, because each segment draws those of its own
// joints. Going down, the first side lies at x = 350 and the second at x = 250.
const Calls turnSecond = {pattern,
                          width2,
                          black,
                          line(300, 100, 300, 300),
                          red,
                          on,
                          line(350, 100, 250, 100),
                          line(350, 300, 250, 300),
                          off,
                          grey,
                          on,
                          line(350, 100, 350, 300),
                          line(250, 100, 250, 300),
                          off,
                          turnTangent,
                          black,
                          on,
                          turnMiter,
                          off,
                          corner(350, 50),
                          corner(250, 150),
                          corner(350, 300),
                          corner(250, 300),
                          width3,
                          black,
                          line(350, 50, 350, 300),
                          line(250, 150, 250, 300),
                          on,
                          line(350, 50, 250, 150),
                          line(350, 50, 250, 300),
                          line(350, 300, 250, 300),
                          off};

struct FrameCase {
  const char* name = "";
  std::vector<Vec2> points;
  bool construction = true;
  bool outline = true;
  Calls segments;  // everything after the clear and the control-point discs
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FrameCase; a failing case is then shown by its name.
void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.name;
}

class SegmentLayer : public ::testing::TestWithParam<FrameCase> {};

// The clear, the red colour and one disc per control point come first in each case, even with no
// points, where the clear and the colour are the whole frame. Only what follows them differs by
// the layers switched on.
TEST_P(SegmentLayer, DrawsExactlyTheseCalls) {
  const FrameCase& c = GetParam();
  EditorHarness h;
  h.app.controlPoints = c.points;
  h.app.showConstruction = c.construction;
  h.app.showOutline = c.outline;
  Calls expected = {ClearFrame{{1, 1, 1, 1}, true}, red};
  for (Vec2 p : c.points) {
    expected.push_back(FillDisc{p, 5.0f, 0});
  }
  expected.insert(expected.end(), c.segments.begin(), c.segments.end());
  EXPECT_EQ(h.frame(), expected);
}

// GoogleTest builds the test names from the lambda's result, so each name must be unique and hold
// only letters, digits or underscores. The pattern is expected even with both layers off, but not
// for a segment of zero length.
INSTANTIATE_TEST_SUITE_P(
    Drawing, SegmentLayer,
    ::testing::Values(
        FrameCase{"NoPoints", {}, true, true, {}},
        FrameCase{"OnePoint", {{100, 100}}, true, true, {}},
        FrameCase{"StraightBothLayers",
                  {{100, 100}, {300, 100}},
                  true,
                  true,
                  join({{pattern}, straightConstruction, straightOutline})},
        FrameCase{"StraightOutlineOnly",
                  {{100, 100}, {300, 100}},
                  false,
                  true,
                  join({{pattern}, straightOutline})},
        FrameCase{"StraightConstructionOnly",
                  {{100, 100}, {300, 100}},
                  true,
                  false,
                  join({{pattern}, straightConstruction})},
        FrameCase{"StraightNeitherLayer", {{100, 100}, {300, 100}}, false, false, {pattern}},
        FrameCase{"DegenerateSegment", {{100, 100}, {100, 100}}, true, true, {}},
        FrameCase{"RightAngleTurn",
                  {{100, 100}, {300, 100}, {300, 300}},
                  true,
                  true,
                  join({turnFirst, turnSecond})}),
    [](const auto& info) { return info.param.name; });

// The frame's segment calls are those of drawSegmentConstruction with these arguments.
TEST(SegmentLayerArguments, NeighboursClampAtTheEnds) {
  // A missing neighbour is replaced by the segment's own end: with only a and b, prev is a and
  // next is b. With three points, the second segment (b, c) has prev a and next c.
  const Vec2 a{100, 100}, b{300, 120}, c{250, 330}, d{40, 200};
  struct Case {
    std::vector<Vec2> points;
    std::vector<std::array<Vec2, 4>> segments;  // p0, p1, prev, next
  };
  std::vector<Case> cases = {
      {{a, b}, {{a, b, a, b}}},
      {{a, b, c}, {{a, b, a, c}, {b, c, a, c}}},
      {{a, b, c, d}, {{a, b, a, c}, {b, c, a, d}, {c, d, b, d}}},
  };
  // Long polylines, whose frame is drawn in pieces of some segments: every segment has the same
  // neighbours wherever a piece begins or ends.
  for (const std::size_t n : {16, 17, 18, 19, 33, 34, 35, 70}) {
    Case cs;
    for (std::size_t i = 0; i < n; ++i) {
      // Each point lies 7 further right than the last, so no segment has zero length, and the
      // heights 100, 160, 160, 100 make the line bend.
      cs.points.push_back({40.0f + 7.0f * static_cast<float>(i), i % 3 == 0 ? 100.0f : 160.0f});
    }
    const std::vector<Vec2>& p = cs.points;
    for (std::size_t i = 1; i < n; ++i) {
      // Segment i runs from point i - 1 to point i. For n = 16, i = 1 takes point 0 as prev, and i
      // = 15 takes point 15 as next, its own end.
      cs.segments.push_back({p[i - 1], p[i], p[i >= 2 ? i - 2 : 0], p[std::min(i + 1, n - 1)]});
    }
    cases.push_back(cs);
  }
  for (const Case& cs : cases) {
    EditorHarness h;
    h.app.controlPoints = cs.points;
    Calls frame = h.frame();
    // Drops the clear, the red colour and one disc per point, leaving the segment calls alone.
    frame.erase(frame.begin(), frame.begin() + 2 + static_cast<std::ptrdiff_t>(cs.points.size()));
    // No frame is asked of this second harness, so its record has no clear or discs to remove.
    EditorHarness direct;
    direct.app.controlPoints = cs.points;
    for (const auto& s : cs.segments) {
      direct.app.drawSegmentConstruction(s[0], s[1], s[2], s[3]);
    }
    EXPECT_EQ(frame, direct.graphics.calls) << cs.points.size() << " points";
  }
}

// One match anywhere is enough: neither the position nor the number of matches is checked, which
// is left to the tests that compare whole lists.
bool contains(const Calls& calls, const Call& wanted) {
  for (const Call& c : calls) {
    if (c == wanted) {
      return true;
    }
  }
  return false;
}

// The way back from (300, 100) to (120, 130) has direction (-0.9864, 0.1644). Added to (1, 0) this
// gives the tangent (0.0136, 0.1644), so at 50 above or below the joint the miter line lies 50 *
// 0.1644 / 0.0136, about 604, to the side: x = 904 and x = -304. The lower long edge therefore
// runs backwards past its own start.
TEST(SegmentLayerAcuteTurn, MiterRunsFarOutsideTheWindowUnclamped) {
  EditorHarness h;
  h.app.drawSegmentConstruction({100, 100}, {300, 100}, {100, 100}, {120, 130});
  const Calls& calls = h.graphics.calls;
  EXPECT_TRUE(contains(calls, line(904.138367f, 50, -304.138367f, 150)));  // the end miter line
  EXPECT_TRUE(contains(calls, line(100, 50, 904.138367f, 50)));            // long edges
  EXPECT_TRUE(contains(calls, line(100, 150, -304.138367f, 150)));
  EXPECT_TRUE(contains(calls, corner(904.138367f, 50)));
}

// Joints drawn as square ends: a point placed on its neighbour, and turns straight back.
// No tangent or miter line is drawn at such a joint, and both quads end square there.
TEST(SegmentLayerSquareJoints, NoTangentOrMiterAtTheJoint) {
  struct Case {
    const char* name = "";
    std::vector<Vec2> points;
    int segmentsDrawn = 0;
    Calls present;  // the square ends' corners at the joint (300, 100)
  };
  // In the first case the middle segment has zero length and is not drawn, so three segments leave
  // two patterns. In the other two the directions cancel and give no tangent; the square end is
  // then found twice, once from y = 50 to 150 and once from 150 to 50, because the sides swap when
  // the direction turns round.
  const Case cases[] = {
      {"point on its neighbour",
       {{100, 100}, {300, 100}, {300, 100}, {300, 300}},
       2,
       {corner(300, 50), corner(300, 150), corner(350, 100), corner(250, 100)}},
      {"straight back along the line",
       {{100, 100}, {300, 100}, {200, 100}},
       2,
       {line(300, 50, 300, 150), line(300, 150, 300, 50)}},
      {"straight back past the start",
       {{100, 100}, {300, 100}, {0, 100}},
       2,
       {line(300, 50, 300, 150), line(300, 150, 300, 50)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorHarness h;
    h.app.controlPoints = c.points;
    const Calls calls = h.frame();
    int patterns = 0, tangentsOrMiters = 0;
    for (const Call& call : calls) {
      patterns += std::holds_alternative<LineStipple>(call);
      // At this joint every line centred on it that is neither vertical nor horizontal would be
      // a tangent or a miter.
      if (const auto* l = std::get_if<StrokeLine>(&call)) {
        // One sum tests all four coordinates, since an infinity or a NaN among them leaves the sum
        // not finite.
        ASSERT_TRUE(std::isfinite(l->a.x + l->a.y + l->b.x + l->b.y)) << call;
        // The outline's sloping diagonal is not counted, because it is centred on the middle of
        // its segment, such as (200, 100), and not on the joint.
        const bool throughJoint =
            (l->a.x + l->b.x) * 0.5f == 300 && (l->a.y + l->b.y) * 0.5f == 100;
        tangentsOrMiters += throughJoint && l->a.x != l->b.x && l->a.y != l->b.y;
      }
    }
    EXPECT_EQ(patterns, c.segmentsDrawn);
    EXPECT_EQ(tangentsOrMiters, 0);
    for (const Call& wanted : c.present) {
      EXPECT_TRUE(contains(calls, wanted)) << wanted;
    }
  }
}

// Follows the stipple through a frame and checks what every frame of the tool must satisfy.
void checkFrameInvariants(const Calls& calls, const std::vector<Vec2>& points, float halfWidth) {
  bool stippled = false;
  std::size_t segment = 0;
  int stippledLines = 0, solidLines = 0, expectedStippled = 0, expectedSolid = 0;
  // Captures by reference, so it reads the counters as they stand when a segment closes: at the
  // next pattern, or after the loop for the last segment, which no further pattern follows.
  auto endSegment = [&] {
    EXPECT_FALSE(stippled) << "stipple left enabled after segment " << segment;
    EXPECT_EQ(stippledLines, expectedStippled) << "segment " << segment;
    EXPECT_EQ(solidLines, expectedSolid) << "segment " << segment;
  };
  auto finite = [](Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); };
  const std::size_t count = points.size();
  for (const Call& c : calls) {
    if (std::holds_alternative<LineStipple>(c)) {
      // Segment 0 stands for the calls before the first pattern, which have no line counts to
      // compare.
      if (segment > 0) {
        endSegment();
      }
      // Find the next segment with a quad, as the layer does.
      std::optional<SegmentQuad> quad;
      // A segment without a quad draws nothing, not even a pattern, so the index moves past it to
      // stay in step with the calls.
      do {
        ++segment;
        const std::size_t i = segment;
        quad = buildSegmentQuad(points[i - 1], points[i], points[i >= 2 ? i - 2 : 0],
                                points[std::min(i + 1, count - 1)], halfWidth);
      } while (!quad);
      const int joints = quad->hasStartJoint + quad->hasEndJoint;
      // Stippled are two square ends and two long edges, a miter line per joint, and the outline's
      // three cross lines; solid are the centre line, a tangent per joint and the outline's two
      // long edges. A straight segment gives 7 and 3, the first segment of the right-angle turn 8
      // and 4. The sums hold only with both layers shown.
      expectedStippled = 4 + joints + 3;
      expectedSolid = 1 + joints + 2;
      stippledLines = solidLines = 0;
    } else if (std::holds_alternative<EnableLineStipple>(c)) {
      EXPECT_FALSE(stippled) << "enabled twice";
      stippled = true;
    } else if (std::holds_alternative<DisableLineStipple>(c)) {
      EXPECT_TRUE(stippled) << "disabled while disabled";
      stippled = false;
    } else if (const auto* l = std::get_if<StrokeLine>(&c)) {
      // A fatal failure returns from this helper alone, so the calling test has to ask HasFailure
      // itself.
      ASSERT_TRUE(finite(l->a) && finite(l->b)) << c;
      (stippled ? stippledLines : solidLines)++;
    } else if (const auto* d = std::get_if<FillDisc>(&c)) {
      ASSERT_TRUE(finite(d->centre)) << c;
      // Holds for the control-point discs as well as for the corners: no disc may be drawn between
      // an enable and its disable.
      EXPECT_FALSE(stippled);
    }
  }
  if (segment > 0) {
    endSegment();
  }
}

TEST(SegmentLayerInvariants, RandomPolylines) {
  // The fixed seed makes a failing round come back on the next run. The length, the points and the
  // width all draw from this one generator, so an added or moved draw changes every case after it.
  std::mt19937 rng(20261222);
  std::uniform_real_distribution<float> anywhere(-2000.0f, 2000.0f);
  std::uniform_int_distribution<int> grid(0, 4);  // a coarse grid makes reversals and repeats
  // Both ends are included, so frames with no point and with a single point turn up too.
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> width(1, 100);
  for (int round = 0; round < 400; ++round) {
    EditorHarness h;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
      // Odd rounds place points freely; even rounds use a 5 x 5 grid from 0 to 400, where equal
      // neighbours and straight reversals are likely. The braces fix the order of the draws, x
      // before y.
      h.app.controlPoints.push_back(round % 2 ? Vec2{anywhere(rng), anywhere(rng)}
                                              : Vec2{grid(rng) * 100.0f, grid(rng) * 100.0f});
    }
    h.app.halfWidth = static_cast<float>(width(rng));
    // Both layers have to be on, since checkFrameInvariants counts the lines of the construction
    // and the outline together.
    h.app.showConstruction = true;
    h.app.showOutline = true;
    SCOPED_TRACE("round " + std::to_string(round));
    checkFrameInvariants(h.frame(), h.app.controlPoints, h.app.halfWidth);
    if (HasFailure()) {
      return;  // one failing round says enough
    }
  }
}

}  // namespace
}  // namespace kelpwise
