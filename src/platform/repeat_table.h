// A table of the primitives recorded since the last flush, to find one made again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelpwise {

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
  // Holds up to capacity primitives a flush.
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
};

template <typename SameVertices>
std::optional<VertexRange> RepeatTable::findOrRecord(std::uint64_t hash, VertexRange range,
                                                     SameVertices&& sameVertices) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots[i];
    if (slot.stamp != stamp) {
      slot = Slot{hash, stamp, range};
      return std::nullopt;
    }
    if (slot.hash == hash && slot.range.batch == range.batch && slot.range.count == range.count &&
        sameVertices(slot.range)) {
      return slot.range;
    }
  }
}

}  // namespace kelpwise
