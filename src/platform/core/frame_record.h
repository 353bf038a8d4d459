// A frame kept as plain data: every clear, line and disc the application drew, each with the
// whole state it is drawn in, to tell a frame that is the same as the one on screen, where it
// differs, and to draw it, whole or a set of its places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// A primitive of a frame drawn at a depth step of its own: its index in the frame, and the step.
struct OverLayer {
  std::uint32_t index;
  std::uint32_t step;
};
using OverLayers = std::vector<OverLayer>;

// The depth step of each place of a frame's picture, ascending (the clear's, at place 0, unused):
// a later frame's primitives between two kept places are drawn at steps between theirs.
using Steps = std::vector<std::uint32_t>;

class PieceStore;

// Records what the application draws into it; draws nothing itself. The frame is a list of
// pieces: a stretch drawn outside any piece is the frame's own, and a piece the application
// names by a key (beginPiece) is kept in a store that the frames copied from this one share, so
// that the next frame whose piece has the same key and starting state holds the same primitives
// without drawing them again, and frames that share a piece compare without looking into it.
// Lists and pieces are reused from frame to frame, so recording allocates nothing once it has
// held the longest frame. The state persists across frames, as OpenGL's does.
class FrameRecord : public Graphics {
 public:
  FrameRecord();
  ~FrameRecord() override;
  FrameRecord(const FrameRecord&) = delete;
  FrameRecord& operator=(const FrameRecord&) = delete;

  void color4f(float r, float g, float b, float a) override { state.color = Color{r, g, b, a}; }
  void lineWidth(float width) override { state.width = width; }
  void lineStipple(int factor, std::uint16_t pattern) override {
    state.factor = factor;
    state.pattern = pattern;
  }
  void enableLineStipple() override { state.stippled = 1; }
  void disableLineStipple() override { state.stippled = 0; }
  void clearFrame(Color color, bool clearDepth) override;
  void strokeLine(Vec2 a, Vec2 b) override;
  void fillDisc(Vec2 centre, float radius, int segments) override;

  // A piece the frame before held with the same key bytes, begun in the same state, is taken
  // over whole, with the state it left: false, and nothing of it is drawn. Otherwise true, and
  // what is drawn up to endPiece is kept as the piece of that key. Pieces do not nest: one begun
  // inside another is part of it.
  bool beginPiece(const void* key, std::size_t bytes) override;
  void endPiece() override;

  // Forgets the primitives for the next frame, which takes over the pieces of this one only
  // with takeOver; the state stays as the calls left it.
  void beginFrame(bool takeOver = true);

  std::size_t size() const { return count; }
  // How many of the frame's pieces it took over from the frame before.
  std::size_t takenOver() const { return piecesTakenOver; }
  // The primitive at a place; place < size().
  const RecordedPrimitive& at(std::size_t place) const;
  // The state the frame's calls left, which the next frame starts from.
  const DrawState& endState() const { return state; }

  // The same primitives in the same states, and the same state left at the end, bit for bit: a
  // zero of the other sign or another NaN is a difference. A frame's picture and the state it
  // leaves depend on nothing else.
  bool sameAs(const FrameRecord& other) const;

  // The frame's first primitive clears colour and depth, so nothing of an earlier picture shows.
  bool startsWithFullClear() const;

  // The frame can be drawn in parts over one another: it starts with a full clear and clears
  // nowhere else, so every primitive after the first is a line or a disc.
  bool drawsInParts() const;

  // This frame holds every place of layer not in leftOut, bit for bit and in the same order
  // (the clear at place 0 among them), with others of its own anywhere between them: those go
  // into over in order, with ascending depth steps between the layerSteps of the kept places
  // around them and below steps; with frameSteps, that becomes the step of each of its places.
  // False when a kept place is missing or changed, when more than mostOver would be drawn over,
  // or when the steps between two kept places do not suffice. With stillLeftOut, a place left
  // out that this frame holds as it was, where it comes, is kept like the others; the places
  // left out after all go into stillLeftOut.
  bool fitsLayer(const FrameRecord& layer, const Steps& layerSteps, const Places& leftOut,
                 std::size_t steps, std::size_t mostOver, OverLayers& over,
                 Steps* frameSteps = nullptr, Places* stillLeftOut = nullptr) const;

