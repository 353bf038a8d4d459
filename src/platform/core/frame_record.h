// Frames kept as plain data, and the choice of which of them reach the window and how. A
// FrameRecord holds every clear, line and disc with the whole state it is drawn in, to tell a
// frame that is the same as the one on screen, where it differs, and to draw a recorded frame
// again, whole or in part; the FramePresenter presents a frame only when it differs from the one
// on screen, or when what is on screen may be gone whatever the frame, and draws it whole or, while
// a run of frames changes the same few primitives, as a kept layer of the others with those over
// it.
#pragma once

#include <cstddef>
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

// Places of primitives in a frame record, ascending: 0 is the frame's first primitive (its
// clear, in a frame that draws in parts).
using Places = std::vector<std::uint32_t>;

// A Graphics that orders the lines and discs it draws by their position among a frame's lines
// and discs, whatever the order of its calls: each takes the next position, and skipPlaces
// leaves positions empty, so a part of a frame drawn into it, the rest skipped, covers what that
// part covers in the whole frame.
class PlacedGraphics : public StateKeepingGraphics {
 public:
  virtual void skipPlaces(std::size_t count) = 0;
};

// Where a frame's places lie in an earlier frame that held `by` more primitives just before
// place `from`: places from `from` on lie `by` places later there.
struct PlaceShift {
  std::size_t from = SIZE_MAX;
  std::size_t by = 0;
};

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

  std::size_t size() const { return recorded.size(); }

  // The frame can be drawn in parts over one another: it starts with a full clear and clears
  // nowhere else, so every primitive after the first is a line or a disc.
  bool drawsInParts() const;

  // The places at which this frame differs from before, bit for bit, into changed; false when
  // the two do not hold the same number of primitives (changed is then left empty).
  bool changedSince(const FrameRecord& before, Places& changed) const;

  // This frame differs from layer, bit for bit, only at layer's places in leftOut, its places
  // lying there as shift says: with as many primitives, place by place; with fewer, those it
  // lacks all among leftOut. Finds such a shift, or false.
  bool fitsLayer(const FrameRecord& layer, const Places& leftOut, PlaceShift& shift) const;

  // For a frame that drawsInParts: replays, as replay does, either every primitive but those at
  // the places in part (the clear included), or only those, into target, with the places of
  // the others skipped. The clear takes no position in target: place 1 is its first. Places
  // in part, and positions in target, are the earlier frame's by shift.
  enum class Part { allBut, only };
  void replayPart(PlacedGraphics& target, const Places& part, Part which,
                  PlaceShift shift = PlaceShift{}) const;

  // to takes over this frame and its state; this one is left to record the next frame. Swaps
  // the lists, so neither allocates.
  void handOver(FrameRecord& to);

  // to becomes a copy of this frame and its state; allocates only when to held fewer
  // primitives.
  void copyTo(FrameRecord& to) const;

 private:
  RecordedPrimitive& add(std::uint32_t kind);

  std::vector<RecordedPrimitive> recorded;
};

// A drawing that keeps the primitives of a frame that do not change, drawn, from frame to frame,
// and presents a frame as that layer with the others drawn over it.
class LayerDrawing {
 public:
  virtual ~LayerDrawing() = default;
  // Draws every primitive of frame but those at the places left out into a new layer, kept, and
  // presents frame from it. False when no layer can be had: nothing is drawn.
  virtual bool buildLayer(const FrameRecord& frame, const Places& leftOut) = 0;
  // Presents frame as the kept layer with the primitives left out drawn over it; frame holds
  // what the layer was built from at every other place, its places lying there as shift says.
  // False when the layer no longer fits the window: nothing is drawn.
  virtual bool drawOverLayer(const FrameRecord& frame, const Places& leftOut, PlaceShift shift) = 0;
};

class FramePresenter {
 public:
  // How a frame reaches the window.
  enum class Way { notPresented, whole, overLayer, newLayer };

  // Where the application draws. It only records; present decides what reaches the window.
  Graphics& graphics() { return drawing; }

  void beginFrame() { drawing.beginFrame(); }

  // The window's picture may be gone or the wrong size (a new size, the window system asking
  // for it again, the window restored): the next frame is presented even if unchanged.
  void forceNextPresent() { forced = true; }

  // Nothing is presented while iconified; restoring forces the next present.
  void setIconified(bool iconic);

  // After the frame is drawn: true when it must be presented, having drawn it, which the caller
  // then flushes and swaps. Drawn whole, it is replayed into target; over a layer, target is
  // left untouched, as it is when nothing is presented. A frame that does not start with a full
  // clear draws over whatever the back buffer holds, so it is always presented. With layers, a
  // run of frames that change the same few primitives is drawn over a layer of the others.
  bool present(Graphics& target, LayerDrawing* layers = nullptr);

  // How the last frame was presented, or not.
  Way lastWay() const { return way; }

 private:
  Way chooseWay(bool haveLayers);

  FrameRecord drawing;
  FrameRecord shown;
  bool forced = true;  // nothing is on screen before the first frame
  bool iconified = false;
  Way way = Way::notPresented;
  // The places the frame changed since the one shown before it, and those the one shown
  // changed: their overlap tells a run of frames changing the same primitives.
  Places changed;
  Places changedBefore;
  bool changedBeforeKnown = false;
  // The layer holds layerFrame but for the places left out; a frame that differs from
  // layerFrame only there (or lacks some of those) is drawn over it, however many frames came
  // between.
  bool layerKept = false;
  FrameRecord layerFrame;
  Places leftOut;
  Places merged;  // reused to merge two sets of places
  PlaceShift shift;
};

}  // namespace kelpwise
