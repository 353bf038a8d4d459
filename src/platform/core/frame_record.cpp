// Frames kept as plain data, and which of them reach the window and how.
#include "platform/core/frame_record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace kelpwise {

namespace {

template <typename T>
bool sameBits(const T& l, const T& r) {
  return std::memcmp(&l, &r, sizeof(T)) == 0;
}

// The state calls a replay makes: each only where the target does not already hold the value, as
// bits, so that every recorded value is set exactly. Nothing is known of the target at first.
class StateSetter {
 public:
  explicit StateSetter(Graphics& target) : target(target) {}

  void color(const Color& c) {
    if (!colorKnown || !sameBits(set.color, c)) {
      target.color4f(c.r, c.g, c.b, c.a);
      set.color = c;
      colorKnown = true;
    }
  }
  void width(float w) {
    if (!widthKnown || !sameBits(set.width, w)) {
      target.lineWidth(w);
      set.width = w;
      widthKnown = true;
    }
  }
  void pattern(std::int32_t factor, std::uint16_t pattern) {
    if (!patternKnown || set.factor != factor || set.pattern != pattern) {
      target.lineStipple(factor, pattern);
      set.factor = factor;
      set.pattern = pattern;
      patternKnown = true;
    }
  }
  void stippled(std::uint16_t on) {
    if (!stippleKnown || set.stippled != on) {
      if (on != 0) {
        target.enableLineStipple();
      } else {
        target.disableLineStipple();
      }
      set.stippled = on;
      stippleKnown = true;
    }
  }
  void all(const DrawState& s) {
    color(s.color);
    width(s.width);
    pattern(s.factor, s.pattern);
    stippled(s.stippled);
  }

 private:
  Graphics& target;
  DrawState set;
  bool colorKnown = false;
  bool widthKnown = false;
  bool patternKnown = false;
  bool stippleKnown = false;
};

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

namespace {

void draw(const RecordedPrimitive& p, Graphics& target, StateSetter& setter) {
  switch (p.kind) {
    case RecordedPrimitive::clear:
      target.clearFrame(p.clearColor, p.clearDepth != 0);
      break;
    case RecordedPrimitive::line:
      setter.color(p.state.color);
      setter.width(p.state.width);
      setter.stippled(p.state.stippled);
      if (p.state.stippled != 0) {
        setter.pattern(p.state.factor, p.state.pattern);
      }
      target.strokeLine(p.a, p.b);
      break;
    case RecordedPrimitive::disc:
      setter.color(p.state.color);
      target.fillDisc(p.a, p.radius, p.segments);
      break;
    default:
      break;
  }
}

}  // namespace

void FrameRecord::replay(Graphics& target) const {
  StateSetter setter(target);
  for (const RecordedPrimitive& p : recorded) {
    draw(p, target, setter);
  }
  setter.all(state);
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

// Place p of the record (p >= 1 for a line or disc) is position p - 1 of target: the clear at
// place 0 takes none.
void FrameRecord::replayPart(PlacedGraphics& target, const Places& part, Part which,
                             PlaceShift shift) const {
  StateSetter setter(target);
  auto next = part.begin();
  std::size_t position = 0;  // target's next
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    const std::size_t place = i < shift.from ? i : i + shift.by;
    while (next != part.end() && *next < place) {
      ++next;
    }
    const bool inPart = next != part.end() && *next == place;
    if (inPart != (which == Part::only)) {
      continue;
    }
    if (recorded[i].kind != RecordedPrimitive::clear) {
      const std::size_t at = place - 1;
      if (at > position) {
        target.skipPlaces(at - position);
      }
      position = at + 1;
    }
    draw(recorded[i], target, setter);
  }
  setter.all(state);
}

void FrameRecord::handOver(FrameRecord& to) {
  recorded.swap(to.recorded);
  to.state = state;
}

void FrameRecord::copyTo(FrameRecord& to) const {
  to.recorded.assign(recorded.begin(), recorded.end());
  to.state = state;
}

namespace {

// A layer pays for itself only when it keeps most of a frame and enough to outweigh copying it:
// below these a frame is drawn whole.
// Measured at 4x: even near 500 kept; at most 0.77 of a whole frame's CPU from 630, 1/4 out.
constexpr std::size_t fewestKept = 700;
constexpr std::size_t mostLeftOutShare = 4;  // at most 1 / 4 of the primitives left out

// The clear at place 0 stays in the layer: drawn over it, it would wipe it.
bool worthALayer(const Places& leftOut, std::size_t primitives) {
  return !leftOut.empty() && leftOut.front() != 0 &&
         leftOut.size() * mostLeftOutShare <= primitives &&
         primitives - leftOut.size() >= fewestKept;
}

bool overlap(const Places& a, const Places& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) {
      return true;
    }
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

}  // namespace

void FramePresenter::setIconified(bool iconic) {
  if (iconified && !iconic) {
    forced = true;
  }
  iconified = iconic;
}

// A frame that differs from the layer's only at places left out of it is drawn over it. A second
// frame in a row that changes few primitives, some of them the same as the frame before changed,
// starts a new layer without both frames' changes: a drag changes the same primitives frame
// after frame. Anything else is drawn whole; the layer stays for a frame that fits it again (a
// drag whose point passes where a primitive drops out for a frame).
FramePresenter::Way FramePresenter::chooseWay(bool haveLayers) {
  // A forced frame is drawn whole, and a new layer starts no sooner than two frames later: after
  // a new size the window's buffers may take it only at the next swap.
  if (!haveLayers || forced || !drawing.drawsInParts()) {
    changedBeforeKnown = false;
    return Way::whole;
  }
  const bool sameCount = drawing.changedSince(shown, changed);
  Way chosen = Way::whole;
  if (layerKept && drawing.fitsLayer(layerFrame, leftOut, shift)) {
    chosen = Way::overLayer;
  } else {
    shift = PlaceShift{};
    const std::size_t primitives = drawing.size();
    if (sameCount && changedBeforeKnown && worthALayer(changed, primitives) &&
        worthALayer(changedBefore, primitives) && overlap(changed, changedBefore)) {
      merged.clear();
      std::set_union(changed.begin(), changed.end(), changedBefore.begin(), changedBefore.end(),
                     std::back_inserter(merged));
      if (worthALayer(merged, primitives)) {
        leftOut.swap(merged);
        chosen = Way::newLayer;
      }
    }
  }
  if (!sameCount) {
    changedBeforeKnown = false;
  } else if (!changed.empty()) {  // a frame presented unchanged ends no run
    changedBefore.swap(changed);
    changedBeforeKnown = true;
  }
  return chosen;
}

bool FramePresenter::present(Graphics& target, LayerDrawing* layers) {
  way = Way::notPresented;
  if (iconified) {
    return false;
  }
  if (!forced && drawing.startsWithFullClear() && drawing.sameAs(shown)) {
    return false;
  }
  way = chooseWay(layers != nullptr);
  if (way == Way::overLayer && !layers->drawOverLayer(drawing, leftOut, shift)) {
    way = Way::newLayer;  // the window's size changed under the layer
  }
  if (way == Way::newLayer) {
    layerKept = layers->buildLayer(drawing, leftOut);
    if (layerKept) {
      drawing.copyTo(layerFrame);
    } else {
      way = Way::whole;
    }
  }
  if (way == Way::whole) {
    // Drawn from the record, never by swapping an earlier back buffer in again: after a swap
    // its content is undefined.
    drawing.replay(target);
  }
  drawing.handOver(shown);
  forced = false;
  return true;
}

}  // namespace kelpwise
