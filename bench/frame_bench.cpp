// Frame drawing in a real context: the editor's frame drawn batched and drawn one glDrawArrays a
// row, side by side, on zigzag polylines, with and without multisampling; and the frame record
// the window draws through: a changed frame recorded and drawn whole as the window draws it
// (offscreen, then copied), a dragged point's frames as the window presents them, an unchanged
// one recorded and compared.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <GLFW/glfw3.h>
#include "app/kelpwise_app.h"
#include "platform/core/app_driver.h"
#include "platform/core/frame_presenter.h"
#include "platform/gl/batched_drawing.h"
#include "platform/gl/window_drawing.h"

#include "support/gl_session.h"
#include "support/scenes.h"
#include "support/straight_graphics.h"

namespace kelpwise {
namespace {

struct Context {
  GlSession session;
  std::unique_ptr<StraightGraphics> straight;
  std::unique_ptr<BatchedDrawing> batched;  // in the window
  std::unique_ptr<WindowDrawing> layer;     // offscreen, as the window draws

  explicit Context(int antiAliasing) : session(antiAliasing) {
    if (session.ok()) {
      straight = std::make_unique<StraightGraphics>();
      batched = std::make_unique<BatchedDrawing>(DepthOrder(session.depthBits()));
      layer = std::make_unique<WindowDrawing>(glfwGetProcAddress, antiAliasing);
      layer->setView(session.view(), 1.0f);
      std::fprintf(stderr, "level %d: %d samples, %d depth bits\n", antiAliasing, session.samples(),
                   session.depthBits());
    }
  }
};

Context& context(int antiAliasing) {
  static Context none(aaNone);
  static Context granted(aaMsaa32);  // the product's level
  Context& c = antiAliasing == aaNone ? none : granted;
  if (c.session.ok()) {
    c.session.makeCurrent();
  }
  return c;
}

// CPU time of the whole process, the driver's rasterizer threads included.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Pages the process faulted in: memory handed back to the system and taken again shows here.
double pageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

enum class Picture { zigzag, steepZigzag };

enum class Path { straight, batched, recorded };

// range(0): control points; range(1): anti-aliasing level; one draw call a row, batched in the
// window, or recorded and presented (every frame forced, so drawn whole as the window draws it).
void frame(benchmark::State& state, Path path, Picture picture) {
  Context& ctx = context(static_cast<int>(state.range(1)));
  if (!ctx.session.ok()) {
    state.SkipWithError("no window with an OpenGL context on DISPLAY");
    return;
  }
  FramePresenter presenter;
  FrameRecord record;
  KelpwiseApp app;
  AppDriver driver(app, path == Path::recorded  ? presenter.graphics()
                        : path == Path::batched ? static_cast<Graphics&>(record)
                                                : *ctx.straight);
  const Settings settings = AppDriver::configure(app, "Kelpwise");
  driver.start(settings.windowWidth, settings.windowHeight);
  const auto points = static_cast<std::size_t>(state.range(0));
  app.controlPoints =
      picture == Picture::zigzag ? scenes::zigzag(points) : scenes::steepZigzag(points);
  auto draw = [&] {
    presenter.beginFrame();
    record.beginFrame();
    driver.frame();
    if (path == Path::recorded) {
      presenter.forceNextPresent();
      presenter.present(*ctx.layer);
    } else if (path == Path::batched) {
      ctx.batched->drawFrame(record);
    }
    glFinish();
  };
  draw();  // the driver compiles what the frame needs once
  const double cpuBefore = processCpuSeconds();
  const double faultsBefore = pageFaults();
  for (auto _ : state) {
    draw();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["process_cpu_ms"] =
      benchmark::Counter((processCpuSeconds() - cpuBefore) * 1e3 / frames);
  state.counters["page_faults"] = benchmark::Counter((pageFaults() - faultsBefore) / frames);
  state.counters["samples"] = ctx.session.samples();
}

void straight(benchmark::State& state) {
  frame(state, Path::straight, Picture::zigzag);
}
void batched(benchmark::State& state) {
  frame(state, Path::batched, Picture::zigzag);
}
void straightSteep(benchmark::State& state) {
  frame(state, Path::straight, Picture::steepZigzag);
}
void batchedSteep(benchmark::State& state) {
  frame(state, Path::batched, Picture::steepZigzag);
}
void recorded(benchmark::State& state) {
  frame(state, Path::recorded, Picture::zigzag);
}

// An unchanged frame as the idle window has it: drawFrame recorded and compared with the frame on
// screen, nothing presented but the first; range(1) is ignored.
void unchanged(benchmark::State& state) {
  FramePresenter presenter;
  Context& ctx = context(aaNone);
  KelpwiseApp app;
  AppDriver driver(app, presenter.graphics());
  const Settings settings = AppDriver::configure(app, "Kelpwise");
  driver.start(settings.windowWidth, settings.windowHeight);
  app.controlPoints = scenes::zigzag(static_cast<std::size_t>(state.range(0)));
  auto draw = [&] {
    presenter.beginFrame();
    driver.frame();
    return presenter.present(*ctx.layer);
  };
  draw();  // the first frame is presented
  for (auto _ : state) {
    if (draw()) {
      state.SkipWithError("an unchanged frame was presented");
      return;
    }
  }
}

// A frame of `primitives` lines and discs after a full clear, in the editor's mix (a quarter
// discs of 18 segments, a quarter solid lines two pixels wide, half stippled lines, about 100
// pixels long, spread over the window), with the primitives at the places in moved shifted by
// `by` pixels.
void syntheticFrame(FrameRecord& record, std::size_t primitives, const Places& moved, float by) {
  record.beginFrame();
  record.clearFrame(Color{0.1f, 0.1f, 0.1f, 1.0f}, true);
  std::uint32_t seed = 12345;
  auto next = [&seed] {  // a fixed sequence, so every frame is the same but for the moved
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  auto movedAt = moved.begin();
  for (std::size_t place = 1; place <= primitives; ++place) {
    while (movedAt != moved.end() && *movedAt < place) {
      ++movedAt;
    }
    const float shift = movedAt != moved.end() && *movedAt == place ? by : 0.0f;
    const Vec2 a{20 + 472 * next() + shift, 20 + 472 * next()};
    const float angle = 6.2832f * next();
    const Vec2 b{a.x + 100 * std::cos(angle), a.y + 100 * std::sin(angle)};
    switch (place % 4) {
      case 0:
        record.color4f(0.9f, 0.3f, 0.2f, 1.0f);
        record.fillDisc(a, 5, 18);
        break;
      case 1:
        record.color4f(0.2f, 0.8f, 0.3f, 1.0f);
        record.lineWidth(2);
        record.disableLineStipple();
        record.strokeLine(a, b);
        break;
      default:
        record.color4f(0.7f, 0.7f, 0.9f, 1.0f);
        record.lineWidth(1);
        record.lineStipple(1, 0x0F0F);
        record.enableLineStipple();
        record.strokeLine(a, b);
        break;
    }
  }
}

// percent of `primitives` places, spread evenly, at least one.
Places spreadPlaces(std::size_t primitives, std::size_t percent) {
  const std::size_t count = std::max<std::size_t>(1, primitives * percent / 100);
  Places places;
  for (std::size_t k = 0; k < count; ++k) {
    places.push_back(static_cast<std::uint32_t>(1 + k * primitives / count));
  }
  return places;
}

enum class LayerWay { whole, overLayer, newLayer };

// What a kept layer saves: a frame in which range(1) percent of range(0) primitives move every
// frame, drawn whole as the window draws it, over a kept layer of the others, or
// as a new layer built each frame; range(2): anti-aliasing level. Each frame ends in glFinish,
// so wall and process CPU hold the rasterizer's work.
void keptLayer(benchmark::State& state, LayerWay way) {
  Context& ctx = context(static_cast<int>(state.range(2)));
  if (!ctx.session.ok() || !ctx.layer->drawsOffscreen()) {
    state.SkipWithError("no window with an OpenGL context and framebuffer objects on DISPLAY");
    return;
  }
  const auto primitives = static_cast<std::size_t>(state.range(0));
  const Places leftOut = spreadPlaces(primitives, static_cast<std::size_t>(state.range(1)));
  FrameRecord frames[2];
  syntheticFrame(frames[0], primitives, leftOut, 0);
  syntheticFrame(frames[1], primitives, leftOut, 3);
  // The clear at place 0 and the primitives after it.
  const std::size_t places = frames[0].size();
  const auto spacing = static_cast<std::uint32_t>(ctx.layer->layerSteps() / places);
  Steps steps(places);
  for (std::size_t place = 0; place < places; ++place) {
    steps[place] = static_cast<std::uint32_t>(place * spacing);
  }
  OverLayers over;
  if (way != LayerWay::whole) {
    ctx.layer->drawWhole(frames[0], spacing);
    if (!ctx.layer->keepsPicture() || !ctx.layer->buildLayer(frames[0], steps, leftOut) ||
        !frames[1].fitsLayer(frames[0], steps, leftOut, ctx.layer->layerSteps(), primitives,
                             over)) {
      state.SkipWithError("no layer could be had");
      return;
    }
  }
  std::size_t n = 0;
  auto draw = [&] {
    const FrameRecord& frame = frames[++n % 2];
    switch (way) {
      case LayerWay::whole:
        ctx.layer->drawWhole(frame, spacing);
        break;
      case LayerWay::overLayer:
        ctx.layer->drawOverLayer(frame, over);
        break;
      case LayerWay::newLayer:
        ctx.layer->buildLayer(frames[0], steps, leftOut);  // from the picture of frames[0]
        break;
    }
    glFinish();
  };
  draw();
  const double cpuBefore = processCpuSeconds();
  for (auto _ : state) {
    draw();
  }
  state.counters["process_cpu_ms"] = benchmark::Counter((processCpuSeconds() - cpuBefore) * 1e3 /
                                                        static_cast<double>(state.iterations()));
}

void keptLayerWhole(benchmark::State& state) {
  keptLayer(state, LayerWay::whole);
}
void keptLayerOver(benchmark::State& state) {
  keptLayer(state, LayerWay::overLayer);
}
void keptLayerBuilt(benchmark::State& state) {
  keptLayer(state, LayerWay::newLayer);
}

// A drag as the window draws it: range(1) says which point of range(0) in a zigzag, the first
// (0), the middle (1) or the last (2), moves to and fro a few pixels every frame, each frame
// recorded and presented; range(2): anti-aliasing level. Each frame ends in glFinish, so wall
// and process CPU hold the rasterizer's work. whole_share, new_layer_share: of the frames, those
// drawn whole, and those that built a new layer.
void dragged(benchmark::State& state) {
  Context& ctx = context(static_cast<int>(state.range(2)));
  if (!ctx.session.ok() || !ctx.layer->drawsOffscreen()) {
    state.SkipWithError("no window with an OpenGL context and framebuffer objects on DISPLAY");
    return;
  }
  FramePresenter presenter;
  KelpwiseApp app;
  AppDriver driver(app, presenter.graphics());
  const Settings settings = AppDriver::configure(app, "Kelpwise");
  driver.start(settings.windowWidth, settings.windowHeight);
  const auto points = static_cast<std::size_t>(state.range(0));
  app.controlPoints = scenes::zigzag(points);
  const std::size_t index = state.range(1) == 0 ? 0 : state.range(1) == 1 ? points / 2 : points - 1;
  const Vec2 from = app.controlPoints[index];
  std::size_t n = 0;
  double whole = 0;
  double newLayers = 0;
  auto draw = [&] {
    ++n;
    app.controlPoints[index] = Vec2{from.x + static_cast<float>(n % 7), from.y + 3.0f * (n % 2)};
    presenter.beginFrame();
    driver.frame();
    presenter.present(*ctx.layer);
    glFinish();
    whole += presenter.lastWay() == FramePresenter::Way::whole ? 1 : 0;
    newLayers += presenter.lastWay() == FramePresenter::Way::newLayer ? 1 : 0;
  };
  // Whole, the first; whole, the next, whose pieces begin in the state the first left, not in
  // OpenGL's first one; then the drag's layer.
  draw();
  draw();
  draw();
  whole = 0;
  newLayers = 0;
  const double cpuBefore = processCpuSeconds();
  for (auto _ : state) {
    draw();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["process_cpu_ms"] =
      benchmark::Counter((processCpuSeconds() - cpuBefore) * 1e3 / frames);
  state.counters["whole_share"] = benchmark::Counter(whole / frames);
  state.counters["new_layer_share"] = benchmark::Counter(newLayers / frames);
}

double minimum(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}
double maximum(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end());
}

void common(benchmark::internal::Benchmark* b) {
  b->ArgNames({"points", "aa"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(0.5)
      ->ComputeStatistics("min", minimum)
      ->ComputeStatistics("max", maximum);
}

// 10, 100 and 1,000 points are the speed targets; 0 and 20 the idle loop's pictures.
void speed(benchmark::internal::Benchmark* b) {
  for (int level : {static_cast<int>(aaMsaa32), static_cast<int>(aaNone)}) {
    for (int points : {10, 100, 1000}) {
      b->Args({points, level});
    }
  }
  common(b);
}
void idle(benchmark::internal::Benchmark* b) {
  for (int points : {0, 20, 100, 1000}) {
    b->Args({points, static_cast<int>(aaNone)});
  }
  common(b);
}

// The kept layer's thresholds: frame sizes by shares left out, at both levels.
void layerThresholds(benchmark::internal::Benchmark* b) {
  for (int level : {static_cast<int>(aaMsaa32), static_cast<int>(aaNone)}) {
    for (int primitives : {50, 100, 200, 300, 500, 700, 1000, 2000}) {
      for (int percent : {1, 10, 25, 50, 75}) {
        b->Args({primitives, percent, level});
      }
    }
  }
  b->ArgNames({"primitives", "left_out_percent", "aa"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(0.1);
}

// The first, middle and last point of 100 to 20,000, at both levels.
void drags(benchmark::internal::Benchmark* b) {
  for (int level : {static_cast<int>(aaMsaa32), static_cast<int>(aaNone)}) {
    for (int points : {100, 1000, 5000, 20000}) {
      for (int which : {0, 1, 2}) {
        b->Args({points, which, level});
      }
    }
  }
  b->ArgNames({"points", "which", "aa"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(0.5)
      ->ComputeStatistics("min", minimum)
      ->ComputeStatistics("max", maximum);
}

BENCHMARK(straight)->Apply(speed);
BENCHMARK(batched)->Apply(speed);
BENCHMARK(straightSteep)->Apply(speed);
BENCHMARK(batchedSteep)->Apply(speed);
BENCHMARK(recorded)->Apply(speed);
BENCHMARK(unchanged)->Apply(idle);
BENCHMARK(keptLayerWhole)->Apply(layerThresholds);
BENCHMARK(keptLayerOver)->Apply(layerThresholds);
BENCHMARK(keptLayerBuilt)->Apply(layerThresholds);
BENCHMARK(dragged)->Apply(drags);

}  // namespace
}  // namespace kelpwise

BENCHMARK_MAIN();
