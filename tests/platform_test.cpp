// The platform's pieces that need no window: input codes, discs, the multisampling cascade,
// and the order in which raw window events reach the application.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/app_driver.h"
#include "platform/gl/gl_primitives.h"
#include "platform/glfw/glfw_input.h"
#include "platform/glfw/glfw_window.h"
#include "support/recording_graphics.h"

namespace kelpwise {
namespace {

// GLFW's tokens as it reports them (physical keys named after the US layout).
TEST(InputMapping, KeyTokens) {
  struct Case {
    int glfwKey;
    int code;
  };
  const Case cases[] = {{256, keys::escape},
                        {32, keys::space},
                        {91, keys::leftBracket},
                        {93, keys::rightBracket},
                        {67, keys::c},
                        {79, keys::o},
                        {261, keys::del},
                        {259, keys::backspace},
                        {65, 'a'},
                        {90, 'z'},
                        {48, '0'},
                        {47, '/'},
                        {96, '`'},
                        {262, keys::unknown},
                        {-1, keys::unknown}};
  for (const Case& c : cases) {
    EXPECT_EQ(keyCodeFromGlfw(c.glfwKey), c.code) << "GLFW key " << c.glfwKey;
  }
}

// What the key types in the current layout, as glfwGetKeyName reports it: letters by that, the
// bracket keys and the rest by their US places; the keypad's decimal key by Num Lock.
TEST(InputMapping, KeysInOtherLayouts) {
  constexpr int numLock = 0x20;  // GLFW_MOD_NUM_LOCK
  struct Case {
    const char* what;
    int glfwKey;
    int mods;
    const char* typed;
    int code;
  };
  const Case cases[] = {
      {"Dvorak c at the US i place", 73, 0, "c", keys::c},
      {"Dvorak o at the US s place", 83, 0, "o", keys::o},
      {"Dvorak j at the US c place", 67, 0, "j", 'j'},
      {"Dvorak s at the US ; place", 59, 0, "s", 's'},
      {"Dvorak ' at the US q place", 81, 0, "'", 'q'},
      {"Dvorak / at the US [ place", 91, 0, "/", keys::leftBracket},
      {"Dvorak [ at the US - place", 45, 0, "[", '-'},
      {"German z at the US y place", 89, 0, "z", 'z'},
      {"German u-umlaut at the US [ place", 91, 0, "\xc3\xbc", keys::leftBracket},
      {"German + at the US ] place", 93, 0, "+", keys::rightBracket},
      {"Russian es at the US c place", 67, 0, "\xd1\x81", keys::c},
      {"a key with no token typing a letter", -1, 0, "o", keys::o},
      {"keypad decimal, Num Lock off", 330, 0, nullptr, keys::del},
      {"keypad decimal, Num Lock on", 330, numLock, nullptr, keys::unknown},
      {"Delete, Num Lock on", 261, numLock, nullptr, keys::del},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyCodeFromGlfw(c.glfwKey, c.mods, c.typed), c.code) << c.what;
  }
}

TEST(InputMapping, Buttons) {
  EXPECT_EQ(buttonFromGlfw(0), leftButton);
  EXPECT_EQ(buttonFromGlfw(1), rightButton);
  EXPECT_EQ(buttonFromGlfw(2), middleButton);
  EXPECT_EQ(buttonFromGlfw(3), noButton);
  EXPECT_EQ(buttonFromGlfw(7), noButton);
}

TEST(Disc, AutomaticSegmentCount) {
  struct Case {
    float radius;
    int segments;
    int expected;
  };
  const Case cases[] = {{5.0f, 0, 31}, {2.5f, 0, 15},   {5.0f, -3, 31}, {5.0f, 8, 8},
                        {0.1f, 0, 2},  {0.0f, 0, 2},    {-4.0f, 0, 2},  {NAN, 0, 2},
                        {1.0f, 0, 6},  {1e9f, 0, 65536}};
  for (const Case& c : cases) {
    EXPECT_EQ(discSegmentCount(c.radius, c.segments), c.expected)
        << "radius " << c.radius << " segments " << c.segments;
  }
}

TEST(Disc, FanStartsAtTheCentreAndClosesTheRim) {
  const Vec2 centre{100, 50};
  const int segments = discSegmentCount(5.0f, 0);
  std::vector<Vec2> fan(static_cast<std::size_t>(segments) + 2);
  discFan(centre, 5.0f, segments, fan.data());
  EXPECT_EQ(fan[0].x, 100.0f);
  EXPECT_EQ(fan[0].y, 50.0f);
  EXPECT_EQ(fan[1].x, 105.0f);
  EXPECT_EQ(fan[1].y, 50.0f);
  for (std::size_t i = 1; i < fan.size(); ++i) {
    EXPECT_NEAR(std::hypot(fan[i].x - centre.x, fan[i].y - centre.y), 5.0, 1e-4) << i;
  }
  EXPECT_NEAR(fan.back().x, 105.0f, 1e-4);
  EXPECT_NEAR(fan.back().y, 50.0f, 1e-4);
  // The quarter of the rim is reached at about segments / 4, at y + radius (y grows downwards).
  EXPECT_GT(fan[1 + segments / 4].y, 54.5f);
}

TEST(Multisample, CascadeStepsDownOnlyWhenCreationFails) {
  struct Case {
    int level;
    int firstWorking;  // the largest sample count the fake display accepts
    int expected;
    std::vector<int> tried;
  };
  const Case cases[] = {
      {6, 32, 32, {32}},
      {6, 4, 4, {32, 16, 8, 6, 4}},
      {6, 0, 0, {32, 16, 8, 6, 4, 2, 0}},
      {6, -1, -1, {32, 16, 8, 6, 4, 2, 0}},
      {2, 32, 4, {4}},
      {0, 32, 0, {0}},
      {9, 32, 32, {32}},
  };
  for (const Case& c : cases) {
    std::vector<int> tried;
    const int got = createWithCascade(c.level, [&](int samples) {
      tried.push_back(samples);
      return samples <= c.firstWorking;
    });
    EXPECT_EQ(got, c.expected) << "level " << c.level;
    EXPECT_EQ(tried, c.tried) << "level " << c.level;
  }
}

// The size limit is GL_MAX_VIEWPORT_DIMS, in framebuffer pixels; a window system that scales
// counts the window's size in fewer units.
TEST(SizeLimit, WindowSizesInFramebufferPixelsAndBack) {
  struct Case {
    int windowSize, framebufferSize;  // measured together: the ratio
    int limit;
    int largestWithin;  // the window size whose framebuffer just fits
  };
  const Case cases[] = {
      {512, 512, 16384, 16384},    // no scaling
      {512, 1024, 16384, 8192},    // twice as many framebuffer pixels (a HiDPI screen)
      {800, 1200, 16384, 10922},   // 1.5: 10922 * 1.5 = 16383
      {1000, 1250, 16384, 13107},  // 1.25: 13107 * 1.25 = 16383.75, shown in 16384
      {1024, 512, 16384, 32768},   // fewer framebuffer pixels than units
      {0, 0, 16384, 16384},        // no size yet: taken as unscaled
      {512, 0, 16384, 16384},      // iconified on Windows: the framebuffer reports 0
  };
  for (const Case& c : cases) {
    const int w = largestWindowSizeWithin(c.limit, c.windowSize, c.framebufferSize);
    EXPECT_EQ(w, c.largestWithin) << c.windowSize << " in " << c.framebufferSize;
    EXPECT_LE(toFramebufferPixels(w, c.windowSize, c.framebufferSize), c.limit) << w;
    EXPECT_GT(toFramebufferPixels(w + 1, c.windowSize, c.framebufferSize), c.limit) << w;
    // The test both callbacks take: the largest size lets its framebuffer through, on either
    // axis; one more does not.
    const SizeLimit limit{c.limit, c.limit};
    const int fb = toFramebufferPixels(w, c.windowSize, c.framebufferSize);
    const int fbBeyond = toFramebufferPixels(w + 1, c.windowSize, c.framebufferSize);
    EXPECT_TRUE(limit.contains(fb, fb)) << w;
    EXPECT_FALSE(limit.contains(fbBeyond, fb)) << w;
    EXPECT_FALSE(limit.contains(fb, fbBeyond)) << w;
  }
  // Exactly at the limit is within it.
  const SizeLimit wide{16384, 8192};
  EXPECT_TRUE(wide.contains(16384, 8192));
  EXPECT_FALSE(wide.contains(16385, 8192));
  EXPECT_FALSE(wide.contains(16384, 8193));
  // A part of a pixel counts as a whole one, so that a size is never let through too large.
  EXPECT_EQ(toFramebufferPixels(3, 2, 3), 5);  // 4.5
  EXPECT_EQ(toFramebufferPixels(30000, 1, 2), 60000);
  EXPECT_EQ(toFramebufferPixels(32767, 32767, 65534), 65534);  // no overflow on the way
}

// An application that writes down every callback it receives.
class Journal : public AppBasic {
 public:
  std::vector<std::string> entries;
  void startUp() override { log("startUp " + size()); }
  void drawFrame() override { log("drawFrame"); }
  void onMousePress(MouseEvent e) override { log("press", e); }
  void onMouseRelease(MouseEvent e) override { log("release", e); }
  void onMouseDrag(MouseEvent e) override { log("drag", e); }
  void onMouseMove(MouseEvent e) override { log("move", e); }
  void onMouseWheel(MouseEvent e) override {
    log("wheel", e);
    entries.back() += " " + std::to_string(e.wheelIncrement);
  }
  void onKeyPress(KeyEvent e) override { log("key " + std::to_string(e.code)); }
  void onKeyRelease(KeyEvent e) override { log("keyup " + std::to_string(e.code)); }
  void onResize(ResizeEvent e) override {
    log("resize " + std::to_string(e.width) + "x" + std::to_string(e.height) + " " + size());
  }
  void configureWindow(Settings& s) override { log("configure " + s.title); }

