// A table of the primitives recorded since the last flush.
#include "platform/repeat_table.h"

#include <algorithm>

namespace kelpwise {

RepeatTable::RepeatTable(int capacity) {
  std::size_t size = 2;
  while (size < 2 * static_cast<std::size_t>(std::max(capacity, 1))) {
    size *= 2;
  }
  slots.assign(size, Slot{0, 0, VertexRange{0, 0, 0}});
}

void RepeatTable::clear() {
  if (++stamp == 0) {  // after four billion flushes: empty the slots for real
    std::fill(slots.begin(), slots.end(), Slot{0, 0, VertexRange{0, 0, 0}});
    stamp = 1;
  }
}

}  // namespace kelpwise
