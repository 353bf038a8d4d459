// A Graphics that records every call with its arguments, for tests that assert call sequences.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <variant>
#include <vector>

#include "platform/core/graphics.h"

namespace kelpwise::calls {

// The call records are aggregates that the recorder fills by position, so reordering members of
// the same type would swap arguments without a compile error.
struct Color4f {
  float r, g, b, a;
};
struct LineWidth {
  float width;
};
struct LineStipple {
  int factor;
  std::uint16_t pattern;
};
// Empty because the type itself is the whole record: which alternative the variant holds says
// which call was made.
struct EnableLineStipple {};
struct DisableLineStipple {};
struct ClearFrame {
  Color color;
  bool clearDepth;
};
struct StrokeLine {
  Vec2 a, b;
};
struct FillDisc {
  Vec2 centre;
  float radius;
  int segments;
};

using Call = std::variant<Color4f, LineWidth, LineStipple, EnableLineStipple, DisableLineStipple,
                          ClearFrame, StrokeLine, FillDisc>;

// Exact comparison: the recorded coordinates are the values the application computed.
bool operator==(const Color4f& l, const Color4f& r);
// These operators sit in the namespace of the types they compare, so that argument-dependent
// lookup finds them from inside std::variant and std::vector when whole sequences are compared.
bool operator==(const LineWidth& l, const LineWidth& r);
bool operator==(const LineStipple& l, const LineStipple& r);
bool operator==(const EnableLineStipple&, const EnableLineStipple&);
bool operator==(const DisableLineStipple&, const DisableLineStipple&);
bool operator==(const ClearFrame& l, const ClearFrame& r);
bool operator==(const StrokeLine& l, const StrokeLine& r);
bool operator==(const FillDisc& l, const FillDisc& r);

// Readable output for test failures.
std::ostream& operator<<(std::ostream& os, const Call& call);

}  // namespace kelpwise::calls

namespace kelpwise {

// Stands in where a Graphics is expected and draws nothing, so it needs no window or context.
class RecordingGraphics : public Graphics {
 public:
  // One entry per call, oldest first. The class only appends, so a test interested in just the
  // later calls has to clear it in between.
  std::vector<calls::Call> calls;

  void color4f(float r, float g, float b, float a) override;
  void lineWidth(float width) override;
  void lineStipple(int factor, std::uint16_t pattern) override;
  void enableLineStipple() override;
  void disableLineStipple() override;
  void clearFrame(Color color, bool clearDepth) override;
  void strokeLine(Vec2 a, Vec2 b) override;
  void fillDisc(Vec2 centre, float radius, int segments) override;
};

}  // namespace kelpwise
