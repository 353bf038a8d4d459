// The batched drawing gives the same pixels, byte for byte, as drawing every line and disc on
// its own in order, in the window and offscreen: whole frames of the editor and free call
// sequences, with and without multisampling, in a real context. The window's frames, whole or
// over a kept layer, are the frame drawn on its own offscreen. The pixels compared are those the
// window shows, every sample of a pixel resolved, and the read-back is shown to be that.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/kelpwise_app.h"
#include "platform/core/app_driver.h"
#include "platform/core/frame_presenter.h"
#include "platform/gl/batched_drawing.h"
#include "platform/gl/gl_primitives.h"
#include "platform/gl/window_drawing.h"
#include "support/gl_session.h"
#include "support/scenes.h"
#include "support/straight_graphics.h"

namespace kelpwise {
namespace {

using Pixels = std::vector<std::uint8_t>;

// One context with every way of drawing into it.
struct Context {
  GlSession session;
  std::unique_ptr<StraightGraphics> straight;
  std::unique_ptr<BatchedDrawing> batched;       // in the window, at the depth it grants
  std::unique_ptr<BatchedDrawing> shortFlushes;  // in the window, a depth clear every 6
  std::unique_ptr<BatchedDrawing> deep;          // offscreen, every frame in one flush
  std::unique_ptr<WindowDrawing> window;         // how the window draws its frames

  explicit Context(int antiAliasing) : session(antiAliasing) {
    if (session.ok()) {
      straight = std::make_unique<StraightGraphics>();
      batched = std::make_unique<BatchedDrawing>(DepthOrder(session.depthBits()));
      shortFlushes = std::make_unique<BatchedDrawing>(DepthOrder(session.depthBits(), 4));
      deep = std::make_unique<BatchedDrawing>(DepthOrder(24, 20));
      window = std::make_unique<WindowDrawing>(glfwGetProcAddress, antiAliasing);
      window->setView(session.view(), 1.0f);
      std::printf("context at level %d: %d samples, %d depth bits, %d primitives a flush\n",
                  antiAliasing, session.samples(), session.depthBits(),
                  batched->primitivesPerFlush());
    }
  }
};

Context& context(int antiAliasing) {
  static Context none(aaNone);
  static Context msaa(aaMsaa32);  // the product's level
  Context& c = antiAliasing == aaNone ? none : msaa;
  if (c.session.ok()) {
    c.session.makeCurrent();
  }
  return c;
}

// Where two framebuffers first differ, and in how many pixels, for a readable failure.
::testing::AssertionResult samePixels(const Pixels& expected, const Pixels& actual, int width,
                                      const char* expectedName = "straight",
                                      const char* actualName = "batched") {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << "sizes differ";
  }
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < expected.size(); i += 4) {
    bool same = true;
    for (std::size_t k = 0; k < 4; ++k) {
      same = same && expected[i + k] == actual[i + k];
    }
    if (!same && differing++ == 0) {
      first = i / 4;
    }
  }
  if (differing == 0) {
    return ::testing::AssertionSuccess();
  }
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t f = first * 4;
  return ::testing::AssertionFailure()
         << differing << " pixels differ; the first at (" << first % w << ", " << first / w
         << " from the bottom): " << expectedName << " " << +expected[f] << "," << +expected[f + 1]
         << "," << +expected[f + 2] << " " << actualName << " " << +actual[f] << ","
         << +actual[f + 1] << "," << +actual[f + 2];
}

bool allWhite(const Pixels& pixels) {
  for (std::uint8_t byte : pixels) {
    if (byte != 255) {
      return false;
    }
  }
  return true;
}

class PixelIdentity : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ctx = &context(GetParam());
    ASSERT_TRUE(ctx->session.ok()) << "no window with an OpenGL context on DISPLAY";
    ASSERT_GT(ctx->batched->primitivesPerFlush(), 1) << "no depth buffer: nothing would batch";
    if (GetParam() != aaNone) {
      ASSERT_GT(ctx->session.samples(), 0) << "the display granted no multisampling";
    }
    ASSERT_TRUE(ctx->window->drawsOffscreen()) << "the context cannot draw offscreen";
  }

  // The calls drawn on their own into the window's back buffer, or offscreen, and read back.
  Pixels straight(const std::function<void(Graphics&)>& calls, bool offscreen) {
    ctx->session.drawOffscreen(offscreen);
    calls(*ctx->straight);
    Pixels pixels = ctx->session.readBack();
    ctx->session.drawOffscreen(false);
    return pixels;
  }

  // The calls recorded, then drawn by one drawing, and read back.
  Pixels batched(BatchedDrawing& drawing, const std::function<void(Graphics&)>& calls,
                 bool offscreen) {
    FrameRecord record;
    calls(record);
    ctx->session.drawOffscreen(offscreen);
    drawing.drawFrame(record);
    Pixels pixels = ctx->session.readBack();
    ctx->session.drawOffscreen(false);
    return pixels;
  }

  // As the window draws a frame whole, read back from its back buffer.
  Pixels windowWhole(const std::function<void(Graphics&)>& calls) {
    FrameRecord record;
    calls(record);
    ctx->window->drawWhole(record,
                           static_cast<std::uint32_t>(ctx->window->layerSteps() / record.size()));
    return ctx->session.readBack();
  }

  int width() const { return ctx->session.width(); }

  Context* ctx = nullptr;
};

