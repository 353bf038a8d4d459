// Frames kept as plain data.
#include "platform/core/frame_record.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/core/frame_tuning.h"

namespace kelpwise {

namespace {

template <typename T>
bool sameBits(const T& l, const T& r) {
  return std::memcmp(&l, &r, sizeof(T)) == 0;
}

// How many primitives from a and b on, up to most, are the same bit for bit. Compared a block
// at a time, which is several times faster than one primitive at a time over the long stretches
// two frames share; only the block that differs is looked through one by one.
std::size_t sameRunOf(const RecordedPrimitive* a, const RecordedPrimitive* b, std::size_t most) {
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

// The smallest c with 2^c >= n, for n >= 1.
std::size_t sizeClass(std::size_t n) {
  std::size_t c = 0;
  while ((std::size_t{1} << c) < n) {
    ++c;
  }
  return c;
}

}  // namespace

// Pieces kept for the frames that hold them, each kept as long as one does. Their lists are
// kept by the power of two of their capacity for the next piece that fits, so that once the
// longest pieces have been held none allocates.
class PieceStore {
 public:
  struct Piece {
    std::vector<RecordedPrimitive> primitives;
    DrawState began;      // the state it was drawn from
    DrawState left;       // and the state it left
    bool clears = false;  // a clear but at its first place
    bool startsWithClear = false;
    std::uint32_t holders = 0;
  };

  std::uint32_t keep(const RecordedPrimitive* p, std::size_t n, const DrawState& began,
                     const DrawState& left) {
    const std::uint32_t at = unusedFor(n);
    Piece& piece = pieces[at];
    piece.primitives.assign(p, p + n);
    piece.began = began;
    piece.left = left;
    piece.startsWithClear = n > 0 && p[0].kind == RecordedPrimitive::clear;
    piece.clears = std::any_of(p + (n > 0 ? 1 : 0), p + n, [](const RecordedPrimitive& q) {
      return q.kind == RecordedPrimitive::clear;
    });
    piece.holders = 1;
    return at;
  }
  void hold(std::uint32_t at) { ++pieces[at].holders; }
  void release(std::uint32_t at) {
    Piece& piece = pieces[at];
    if (--piece.holders == 0) {
      unused[sizeClass(piece.primitives.capacity())].push_back(at);
    }
  }
  const Piece& operator[](std::uint32_t at) const { return pieces[at]; }

 private:
  std::uint32_t unusedFor(std::size_t n) {
    const std::size_t c = sizeClass(std::max<std::size_t>(n, 1));
    for (std::size_t k = c; k < unused.size(); ++k) {
      if (!unused[k].empty()) {
        const std::uint32_t at = unused[k].back();
        unused[k].pop_back();
        return at;
      }
    }
    if (unused.size() <= c) {
      unused.resize(c + 1);
    }
    pieces.emplace_back().primitives.reserve(std::size_t{1} << c);
    return static_cast<std::uint32_t>(pieces.size() - 1);
  }

