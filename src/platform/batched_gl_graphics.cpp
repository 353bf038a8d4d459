// Graphics that batches a frame's lines and discs by state and keeps their order in depth.
#include "platform/batched_gl_graphics.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/disc.h"

namespace kelpwise {

namespace {

// Steps of two units of a 16-bit depth buffer: a rounding either way cannot make two
// consecutive primitives meet. Deeper buffers gain nothing, as vertex z is a 32-bit float.
constexpr int depthBitsUsed = 16;
constexpr int depthUnitsPerStep = 2;

int depthSteps(int bits) {
  const int used = std::min(bits, depthBitsUsed);
  if (used < 2) {
    return 0;
  }
  return ((1 << used) - 1) / depthUnitsPerStep - 1;  // all strictly nearer than the cleared 1.0
}

std::size_t tableSize(int primitives) {
  std::size_t size = 1;
  while (size < 2 * static_cast<std::size_t>(primitives)) {
    size *= 2;
  }
  return size;
}

std::uint32_t bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

bool BatchedGlGraphics::Batch::holds(Kind k, float w, bool s, int f, std::uint16_t p) const {
  if (kind != k) {
    return false;
  }
  if (k == Kind::triangles) {
    return true;
  }
  return width == w && stippled == s && (!s || (factor == f && pattern == p));
}

BatchedGlGraphics::BatchedGlGraphics(int primitivesPerFlush) {
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  capacity = depthSteps(bits);
  if (primitivesPerFlush > 0 && capacity > 0) {
    capacity = std::min(capacity, primitivesPerFlush);
  }
  GLfloat current[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glGetFloatv(GL_CURRENT_COLOR, current);
  colour = Color{current[0], current[1], current[2], current[3]};
  glGetFloatv(GL_LINE_WIDTH, &width);
  GLint stippleFactor = 1, stipplePattern = 0xFFFF;
  glGetIntegerv(GL_LINE_STIPPLE_REPEAT, &stippleFactor);
  glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &stipplePattern);
  factor = stippleFactor;
  pattern = static_cast<std::uint16_t>(stipplePattern);
  stippled = glIsEnabled(GL_LINE_STIPPLE) == GL_TRUE;
  if (capacity > 0) {
    recorded.assign(tableSize(capacity), Recorded{0, 0, 0, 0, 0});
  }
}

void BatchedGlGraphics::color4f(float r, float g, float b, float a) {
  colour = Color{r, g, b, a};
  if (capacity == 0) {
    direct.color4f(r, g, b, a);
  }
}

void BatchedGlGraphics::lineWidth(float w) {
  width = w;
  if (capacity == 0) {
    direct.lineWidth(w);
  }
}

void BatchedGlGraphics::lineStipple(int f, std::uint16_t p) {
  factor = f;
  pattern = p;
  if (capacity == 0) {
    direct.lineStipple(f, p);
  }
}

void BatchedGlGraphics::enableLineStipple() {
  stippled = true;
  if (capacity == 0) {
    direct.enableLineStipple();
  }
}

void BatchedGlGraphics::disableLineStipple() {
  stippled = false;
  if (capacity == 0) {
    direct.disableLineStipple();
  }
}

void BatchedGlGraphics::clearFrame(Color color, bool clearDepth) {
  flush();  // what was drawn before the clear is cleared with it
  direct.clearFrame(color, clearDepth);
  if (clearDepth) {
    depthClear = true;
  }
}

void BatchedGlGraphics::strokeLine(Vec2 a, Vec2 b) {
  if (capacity == 0) {
    direct.strokeLine(a, b);
    return;
  }
  const float z = nextDepth();
  const std::size_t index = batchFor(Kind::lines);
  std::vector<Vertex>& out = batches[index].vertices;
  out.push_back(Vertex{a.x, a.y, z, colour.r, colour.g, colour.b, colour.a});
  out.push_back(Vertex{b.x, b.y, z, colour.r, colour.g, colour.b, colour.a});
  keepUnlessRepeated(index, 2);
}

// The fan's vertices once each, and its triangles by index in the order GL_TRIANGLE_FAN makes
// them: centre, rim i, rim i + 1. A disc's vertices are shared by its triangles, so the driver
// transforms each once.
void BatchedGlGraphics::fillDisc(Vec2 centre, float radius, int segments) {
  if (capacity == 0) {
    direct.fillDisc(centre, radius, segments);
    return;
  }
  const int count = discSegmentCount(radius, segments);
  fan.resize(static_cast<std::size_t>(count) + 2);
  discFan(centre, radius, count, fan.data());
  const float z = nextDepth();
  const std::size_t index = batchFor(Kind::triangles);
  std::vector<Vertex>& out = batches[index].vertices;
  const auto centreAt = static_cast<std::uint32_t>(out.size());
  for (const Vec2& v : fan) {
    out.push_back(Vertex{v.x, v.y, z, colour.r, colour.g, colour.b, colour.a});
  }
  if (keepUnlessRepeated(index, fan.size())) {
    std::vector<std::uint32_t>& triangles = batches[index].indices;
    for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(count); ++i) {
      triangles.insert(triangles.end(), {centreAt, centreAt + i, centreAt + i + 1});
    }
  }
}

std::size_t BatchedGlGraphics::batchFor(Kind kind) {
  for (std::size_t i = 0; i < batches.size(); ++i) {
    if (batches[i].holds(kind, width, stippled, factor, pattern)) {
      return i;
    }
  }
  batches.push_back(Batch{kind, width, stippled, factor, pattern, {}, {}});
  return batches.size() - 1;
}

// Same vertices means the same bits of position and colour; depth is what a repeat changes.
bool BatchedGlGraphics::keepUnlessRepeated(std::size_t batch, std::size_t count) {
  std::vector<Vertex>& out = batches[batch].vertices;
  const std::size_t first = out.size() - count;
  const Vertex* added = &out[first];
  std::uint64_t hash = 14695981039346656037ull ^ batch;
  auto mix = [&hash](float f) { hash = (hash ^ bits(f)) * 1099511628211ull; };
  for (std::size_t i = 0; i < count; ++i) {
    for (float f : {added[i].x, added[i].y, added[i].r, added[i].g, added[i].b, added[i].a}) {
      mix(f);
    }
  }
  auto sameAsAdded = [&](const Vertex* earlier) {
    for (std::size_t i = 0; i < count; ++i) {
      const Vertex& a = earlier[i];
      const Vertex& b = added[i];
      if (bits(a.x) != bits(b.x) || bits(a.y) != bits(b.y) || bits(a.r) != bits(b.r) ||
          bits(a.g) != bits(b.g) || bits(a.b) != bits(b.b) || bits(a.a) != bits(b.a)) {
        return false;
      }
    }
    return true;
  };
  const std::size_t mask = recorded.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    Recorded& r = recorded[slot];
    if (r.stamp != stamp) {
      r = Recorded{hash, stamp, static_cast<std::uint32_t>(batch),
                   static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count)};
      return true;
    }
    if (r.hash == hash && r.batch == batch && r.count == count && sameAsAdded(&out[r.first])) {
      const float z = added[0].z;
      for (std::size_t i = 0; i < count; ++i) {
        out[r.first + i].z = z;
      }
      out.resize(first);  // within capacity: nothing is freed
      return false;
    }
  }
}