struct Scene {
  std::string name;
  std::vector<Vec2> points;
  float halfWidth = 50.0f;
  bool construction = true;
  bool outline = true;
};

// One editor frame of the scene, through the application exactly as the window runs it.
std::function<void(Graphics&)> editorFrame(const Scene& scene) {
  return [scene](Graphics& graphics) {
    KelpwiseApp app;
    AppDriver driver(app, graphics);
    const Settings settings = AppDriver::configure(app, "Kelpwise");
    driver.start(settings.windowWidth, settings.windowHeight);
    app.controlPoints = scene.points;
    app.halfWidth = scene.halfWidth;
    app.showConstruction = scene.construction;
    app.showOutline = scene.outline;
    driver.frame();
  };
}

std::vector<Scene> fixedScenes() {
  const std::vector<Vec2> straight = {{100, 100}, {300, 100}};
  const std::vector<Vec2> turn = {{100, 100}, {300, 100}, {300, 300}};
  const std::vector<Vec2> acute = {{100, 100}, {300, 100}, {120, 130}};  // miter to x = 904
  return {
      {"no points", {}},
      {"one point", {{256, 256}}},
      {"straight", straight},
      {"right turn", turn},
      {"acute turn", acute},
      {"acute turn, outline only", acute, 50, false, true},
      {"acute turn, construction only", acute, 50, true, false},
      {"acute turn, no layer", acute, 50, false, false},
      {"right turn, half width 1", turn, 1},
      {"right turn, half width 100", turn, 100},
      {"point on its neighbour", {{100, 100}, {300, 100}, {300, 100}, {300, 300}}},
      {"turning back on itself", {{100, 200}, {400, 200}, {200, 200}}},
      {"far outside the window", {{-400, -300}, {900, 800}, {-200, 700}}},
      {"zigzag 10", scenes::zigzag(10)},
      {"zigzag 100", scenes::zigzag(100)},
      {"zigzag 100, half width 1", scenes::zigzag(100), 1},
      {"zigzag 1000", scenes::zigzag(1000)},
      {"zigzag 1000, half width 100, outline only", scenes::zigzag(1000), 100, false, true},
      {"steep zigzag 10", scenes::steepZigzag(10)},
      {"steep zigzag 100", scenes::steepZigzag(100)},
      {"steep zigzag 1000", scenes::steepZigzag(1000)},
      {"zigzag 2000: more primitives than depth steps", scenes::zigzag(2000)},
  };
}

std::vector<Scene> randomScenes() {
  std::mt19937 random(20240605);
  std::uniform_real_distribution<float> coordinate(-150.0f, 662.0f);
  std::uniform_int_distribution<int> count(2, 60), width(1, 100), coin(0, 3);
  std::vector<Scene> out;
  for (int i = 0; i < 24; ++i) {
    Scene scene{"random " + std::to_string(i), {}};
    const int n = count(random);
    for (int k = 0; k < n; ++k) {
      if (k > 0 && coin(random) == 0) {
        scene.points.push_back(scene.points.back());  // a point on its neighbour now and then
      } else {
        scene.points.push_back(Vec2{coordinate(random), coordinate(random)});
      }
    }
    scene.halfWidth = static_cast<float>(width(random));
    scene.construction = coin(random) != 0;
    scene.outline = coin(random) != 0;
    out.push_back(scene);
  }
  return out;
}

// Rows 24 pixels apart, 100 points each 4.8 pixels apart: at half width 10 every row's
// construction overlaps its neighbours', and 2,000 points make some 45,000 primitives.
std::vector<Vec2> denseRows(std::size_t count) {
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(Vec2{16.0f + 4.8f * static_cast<float>(i % 100),
                       20.0f + 24.0f * static_cast<float>(i / 100)});
  }
  return out;
}

TEST_P(PixelIdentity, EditorFramesMatchDrawingEachRowOnItsOwn) {
  std::vector<Scene> all = fixedScenes();
  for (const Scene& s : randomScenes()) {
    all.push_back(s);
  }
  all.push_back({"dense rows 2000, half width 10", denseRows(2000), 10});
  for (const Scene& scene : all) {
    SCOPED_TRACE(scene.name);
    const auto frame = editorFrame(scene);
    const Pixels expected = straight(frame, false);
    if (scene.points.size() > 1) {
      ASSERT_FALSE(allWhite(expected)) << "the scene draws nothing to compare";
    }
    EXPECT_TRUE(samePixels(expected, batched(*ctx->batched, frame, false), width()));
    // Again, over the state the last batched frame left, and with a depth clear every six.
    EXPECT_TRUE(samePixels(expected, batched(*ctx->batched, frame, false), width()));
    EXPECT_TRUE(samePixels(expected, batched(*ctx->shortFlushes, frame, false), width()));
    // Offscreen, in one flush, and as the window shows it.
    const Pixels offscreen = straight(frame, true);
    EXPECT_TRUE(samePixels(offscreen, batched(*ctx->deep, frame, true), width()));
    EXPECT_TRUE(samePixels(offscreen, windowWhole(frame), width(), "offscreen", "window"));
  }
}

