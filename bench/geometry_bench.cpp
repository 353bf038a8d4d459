// Cost of one buildSegmentQuad call, next to a plain float version of the same construction
// (no double steps, no contraction barrier, no reversal handling) as the baseline: on polylines
// through random pixels, and on a mixed workload that holds the harder joints too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "geometry/segment_quad.h"

namespace kelpwise {
namespace {

struct SegmentInput {
  Vec2 p0, p1, prev, next;
  float halfWidth;
};

constexpr std::size_t kCount = std::size_t{1} << 16;  // a power of two: the loop masks

// The segments of polylines through random pixels, as the editor builds them, until `count`
// are added: the first and last segments of each have no outer joint.
void addRandomPolylines(std::mt19937& engine, std::size_t count,
                        std::vector<SegmentInput>& result) {
  std::uniform_int_distribution<int> pixel(0, 1023);
  std::uniform_int_distribution<int> width(1, 100);
  std::uniform_int_distribution<int> length(3, 12);
  const std::size_t end = result.size() + count;
  while (result.size() < end) {
    std::vector<Vec2> points(length(engine));
    for (Vec2& point : points) {
      point = {static_cast<float>(pixel(engine)), static_cast<float>(pixel(engine))};
    }
    const float halfWidth = static_cast<float>(width(engine));
    const std::size_t n = points.size();
    for (std::size_t i = 1; i < n && result.size() < end; ++i) {
      result.push_back({points[i - 1], points[i], points[i >= 2 ? i - 2 : 0],
                        points[i + 1 < n ? i + 1 : i], halfWidth});
    }
  }
}

const std::vector<SegmentInput>& randomPolylines() {
  static const std::vector<SegmentInput> all = [] {
    std::mt19937 engine(42);
    std::vector<SegmentInput> result;
    result.reserve(kCount);
    addRandomPolylines(engine, kCount, result);
    return result;
  }();
  return all;
}

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine(seed) {}

  double real(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(engine);
  }
  bool chance(double p) { return real(0, 1) < p; }
  int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
  // 10^u for u uniform in [lo, hi].
  double logUniform(double lo, double hi) { return std::pow(10.0, real(lo, hi)); }
  double sign() { return chance(0.5) ? 1.0 : -1.0; }

  Vec2 pixel() {
    return {static_cast<float>(integer(0, 1023)), static_cast<float>(integer(0, 1023))};
  }
  Vec2 fractional() {
    return {static_cast<float>(real(0, 1024)), static_cast<float>(real(0, 1024))};
  }
  Vec2 either() { return chance(0.5) ? pixel() : fractional(); }
  Vec2 far() { return {static_cast<float>(real(-1e6, 1e6)), static_cast<float>(real(-1e6, 1e6))}; }
  float halfWidth() { return static_cast<float>(integer(1, 100)); }

