// Graphics that draws a frame in a handful of draw calls with the same pixels as drawing
// every line and disc on its own, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gl_graphics.h"
#include "platform/graphics.h"

namespace kelpwise {

// Lines and discs are recorded with the state current at the call and drawn at flush(), grouped
// by the state that cannot vary within one draw call (kind, line width, stipple). Colour travels
// per vertex under flat shading, so it is exact. The order of the calls is kept by the depth
// test: every primitive gets its own depth, nearer the later it was made, so a later primitive
// covers an earlier one whatever group it is drawn in. Separate GL_LINES segments restart the
// stipple each, as separate draw calls do.
//
// A primitive made again with the same vertices, colour and state covers exactly the samples its
// earlier copy covers, so nothing drawn in between shows through where the earlier copy was:
// instead of drawing it twice, the earlier copy is moved up to the later depth. The editor draws
// every joint's tangent, miter line, short edge and corner discs once for each segment sharing it.
//
// The depth buffer bounds the primitives one flush can order; more are drawn in several flushes
// with only the depth cleared between them. Without a depth buffer every call draws at once.
class BatchedGlGraphics : public Graphics {
 public:
  // Needs the context current; reads the granted depth bits and the state the context starts
  // with. primitivesPerFlush > 0 lowers the bound the depth buffer gives.
  explicit BatchedGlGraphics(int primitivesPerFlush = 0);

  void color4f(float r, float g, float b, float a) override;
  void lineWidth(float width) override;
  void lineStipple(int factor, std::uint16_t pattern) override;
  void enableLineStipple() override;
  void disableLineStipple() override;
  void clearFrame(Color color, bool clearDepth) override;
  void strokeLine(Vec2 a, Vec2 b) override;
  void fillDisc(Vec2 centre, float radius, int segments) override;

  // Draws everything recorded so far and leaves GL in the state the calls asked for. The frame
  // loop calls it before swapping.
  void flush();

  // How many primitives one flush orders; 0 when there is no depth buffer and nothing batches.
  int primitivesPerFlush() const { return capacity; }

 private:
  struct Vertex {
    float x, y, z;
    float r, g, b, a;
  };
  enum class Kind { lines, triangles };
  // What one draw call shares. Triangles ignore width and stipple, so they share one batch.
  struct Batch {
    Kind kind;
    float width;
    bool stippled;
    int factor;
    std::uint16_t pattern;
    std::vector<Vertex> vertices;        // kept between frames with its capacity
    std::vector<std::uint32_t> indices;  // triangles only: three vertices each
    bool holds(Kind k, float w, bool s, int f, std::uint16_t p) const;
  };

  // Where one flush's primitive lies, so that a repeat of it can be found. Slots from an earlier
  // flush carry an older stamp and count as empty.
  struct Recorded {
    std::uint64_t hash;
    std::uint32_t stamp;
    std::uint32_t batch;
    std::uint32_t first;
    std::uint32_t count;
  };

  std::size_t batchFor(Kind kind);
  // The batch's last count vertices are a primitive just added. Keeps them and returns true, or,
  // if the batch already held the same vertices in this flush, moves those up to the new depth,
  // drops the new ones and returns false.
  bool keepUnlessRepeated(std::size_t batch, std::size_t count);
  // The depth of the next primitive, flushing first when the depth buffer has no step left.
  float nextDepth();
  void applyState();

  GlGraphics direct;  // for contexts without a depth buffer
  int capacity = 0;
  int primitives = 0;       // recorded since the last flush
  bool depthClear = false;  // the depth buffer holds nothing drawn since it was last cleared
  std::vector<Batch> batches;
  std::vector<Vec2> fan;           // one disc's fan, reused
  std::vector<Recorded> recorded;  // open addressing, at most half full
  std::uint32_t stamp = 1;         // of the current flush

  // The state as the calls left it; GL itself gets it at the end of each flush.
  Color colour{1.0f, 1.0f, 1.0f, 1.0f};
  float width = 1.0f;
  bool stippled = false;
  int factor = 1;
  std::uint16_t pattern = 0xFFFF;
};

}  // namespace kelpwise