// Calls the editor never makes in this mix: other widths, colours and patterns, discs of any
// size and segment count, and clears of colour only or with depth in the middle of a frame.
std::function<void(Graphics&)> randomCalls(unsigned seed) {
  return [seed](Graphics& g) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-100.0f, 612.0f), unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> action(0, 19), smallInt(0, 6);
    const float widths[] = {1.0f, 2.0f, 3.0f, 5.5f};
    const std::uint16_t patterns[] = {0xF0F0, 0xAAAA, 0x0F0F, 0x1234};
    // Every state set first: the two ways of drawing share the context.
    g.color4f(0, 0, 0, 1);
    g.lineWidth(1.0f);
    g.lineStipple(1, 0xFFFF);
    g.disableLineStipple();
    g.clearFrame(Color{1, 1, 1, 1}, true);
    // Earlier lines and discs, drawn again now and then over what came since, in whatever state
    // is current by then; a line also the other way round, which starts its pattern elsewhere.
    struct Drawn {
      Vec2 a, b;
      float radius;
      int segments;
    };
    std::vector<Drawn> drawn;
    std::uniform_int_distribution<std::size_t> pick(0, 1000);
    for (int i = 0; i < 400; ++i) {
      const int a = action(random);
      const Vec2 p{coordinate(random), coordinate(random)};
      if (a < 8) {
        drawn.push_back(Drawn{p, Vec2{coordinate(random), coordinate(random)}, 0.0f, 0});
        g.strokeLine(drawn.back().a, drawn.back().b);
      } else if (a < 11) {
        drawn.push_back(Drawn{p, p, 40.0f * unit(random), smallInt(random) - 2});
        g.fillDisc(p, drawn.back().radius, drawn.back().segments);
      } else if (a == 11 && !drawn.empty()) {
        const Drawn& d =
            drawn[drawn.size() - 1 - pick(random) % std::min<std::size_t>(drawn.size(), 12)];
        if (d.radius == 0.0f && smallInt(random) == 0) {
          g.strokeLine(d.b, d.a);
        } else if (d.radius == 0.0f) {
          g.strokeLine(d.a, d.b);
        } else {
          g.fillDisc(d.a, d.radius, d.segments);
        }
      } else if (a < 13) {
        // Red in sixths, among them the editor's 0, a half and 1; green the grey's half; blue any.
        g.color4f(smallInt(random) / 6.0f, 0.5f, unit(random), 1.0f);
      } else if (a == 13) {
        g.lineWidth(widths[smallInt(random) % 4]);
      } else if (a == 14) {
        g.lineStipple(1 + smallInt(random) % 3, patterns[smallInt(random) % 4]);
      } else if (a == 15 || a == 16) {
        g.enableLineStipple();
      } else if (a == 17) {
        g.disableLineStipple();
      } else if (a == 18 && smallInt(random) == 0) {
        g.clearFrame(Color{unit(random), 1, 1, 1}, smallInt(random) % 2 == 0);
      }
    }
  };
}

// The state a frame leaves behind, which the next frame inherits.
struct GlState {
  float color[4];
  float width;
  int factor, pattern;
  bool stippled, depthTest, flat;
  bool operator==(const GlState& o) const {
    return color[0] == o.color[0] && color[1] == o.color[1] && color[2] == o.color[2] &&
           color[3] == o.color[3] && width == o.width && factor == o.factor &&
           pattern == o.pattern && stippled == o.stippled && depthTest == o.depthTest &&
           flat == o.flat;
  }
};

GlState readState() {
  GlState s{};
  glGetFloatv(GL_CURRENT_COLOR, s.color);
  glGetFloatv(GL_LINE_WIDTH, &s.width);
  glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &s.factor);
  glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &s.pattern);
  s.stippled = glIsEnabled(GL_LINE_STIPPLE) == GL_TRUE;
  s.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  GLint shade = 0;
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  s.flat = shade == GL_FLAT;
  return s;
}

TEST_P(PixelIdentity, FreeCallSequencesMatchAndLeaveTheSameState) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto calls = randomCalls(seed);
    for (const bool offscreen : {false, true}) {
      SCOPED_TRACE(offscreen ? "offscreen" : "in the window");
      const Pixels expected = straight(calls, offscreen);
      const GlState expectedState = readState();
      for (BatchedDrawing* drawing :
           {offscreen ? ctx->deep.get() : ctx->batched.get(), ctx->shortFlushes.get()}) {
        EXPECT_TRUE(samePixels(expected, batched(*drawing, calls, offscreen), width()));
        EXPECT_TRUE(readState() == expectedState);
      }
    }
  }
}

std::string wayName(FramePresenter::Way way) {
  switch (way) {
    case FramePresenter::Way::notPresented:
      return "not presented";
    case FramePresenter::Way::whole:
      return "whole";
    case FramePresenter::Way::overLayer:
      return "over the layer";
    case FramePresenter::Way::newLayer:
      return "new layer";
  }
  return "?";
}

