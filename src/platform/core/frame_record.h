// Frames kept as plain data, and the choice of which of them reach the window. A FrameRecord holds
// every clear, line and disc with the whole state it is drawn in, to tell a frame that is the same
// as the one on screen and to draw a recorded frame again; the FramePresenter presents a frame only
// when it differs from the one on screen, or when what is on screen may be gone whatever the
// frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/graphics.h"

namespace kelpwise {

// One clear, line or disc with the state it is drawn in, as far as it depends on it: a line on
// all of it (the factor and pattern only while stippled), a disc on the colour, a clear on none.
// Fields and state a kind does not use stay zero.
struct RecordedPrimitive {
  enum Kind : std::uint32_t { clear, line, disc };
  std::uint32_t kind;
  DrawState state;
  Color clearColor;
  std::uint32_t clearDepth;  // 1 or 0
  Vec2 a;                    // the line's start, the disc's centre
  Vec2 b;                    // the line's end
  float radius;
  std::int32_t segments;
};

// Frames compare as bytes, so it may hold no padding, whose bytes are undefined.
static_assert(sizeof(RecordedPrimitive) ==
              4 + sizeof(DrawState) + sizeof(Color) + 4 + 2 * sizeof(Vec2) + 4 + 4);

// Records what the application draws into it; draws nothing itself. The list is reused from
// frame to frame, so recording allocates nothing once it has held the longest frame. The state
// persists across frames, as OpenGL's does.
class FrameRecord : public StateKeepingGraphics {
 public:
  void clearFrame(Color color, bool clearDepth) override;
  void strokeLine(Vec2 a, Vec2 b) override;
  void fillDisc(Vec2 centre, float radius, int segments) override;

  // Forgets the primitives for the next frame; the state stays as the calls left it.
  void beginFrame() { recorded.clear(); }

  // The same primitives in the same states, and the same state left at the end, bit for bit: a
  // zero of the other sign or another NaN is a difference. A frame's picture and the state it
  // leaves depend on nothing else.
  bool sameAs(const FrameRecord& other) const;

  // The frame's first primitive clears colour and depth, so nothing of an earlier picture shows.
  bool startsWithFullClear() const;

  // Makes the calls that draw every primitive in the state it was recorded in, whatever state
  // target is in, and leave target in the state this frame's calls left. A state call is made
  // only where the value changes.
  void replay(Graphics& target) const;

  // to takes over this frame and its state; this one is left to record the next frame. Swaps
  // the lists, so neither allocates.
  void handOver(FrameRecord& to);

 private:
  RecordedPrimitive& add(std::uint32_t kind);

  std::vector<RecordedPrimitive> recorded;
};

class FramePresenter {
 public:
  // Where the application draws. It only records; present decides what reaches the window.
  Graphics& graphics() { return drawing; }

  void beginFrame() { drawing.beginFrame(); }

  // The window's picture may be gone or the wrong size (a new size, the window system asking
  // for it again, the window restored): the next frame is presented even if unchanged.
  void forceNextPresent() { forced = true; }

  // Nothing is presented while iconified; restoring forces the next present.
  void setIconified(bool iconic);

  // After the frame is drawn: true when it must be presented, having replayed it into target,
  // which the caller then flushes and swaps. False leaves target untouched. A frame that does
  // not start with a full clear draws over whatever the back buffer holds, so it is always
  // presented.
  bool present(Graphics& target);

 private:
  FrameRecord drawing;
  FrameRecord shown;
  bool forced = true;  // nothing is on screen before the first frame
  bool iconified = false;
};

}  // namespace kelpwise
