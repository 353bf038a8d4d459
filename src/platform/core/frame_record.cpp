// Frames kept as plain data, and which of them reach the window.
#include "platform/core/frame_record.h"

#include <cstring>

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

void FrameRecord::replay(Graphics& target) const {
  StateSetter setter(target);
  for (const RecordedPrimitive& p : recorded) {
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
  setter.all(state);
}

void FrameRecord::handOver(FrameRecord& to) {
  recorded.swap(to.recorded);
  to.state = state;
}

void FramePresenter::setIconified(bool iconic) {
  if (iconified && !iconic) {
    forced = true;
  }
  iconified = iconic;
}

bool FramePresenter::present(Graphics& target) {
  if (iconified) {
    return false;
  }
  if (!forced && drawing.startsWithFullClear() && drawing.sameAs(shown)) {
    return false;
  }
  // Drawn from the record, never by swapping an earlier back buffer in again: after a swap its
  // content is undefined.
  drawing.replay(target);
  drawing.handOver(shown);
  forced = false;
  return true;
}

}  // namespace kelpwise