// A change to the editor between frames, made alike to the editor drawn whole and to the one
// presented through the kept layer; the size given, the window's.
struct Step {
  std::string name;
  std::function<void(KelpwiseApp&)> change;
  int width = 512;
  int height = 512;
};

// Frames of one editor presented as the window presents them, over a kept layer where the
// presenter chooses it, against the same frames of a twin editor drawn offscreen one call at a
// time. Returns how each frame was presented.
std::vector<FramePresenter::Way> presentAgainstWhole(Context& ctx, const std::vector<Vec2>& points,
                                                     const std::vector<Step>& steps,
                                                     float halfWidth = 50.0f) {
  KelpwiseApp wholeApp, layeredApp;
  AppDriver wholeDriver(wholeApp, *ctx.straight);
  FramePresenter presenter;
  AppDriver layeredDriver(layeredApp, presenter.graphics());
  const Settings settings = AppDriver::configure(wholeApp, "Kelpwise");
  AppDriver::configure(layeredApp, "Kelpwise");
  wholeDriver.start(settings.windowWidth, settings.windowHeight);
  layeredDriver.start(settings.windowWidth, settings.windowHeight);
  for (KelpwiseApp* app : {&wholeApp, &layeredApp}) {
    app->controlPoints = points;
    app->halfWidth = halfWidth;
  }
  std::vector<FramePresenter::Way> ways;
  int width = settings.windowWidth, height = settings.windowHeight;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name + ", frame " + std::to_string(ways.size()) + " at " +
                 std::to_string(step.width) + " x " + std::to_string(step.height));
    if (step.width != width || step.height != height) {
      width = step.width;
      height = step.height;
      if (!ctx.session.resize(width, height)) {
        ADD_FAILURE() << "the window was not resized";
        break;
      }
      ctx.window->setView(ctx.session.view(), 1.0f);
      wholeDriver.resized(width, height);
      layeredDriver.resized(width, height);
      presenter.forceNextPresent();
    }
    step.change(wholeApp);
    step.change(layeredApp);
    ctx.session.drawOffscreen(true);
    wholeDriver.frame();
    const Pixels expected = ctx.session.readBack();
    ctx.session.drawOffscreen(false);
    // Whatever the layered frame does not draw shows in magenta.
    clearFramebuffer(Color{1, 0, 1, 1}, true);
    presenter.beginFrame();
    layeredDriver.frame();
    presenter.present(*ctx.window);
    ways.push_back(presenter.lastWay());
    SCOPED_TRACE(wayName(ways.back()));
    if (ways.back() != FramePresenter::Way::notPresented) {
      EXPECT_TRUE(samePixels(expected, ctx.session.readBack(), width, "whole", "layered"));
    }
  }
  if (width != settings.windowWidth || height != settings.windowHeight) {
    EXPECT_TRUE(ctx.session.resize(settings.windowWidth, settings.windowHeight));
    ctx.window->setView(ctx.session.view(), 1.0f);
  }
  return ways;
}

long timesPresented(const std::vector<FramePresenter::Way>& ways, FramePresenter::Way way) {
  return std::count(ways.begin(), ways.end(), way);
}

// Point `index` moved by (dx, dy) from where it started.
std::function<void(KelpwiseApp&)> moved(std::size_t index, Vec2 from, float dx, float dy) {
  return [=](KelpwiseApp& app) { app.controlPoints[index] = Vec2{from.x + dx, from.y + dy}; };
}

std::vector<Step> dragSteps(const std::vector<Vec2>& points, std::size_t index, int frames,
                            float phase = 0.0f) {
  std::vector<Step> steps;
  for (int i = 0; i < frames; ++i) {
    const float a = phase + 0.7f * static_cast<float>(i + 1);
    steps.push_back(
        {"drag", moved(index, points[index], 30.0f * std::cos(a), 25.0f * std::sin(a))});
  }
  return steps;
}

// Dragging the first, a middle and the last point of polylines below and beyond what one flush
// of the window's 16-bit depth orders: frame after frame over the kept layer, each the same as
// drawn whole.
TEST_P(PixelIdentity, DraggedFramesOverTheKeptLayerMatchWholeFrames) {
  for (std::size_t count : {std::size_t{100}, std::size_t{2000}}) {
    const std::vector<Vec2> points = scenes::zigzag(count);
    for (std::size_t index : {std::size_t{0}, count / 2, count - 1}) {
      SCOPED_TRACE(std::to_string(count) + " points, point " + std::to_string(index));
      // The first frame begins its pieces in OpenGL's first state, and the next in the state
      // the first left: the next takes none over, and is not presented, being the same.
      std::vector<Step> steps = {{"start", [](KelpwiseApp&) {}}, {"again", [](KelpwiseApp&) {}}};
      for (const Step& s : dragSteps(points, index, 6)) {
        steps.push_back(s);
      }
      // On its neighbour for a frame, where segments drop primitives, and on again.
      const std::size_t neighbour = index == 0 ? 1 : index - 1;
      steps.push_back({"on its neighbour", [=](KelpwiseApp& app) {
                         app.controlPoints[index] = app.controlPoints[neighbour];
                       }});
      for (const Step& s : dragSteps(points, index, 2, 2.0f)) {
        steps.push_back(s);
      }
      const auto ways = presentAgainstWhole(*ctx, points, steps);
      // The layer of the drag's first frame leaves out what it drew afresh, which is all that
      // each later frame draws afresh: every one of them is drawn over it.
      EXPECT_EQ(timesPresented(ways, FramePresenter::Way::newLayer), 1);
      EXPECT_EQ(timesPresented(ways, FramePresenter::Way::overLayer), 8);
      std::string all;
      for (FramePresenter::Way way : ways) {
        all += wayName(way) + "; ";
      }
      std::printf("%zu points, point %zu: %s\n", count, index, all.c_str());
    }
  }
}