// Window depth 1 - (k + 1) * step for the k-th primitive; the flush maps vertex z to depth as
// (z + 1) / 2.
float BatchedGlGraphics::nextDepth() {
  if (primitives == capacity) {
    flush();
  }
  const double step = static_cast<double>(depthUnitsPerStep) / ((1 << depthBitsUsed) - 1);
  const double depth = 1.0 - (primitives + 1) * step;
  ++primitives;
  return static_cast<float>(2.0 * depth - 1.0);
}

void BatchedGlGraphics::flush() {
  if (primitives == 0) {
    return;
  }
  if (!depthClear) {
    glClear(GL_DEPTH_BUFFER_BIT);  // depth writes stay enabled in this kit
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
    glFlush();
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DEPTH_TEST);

  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
  primitives = 0;
  depthClear = false;
  if (++stamp == 0) {  // after four billion flushes: empty the slots for real
    std::fill(recorded.begin(), recorded.end(), Recorded{0, 0, 0, 0, 0});
    stamp = 1;
  }
  applyState();
}

// A colour array leaves the current colour undefined, and the batches set width and stipple.
void BatchedGlGraphics::applyState() {
  glColor4f(colour.r, colour.g, colour.b, colour.a);
  glLineWidth(width);
  glLineStipple(factor, pattern);
  if (stippled) {
    glEnable(GL_LINE_STIPPLE);
  } else {
    glDisable(GL_LINE_STIPPLE);
  }
}

}  // namespace kelpwise