  // The places of this frame, its first place aside, not in a piece that next took over from
  // the frame before it, into places: all that may be gone or changed in next, where this frame
  // is that frame or one that holds the same pieces.
  void placesNotTakenOverBy(const FrameRecord& next, Places& places) const;

  // draw(primitive) for each primitive, in the frame's order.
  template <typename Draw>
  void forEach(Draw&& draw) const;

  // For each primitive of a frame that drawsInParts whose place is in places, or, with inPlaces
  // false, is not: draw(primitive, place), in the frame's order.
  template <typename Draw>
  void forEachPlaced(const Places& places, bool inPlaces, Draw&& draw) const;

  // to becomes a copy of this frame and its state, sharing its pieces; this one keeps them for
  // the next frame recorded into it. Allocates only when to held a shorter frame.
  void copyTo(FrameRecord& to) const;

 private:
  // A stretch of the frame: its own primitives, or a piece in the store.
  struct Piece {
    std::uint32_t first;   // the place of its first primitive
    std::uint32_t count;   // of primitives
    std::uint32_t stored;  // its place in the store, or own
    std::uint32_t ownAt;   // for its own: where its primitives start in `own`
    std::uint32_t keyAt;   // where its key starts in keys
    std::uint32_t keyBytes;
    bool takenOver;  // from the frame before, not drawn afresh
  };
  static constexpr std::uint32_t ownPrimitives = 0xFFFFFFFFu;

  // The primitives of the piece holding a place, from that place on, and how many follow in it.
  struct Stretch {
    const RecordedPrimitive* data;
    std::size_t length;
    std::uint32_t stored;  // as Piece::stored
    std::size_t offset;    // of the place in the piece
  };
  std::size_t pieceAt(std::size_t place) const;
  Stretch stretchAt(std::size_t place) const;
  const RecordedPrimitive* primitivesOf(const Piece& piece) const;
  // How many primitives from place i of a and j of b on, up to most, are the same bit for bit.
  static std::size_t sameRun(const FrameRecord& a, std::size_t i, const FrameRecord& b,
                             std::size_t j, std::size_t most);
  RecordedPrimitive& add(std::uint32_t kind);
  void release(std::vector<Piece>& list);
  void takeOver(const Piece& piece, const unsigned char* key, std::size_t bytes);

  DrawState state;
  std::shared_ptr<PieceStore> store;
  std::vector<Piece> pieces;
  std::vector<RecordedPrimitive> own;
  std::vector<unsigned char> keys;
  std::size_t count = 0;
  bool clearsMidFrame = false;  // a clear after the frame's first primitive
  // A piece is being drawn (the last of pieces), begun in openedIn; pieces begun inside it.
  bool pieceOpen = false;
  std::size_t nested = 0;
  DrawState openedIn;
  // The frame before, whose pieces the next beginPiece looks among from lookFrom on.
  std::vector<Piece> lastFrame;
  std::vector<unsigned char> lastFrameKeys;
  std::size_t lookFrom = 0;
  std::size_t piecesTakenOver = 0;
  mutable std::size_t lastLooked = 0;  // the piece pieceAt found last
};

template <typename Draw>
void FrameRecord::forEach(Draw&& draw) const {
  for (const Piece& piece : pieces) {
    const RecordedPrimitive* p = primitivesOf(piece);
    for (std::uint32_t k = 0; k < piece.count; ++k) {
      draw(p[k]);
    }
  }
}

template <typename Draw>
void FrameRecord::forEachPlaced(const Places& places, bool inPlaces, Draw&& draw) const {
  auto next = places.begin();
  std::size_t place = 0;
  forEach([&](const RecordedPrimitive& p) {
    while (next != places.end() && *next < place) {
      ++next;
    }
    if ((next != places.end() && *next == place) == inPlaces) {
      draw(p, place);
    }
    ++place;
  });
}

}  // namespace kelpwise