// A drag in windows of many sizes, odd heights among them and those of 8k + 5, and of a dense
// polyline past what one flush of the window's depth orders: every frame over the layer the
// same as the frame drawn whole.
TEST_P(PixelIdentity, DragsAtManySizesAndPastTheWindowsDepthMatchWholeFrames) {
  struct Case {
    std::string name;
    std::vector<Vec2> points;
    float halfWidth;
    std::size_t index;
    std::vector<std::pair<int, int>> sizes;
  };
  // 100 points in a zigzag 60 pixels either side of the window's middle.
  const auto across = [](int height) {
    std::vector<Vec2> out;
    for (int i = 0; i < 100; ++i) {
      out.push_back(Vec2{16.0f + 4.8f * static_cast<float>(i),
                         static_cast<float>(height / 2) + (i % 2 == 0 ? -60.0f : 60.0f)});
    }
    return out;
  };
  std::vector<Case> cases;
  for (const int height : {301, 333, 341, 517, 300, 331, 512, 511}) {
    cases.push_back({"zigzag crossing the edges", across(height), 50, 50, {{512, height}}});
  }
  cases.push_back({"zigzag, odd widths", across(333), 50, 50, {{333, 333}, {401, 517}}});
  // A zigzag there and back whose way back crosses the way there: the dragged point's segments
  // lie under later ones, from the drag's first frame on.
  std::vector<Vec2> thereAndBack;
  for (int i = 0; i < 120; ++i) {
    const int k = i < 60 ? i : 119 - i;
    thereAndBack.push_back(Vec2{16.0f + 8.0f * static_cast<float>(k) + (i < 60 ? 0.0f : 4.0f),
                                (i < 60 ? 200.0f : 260.0f) + (i % 2 == 0 ? -40.0f : 40.0f)});
  }
  cases.push_back({"self-crossing, half width 20", thereAndBack, 20, 30, {{512, 512}}});
  cases.push_back({"dense rows 2000, half width 10", denseRows(2000), 10, 1050, {{512, 512}}});
  for (const Case& c : cases) {
    for (const auto& [width, height] : c.sizes) {
      SCOPED_TRACE(c.name);
      std::vector<Step> steps;
      for (int i = 0; i < 8; ++i) {
        const float a = 0.7f * static_cast<float>(i + 1);
        steps.push_back(
            {"drag", moved(c.index, c.points[c.index], 30.0f * std::cos(a), 25.0f * std::sin(a)),
             width, height});
      }
      const auto ways = presentAgainstWhole(*ctx, c.points, steps, c.halfWidth);
      EXPECT_GE(timesPresented(ways, FramePresenter::Way::overLayer), 4);
    }
  }
}

// Points appended and deleted one a frame, as clicks and Delete make them, at the end of a long
// polyline: a disc among the discs and a segment at the end, over a layer, each frame the same
// as drawn whole.
TEST_P(PixelIdentity, AppendsAndDeletesOverTheKeptLayerMatchWholeFrames) {
  const std::vector<Vec2> points = scenes::zigzag(1000);
  std::vector<Step> steps = {{"start", [](KelpwiseApp&) {}}};
  for (int i = 0; i < 6; ++i) {
    const Vec2 p{300.0f + 7.0f * static_cast<float>(i), 100.0f + 13.0f * static_cast<float>(i % 3)};
    steps.push_back({"appended", [p](KelpwiseApp& app) { app.controlPoints.push_back(p); }});
  }
  for (int i = 0; i < 9; ++i) {
    steps.push_back({"deleted", [](KelpwiseApp& app) { app.controlPoints.pop_back(); }});
  }
  const auto ways = presentAgainstWhole(*ctx, points, steps);
  // None whole after the first two (the second takes no piece over): each over a layer, the
  // one kept or one made from the picture before.
  EXPECT_EQ(timesPresented(ways, FramePresenter::Way::whole), 2);
  EXPECT_GE(timesPresented(ways, FramePresenter::Way::overLayer), 9);
  std::string all;
  for (FramePresenter::Way way : ways) {
    all += wayName(way) + "; ";
  }
  std::printf("appends and deletes: %s\n", all.c_str());
}

