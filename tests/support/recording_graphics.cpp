// A Graphics that records every call with its arguments.
#include "support/recording_graphics.h"

#include <ostream>

namespace kelpwise::calls {

namespace {
// Exact float equality on both coordinates: 0 and -0 match, while a NaN matches nothing, not even
// itself.
bool same(Vec2 l, Vec2 r) {
  return l.x == r.x && l.y == r.y;
}
std::ostream& operator<<(std::ostream& os, Vec2 v) {
  return os << '(' << v.x << ", " << v.y << ')';
}
}  // namespace

// Comparing two Calls goes through std::variant, which first checks that both hold the same
// alternative and only then uses the operator for that type.
bool operator==(const Color4f& l, const Color4f& r) {
  return l.r == r.r && l.g == r.g && l.b == r.b && l.a == r.a;
}
bool operator==(const LineWidth& l, const LineWidth& r) {
  return l.width == r.width;
}
bool operator==(const LineStipple& l, const LineStipple& r) {
  return l.factor == r.factor && l.pattern == r.pattern;
}
// There are no arguments to compare, so two of these are equal as soon as the variant finds the
// same alternative on both sides.
bool operator==(const EnableLineStipple&, const EnableLineStipple&) {
  return true;
}
bool operator==(const DisableLineStipple&, const DisableLineStipple&) {
  return true;
}
bool operator==(const ClearFrame& l, const ClearFrame& r) {
  return l.color.r == r.color.r && l.color.g == r.color.g && l.color.b == r.color.b &&
         l.color.a == r.color.a && l.clearDepth == r.clearDepth;
}
bool operator==(const StrokeLine& l, const StrokeLine& r) {
  return same(l.a, r.a) && same(l.b, r.b);
}
bool operator==(const FillDisc& l, const FillDisc& r) {
  return same(l.centre, r.centre) && l.radius == r.radius && l.segments == r.segments;
}

std::ostream& operator<<(std::ostream& os, const Call& call) {
  // Nine significant digits tell any two different floats apart, so values that fail the exact
  // comparison don't print alike. The precision stays set on the caller's stream afterwards.
  os.precision(9);
  // std::visit picks the overload for the alternative held. A new alternative in Call needs an
  // overload here, or the visit does not compile.
  struct Printer {
    std::ostream& os;
    void operator()(const Color4f& c) {
      os << "color4f(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
    }
    void operator()(const LineWidth& c) { os << "lineWidth(" << c.width << ')'; }
    void operator()(const LineStipple& c) {
      // The base is sticky on a stream, so it goes back to decimal, or later integers such as a
      // disc's segments would print in hex. Leading zeros are not padded: 0x00FF prints as 0xff.
      os << "lineStipple(" << c.factor << ", 0x" << std::hex << c.pattern << std::dec << ')';
    }
    void operator()(const EnableLineStipple&) { os << "enableLineStipple()"; }
    void operator()(const DisableLineStipple&) { os << "disableLineStipple()"; }
    void operator()(const ClearFrame& c) {
      os << "clearFrame(" << c.color.r << ", " << c.color.g << ", " << c.color.b << ", "
         << c.color.a << (c.clearDepth ? ", depth)" : ")");
    }
    void operator()(const StrokeLine& c) { os << "strokeLine" << c.a << c.b; }
    void operator()(const FillDisc& c) {
      os << "fillDisc" << c.centre << ' ' << c.radius << ' ' << c.segments;
    }
  };
  std::visit(Printer{os}, call);
  return os;
}

}  // namespace kelpwise::calls

namespace kelpwise {

// Like the other overrides, appends one entry, so the vector's order is the call order. The member
// named calls does not hide the namespace here, because a name before :: is looked up only among
// namespaces, types and templates.
void RecordingGraphics::color4f(float r, float g, float b, float a) {
  calls.push_back(calls::Color4f{r, g, b, a});
}
void RecordingGraphics::lineWidth(float width) {
  calls.push_back(calls::LineWidth{width});
}
void RecordingGraphics::lineStipple(int factor, std::uint16_t pattern) {
  calls.push_back(calls::LineStipple{factor, pattern});
}
// Recorded even if stippling is already on: no drawing state is tracked, so redundant calls show
// up in the sequence.
void RecordingGraphics::enableLineStipple() {
  calls.push_back(calls::EnableLineStipple{});
}
void RecordingGraphics::disableLineStipple() {
  calls.push_back(calls::DisableLineStipple{});
}
void RecordingGraphics::clearFrame(Color color, bool clearDepth) {
  calls.push_back(calls::ClearFrame{color, clearDepth});
}
void RecordingGraphics::strokeLine(Vec2 a, Vec2 b) {
  calls.push_back(calls::StrokeLine{a, b});
}
// Radius and segment count are kept as passed, with no clamping or rounding.
void RecordingGraphics::fillDisc(Vec2 centre, float radius, int segments) {
  calls.push_back(calls::FillDisc{centre, radius, segments});
}

}  // namespace kelpwise