  std::mt19937 engine;
};

// The point reached from `from` at `length` after turning by `angle` radians off the heading
// from `before` to `from` (0: straight on, pi: straight back).
Vec2 turned(Vec2 before, Vec2 from, double angle, double length) {
  const double heading =
      std::atan2(static_cast<double>(from.y) - before.y, static_cast<double>(from.x) - before.x) +
      angle;
  return {static_cast<float>(from.x + length * std::cos(heading)),
          static_cast<float>(from.y + length * std::sin(heading))};
}

constexpr double kDegree = 3.14159265358979323846 / 180;

// Four independent points; one end in ten is a polyline's end.
SegmentInput independent(Random& random, Vec2 (Random::*point)()) {
  SegmentInput in{(random.*point)(), (random.*point)(), (random.*point)(), (random.*point)(),
                  random.halfWidth()};
  if (random.chance(0.1)) {
    in.prev = in.p0;
  }
  if (random.chance(0.1)) {
    in.next = in.p1;
  }
  return in;
}

// A segment between pixels whose end joint turns by `angle`, its start joint an ordinary one.
SegmentInput turning(Random& random, double angle) {
  SegmentInput in{random.pixel(), random.pixel(), random.pixel(), {}, random.halfWidth()};
  in.next = turned(in.p0, in.p1, angle, random.real(1, 1000));
  return in;
}

// A mixed workload, its kinds of segment in fixed shares and shuffled together.
const std::vector<SegmentInput>& mixed() {
  static const std::vector<SegmentInput> all = [] {
    Random random(2024);
    std::vector<SegmentInput> result;
    result.reserve(kCount);
    const auto add = [&](int percent, const std::function<SegmentInput()>& make) {
      const std::size_t count = kCount * percent / 100;
      for (std::size_t i = 0; i < count; ++i) {
        result.push_back(make());
      }
    };
    // Points at whole pixels, at fractions of pixels, and either.
    add(22, [&] { return independent(random, &Random::pixel); });
    add(16, [&] { return independent(random, &Random::fractional); });
    add(12, [&] { return independent(random, &Random::either); });
    addRandomPolylines(random.engine, kCount * 8 / 100, result);
    // Nearly straight on: 0.0001 to 1 degree off, either side.
    add(12, [&] { return turning(random, random.sign() * random.logUniform(-4, 0) * kDegree); });
    // 0.001 to 60 degrees short of turning straight back, either side.
    add(12, [&] {
      return turning(random,
                     random.sign() * (180 - random.logUniform(-3, std::log10(60.0))) * kDegree);
    });
    // Exactly back along the segment's own line, a third of them along an axis, where the
    // tangent sum cancels to zero.
    add(6, [&] {
      SegmentInput in{random.pixel(), random.pixel(), random.pixel(), {}, random.halfWidth()};
      if (random.chance(1.0 / 3)) {
        in.p1.y = in.p0.y;
      }
      const float back = static_cast<float>(random.integer(1, 8)) / 4;
      in.next = {in.p1.x + back * (in.p0.x - in.p1.x), in.p1.y + back * (in.p0.y - in.p1.y)};
      return in;
    });
    // Anywhere up to 1e6, at any half width from 1 to 100.
    add(8, [&] {
      SegmentInput in = independent(random, &Random::far);
      in.halfWidth = static_cast<float>(random.real(1, 100));
      return in;
    });
    // Shorter than a pixel: 0.001 to 1 pixel long.
    add(4, [&] {
      SegmentInput in = independent(random, &Random::fractional);
      const double length = random.logUniform(-3, 0);
      const double angle = random.real(-180, 180) * kDegree;
      in.p1 = {static_cast<float>(in.p0.x + length * std::cos(angle)),
               static_cast<float>(in.p0.y + length * std::sin(angle))};
      return in;
    });
    while (result.size() < kCount) {  // the shares' rounding, made up with ordinary segments
      result.push_back(independent(random, &Random::pixel));
    }
    std::shuffle(result.begin(), result.end(), random.engine);
    return result;
  }();
  return all;
}

Vec2 naiveNormalise(Vec2 v) {
  const float reciprocal = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
  return {v.x * reciprocal, v.y * reciprocal};
}

void naiveEnd(Vec2 point, Vec2 tangent, Vec2 normal, float halfWidth, Vec2& miter,
              float& miterLength, Vec2& left, Vec2& right) {
  miter = {-tangent.y, tangent.x};
  miterLength = halfWidth / (miter.x * normal.x + miter.y * normal.y);
  left = {point.x - miter.x * miterLength, point.y - miter.y * miterLength};
  right = {point.x + miter.x * miterLength, point.y + miter.y * miterLength};
}

// Kept out of line like the library call, so neither is inlined into the loop.
[[gnu::noinline]] std::optional<SegmentQuad> naiveSegmentQuad(Vec2 p0, Vec2 p1, Vec2 prev,
                                                              Vec2 next, float halfWidth) {
  if (p0.x == p1.x && p0.y == p1.y) {
    return std::nullopt;
  }
  SegmentQuad q;
  q.direction = naiveNormalise({p1.x - p0.x, p1.y - p0.y});
  q.normal = naiveNormalise({-q.direction.y, q.direction.x});
  q.hasStartJoint = !(prev.x == p0.x && prev.y == p0.y);
  q.hasEndJoint = !(next.x == p1.x && next.y == p1.y);
  q.startTangent = q.direction;
  if (q.hasStartJoint) {
    const Vec2 in = naiveNormalise({p0.x - prev.x, p0.y - prev.y});
    q.startTangent = naiveNormalise({in.x + q.direction.x, in.y + q.direction.y});
  }
  q.endTangent = q.direction;
  if (q.hasEndJoint) {
    const Vec2 out = naiveNormalise({next.x - p1.x, next.y - p1.y});
    q.endTangent = naiveNormalise({out.x + q.direction.x, out.y + q.direction.y});
  }
  naiveEnd(p0, q.startTangent, q.normal, halfWidth, q.startMiter, q.startMiterLength, q.startLeft,
           q.startRight);
  naiveEnd(p1, q.endTangent, q.normal, halfWidth, q.endMiter, q.endMiterLength, q.endLeft,
           q.endRight);
  return q;
}

// One call per iteration, walking the whole array, so the time per iteration is ns per call.
template <std::optional<SegmentQuad> (*build)(Vec2, Vec2, Vec2, Vec2, float),
          const std::vector<SegmentInput>& (*inputs)()>
void perSegment(benchmark::State& state) {
  const std::vector<SegmentInput>& all = inputs();
  const std::size_t mask = all.size() - 1;
  std::size_t i = 0;
  for (auto _ : state) {
    const SegmentInput& in = all[i];
    std::optional<SegmentQuad> quad = build(in.p0, in.p1, in.prev, in.next, in.halfWidth);
    benchmark::DoNotOptimize(quad);
    i = (i + 1) & mask;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(perSegment<buildSegmentQuad, randomPolylines>)->Name("buildSegmentQuad");
BENCHMARK(perSegment<naiveSegmentQuad, randomPolylines>)->Name("naiveFloatSegmentQuad");
BENCHMARK(perSegment<buildSegmentQuad, mixed>)->Name("buildSegmentQuad/mixed");
BENCHMARK(perSegment<naiveSegmentQuad, mixed>)->Name("naiveFloatSegmentQuad/mixed");

}  // namespace
}  // namespace kelpwise

BENCHMARK_MAIN();