// A key that changes every primitive in the middle of a drag, and a resize in the middle of
// another: each frame the same as drawn whole, and the drag over a layer again afterwards.
TEST_P(PixelIdentity, KeysAndResizesDuringADragMatchWholeFrames) {
  const std::vector<Vec2> points = scenes::zigzag(100);
  const std::size_t index = 40;
  const auto widerHalf = [](KelpwiseApp& app) { app.halfWidth += 7.0f; };
  std::vector<Step> steps = {{"start", [](KelpwiseApp&) {}}};
  auto drag = [&](int frames, float phase, int width, int height) {
    for (Step s : dragSteps(points, index, frames, phase)) {
      s.width = width;
      s.height = height;
      steps.push_back(s);
    }
  };
  drag(4, 0.0f, 512, 512);
  steps.push_back({"wider half width", widerHalf});
  drag(4, 1.0f, 512, 512);
  drag(3, 2.0f, 400, 300);  // the size changes with the first of these
  drag(3, 3.0f, 400, 300);
  steps.push_back({"wider half width", widerHalf, 400, 300});
  drag(3, 4.0f, 512, 512);
  const auto ways = presentAgainstWhole(*ctx, points, steps);
  EXPECT_GE(timesPresented(ways, FramePresenter::Way::overLayer), 6);
}

// Discs in a grid, each its own colour and its own piece, with wide lines across them drawn
// after all the discs in one piece; disc `moved` shifted by `by`, and disc `dropped` (if any)
// not drawn at all.
std::function<void(Graphics&)> discsUnderLines(int moved, float by, int dropped = -1) {
  return [=](Graphics& g) {
    g.lineWidth(3.0f);
    g.disableLineStipple();
    g.clearFrame(Color{1, 1, 1, 1}, true);
    const int n = 800;
    auto at = [](int k) {
      return Vec2{12.0f + static_cast<float>(k % 40) * 12.0f,
                  12.0f + static_cast<float>(k / 40) * 24.0f};
    };
    for (int k = 0; k < n; ++k) {
      if (k == dropped) {
        continue;
      }
      const Vec2 c = k == moved ? Vec2{at(k).x + by, at(k).y + by} : at(k);
      const Vec2 key[] = {c, Vec2{static_cast<float>(k), 0.0f}};
      if (g.beginPiece(key, sizeof key)) {
        g.color4f(static_cast<float>(k % 7) / 7.0f, static_cast<float>(k % 11) / 11.0f, 0.5f, 1.0f);
        g.fillDisc(c, 8.0f, 0);
        g.endPiece();
      }
    }
    const int lines = 1;
    if (g.beginPiece(&lines, sizeof lines)) {
      for (int k = 0; k + 41 < n; k += 3) {
        g.color4f(0.0f, static_cast<float>(k % 5) / 5.0f, 0.2f, 1.0f);
        g.strokeLine(at(k), at(k + 41));
      }
      g.endPiece();
    }
  };
}

// A frame lacking a primitive the layer left out is drawn over the layer with its later
// primitives at the layer's depths: the same pixels as drawn whole.
TEST_P(PixelIdentity, AFrameLackingALeftOutPrimitiveOverTheLayerMatchesTheWholeFrame) {
  const std::vector<std::function<void(Graphics&)>> frames = {
      discsUnderLines(40, 0),     discsUnderLines(40, 2), discsUnderLines(40, 4),
      discsUnderLines(40, 6, 40), discsUnderLines(40, 8), discsUnderLines(40, 10, 40),
      discsUnderLines(40, 12)};
  // The first frame that moves disc 40 starts the layer.
  const FramePresenter::Way expected[] = {
      FramePresenter::Way::whole,     FramePresenter::Way::newLayer,
      FramePresenter::Way::overLayer, FramePresenter::Way::overLayer,
      FramePresenter::Way::overLayer, FramePresenter::Way::overLayer,
      FramePresenter::Way::overLayer};
  FramePresenter presenter;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Pixels whole = straight(frames[i], true);
    clearFramebuffer(Color{1, 0, 1, 1}, true);
    presenter.beginFrame();
    frames[i](presenter.graphics());
    presenter.present(*ctx->window);
    EXPECT_EQ(wayName(presenter.lastWay()), wayName(expected[i]));
    EXPECT_TRUE(samePixels(whole, ctx->session.readBack(), width(), "whole", "layered"));
  }
}

// Wide lines across a grid of discs, each line a piece of its own and of its own width, line
// `moved` shifted down by `by`: the box a changed line leaves out of a new layer reaches as far as
// its width does.
std::function<void(Graphics&)> wideLinesOverDiscs(int moved, float by) {
  return [=](Graphics& g) {
    g.lineWidth(1.0f);
    g.disableLineStipple();
    g.clearFrame(Color{1, 1, 1, 1}, true);
    for (int k = 0; k < 800; ++k) {
      const Vec2 c{12.0f + static_cast<float>(k % 40) * 12.0f,
                   12.0f + static_cast<float>(k / 40) * 24.0f};
      if (g.beginPiece(&c, sizeof c)) {
        g.color4f(static_cast<float>(k % 7) / 7.0f, static_cast<float>(k % 11) / 11.0f, 0.5f, 1.0f);
        g.fillDisc(c, 8.0f, 0);
        g.endPiece();
      }
    }
    for (int k = 0; k < 20; ++k) {
      const float y = 20.0f + 24.0f * static_cast<float>(k) + (k == moved ? by : 0.0f);
      const float key[] = {static_cast<float>(k), y};
      if (g.beginPiece(key, sizeof key)) {
        g.lineWidth(5.0f + 4.0f * static_cast<float>(k % 3));
        g.color4f(0.0f, static_cast<float>(k % 5) / 5.0f, 0.2f, 1.0f);
        g.strokeLine(Vec2{10.0f, y}, Vec2{500.0f, y + 40.0f});
        g.endPiece();
      }
    }
  };
}