 private:
  std::string size() const {
    return std::to_string(windowWidth()) + "x" + std::to_string(windowHeight());
  }
  void log(const std::string& s) { entries.push_back(s); }
  void log(const char* what, MouseEvent e) {
    log(std::string(what) + " " + std::to_string(e.button) + " " + std::to_string(e.x) + "," +
        std::to_string(e.y));
  }
};

struct DriverFixture : ::testing::Test {
  Journal app;
  RecordingGraphics graphics;
  AppDriver driver{app, graphics};
  void SetUp() override {
    const Settings s = AppDriver::configure(app, "Name");
    driver.start(s.windowWidth, s.windowHeight);
  }
};

TEST_F(DriverFixture, LifecycleOrderAndDefaults) {
  driver.frame();
  const std::vector<std::string> expected = {"configure Name", "startUp 640x480",
                                             "resize 640x480 640x480", "drawFrame"};
  EXPECT_EQ(app.entries, expected);
}

TEST_F(DriverFixture, PressesCarryTheLastCursorPositionAndMotionDragsOnlyWhileHeld) {
  app.entries.clear();
  driver.cursorMoved(10.7, 20.2);
  driver.buttonPressed(rightButton);
  driver.cursorMoved(-5.5, 900);  // outside the client area: passed on, not clamped
  driver.buttonReleased(rightButton);
  driver.cursorMoved(1, 2);
  driver.buttonPressed(noButton);  // a fourth button: ignored
  driver.buttonReleased(noButton);
  const std::vector<std::string> expected = {"move 0 10,20", "press 2 10,20", "drag 0 -6,900",
                                             "release 2 -6,900", "move 0 1,2"};
  EXPECT_EQ(app.entries, expected);
}

TEST_F(DriverFixture, PressesAndReleasesAtTheirOwnPositionsBecomeTheLastPosition) {
  app.entries.clear();
  driver.cursorMoved(10, 10);
  driver.buttonPressed(leftButton, 0, 0);  // no motion to it came first
  driver.buttonReleased(leftButton, 3.7, -2.5);
  driver.buttonPressed(noButton, 90, 90);      // ignored, and its position with it
  driver.buttonReleased(rightButton, 80, 80);  // nothing held: ignored too
  driver.buttonPressed(middleButton);          // at the last position delivered
  driver.releaseMissed();
  const std::vector<std::string> expected = {"move 0 10,10", "press 1 0,0", "release 1 3,-3",
                                             "press 4 3,-3", "release 0 3,-3"};
  EXPECT_EQ(app.entries, expected);
}

TEST_F(DriverFixture, FocusLossReleasesOnceWhereThePointerWasLast) {
  driver.cursorMoved(30, 40);
  driver.buttonPressed(leftButton);
  driver.releaseMissed();             // at the press
  driver.buttonReleased(leftButton);  // what the window synthesises right after the focus event
  driver.buttonPressed(middleButton);
  driver.cursorMoved(-20.5, 700);
  app.entries.clear();
  driver.releaseMissed();  // at the last motion, outside the client area
  driver.buttonReleased(middleButton);
  driver.cursorMoved(50, 60);
  driver.releaseMissed();  // nothing held any more
  const std::vector<std::string> expected = {"release 0 -21,700", "move 0 50,60"};
  EXPECT_EQ(app.entries, expected);
}

TEST_F(DriverFixture, TheWheelTurnsWhereThePointerWasLastHeldOrNot) {
  app.entries.clear();
  driver.cursorMoved(12, 34);
  driver.wheelTurned(-1.5);
  driver.buttonPressed(leftButton, 50, 60);
  driver.wheelTurned(2);  // a turn during a drag neither moves nor releases
  const std::vector<std::string> expected = {"move 0 12,34", "wheel 0 12,34 -1.500000",
                                             "press 1 50,60", "wheel 0 50,60 2.000000"};
  EXPECT_EQ(app.entries, expected);
  EXPECT_TRUE(driver.buttonHeld());
}

TEST_F(DriverFixture, OneResizePerChangeAndSizeUpdatedFirst) {
  app.entries.clear();
  driver.resized(640, 480);
  driver.resized(700, 500);
  driver.resized(700, 500);  // the framebuffer's report of the same change
  driver.resized(0, 0);
  driver.resized(700, 500);
  const std::vector<std::string> expected = {"resize 700x500 700x500", "resize 0x0 0x0",
                                             "resize 700x500 700x500"};
  EXPECT_EQ(app.entries, expected);
}

TEST_F(DriverFixture, KeysPressRepeatAndRelease) {
  app.entries.clear();
  driver.keyPressed(keys::del);
  driver.keyPressed(keys::del);
  driver.keyReleased(keys::del);
  const std::vector<std::string> expected = {"key 127", "key 127", "keyup 127"};
  EXPECT_EQ(app.entries, expected);
  EXPECT_FALSE(driver.quitRequested());
  app.requestQuit();
  EXPECT_TRUE(driver.quitRequested());
}

}  // namespace
}  // namespace kelpwise