  std::deque<Piece> pieces;  // a deque, so that a piece does not move as more are kept
  std::vector<std::vector<std::uint32_t>> unused;
};

FrameRecord::FrameRecord() : store(std::make_shared<PieceStore>()) {}

FrameRecord::~FrameRecord() {
  release(pieces);
  release(lastFrame);
}

void FrameRecord::release(std::vector<Piece>& list) {
  for (const Piece& piece : list) {
    if (piece.stored != ownPrimitives) {
      store->release(piece.stored);
    }
  }
  list.clear();
}

void FrameRecord::beginFrame(bool takeOver) {
  release(lastFrame);
  lastFrame.swap(pieces);
  lastFrameKeys.swap(keys);
  if (!takeOver) {
    release(lastFrame);
  }
  keys.clear();
  own.clear();
  count = 0;
  clearsMidFrame = false;
  pieceOpen = false;
  nested = 0;
  lookFrom = 0;
  piecesTakenOver = 0;
}

// Only the state a primitive depends on is kept, the rest zero, so that state which cannot show
// (a line width at a disc, a pattern while stippling is off, anything at a clear) makes no
// difference between frames. A primitive outside a piece goes into the frame's own stretch.
RecordedPrimitive& FrameRecord::add(std::uint32_t kind) {
  if (pieces.empty() || pieces.back().stored != ownPrimitives) {
    pieces.push_back(Piece{static_cast<std::uint32_t>(count), 0, ownPrimitives,
                           static_cast<std::uint32_t>(own.size()),
                           static_cast<std::uint32_t>(keys.size()), 0, false});
  }
  ++pieces.back().count;
  ++count;
  RecordedPrimitive& p = own.emplace_back();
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
  clearsMidFrame = clearsMidFrame || count > 0;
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

// The frame before's pieces are looked among in their order, so a frame drawn in the same
// pieces as the one before finds each at the first look.
bool FrameRecord::beginPiece(const void* key, std::size_t bytes) {
  if (pieceOpen) {
    ++nested;
    return true;
  }
  const auto* k = static_cast<const unsigned char*>(key);
  const std::size_t end = std::min(lastFrame.size(), lookFrom + tuning::piecesLookedAmong);
  for (std::size_t c = lookFrom; c < end; ++c) {
    const Piece& p = lastFrame[c];
    if (p.stored != ownPrimitives && p.keyBytes == bytes &&
        (bytes == 0 || std::memcmp(lastFrameKeys.data() + p.keyAt, k, bytes) == 0) &&
        sameBits((*store)[p.stored].began, state)) {
      lookFrom = c + 1;
      takeOver(p, k, bytes);
      return false;
    }
  }
  pieces.push_back(Piece{
      static_cast<std::uint32_t>(count), 0, ownPrimitives, static_cast<std::uint32_t>(own.size()),
      static_cast<std::uint32_t>(keys.size()), static_cast<std::uint32_t>(bytes), false});
  keys.insert(keys.end(), k, k + bytes);
  pieceOpen = true;
  openedIn = state;
  return true;
}

void FrameRecord::takeOver(const Piece& piece, const unsigned char* key, std::size_t bytes) {
  const PieceStore::Piece& kept = (*store)[piece.stored];
  store->hold(piece.stored);
  clearsMidFrame = clearsMidFrame || kept.clears || (count > 0 && kept.startsWithClear);
  pieces.push_back(Piece{static_cast<std::uint32_t>(count), piece.count, piece.stored, 0,
                         static_cast<std::uint32_t>(keys.size()), static_cast<std::uint32_t>(bytes),
                         true});
  keys.insert(keys.end(), key, key + bytes);
  count += piece.count;
  state = kept.left;
  ++piecesTakenOver;
}

void FrameRecord::endPiece() {
  if (nested > 0) {
    --nested;
    return;
  }
  if (!pieceOpen) {
    return;
  }
  pieceOpen = false;
  Piece& piece = pieces.back();  // nothing but its own primitives came after it
  piece.stored = store->keep(own.data() + piece.ownAt, piece.count, openedIn, state);
  own.resize(piece.ownAt);
}

// The last piece beginning at or before the place: one without primitives is never it, as the
// piece after it begins at the same place. Most lookups are at or just after the last.
std::size_t FrameRecord::pieceAt(std::size_t place) const {
  const auto holds = [&](std::size_t k) {
    return k < pieces.size() && pieces[k].first <= place &&
           place < pieces[k].first + pieces[k].count;
  };
  if (holds(lastLooked)) {
    return lastLooked;
  }
  if (holds(lastLooked + 1)) {
    return ++lastLooked;
  }
  const auto after =
      std::upper_bound(pieces.begin(), pieces.end(), place,
                       [](std::size_t p, const Piece& piece) { return p < piece.first; });
  lastLooked = static_cast<std::size_t>(after - pieces.begin()) - 1;
  return lastLooked;
}

const RecordedPrimitive* FrameRecord::primitivesOf(const Piece& piece) const {
  return piece.stored == ownPrimitives ? own.data() + piece.ownAt
                                       : (*store)[piece.stored].primitives.data();
}

FrameRecord::Stretch FrameRecord::stretchAt(std::size_t place) const {
  const Piece& piece = pieces[pieceAt(place)];
  const std::size_t offset = place - piece.first;
  return Stretch{primitivesOf(piece) + offset, piece.count - offset, piece.stored, offset};
}

const RecordedPrimitive& FrameRecord::at(std::size_t place) const {
  return *stretchAt(place).data;
}

// A piece that both hold from the same place in it on is the same without looking.
std::size_t FrameRecord::sameRun(const FrameRecord& a, std::size_t i, const FrameRecord& b,
                                 std::size_t j, std::size_t most) {
  const bool oneStore = a.store == b.store;
  std::size_t k = 0;
  while (k < most) {
    const Stretch sa = a.stretchAt(i + k);
    const Stretch sb = b.stretchAt(j + k);
    const std::size_t length = std::min({sa.length, sb.length, most - k});
    if (oneStore && sa.stored != ownPrimitives && sa.stored == sb.stored &&
        sa.offset == sb.offset) {
      k += length;
      continue;
    }
    const std::size_t alike = sameRunOf(sa.data, sb.data, length);
    k += alike;
    if (alike < length) {
      break;
    }
  }
  return k;
}

bool FrameRecord::sameAs(const FrameRecord& other) const {
  return count == other.count && sameBits(state, other.state) &&
         sameRun(*this, 0, other, 0, count) == count;
}

bool FrameRecord::startsWithFullClear() const {
  return count > 0 && at(0).kind == RecordedPrimitive::clear && at(0).clearDepth != 0;
}

bool FrameRecord::drawsInParts() const {
  return startsWithFullClear() && !clearsMidFrame;
}

// Kept places are matched as early as they can be (a kept place found later in this frame than a
// primitive equal to it would only leave fewer steps); the primitives between two matched places
// take the steps just above the earlier one's.
bool FrameRecord::fitsLayer(const FrameRecord& layer, const Steps& layerSteps,
                            const Places& leftOut, std::size_t steps, std::size_t mostOver,
                            OverLayers& over, Steps* frameSteps, Places* stillLeftOut) const {
  over.clear();
  if (stillLeftOut != nullptr) {
    stillLeftOut->clear();
  }
  const std::size_t n = count;
  const std::size_t m = layer.count;
  if (n == 0 || m == 0 || layerSteps.size() != m || layerSteps.back() >= steps ||
      !sameBits(at(0), layer.at(0))) {
    return false;
  }
  if (frameSteps != nullptr) {
    frameSteps->resize(n);
    (*frameSteps)[0] = 0;
  }
  auto nextLeftOut = leftOut.begin();
  std::size_t j = 1;        // the layer's next place
  std::size_t waiting = 0;  // primitives since the last kept place, in over without steps yet
  std::size_t below = 1;    // the first step free above the last kept place
  const auto giveSteps = [&](std::size_t above) {
    if (below + waiting > above) {
      return false;
    }
    for (std::size_t k = over.size() - waiting; k < over.size(); ++k) {
      over[k].step = static_cast<std::uint32_t>(below++);
      if (frameSteps != nullptr) {
        (*frameSteps)[over[k].index] = over[k].step;
      }
    }
    waiting = 0;
    return true;
  };
  // j past the layer's left-out places at it; leftOut ascends, so nextLeftOut never falls behind
  // j. With stillLeftOut, one that holds next (this frame's primitive at hand) stops it, to be
  // kept as if it were not left out.
  const auto skipLeftOut = [&](const RecordedPrimitive* next) {
    while (j < m && nextLeftOut != leftOut.end() && *nextLeftOut == j) {
      if (stillLeftOut != nullptr && next != nullptr && sameBits(*next, layer.at(j))) {
        return;
      }
      if (stillLeftOut != nullptr) {
        stillLeftOut->push_back(static_cast<std::uint32_t>(j));
      }
      ++j;
      ++nextLeftOut;
    }
  };
  for (std::size_t i = 1; i < n; ++i) {
    const RecordedPrimitive& here = at(i);
    skipLeftOut(&here);
    if (j < m && sameBits(here, layer.at(j))) {
      if (!giveSteps(layerSteps[j])) {
        return false;
      }
      if (nextLeftOut != leftOut.end() && *nextLeftOut == j) {
        ++nextLeftOut;  // left out, and kept after all
      }
      // The kept places after it up to the next left out, as far as both go on alike.
      const std::size_t keptEnd = nextLeftOut != leftOut.end() ? *nextLeftOut : m;
      const std::size_t alike =
          sameRun(*this, i + 1, layer, j + 1, std::min(n - i, keptEnd - j) - 1);
      if (frameSteps != nullptr) {
        std::copy(layerSteps.begin() + static_cast<std::ptrdiff_t>(j),
                  layerSteps.begin() + static_cast<std::ptrdiff_t>(j + alike + 1),
                  frameSteps->begin() + static_cast<std::ptrdiff_t>(i));
      }
      i += alike;
      j += alike;
      below = layerSteps[j] + 1;
      ++j;
    } else {
      if (over.size() == mostOver) {
        return false;
      }
      over.push_back(OverLayer{static_cast<std::uint32_t>(i), 0});
      ++waiting;
    }
  }
  skipLeftOut(nullptr);
  return j == m && giveSteps(steps);
}

// next takes pieces over in the order they came, so one pass through both finds them.
void FrameRecord::placesNotTakenOverBy(const FrameRecord& next, Places& places) const {
  places.clear();
  auto taken = next.pieces.begin();
  const auto nextTaken = [&] {
    while (taken != next.pieces.end() && !taken->takenOver) {
      ++taken;
    }
  };
  nextTaken();
  for (const Piece& piece : pieces) {
    if (piece.stored != ownPrimitives && taken != next.pieces.end() &&
        taken->stored == piece.stored && store == next.store) {
      ++taken;
      nextTaken();
      continue;
    }
    for (std::uint32_t place = std::max<std::uint32_t>(piece.first, 1);
         place < piece.first + piece.count; ++place) {
      places.push_back(place);
    }
  }
}

void FrameRecord::copyTo(FrameRecord& to) const {
  if (&to == this) {
    return;
  }
  to.release(to.pieces);
  to.release(to.lastFrame);
  to.store = store;
  to.pieces = pieces;
  for (const Piece& piece : pieces) {
    if (piece.stored != ownPrimitives) {
      store->hold(piece.stored);
    }
  }
  to.own = own;
  to.keys = keys;
  to.count = count;
  to.state = state;
  to.clearsMidFrame = clearsMidFrame;
  to.pieceOpen = false;
  to.nested = 0;
  to.lookFrom = 0;
  to.lastLooked = 0;
  to.piecesTakenOver = piecesTakenOver;
}

}  // namespace kelpwise