// A new layer made from the picture without a line 13 pixels wide, and the frames over it: the
// same pixels as drawn whole.
TEST_P(PixelIdentity, ALayerWithoutAWideLineMatchesTheWholeFrame) {
  FramePresenter presenter;
  const float moves[] = {0, 1, 2, 4, 7, 11};
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const auto frame = wideLinesOverDiscs(8, moves[i]);  // 5 + 4 * 2 pixels wide
    const Pixels whole = straight(frame, true);
    clearFramebuffer(Color{1, 0, 1, 1}, true);
    presenter.beginFrame();
    frame(presenter.graphics());
    presenter.present(*ctx->window);
    EXPECT_EQ(wayName(presenter.lastWay()), wayName(i == 0   ? FramePresenter::Way::whole
                                                    : i == 1 ? FramePresenter::Way::newLayer
                                                             : FramePresenter::Way::overLayer));
    EXPECT_TRUE(samePixels(whole, ctx->session.readBack(), width(), "whole", "layered"));
  }
}

// At twice the density (256 x 256 logical pixels on 512 x 512), where boxes are in framebuffer
// pixels and lines twice as wide: each frame presented over a layer as drawn whole at that scale.
TEST_P(PixelIdentity, LayersAtTwiceTheDensityMatchWholeFrames) {
  const PixelView dense{256, 256, 512, 512};
  WindowDrawing whole(glfwGetProcAddress, GetParam());
  WindowDrawing layered(glfwGetProcAddress, GetParam());
  whole.setView(dense, 2.0f);
  layered.setView(dense, 2.0f);
  FramePresenter presenter;
  const float moves[] = {0, 1, 2, 4, 7, 11};
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const auto frame = wideLinesOverDiscs(8, moves[i]);
    FrameRecord record;
    frame(record);
    whole.drawWhole(record, 0);
    const Pixels expected = ctx->session.readBack();
    clearFramebuffer(Color{1, 0, 1, 1}, true);
    presenter.beginFrame();
    frame(presenter.graphics());
    presenter.present(layered);
    EXPECT_EQ(wayName(presenter.lastWay()), wayName(i == 0   ? FramePresenter::Way::whole
                                                    : i == 1 ? FramePresenter::Way::newLayer
                                                             : FramePresenter::Way::overLayer));
    EXPECT_TRUE(samePixels(expected, ctx->session.readBack(), width(), "whole", "layered"));
  }
  setPixelProjection(ctx->session.view());
}

INSTANTIATE_TEST_SUITE_P(Multisampling, PixelIdentity, ::testing::Values(aaNone, aaMsaa32),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == aaNone ? std::string("None")
                                                       : std::string("Granted");
                         });

// The pixel projection, set once a size and never read back, is glOrtho's over the client area
// bit for bit in x, y and w, with z passed through as the depth order needs. Odd sizes, a client
// area smaller or larger than the framebuffer, and none.
TEST(PixelProjection, IsGlOrthoOverTheClientWithDepthPassedThrough) {
  Context& ctx = context(aaNone);
  ASSERT_TRUE(ctx.session.ok()) << "no window with an OpenGL context on DISPLAY";
  const PixelView views[] = {{512, 512, 512, 512},
                             {333, 77, 666, 154},
                             {1, 1, 1, 1},
                             {4097, 3, 2048, 2},
                             {0, 0, 512, 512}};
  for (const PixelView& view : views) {
    SCOPED_TRACE(std::to_string(view.width) + " x " + std::to_string(view.height));
    setPixelProjection(view);
    GLfloat set[16];
    glGetFloatv(GL_PROJECTION_MATRIX, set);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], view.framebufferWidth);
    EXPECT_EQ(viewport[3], view.framebufferHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (view.width > 0) {
      glOrtho(0.0, view.width, view.height, 0.0, -1.0, 1.0);
    }
    GLfloat ortho[16];
    glGetFloatv(GL_PROJECTION_MATRIX, ortho);
    glMatrixMode(GL_MODELVIEW);
    ortho[2] = ortho[6] = ortho[14] = 0.0f;
    ortho[10] = 1.0f;
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(std::memcmp(&set[i], &ortho[i], sizeof(GLfloat)), 0)
          << "element " << i << ": " << set[i] << " against " << ortho[i];
    }
  }
  setPixelProjection(ctx.session.view());
}

std::size_t distinctColors(const Pixels& pixels) {
  std::set<std::uint32_t> colors;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    colors.insert(static_cast<std::uint32_t>(pixels[i]) << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
  }
  return colors.size();
}

