// Frame drawing in a real context: the editor's frame drawn batched and drawn one glDrawArrays a
// row, side by side, on zigzag polylines, with and without multisampling; and the frame record
// the window draws through: a changed frame recorded and replayed into the batched drawing, an
// unchanged one recorded and compared.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/kelpwise_app.h"
#include "platform/core/app_driver.h"
#include "platform/core/frame_record.h"
#include "platform/gl/batched_gl_graphics.h"
#include "platform/gl/gl_graphics.h"
#include "support/gl_session.h"
#include "support/recording_graphics.h"
#include "support/scenes.h"

namespace kelpwise {
namespace {

struct Context {
  GlSession session;
  std::unique_ptr<GlGraphics> straight;
  std::unique_ptr<BatchedGlGraphics> batched;

  explicit Context(int antiAliasing) : session(antiAliasing) {
    if (session.ok()) {
      straight = std::make_unique<GlGraphics>();
      batched = std::make_unique<BatchedGlGraphics>();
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

// range(0): control points; range(1): anti-aliasing level; one draw call a row, batched, or
// recorded and presented (every frame forced, so replayed into the batched drawing).
void frame(benchmark::State& state, Path path, Picture picture) {
  Context& ctx = context(static_cast<int>(state.range(1)));
  if (!ctx.session.ok()) {
    state.SkipWithError("no window with an OpenGL context on DISPLAY");
    return;
  }
  const bool batched = path != Path::straight;
  Graphics& graphics =
      batched ? static_cast<Graphics&>(*ctx.batched) : static_cast<Graphics&>(*ctx.straight);
  FramePresenter presenter;
  KelpwiseApp app;
  AppDriver driver(app, path == Path::recorded ? presenter.graphics() : graphics);
  const Settings settings = AppDriver::configure(app, "Kelpwise");
  driver.start(settings.windowWidth, settings.windowHeight);
  const auto points = static_cast<std::size_t>(state.range(0));
  app.controlPoints =
      picture == Picture::zigzag ? scenes::zigzag(points) : scenes::steepZigzag(points);
  auto draw = [&] {
    presenter.beginFrame();
    driver.frame();
    if (path == Path::recorded) {
      presenter.forceNextPresent();
      presenter.present(graphics);
    }
    if (batched) {
      ctx.batched->flush();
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
// screen, nothing presented. No GL call, so no context; range(1) is ignored.
void unchanged(benchmark::State& state) {
  FramePresenter presenter;
  RecordingGraphics never;
  KelpwiseApp app;
  AppDriver driver(app, presenter.graphics());
  const Settings settings = AppDriver::configure(app, "Kelpwise");
  driver.start(settings.windowWidth, settings.windowHeight);
  app.controlPoints = scenes::zigzag(static_cast<std::size_t>(state.range(0)));
  auto draw = [&] {
    presenter.beginFrame();
    driver.frame();
    return presenter.present(never);
  };
  draw();  // the first frame is presented
  for (auto _ : state) {
    if (draw()) {
      state.SkipWithError("an unchanged frame was presented");
      return;
    }
  }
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

BENCHMARK(straight)->Apply(speed);
BENCHMARK(batched)->Apply(speed);
BENCHMARK(straightSteep)->Apply(speed);
BENCHMARK(batchedSteep)->Apply(speed);
BENCHMARK(recorded)->Apply(speed);
BENCHMARK(unchanged)->Apply(idle);

}  // namespace
}  // namespace kelpwise

BENCHMARK_MAIN();
