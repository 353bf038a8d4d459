// The drawing of a recorded frame in a handful of draw calls with the same pixels as drawing every
// line and disc on its own, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/frame_record.h"

namespace kelpwise {

// 1. State. Each primitive carries the state it is drawn in; GL is left in the frame's end state.
// 2. Batches. Each line and disc goes into the batch of what cannot vary within one draw call
//    (kind, line width, stipple); colour travels per vertex under flat shading, so it is exact.
//    Separate GL_LINES segments restart the stipple each, as separate draw calls do.
// 3. Order. Every primitive gets the depth of its place (DepthOrder), nearer the later it comes,
//    so a later primitive covers an earlier one whatever batch it is in. More primitives than
//    the depth buffer orders are drawn in several flushes, the depth cleared between.
// 4. Repeats. A primitive made again with the same vertices, colour and batch covers exactly the
//    samples of its earlier copy, so that copy moves up to the later depth instead of being
//    drawn twice (a joint's corners and miter line come from both of its segments). Only the
//    latest few thousand are looked among (RepeatTable), so the table stays in cache; an older
//    repeat is drawn again at its own depth, which covers the same samples.
// 5. Flush. Each batch is one draw call, handed to the driver at once, unless the flush holds
//    few primitives: then handing each over wakes the renderer's threads for more than they
//    overlap.
//
// Since a primitive's depth is its place, some of a frame's places drawn over the depths of the
// others (a kept layer) cover what they cover in the frame drawn whole in one flush.

// 3. Order: the depth each primitive is drawn at.
class DepthOrder {
 public:
  // For a depth buffer of depthBits bits, of which at most mostBitsUsed (and 24) are used: a
  // 32-bit float z near 1.0 is no finer than a 24-bit buffer, so fewer leave room for rounding.
  explicit DepthOrder(int depthBits, int mostBitsUsed = 16);

  // How many primitives one clear of the depth buffer can order; 0 when the buffer is too
  // shallow to order any.
  int steps() const { return stepCount; }

  // Vertex z of the k-th primitive since the clear, k from 0 to steps() - 1, for a projection
  // that passes z through as normalised depth: window depth 1 - (k + 1) * step.
  float vertexZ(int k) const;

 private:
  int stepCount = 0;
  double step = 0.0;
};

// 4. Repeats: the table that finds a primitive made again since the last flush.

// Where a primitive's vertices lie: count vertices from first in batch `batch`.
struct VertexRange {
  std::uint32_t batch;
  std::uint32_t first;
  std::uint32_t count;
};

// Open addressing over a power-of-two array, allocated once and never more than half full; a
// new flush empties it in constant time by moving to a new stamp.
class RepeatTable {
 public:
  // Remembers up to capacity primitives; recording one more first forgets them all.
  explicit RepeatTable(int capacity);

  // The range recorded earlier in this flush with the same hash, batch and count for which
  // sameVertices(range) holds; otherwise records `range` under `hash` and returns nothing. The
  // hash only narrows the search: sameVertices decides, so a collision never merges two
  // primitives.
  template <typename SameVertices>
  std::optional<VertexRange> findOrRecord(std::uint64_t hash, VertexRange range,
                                          SameVertices&& sameVertices);

  // Forgets every primitive: the next flush starts empty.
  void clear();

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t stamp;  // slots of an older stamp are empty
    VertexRange range;
  };

  std::vector<Slot> slots;
  std::uint32_t stamp = 1;
  std::size_t held = 0;  // recorded under this stamp
  std::size_t mostHeld;
};

template <typename SameVertices>
std::optional<VertexRange> RepeatTable::findOrRecord(std::uint64_t hash, VertexRange range,
                                                     SameVertices&& sameVertices) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots[i];
    if (slot.stamp != stamp) {
      if (held == mostHeld) {
        clear();
        i = hash & mask;  // every slot is empty now
      }
      slots[i] = Slot{hash, stamp, range};
      ++held;
      return std::nullopt;
    }
    if (slot.hash == hash && slot.range.batch == range.batch && slot.range.count == range.count &&
        sameVertices(slot.range)) {
      return slot.range;
    }
  }
}

// 1 to 5 above, into the framebuffer bound. Where the framebuffer has no depth buffer (an order
// of no steps), every primitive is drawn in a flush of its own, in order.
class BatchedDrawing {
 public:
  // Needs the context current.
  explicit BatchedDrawing(DepthOrder order);

  // The whole frame: its clears, and its lines and discs in as few flushes as the depth orders.
  void drawFrame(const FrameRecord& frame);

  // A frame that drawsInParts and fitsOneFlush at spacing, in one flush, place p at depth step
  // p * spacing: its picture, which a later frame can be drawn over.
  void drawSpaced(const FrameRecord& frame, std::uint32_t spacing);

  // The frame's primitives in over at their steps, in one flush over the depths the buffer holds.
  void drawOver(const FrameRecord& frame, const OverLayers& over);

  // One flush orders every place the frame has, spacing steps each.
  bool fitsOneFlush(const FrameRecord& frame, std::uint32_t spacing = 1) const;

  // How many primitives one flush orders.
  int primitivesPerFlush() const { return capacity; }

  // Framebuffer pixels per window pixel (2 on a screen at twice the density): line widths and
  // stipple factors are given in window pixels, so they are drawn that many times wider.
  void setPixelScale(float scale) { pixelScale = scale; }

  // Whether each batch is handed to the driver as soon as it is made (the default).
  void setHandEachBatchOver(bool on) { handEachBatchOver = on; }

 private:
  struct Vertex {
    float x, y, z;
    float r, g, b, a;
  };
  enum class Kind { lines, triangles };
  // What one draw call shares. Triangles ignore width and stipple, so they share one batch.
  struct Batch {
    Kind kind;
    float width;
    bool stippled;
    int factor;
    std::uint16_t pattern;
    std::vector<Vertex> vertices;        // kept between frames with its capacity
    std::vector<std::uint32_t> indices;  // triangles only: three vertices each
    bool holds(Kind k, const DrawState& s) const;
  };

  // The primitive at depth step k since the depth was last cleared.
  void add(const RecordedPrimitive& p, int k);
  std::size_t batchFor(Kind kind, const DrawState& s);
  // The batch's last count vertices are a primitive just added. Keeps them and returns true, or,
  // if the batch already held the same vertices in this flush, moves those up to the new depth,
  // drops the new ones and returns false.
  bool keepUnlessRepeated(std::size_t batch, std::size_t count);
  void flush();
  static void applyState(const DrawState& s);

  DepthOrder depthOrder;
  bool ordered;  // a depth buffer keeps the order
  int capacity;
  int primitives = 0;        // added since the last flush
  bool depthCleared = true;  // the depth buffer holds nothing drawn since it was last cleared
  bool handEachBatchOver = true;
  float pixelScale = 1.0f;
  std::vector<Batch> batches;
  std::vector<Vec2> fan;  // one disc's fan, reused
  RepeatTable repeats;
};

}  // namespace kelpwise
