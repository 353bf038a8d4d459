// Frames kept as plain data.
#include "platform/core/frame_record.h"

#include <algorithm>
#include <cstring>

namespace kelpwise {

namespace {

template <typename T>
bool sameBits(const T& l, const T& r) {
  return std::memcmp(&l, &r, sizeof(T)) == 0;
}

// How many primitives from a and b on, up to most, are the same bit for bit. Compared a block
// at a time, which is several times faster than one primitive at a time over the long stretches
// two frames share; only the block that differs is looked through one by one.
std::size_t sameRun(const RecordedPrimitive* a, const RecordedPrimitive* b, std::size_t most) {
  constexpr std::size_t block = 64;
  std::size_t k = 0;
  while (k + block <= most && std::memcmp(a + k, b + k, block * sizeof(RecordedPrimitive)) == 0) {
    k += block;
  }
  while (k < most && sameBits(a[k], b[k])) {
    ++k;
  }
  return k;
}

}  // namespace

// Only the state a primitive depends on is kept, the rest zero, so that state which cannot show
// (a line width at a disc, a pattern while stippling is off, anything at a clear) makes no
// difference between frames.
RecordedPrimitive& FrameRecord::add(std::uint32_t kind) {
  RecordedPrimitive& p = recorded.emplace_back();
  p.state = DrawState{Color{0, 0, 0, 0}, 0, 0, 0, 0};
  p.kind = kind;
  if (kind == RecordedPrimitive::clear) {
    return p;
  }
  p.state.color = state.color;
  if (kind == RecordedPrimitive::disc) {
    return p;
  }
  p.state.width = state.width;
  p.state.stippled = state.stippled;
  if (state.stippled != 0) {
    p.state.factor = state.factor;
    p.state.pattern = state.pattern;
  }
  return p;
}

void FrameRecord::clearFrame(Color color, bool clearDepth) {
  clearsMidFrame = clearsMidFrame || !recorded.empty();
  RecordedPrimitive& p = add(RecordedPrimitive::clear);
  p.clearColor = color;
  p.clearDepth = clearDepth ? 1 : 0;
}

void FrameRecord::strokeLine(Vec2 a, Vec2 b) {
  RecordedPrimitive& p = add(RecordedPrimitive::line);
  p.a = a;
  p.b = b;
}

void FrameRecord::fillDisc(Vec2 centre, float radius, int segments) {
  RecordedPrimitive& p = add(RecordedPrimitive::disc);
  p.a = centre;
  p.radius = radius;
  p.segments = segments;
}

bool FrameRecord::sameAs(const FrameRecord& other) const {
  return recorded.size() == other.recorded.size() && sameBits(state, other.state) &&
         (recorded.empty() || std::memcmp(recorded.data(), other.recorded.data(),
                                          recorded.size() * sizeof(RecordedPrimitive)) == 0);
}

bool FrameRecord::startsWithFullClear() const {
  return !recorded.empty() && recorded.front().kind == RecordedPrimitive::clear &&
         recorded.front().clearDepth != 0;
}

bool FrameRecord::drawsInParts() const {
  return startsWithFullClear() && !clearsMidFrame;
}

// Kept places are matched as early as they can be (a kept place found later in this frame than a
// primitive equal to it would only leave fewer steps); the primitives between two matched places
// take the steps just above the earlier one's.
bool FrameRecord::fitsLayer(const FrameRecord& layer, const Places& leftOut, std::size_t steps,
                            std::size_t mostOver, OverLayers& over) const {
  over.clear();
  const std::size_t n = recorded.size();
  const std::size_t m = layer.recorded.size();
  if (n == 0 || m == 0 || !sameBits(recorded[0], layer.recorded[0]) || m * layerSpacing > steps) {
    return false;
  }
  auto nextLeftOut = leftOut.begin();
  std::size_t j = 1;        // the layer's next place
  std::size_t waiting = 0;  // primitives since the last kept place, in over without steps yet
  std::size_t below = 0;    // the first step free above the last kept place
  const auto giveSteps = [&](std::size_t above) {
    if (below + waiting > above) {
      return false;
    }
    for (std::size_t k = over.size() - waiting; k < over.size(); ++k) {
      over[k].step = static_cast<std::uint32_t>(below++);
    }
    waiting = 0;
    return true;
  };
  // j onto the layer's next kept place; leftOut ascends, so nextLeftOut never falls behind j.
  const auto skipLeftOut = [&] {
    while (j < m && nextLeftOut != leftOut.end() && *nextLeftOut == j) {
      ++j;
      ++nextLeftOut;
    }
  };
  for (std::size_t i = 1; i < n; ++i) {
    skipLeftOut();
    if (j < m && sameBits(recorded[i], layer.recorded[j])) {
      if (!giveSteps(j * layerSpacing)) {
        return false;
      }
      // The kept places after it up to the next left out, as far as both go on alike.
      const std::size_t keptEnd = nextLeftOut != leftOut.end() ? *nextLeftOut : m;
      const std::size_t alike = sameRun(recorded.data() + i + 1, layer.recorded.data() + j + 1,
                                        std::min(n - i, keptEnd - j) - 1);
      i += alike;
      j += alike;
      below = j * layerSpacing + 1;
      ++j;
    } else {
      if (over.size() == mostOver) {
        return false;
      }
      over.push_back(OverLayer{static_cast<std::uint32_t>(i), 0});
      ++waiting;
    }
  }
  skipLeftOut();
  return j == m && giveSteps(steps);
}

namespace {

// How long a run of changes may be, by how many primitives the two sides of a run may differ in
// length, how many primitives in a row must match again to end a run, and how many runs a local
// change has.
constexpr std::size_t mostRunLength = 512;
constexpr std::size_t mostImbalance = 32;
constexpr std::size_t matchingAgain = 8;
constexpr std::size_t mostRuns = 8;

}  // namespace

bool FrameRecord::localChangesSince(const FrameRecord& before, std::size_t margin,
                                    std::size_t endMargin, Places& changed) const {
  changed.clear();
  const std::vector<RecordedPrimitive>& a = recorded;
  const std::vector<RecordedPrimitive>& b = before.recorded;
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // From i and j on, both match for matchingAgain primitives, or both to their ends.
  const auto matchAgain = [&](std::size_t i, std::size_t j) {
    if (n - i != m - j && (n - i < matchingAgain || m - j < matchingAgain)) {
      return false;
    }
    for (std::size_t k = 0; k < matchingAgain && i + k < n; ++k) {
      if (!sameBits(a[i + k], b[j + k])) {
        return false;
      }
    }
    return true;
  };
  const auto widen = [&](std::size_t from, std::size_t to) {  // this frame's [from, to)
    const std::size_t before = to + margin >= n ? endMargin : margin;
    const std::size_t first = std::max<std::size_t>(1, from > before ? from - before : 0);
    const std::size_t end = std::min(n, to + margin);
    for (std::size_t place = std::max<std::size_t>(first, changed.empty() ? 0 : changed.back() + 1);
         place < end; ++place) {
      changed.push_back(static_cast<std::uint32_t>(place));
    }
  };
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t runs = 0;
  while (i < n || j < m) {
    const std::size_t alike =
        i < n && j < m ? sameRun(a.data() + i, b.data() + j, std::min(n - i, m - j)) : 0;
    if (alike > 0) {
      i += alike;
      j += alike;
      continue;
    }
    if (++runs > mostRuns) {
      return false;
    }
    // The nearest pair of places from which both match again: the run's longer side shortest
    // first, then its two sides' lengths closest.
    bool found = false;
    std::size_t di = 0;
    std::size_t dj = 0;
    for (std::size_t longer = 1; longer <= mostRunLength && !found; ++longer) {
      for (std::size_t e = 0; e <= 2 * mostImbalance && !found; ++e) {
        const std::size_t shorterBy = (e + 1) / 2;  // 0, 1, 1, 2, 2, ...
        if (shorterBy > longer) {
          break;
        }
        di = e % 2 == 0 ? longer - shorterBy : longer;  // this frame's side the shorter, or not
        dj = e % 2 == 0 ? longer : longer - shorterBy;
        found = i + di <= n && j + dj <= m && matchAgain(i + di, j + dj);
      }
    }
    if (!found) {
      return false;
    }
    widen(i, i + di);
    i += di;
    j += dj;
  }
  return !changed.empty() || runs > 0;
}

void FrameRecord::moveTo(FrameRecord& to) {
  recorded.swap(to.recorded);
  to.state = state;
  to.clearsMidFrame = clearsMidFrame;
}

void FrameRecord::copyTo(FrameRecord& to) const {
  to.recorded.assign(recorded.begin(), recorded.end());
  to.state = state;
  to.clearsMidFrame = clearsMidFrame;
}

}  // namespace kelpwise
