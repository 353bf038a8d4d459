// Cost of one buildSegmentQuad call, next to a plain float version of the same construction
// (no double steps, no contraction barrier, no reversal handling) as the baseline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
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

// Polylines through random pixels, as the editor builds them: the first and last segments of
// each have no outer joint.
const std::vector<SegmentInput>& inputs() {
  static const std::vector<SegmentInput> all = [] {
    constexpr std::size_t kCount = std::size_t{1} << 16;
    std::mt19937 engine(42);
    std::uniform_int_distribution<int> pixel(0, 1023);
    std::uniform_int_distribution<int> width(1, 100);
    std::uniform_int_distribution<int> length(3, 12);
    std::vector<SegmentInput> result;
    result.reserve(kCount);
    while (result.size() < kCount) {
      std::vector<Vec2> points(length(engine));
      for (Vec2& point : points) {
        point = {static_cast<float>(pixel(engine)), static_cast<float>(pixel(engine))};
      }
      const float halfWidth = static_cast<float>(width(engine));
      const std::size_t n = points.size();
      for (std::size_t i = 1; i < n && result.size() < kCount; ++i) {
        result.push_back({points[i - 1], points[i], points[i >= 2 ? i - 2 : 0],
                          points[i + 1 < n ? i + 1 : i], halfWidth});
      }
    }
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
template <std::optional<SegmentQuad> (*build)(Vec2, Vec2, Vec2, Vec2, float)>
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

BENCHMARK(perSegment<buildSegmentQuad>)->Name("buildSegmentQuad");
BENCHMARK(perSegment<naiveSegmentQuad>)->Name("naiveFloatSegmentQuad");

}  // namespace
}  // namespace kelpwise

BENCHMARK_MAIN();
