// The editor's state under presses, drags, releases, keys and resizes, without a window.
#include <gtest/gtest.h>

#include <vector>

#include "editor_harness.h"

namespace kelpwise {
namespace {

// The size check is an ASSERT, so a wrong count leaves this helper before the loop could index
// past the shorter list, while the calling test still goes on. Coordinates are compared exactly,
// without a tolerance, so expected values must be what the float arithmetic really yields.
void expectPoints(const KelpwiseApp& app, const std::vector<Vec2>& expected) {
  ASSERT_EQ(app.controlPoints.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(app.controlPoints[i].x, expected[i].x) << "point " << i;
    EXPECT_EQ(app.controlPoints[i].y, expected[i].y) << "point " << i;
  }
}

// What the user meets before any input: the window asked for and the editor's start values.
TEST(EditorStartUp, WindowAndStartValues) {
  // The harness constructor has already configured the app and started the driver, so these are
  // the values after start-up. The other tests count from them: resizes from 512 x 512, bracket
  // keys from 50.
  EditorHarness h;
  EXPECT_EQ(h.settings.title, "Quadstrip from polyline");
  EXPECT_EQ(h.settings.windowWidth, 512);
  EXPECT_EQ(h.settings.windowHeight, 512);
  EXPECT_EQ(h.app.pointRadius, 5.0f);
  EXPECT_EQ(h.app.halfWidth, 50.0f);
  EXPECT_TRUE(h.app.controlPoints.empty());
  EXPECT_TRUE(h.app.showOutline);
  EXPECT_TRUE(h.app.showConstruction);
}

// expectedDragged indexes the list as it stands after the press, so for an appended point it
// equals the old size.
struct PickCase {
  const char* name;
  std::vector<Vec2> points;
  PixelPoint press;
  std::size_t expectedDragged;
  std::size_t expectedCount;
};
// GoogleTest finds this by argument-dependent lookup and shows the name of a failing case instead
// of the struct's raw bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
  *os << c.name;
}

class Pick : public ::testing::TestWithParam<PickCase> {};

// The points go straight into the list, so no earlier press has left drag state behind. Picking
// and appending must both start a drag and set both anchors, because later moves are computed from
// that pair.
TEST_P(Pick, PicksWithinRadiusElseAppends) {
  const PickCase& c = GetParam();
  EditorHarness h;
  h.app.controlPoints = c.points;
  h.press(c.press.x, c.press.y);
  EXPECT_TRUE(h.app.dragging);
  EXPECT_EQ(h.app.draggedPoint, c.expectedDragged);
  ASSERT_EQ(h.app.controlPoints.size(), c.expectedCount);
  // A picked point does not move; an appended one lies exactly under the pointer.
  std::vector<Vec2> expected = c.points;
  if (c.expectedCount > c.points.size()) {
    expected.push_back(Vec2{static_cast<float>(c.press.x), static_cast<float>(c.press.y)});
  }
  expectPoints(h.app, expected);
  EXPECT_EQ(h.app.dragAnchorMouse.x, c.press.x);
  EXPECT_EQ(h.app.dragAnchorMouse.y, c.press.y);
  // After an append this index reaches the entry just pushed, so the anchor equals the pointer.
  // After a pick it is the point's own position, not the place pressed.
  EXPECT_EQ(h.app.dragAnchorPoint.x, expected[c.expectedDragged].x);
  EXPECT_EQ(h.app.dragAnchorPoint.y, expected[c.expectedDragged].y);
}

// The radius of 5 is exclusive: offsets (5, 0) and (4, 3) both have squared length 25 and append,
// while (4, 2) gives 20 and picks. Among several points in reach the highest index wins, even when
// an earlier one lies right under the pointer. The half-pixel case has offset (3.5, 2.5), squared
// length 18.5, so distances must not be taken from rounded coordinates.
INSTANTIATE_TEST_SUITE_P(
    Editor, Pick,
    ::testing::Values(
        PickCase{"EmptyListAppends", {}, {50, 60}, 0, 1},
        PickCase{"ExactlyFiveAwayOnAxisAppends", {{100, 100}}, {105, 100}, 1, 2},
        PickCase{"ExactlyFiveAwayDiagonalAppends", {{100, 100}}, {104, 103}, 1, 2},
        PickCase{"InsideRadiusPicks", {{100, 100}}, {104, 102}, 0, 1},
        PickCase{"OnThePointPicks", {{100, 100}}, {100, 100}, 0, 1},
        PickCase{"LatestPointWins", {{100, 100}, {103, 100}}, {101, 100}, 1, 2},
        PickCase{
            "LatestWinsOverEarlierCloser", {{101, 100}, {104, 100}, {300, 300}}, {101, 100}, 1, 3},
        PickCase{"HalfPixelPointPicked", {{100.5f, 100.5f}}, {104, 103}, 0, 1}),
    [](const auto& info) { return info.param.name; });

// The point is placed at its anchor plus the pointer's travel since the press: from (102, 101) to
// (202, 151) is (100, 50), which takes (100, 100) to (200, 150). The release at (2, 1) is a travel
// of (-100, -100) and ends at the origin.
TEST(EditorDrag, PickedPointKeepsItsOffsetFromThePointer) {
  EditorHarness h;
  h.app.controlPoints = {{100, 100}};
  h.press(102, 101);
  h.moveTo(202, 151);
  expectPoints(h.app, {{200, 150}});
  // Outside the client area the drag goes on with the raw coordinates.
  h.moveTo(-98, 700);
  expectPoints(h.app, {{-100, 699}});
  h.release(2, 1);
  expectPoints(h.app, {{0, 0}});
  EXPECT_FALSE(h.app.dragging);
  h.moveTo(300, 300);  // no button held: nothing moves
  expectPoints(h.app, {{0, 0}});
}

// The driver is released directly because the harness's release would first report a cursor
// position. The point must not jump to the pressed pixel (103, 102).
TEST(EditorDrag, PressAndReleaseWithoutMotionLeavesThePoint) {
  EditorHarness h;
  h.app.controlPoints = {{100, 100}};
  h.press(103, 102);
  h.driver.buttonReleased(leftButton);
  expectPoints(h.app, {{100, 100}});
}

// Calling the app's handler directly leaves out the cursor move that normally precedes a release.
// The handler must therefore place the point itself: (50, 60) plus a travel of (30, 30).
TEST(EditorDrag, ReleaseAloneMovesTheNewPoint) {
  EditorHarness h;
  h.driver.cursorMoved(50, 60);
  h.driver.buttonPressed(leftButton);
  // The window reports the release's position only through the cursor; no drag is seen here.
  h.app.onMouseRelease(MouseEvent{80, 90, leftButton});
  expectPoints(h.app, {{80, 90}});
  EXPECT_FALSE(h.app.dragging);
}

// From 2^24 upwards neighbouring floats are 2 apart, so the order of subtraction and conversion
// shows. In the last move the integer difference is 2 and gives 16777218; converting both
// positions first would give a difference of 4 and end at 16777220.
TEST(EditorDrag, IntegerDifferenceIsConvertedAfterwards) {
  EditorHarness h;
  h.press(16777217, 0);  // becomes the float 16777216
  expectPoints(h.app, {{16777216.0f, 0}});
  h.moveTo(16777218, 0);
  // 16777216 + 1 rounds to even; converting each position first would have given 16777218.
  expectPoints(h.app, {{16777216.0f, 0}});
  h.moveTo(16777219, 0);
  expectPoints(h.app, {{16777218.0f, 0}});
}

// Widening by 100 moves the centre, and with it the point, by 50. The next move is 10 pixels from
// the press, so it gives 100 + 10 and not 150 + 10.
TEST(EditorDrag, FromAnchorsAfterResize) {
  EditorHarness h;
  h.app.controlPoints = {{100, 100}};
  h.press(100, 100);
  h.driver.resized(612, 512);
  expectPoints(h.app, {{150, 100}});
  h.moveTo(110, 100);  // placed from the anchors again: the shift does not survive
  expectPoints(h.app, {{110, 100}});
}

TEST(EditorDrag, DoubleClickInEmptySpaceAddsOnePoint) {
  EditorHarness h;
  for (int i = 0; i < 2; ++i) {
    h.press(200, 200);
    h.release(200, 200);
  }
  expectPoints(h.app, {{200, 200}});
}

// The second press finds the point the first one appended, at distance 0, so no duplicate appears.
// Releasing either button ends the drag, which is why the later right release at (250, 250) moves
// nothing.
TEST(EditorDrag, SecondButtonPicksTheAppendedPoint) {
  EditorHarness h;
  h.press(200, 200, leftButton);
  h.driver.buttonPressed(rightButton);
  expectPoints(h.app, {{200, 200}});
  EXPECT_EQ(h.app.draggedPoint, 0u);
  h.release(210, 220, leftButton);
  EXPECT_FALSE(h.app.dragging);
  expectPoints(h.app, {{210, 220}});
  h.release(250, 250, rightButton);
  expectPoints(h.app, {{210, 220}});
}

// The travel of (48, 49) up to the loss of focus is kept. Both the app's drag and the driver's
// held button must be cleared, or the late release would drag the point to it.
TEST(EditorDrag, FocusLossLeavesThePointWhereTheDragHadIt) {
  EditorHarness h;
  h.app.controlPoints = {{100, 100}};
  h.press(102, 101);
  h.moveTo(150, 150);
  h.driver.releaseMissed();
  EXPECT_FALSE(h.app.dragging);
  EXPECT_FALSE(h.driver.buttonHeld());
  expectPoints(h.app, {{148, 149}});
  // The window's own synthesised release comes later and finds nothing held.
  h.release(300, 300);
  h.moveTo(320, 320);
  expectPoints(h.app, {{148, 149}});
}

struct RemovalCase {
  const char* name;
  std::vector<Vec2> points;
  PixelPoint press;
  int key;
  std::vector<Vec2> afterMove;  // after moving the pointer by (+10, +20)
};
void PrintTo(const RemovalCase& c, std::ostream* os) {
  *os << c.name;
}

class RemovalDuringDrag : public ::testing::TestWithParam<RemovalCase> {};

// Removing points does not end the drag; the index may then lie past the end of the list, and
// moves must leave the list alone. Deleting takes the last point, so in the third case index 0
// stays valid and its point follows the pointer.
TEST_P(RemovalDuringDrag, DragGoesOnOnlyWhileItsPointExists) {
  const RemovalCase& c = GetParam();
  EditorHarness h;
  h.app.controlPoints = c.points;
  h.press(c.press.x, c.press.y);
  h.key(c.key);
  EXPECT_TRUE(h.app.dragging);
  h.moveTo(c.press.x + 10, c.press.y + 20);
  expectPoints(h.app, c.afterMove);
  h.release(c.press.x + 10, c.press.y + 20);
  EXPECT_FALSE(h.app.dragging);
  expectPoints(h.app, c.afterMove);
  // The next press picks or appends as usual.
  h.press(400, 400);
  // (400, 400) is out of reach of the remaining points, so this press appends and the new index
  // equals the old count.
  EXPECT_EQ(h.app.draggedPoint, c.afterMove.size());
  EXPECT_EQ(h.app.controlPoints.size(), c.afterMove.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, RemovalDuringDrag,
    ::testing::Values(RemovalCase{"DeleteTheDraggedLastPoint",
                                  {{100, 100}, {200, 200}},
                                  {200, 200},
                                  keys::del,
                                  {{100, 100}}},
                      RemovalCase{
                          "SpaceRemovesAll", {{100, 100}, {200, 200}}, {100, 100}, keys::space, {}},
                      RemovalCase{"DeleteAnotherPoint",
                                  {{100, 100}, {200, 200}, {300, 300}},
                                  {100, 100},
                                  keys::del,
                                  {{110, 120}, {200, 200}}}),
    [](const auto& info) { return info.param.name; });

// Each press is a step of 1, and presses at a limit are not stored up: after the extra one at 1,
// exactly 99 steps still reach 100.
TEST(EditorKeys, HalfWidthStaysWithinOneToHundred) {
  EditorHarness h;
  h.key(keys::leftBracket, 49);
  EXPECT_EQ(h.app.halfWidth, 1.0f);
  h.key(keys::leftBracket);
  EXPECT_EQ(h.app.halfWidth, 1.0f);
  h.key(keys::rightBracket, 99);
  EXPECT_EQ(h.app.halfWidth, 100.0f);
  h.key(keys::rightBracket);
  EXPECT_EQ(h.app.halfWidth, 100.0f);
  h.key(keys::leftBracket, 50);
  EXPECT_EQ(h.app.halfWidth, 50.0f);
}

TEST(EditorKeys, LayerSwitchesToggle) {
  EditorHarness h;
  h.key(keys::c);
  EXPECT_FALSE(h.app.showConstruction);
  EXPECT_TRUE(h.app.showOutline);
  h.key(keys::o);
  EXPECT_FALSE(h.app.showOutline);
  h.key(keys::c);
  h.key(keys::o);
  EXPECT_TRUE(h.app.showConstruction);
  EXPECT_TRUE(h.app.showOutline);
}

TEST(EditorKeys, RemovingPoints) {
  EditorHarness h;
  h.key(keys::del);
  h.key(keys::space);
  EXPECT_TRUE(h.app.controlPoints.empty());
  h.app.controlPoints = {{1, 1}, {2, 2}, {3, 3}};
  h.key(keys::del);
  expectPoints(h.app, {{1, 1}, {2, 2}});
  // Two points remain, so the last three of these five presses meet an empty list.
  h.key(keys::del, 5);  // a held key repeats until the list is empty, and then does nothing
  EXPECT_TRUE(h.app.controlPoints.empty());
  h.app.controlPoints = {{1, 1}, {2, 2}};
  h.key(keys::space);
  EXPECT_TRUE(h.app.controlPoints.empty());
}

// Seven codes are left out because they have an effect. A key newly bound below 512 must join that
// list.
TEST(EditorKeys, OtherCodesChangeNothing) {
  EditorHarness h;
  h.app.controlPoints = {{1, 1}, {2, 2}};
  for (int code = 0; code < 512; ++code) {
    if (code == keys::escape || code == keys::space || code == keys::leftBracket ||
        code == keys::rightBracket || code == keys::c || code == keys::o || code == keys::del) {
      continue;
    }
    h.key(code);
  }
  expectPoints(h.app, {{1, 1}, {2, 2}});
  EXPECT_EQ(h.app.halfWidth, 50.0f);
  EXPECT_TRUE(h.app.showConstruction);
  EXPECT_TRUE(h.app.showOutline);
  EXPECT_FALSE(h.driver.quitRequested());
}

TEST(EditorKeys, EscapeRequestsQuit) {
  EditorHarness h;
  h.key(keys::escape);
  EXPECT_TRUE(h.driver.quitRequested());
}

// The sizes are applied in order, starting from 512 x 512, and the list needs at least one entry
// because the test reads its last one.
struct ResizeCase {
  const char* name;
  std::vector<PixelSize> sizes;
  std::vector<Vec2> expected;  // from the points (100, 100) and (300.5, 20)
};
void PrintTo(const ResizeCase& c, std::ostream* os) {
  *os << c.name;
}

class Recentre : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(Recentre, PointsKeepTheirOffsetFromTheCentre) {
  const ResizeCase& c = GetParam();
  EditorHarness h;
  h.app.controlPoints = {{100, 100}, {300.5f, 20}};
  for (PixelSize s : c.sizes) {
    h.driver.resized(s.width, s.height);
  }
  expectPoints(h.app, c.expected);
  EXPECT_EQ(h.app.lastWindowSize.width, c.sizes.back().width);
  EXPECT_EQ(h.app.lastWindowSize.height, c.sizes.back().height);
}

// Each coordinate shifts by half the change in size, kept as a fraction: 1023 - 512 = 511 moves y
// by 255.5, so 100 becomes 355.5. Halving in integers would lose the half pixel. A size of 0
// shifts by -256 and may leave points at negative positions, which is what lets the restore bring
// them back exactly.
INSTANTIATE_TEST_SUITE_P(
    Editor, Recentre,
    ::testing::Values(
        ResizeCase{"SameSizeMovesNothing", {{512, 512}}, {{100, 100}, {300.5f, 20}}},
        ResizeCase{"OnePixelWiderMovesHalf", {{513, 512}}, {{100.5f, 100}, {301, 20}}},
        ResizeCase{"WiderAndBackIsExact", {{513, 512}, {512, 512}}, {{100, 100}, {300.5f, 20}}},
        ResizeCase{"MinimiseAndRestore", {{0, 0}, {512, 512}}, {{100, 100}, {300.5f, 20}}},
        ResizeCase{"Minimise", {{0, 0}}, {{-156, -156}, {44.5f, -236}}},
        ResizeCase{"TallerOddHeight", {{512, 1023}}, {{100, 355.5f}, {300.5f, 275.5f}}}),
    [](const auto& info) { return info.param.name; });

// The second resize repeats the current size and must shift by nothing. Measured from the start
// size instead, it would move the point by (144, 44).
TEST(EditorResize, EarlierResizesDoNotShiftLaterPoints) {
  EditorHarness h;
  h.driver.resized(800, 600);
  EXPECT_EQ(h.app.lastWindowSize.width, 800);
  h.press(100, 100);
  h.release(100, 100);
  h.driver.resized(800, 600);
  expectPoints(h.app, {{100, 100}});
}

// The clear and the colour are issued even with no points. A single point adds its disc and no
// strip, since a segment needs two.
TEST(EditorFrame, WhiteClearThenRedDiscs) {
  EditorHarness h;
  using namespace calls;
  const std::vector<Call> empty = {ClearFrame{{1, 1, 1, 1}, true}, Color4f{1, 0, 0, 1}};
  EXPECT_EQ(h.frame(), empty);
  h.press(120, 80);
  h.release(120, 80);
  const std::vector<Call> one = {ClearFrame{{1, 1, 1, 1}, true}, Color4f{1, 0, 0, 1},
                                 FillDisc{{120, 80}, 5.0f, 0}};
  EXPECT_EQ(h.frame(), one);
}

}  // namespace
}  // namespace kelpwise
