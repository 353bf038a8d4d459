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
  if (!startsWithFullClear()) {
    return false;
  }
  for (std::size_t i = 1; i < recorded.size(); ++i) {
    if (recorded[i].kind == RecordedPrimitive::clear) {
      return false;
    }
  }
  return true;
}

bool FrameRecord::changedSince(const FrameRecord& before, Places& changed) const {
  changed.clear();
  if (recorded.size() != before.recorded.size()) {
    return false;
  }
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    if (!sameBits(recorded[i], before.recorded[i])) {
      changed.push_back(static_cast<std::uint32_t>(i));
    }
  }
  return true;
}

bool FrameRecord::fitsLayer(const FrameRecord& layer, const Places& leftOut,
                            PlaceShift& shift) const {
  const std::size_t n = recorded.size();
  const std::size_t m = layer.recorded.size();
  if (n > m || m - n > leftOut.size()) {
    return false;
  }
  const std::size_t by = m - n;
  const auto isLeftOut = [&](std::size_t place) {
    return std::binary_search(leftOut.begin(), leftOut.end(), place);
  };
  // The longest run of places from the start that match layer's at the same places, and the
  // longest from the end that match them `by` places later.
  std::size_t prefix = 0;
  while (prefix < n && (isLeftOut(prefix) || sameBits(recorded[prefix], layer.recorded[prefix]))) {
    ++prefix;
  }
  if (by == 0) {
    shift = PlaceShift{};
    return prefix == n;
  }
  std::size_t suffix = n;  // where it starts
  while (suffix > 0 && (isLeftOut(suffix - 1 + by) ||
                        sameBits(recorded[suffix - 1], layer.recorded[suffix - 1 + by]))) {
    --suffix;
  }
  for (std::size_t from = suffix; from <= prefix; ++from) {
    bool gapLeftOut = true;
    for (std::size_t place = from; place < from + by && gapLeftOut; ++place) {
      gapLeftOut = isLeftOut(place);
    }
    if (gapLeftOut) {
      shift = PlaceShift{from, by};
      return true;
    }
  }
  return false;
}

void FrameRecord::moveTo(FrameRecord& to) {
  recorded.swap(to.recorded);
  to.state = state;
}

void FrameRecord::copyTo(FrameRecord& to) const {
  to.recorded.assign(recorded.begin(), recorded.end());
  to.state = state;
}

}  // namespace kelpwise