// Where the buffers at the samples granted would pass the budget, frames are drawn offscreen with
// fewer samples, down to none, before they are drawn in the window: the picture of that many
// samples. The window here has none, as the tool's has.
TEST(MemoryBudget, StepsTheSamplesDownBeforeDrawingInTheWindow) {
  Context& ctx = context(aaNone);
  ASSERT_TRUE(ctx.session.ok()) << "no window with an OpenGL context on DISPLAY";
  const Scene scene{"zigzag 100", scenes::zigzag(100)};
  FrameRecord record;
  editorFrame(scene)(record);
  // Drawn on its own with one sample a pixel, offscreen and in the window: llvmpipe's
  // rasterizer leaves a few edge pixels otherwise in the window's buffer than in a framebuffer
  // object.
  Pixels single[2];
  for (bool offscreen : {false, true}) {
    ctx.session.drawOffscreen(offscreen);
    editorFrame(scene)(*ctx.straight);
    single[offscreen] = ctx.session.readBack();
  }
  ctx.session.drawOffscreen(false);
  const std::size_t pixels = 512 * 512;
  struct Case {
    const char* name;
    std::size_t budget;
    bool offscreen;
    bool multisampled;
  };
  const Case cases[] = {
      {"room for every sample", tuning::offscreenMemoryBudget, true, true},
      {"room for one sample a pixel", pixels * 8, true, false},
      {"no room offscreen", pixels * 8 - 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowDrawing drawing(glfwGetProcAddress, aaMsaa32, c.budget);
    drawing.setView(ctx.session.view(), 1.0f);
    EXPECT_EQ(drawing.drawsOffscreen(), c.offscreen);
    drawing.drawWhole(record, 1);
    const Pixels drawn = ctx.session.readBack();
    if (c.multisampled) {
      EXPECT_GT(distinctColors(drawn), distinctColors(single[true]));
    } else {
      EXPECT_TRUE(samePixels(single[c.offscreen], drawn, 512, "one sample", "drawn"));
    }
  }
}

// For each sample in turn, a frame black in that sample alone of every pixel and white in the
// others reads as one grey between the two everywhere: the read-back weighs every sample, not
// only the first.
TEST(ReadBack, SeesEverySampleOfEveryPixel) {
  Context& ctx = context(aaMsaa32);
  ASSERT_TRUE(ctx.session.ok()) << "no window with an OpenGL context on DISPLAY";
  ASSERT_GT(ctx.session.samples(), 1) << "the display granted no multisampling";
  const auto sampleMask =
      reinterpret_cast<PFNGLSAMPLEMASKIPROC>(glfwGetProcAddress("glSampleMaski"));
  ASSERT_NE(sampleMask, nullptr);
  StraightGraphics& g = *ctx.straight;
  std::set<int> greys;
  for (int sample = 0; sample < ctx.session.samples(); ++sample) {
    SCOPED_TRACE("sample " + std::to_string(sample));
    g.clearFrame(Color{1, 1, 1, 1}, true);
    g.color4f(0, 0, 0, 1);
    glEnable(GL_SAMPLE_MASK);
    sampleMask(0, 1u << sample);
    g.fillDisc(Vec2{256, 256}, 1000.0f, 8);  // covers the whole window
    glDisable(GL_SAMPLE_MASK);
    sampleMask(0, ~0u);
    const Pixels pixels = ctx.session.readBack();
    ASSERT_EQ(distinctColors(pixels), 1u);
    const int grey = pixels[0];
    EXPECT_GT(grey, 0);
    EXPECT_LT(grey, 255);
    EXPECT_TRUE(pixels[1] == grey && pixels[2] == grey);
    greys.insert(grey);
  }
  EXPECT_EQ(greys.size(), 1u) << "the samples do not weigh alike";
}

// The read-back equals what the X server holds in the window after the swap, for editor frames
// with and without multisampling; with it, the frames show edges between the editor's colours.
TEST(ReadBack, EqualsTheWindowAfterTheSwap) {
  const std::vector<Scene> scenes = {
      {"zigzag 100", scenes::zigzag(100)},
      {"acute turn", {{100, 100}, {300, 100}, {120, 130}}},
  };
  std::size_t colors[2] = {0, 0};
  for (int level : {static_cast<int>(aaNone), static_cast<int>(aaMsaa32)}) {
    Context& ctx = context(level);
    ASSERT_TRUE(ctx.session.ok()) << "no window with an OpenGL context on DISPLAY";
    for (const Scene& scene : scenes) {
      SCOPED_TRACE(scene.name + " at level " + std::to_string(level));
      editorFrame(scene)(*ctx.straight);
      const Pixels resolved = ctx.session.readBack();
      EXPECT_TRUE(samePixels(resolved, ctx.session.swapAndReadWindow(), ctx.session.width(),
                             "read back", "window"));
      colors[level == aaNone ? 0 : 1] += distinctColors(resolved);
    }
  }
  std::printf("distinct colours in these frames: %zu without multisampling, %zu with\n", colors[0],
              colors[1]);
  EXPECT_GT(colors[1], colors[0]);
}

}  // namespace
}  // namespace kelpwise
