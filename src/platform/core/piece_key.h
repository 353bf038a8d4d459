// The key of a piece of the frame: the bytes of everything the piece is drawn from, for a
// Graphics that keeps pieces to tell one it holds already (Graphics::beginPiece).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/vec2.h"
#include "platform/core/graphics.h"

namespace kelpwise {

// Values are added field by field, so that no padding byte, whose value is undefined, is part
// of it. The list is reused from piece to piece.
class PieceKey {
 public:
  void clear() { bytes.clear(); }
  void add(float value) { addBytes(&value, sizeof value); }
  void add(bool value) { add(static_cast<std::uint8_t>(value ? 1 : 0)); }
  void add(std::uint8_t value) { addBytes(&value, sizeof value); }
  void add(std::uint64_t value) { addBytes(&value, sizeof value); }
  void add(const Vec2* points, std::size_t n) {
    static_assert(sizeof(Vec2) == 2 * sizeof(float), "no padding in a point");
    add(static_cast<std::uint64_t>(n));
    addBytes(points, n * sizeof(Vec2));
  }

  // Draws the piece with draw() unless g holds it already.
  template <typename Draw>
  void drawPiece(Graphics& g, Draw&& draw) const {
    if (g.beginPiece(bytes.data(), bytes.size())) {
      draw();
      g.endPiece();
    }
  }

 private:
  void addBytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }

  std::vector<unsigned char> bytes;
};

}  // namespace kelpwise