namespace kelpwise {
namespace {

// Whether a callback reached the application since its last frame, for a frame loop that skips
// frames nothing can have changed: every event that reaches a callback says so; one the driver
// drops (a repeated size, a button code it ignores, a release with nothing held) does not.
TEST_F(DriverFixture, SaysWhetherACallbackCameSinceTheLastFrame) {
  EXPECT_TRUE(driver.calledSinceFrame()) << "before the first frame";
  driver.frame();
  EXPECT_FALSE(driver.calledSinceFrame());
  driver.frame();
  EXPECT_FALSE(driver.calledSinceFrame());
  struct Case {
    const char* name;
    std::function<void(AppDriver&)> event;
    bool reaches;
  };
  const Case cases[] = {
      {"a motion", [](AppDriver& d) { d.cursorMoved(3, 4); }, true},
      {"a press", [](AppDriver& d) { d.buttonPressed(leftButton); }, true},
      {"a drag", [](AppDriver& d) { d.cursorMoved(5, 6); }, true},
      {"a release", [](AppDriver& d) { d.buttonReleased(leftButton); }, true},
      {"a release with nothing held", [](AppDriver& d) { d.buttonReleased(leftButton); }, false},
      {"a press of no button", [](AppDriver& d) { d.buttonPressed(noButton); }, false},
      {"a missed release with nothing held", [](AppDriver& d) { d.releaseMissed(); }, false},
      {"the wheel", [](AppDriver& d) { d.wheelTurned(1); }, true},
      {"a key", [](AppDriver& d) { d.keyPressed(keys::space); }, true},
      {"a key's release", [](AppDriver& d) { d.keyReleased(keys::space); }, true},
      {"a new size", [](AppDriver& d) { d.resized(300, 200); }, true},
      {"the same size again", [](AppDriver& d) { d.resized(300, 200); }, false},
  };
  for (const Case& c : cases) {
    c.event(driver);
    EXPECT_EQ(driver.calledSinceFrame(), c.reaches) << c.name;
    driver.frame();
    EXPECT_FALSE(driver.calledSinceFrame()) << "after the frame that follows " << c.name;
  }
}

}  // namespace
}  // namespace kelpwise
