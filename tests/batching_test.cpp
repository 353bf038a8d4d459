// The window-free parts of the batched drawing: the depths that keep the call order, and the
// table that finds a primitive made again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gl/batched_drawing.h"

namespace kelpwise {
namespace {

// The depth buffer's value for vertex z as GL makes it: window depth z / 2 + 1 / 2 in floats,
// then fixed point over the buffer's bits, rounded to nearest or truncated (drivers do either).
std::uint32_t bufferValue(float z, int bits, bool rounded) {
  const float window = z * 0.5f + 0.5f;
  const double scaled = static_cast<double>(window) * ((1u << bits) - 1);
  return static_cast<std::uint32_t>(rounded ? std::nearbyint(scaled) : std::floor(scaled));
}

TEST(DepthOrder, EveryPrimitiveLiesNearerThanTheOneBeforeForTheBitsGranted) {
  struct Case {
    int bits;
    int steps;
  };
  // Above 16 bits the step stays that of 16: vertex z has no finer steps to give.
  for (const Case c : {Case{8, 126}, Case{12, 2046}, Case{16, 32766}, Case{24, 32766}}) {
    SCOPED_TRACE(c.bits);
    const DepthOrder order(c.bits);
    ASSERT_EQ(order.steps(), c.steps);
    for (const bool rounded : {true, false}) {
      const std::uint32_t cleared = (1u << c.bits) - 1;
      std::uint32_t before = cleared;
      for (int k = 0; k < order.steps(); ++k) {
        const std::uint32_t value = bufferValue(order.vertexZ(k), c.bits, rounded);
        ASSERT_LT(value, before) << "primitive " << k << (rounded ? " rounded" : " truncated");
        before = value;
      }
    }
  }
}

TEST(DepthOrder, ABufferTooShallowOrdersNothing) {
  for (const int bits : {0, 1}) {
    EXPECT_EQ(DepthOrder(bits).steps(), 0) << bits << " bits";
  }
}

// A primitive stands for its vertices' content, here a single number per range.
struct Primitives {
  std::vector<int> content;  // by first vertex
  auto same(const VertexRange& candidate) {
    return [this, candidate](const VertexRange& earlier) {
      return content[earlier.first] == content[candidate.first];
    };
  }
};

TEST(RepeatTable, FindsOnlyTheSamePrimitiveInTheSameBatchAndFlush) {
  Primitives p{{7, 7, 8, 7, 7}};
  RepeatTable table(8);
  const std::uint64_t hash = 42;
  const VertexRange first{0, 0, 2};
  EXPECT_FALSE(table.findOrRecord(hash, first, p.same(first)));

  const VertexRange again{0, 1, 2};
  const auto found = table.findOrRecord(hash, again, p.same(again));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, 0u);

  // Equal hashes decide nothing: other content, another batch or another count is new.
  const VertexRange collision{0, 2, 2};
  EXPECT_FALSE(table.findOrRecord(hash, collision, p.same(collision)));
  const VertexRange otherBatch{1, 3, 2};
  EXPECT_FALSE(table.findOrRecord(hash, otherBatch, p.same(otherBatch)));
  const VertexRange otherCount{0, 4, 3};
  EXPECT_FALSE(table.findOrRecord(hash, otherCount, p.same(otherCount)));

  table.clear();  // a new flush: nothing recorded before it is found
  EXPECT_FALSE(table.findOrRecord(hash, again, p.same(again)));
}

TEST(RepeatTable, HoldsItsCapacityEvenWhenEveryHashCollides) {
  constexpr int capacity = 100;
  Primitives p;
  for (int i = 0; i < capacity; ++i) {
    p.content.push_back(i);
  }
  RepeatTable table(capacity);
  for (int round = 0; round < 3; ++round) {  // and again after each clear
    for (std::uint32_t i = 0; i < capacity; ++i) {
      const VertexRange r{0, i, 1};
      ASSERT_FALSE(table.findOrRecord(5, r, p.same(r))) << i;
    }
    for (std::uint32_t i = 0; i < capacity; ++i) {
      const VertexRange r{0, i, 1};
      const auto found = table.findOrRecord(5, r, p.same(r));
      ASSERT_TRUE(found) << i;
      EXPECT_EQ(found->first, i);
    }
    table.clear();
  }
}

// One primitive past its capacity it starts afresh: what it forgot is new again (drawn twice,
// which covers the same samples), and nothing is ever found that was not recorded.
TEST(RepeatTable, PastItsCapacityForgetsAllAndStartsAfresh) {
  constexpr std::uint32_t capacity = 4;
  Primitives p{{0, 1, 2, 3, 4}};
  RepeatTable table(capacity);
  for (std::uint32_t i = 0; i < capacity; ++i) {
    const VertexRange r{0, i, 1};
    ASSERT_FALSE(table.findOrRecord(i, r, p.same(r)));
  }
  const VertexRange past{0, capacity, 1};
  EXPECT_FALSE(table.findOrRecord(capacity, past, p.same(past)));
  EXPECT_TRUE(table.findOrRecord(capacity, past, p.same(past)));
  const VertexRange forgotten{0, 0, 1};
  EXPECT_FALSE(table.findOrRecord(0, forgotten, p.same(forgotten)));
  EXPECT_TRUE(table.findOrRecord(0, forgotten, p.same(forgotten)));
}

}  // namespace
}  // namespace kelpwise
