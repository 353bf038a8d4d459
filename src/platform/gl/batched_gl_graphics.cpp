// Graphics that batches a frame's lines and discs by state and keeps their order in depth.
#include "platform/gl/batched_gl_graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/gl_graphics.h"
#include "platform/gl/opengl.h"

namespace kelpwise {

namespace {

constexpr int mostBitsUsed = 16;
// Two units of the buffer a step: a rounding either way of the window depth to the buffer's
// fixed point cannot make two consecutive primitives meet.
constexpr int unitsPerStep = 2;

int grantedDepthBits() {
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  return bits;
}

int flushCapacity(const DepthOrder& order, int primitivesPerFlush) {
  return primitivesPerFlush > 0 ? std::min(order.steps(), primitivesPerFlush) : order.steps();
}

std::uint32_t bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

BatchedGlGraphics::BatchedGlGraphics(int primitivesPerFlush)
    : BatchedGlGraphics(DepthOrder(grantedDepthBits()), primitivesPerFlush) {}

BatchedGlGraphics::BatchedGlGraphics(DepthOrder order, int primitivesPerFlush)
    : depthOrder(order),
      capacity(flushCapacity(depthOrder, primitivesPerFlush)),
      repeats(capacity) {
  state = currentGlState();
}

bool BatchedGlGraphics::contextHasDepth() {
  return DepthOrder(grantedDepthBits()).steps() > 0;
}

// 1. State.

DrawState BatchedGlGraphics::currentGlState() {
  DrawState s;
  GLfloat current[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glGetFloatv(GL_CURRENT_COLOR, current);
  s.color = Color{current[0], current[1], current[2], current[3]};
  glGetFloatv(GL_LINE_WIDTH, &s.width);
  GLint factor = 1, pattern = 0xFFFF;
  glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &factor);
  glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
  s.factor = factor;
  s.pattern = static_cast<std::uint16_t>(pattern);
  s.stippled = glIsEnabled(GL_LINE_STIPPLE) == GL_TRUE ? 1 : 0;
  return s;
}

// A colour array leaves the current colour undefined, and the batches set width and stipple.
void BatchedGlGraphics::applyState() const {
  glColor4f(state.color.r, state.color.g, state.color.b, state.color.a);
  glLineWidth(state.width);
  glLineStipple(state.factor, state.pattern);
  if (state.stippled != 0) {
    glEnable(GL_LINE_STIPPLE);
  } else {
    glDisable(GL_LINE_STIPPLE);
  }
}

// 2. Recording.

void BatchedGlGraphics::clearFrame(Color color, bool clearDepth) {
  flush();  // what was drawn before the clear is cleared with it
  clearFramebuffer(color, clearDepth);
  if (clearDepth) {
    depthClear = true;
  }
}

void BatchedGlGraphics::strokeLine(Vec2 a, Vec2 b) {
  const float z = nextDepth();
  const std::size_t index = batchFor(Kind::lines);
  std::vector<Vertex>& out = batches[index].vertices;
  out.push_back(vertexAt(a, z));
  out.push_back(vertexAt(b, z));
  keepUnlessRepeated(index, 2);
}

// The fan's vertices once each, and its triangles by index in the order GL_TRIANGLE_FAN makes
// them: centre, rim i, rim i + 1. A disc's vertices are shared by its triangles, so the driver
// transforms each once.
void BatchedGlGraphics::fillDisc(Vec2 centre, float radius, int segments) {
  const int count = discSegmentCount(radius, segments);
  fan.resize(static_cast<std::size_t>(count) + 2);
  discFan(centre, radius, count, fan.data());
  const float z = nextDepth();
  const std::size_t index = batchFor(Kind::triangles);
  std::vector<Vertex>& out = batches[index].vertices;
  const auto centreAt = static_cast<std::uint32_t>(out.size());
  for (const Vec2& v : fan) {
    out.push_back(vertexAt(v, z));
  }
  if (keepUnlessRepeated(index, fan.size())) {
    std::vector<std::uint32_t>& triangles = batches[index].indices;
    for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(count); ++i) {
      triangles.insert(triangles.end(), {centreAt, centreAt + i, centreAt + i + 1});
    }
  }
}

bool BatchedGlGraphics::Batch::holds(Kind k, const DrawState& s) const {
  if (kind != k) {
    return false;
  }
  if (k == Kind::triangles) {
    return true;
  }
  return width == s.width && stippled == (s.stippled != 0) &&
         (!stippled || (factor == s.factor && pattern == s.pattern));
}

std::size_t BatchedGlGraphics::batchFor(Kind kind) {
  for (std::size_t i = 0; i < batches.size(); ++i) {
    if (batches[i].holds(kind, state)) {
      return i;
    }
  }
  batches.push_back(
      Batch{kind, state.width, state.stippled != 0, state.factor, state.pattern, {}, {}});
  return batches.size() - 1;
}

BatchedGlGraphics::Vertex BatchedGlGraphics::vertexAt(Vec2 p, float z) const {
  return Vertex{p.x, p.y, z, state.color.r, state.color.g, state.color.b, state.color.a};
}

// 3. Order.

DepthOrder::DepthOrder(int depthBits, int mostBitsUsed) {
  const int used = std::min({depthBits, mostBitsUsed, 24});
  if (used < 2) {
    return;
  }
  const int units = (1 << used) - 1;
  step = static_cast<double>(unitsPerStep) / units;
  stepCount = units / unitsPerStep - 1;  // all strictly nearer than the cleared 1.0
}

float DepthOrder::vertexZ(int k) const {
  const double depth = 1.0 - (k + 1) * step;
  return static_cast<float>(2.0 * depth - 1.0);
}

void BatchedGlGraphics::skipPlaces(std::size_t count) {
  while (count > 0 && capacity > 0) {
    if (primitives == capacity) {
      flush();
    }
    const auto step = std::min(count, static_cast<std::size_t>(capacity - primitives));
    primitives += static_cast<int>(step);
    count -= step;
  }
}

float BatchedGlGraphics::nextDepth() {
  if (primitives == capacity) {
    flush();
  }
  return depthOrder.vertexZ(primitives++);
}

// 4. Repeats.

RepeatTable::RepeatTable(int capacity) {
  std::size_t size = 2;
  while (size < 2 * static_cast<std::size_t>(std::max(capacity, 1))) {
    size *= 2;
  }
  slots.assign(size, Slot{0, 0, VertexRange{0, 0, 0}});
}

void RepeatTable::clear() {
  if (++stamp == 0) {  // after four billion flushes: empty the slots for real
    std::fill(slots.begin(), slots.end(), Slot{0, 0, VertexRange{0, 0, 0}});
    stamp = 1;
  }
}

// Same vertices means the same bits of position and colour; depth is what a repeat
// changes.
bool BatchedGlGraphics::keepUnlessRepeated(std::size_t batch, std::size_t count) {
  std::vector<Vertex>& out = batches[batch].vertices;
  const std::size_t first = out.size() - count;
  const Vertex* added = &out[first];
  std::uint64_t hash = 14695981039346656037ull ^ batch;  // FNV-1a over the bits
  for (std::size_t i = 0; i < count; ++i) {
    for (float f : {added[i].x, added[i].y, added[i].r, added[i].g, added[i].b, added[i].a}) {
      hash = (hash ^ bits(f)) * 1099511628211ull;
    }
  }
  const auto sameAsAdded = [&](const VertexRange& earlier) {
    for (std::size_t i = 0; i < count; ++i) {
      const Vertex& a = out[earlier.first + i];
      const Vertex& b = added[i];
      if (bits(a.x) != bits(b.x) || bits(a.y) != bits(b.y) || bits(a.r) != bits(b.r) ||
          bits(a.g) != bits(b.g) || bits(a.b) != bits(b.b) || bits(a.a) != bits(b.a)) {
        return false;
      }
    }
    return true;
  };
  const VertexRange range{static_cast<std::uint32_t>(batch), static_cast<std::uint32_t>(first),
                          static_cast<std::uint32_t>(count)};
  const std::optional<VertexRange> earlier = repeats.findOrRecord(hash, range, sameAsAdded);
  if (!earlier) {
    return true;
  }
  const float z = added[0].z;
  for (std::size_t i = 0; i < count; ++i) {
    out[earlier->first + i].z = z;
  }
  out.resize(first);  // within capacity: nothing is freed
  return false;
}

// 5. Flush.

void BatchedGlGraphics::flush() {
  if (primitives == 0) {
    return;
  }
  if (!depthClear) {
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  // The projection as it is for x, y and w, with vertex z passed straight through as depth.
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  projection[2] = projection[6] = projection[14] = 0.0f;
  projection[10] = 1.0f;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(projection);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glShadeModel(GL_FLAT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (Batch& batch : batches) {
    if (batch.vertices.empty()) {
      continue;
    }
    if (batch.kind == Kind::lines) {
      glLineWidth(batch.width);
      if (batch.stippled) {
        glLineStipple(batch.factor, batch.pattern);
        glEnable(GL_LINE_STIPPLE);
      } else {
        glDisable(GL_LINE_STIPPLE);
      }
    }
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &batch.vertices[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), &batch.vertices[0].r);
    if (batch.kind == Kind::lines) {
      glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(batch.vertices.size()));
    } else {
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT,
                     batch.indices.data());
    }
    batch.vertices.clear();
    batch.indices.clear();
    // Hand each batch to the renderer at once: one that rasterizes on other threads works on it
    // while this thread prepares the next.
    if (handEachBatchOver) {
      glFlush();
    }
  }
  glDisableClientState(GL_COLOR_ARRAY);  // the vertex array stays enabled, as GlGraphics has it
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DEPTH_TEST);

  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
  primitives = 0;
  depthClear = false;
  repeats.clear();
  applyState();
}

}  // namespace kelpwise
