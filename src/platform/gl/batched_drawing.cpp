// The drawing of a recorded frame, batched by state, its order kept in depth.
#include "platform/gl/batched_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/frame_tuning.h"
#include "platform/gl/gl_primitives.h"
#include "platform/gl/opengl.h"

namespace kelpwise {

namespace {

// GL takes stipple factors from 1 to 256; at a fractional scale a dash is as near its width in
// window pixels as whole framebuffer pixels allow.
GLint scaledFactor(int factor, float scale) {
  const long scaled = std::lround(static_cast<double>(factor) * scale);
  return static_cast<GLint>(std::clamp(scaled, 1L, 256L));
}

std::uint32_t bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

BatchedDrawing::BatchedDrawing(DepthOrder order)
    : depthOrder(order),
      ordered(order.steps() > 0),
      capacity(ordered ? order.steps() : 1),
      repeats(std::min(capacity, tuning::repeatsRemembered)) {}

bool BatchedDrawing::fitsOneFlush(const FrameRecord& frame, std::uint32_t spacing) const {
  return ordered && frame.size() * spacing <= static_cast<std::size_t>(capacity);
}

// 1. State.

// A colour array leaves the current colour undefined, and the batches set width and stipple.
void BatchedDrawing::applyState(const DrawState& s) {
  glColor4f(s.color.r, s.color.g, s.color.b, s.color.a);
  glLineWidth(s.width);
  glLineStipple(s.factor, s.pattern);
  if (s.stippled != 0) {
    glEnable(GL_LINE_STIPPLE);
  } else {
    glDisable(GL_LINE_STIPPLE);
  }
}

void BatchedDrawing::drawFrame(const FrameRecord& frame) {
  frame.forEach([&](const RecordedPrimitive& p) {
    if (p.kind == RecordedPrimitive::clear) {
      flush();  // what was drawn before the clear is cleared with it
      clearFramebuffer(p.clearColor, p.clearDepth != 0);
      depthCleared = depthCleared || p.clearDepth != 0;
      return;
    }
    if (primitives == capacity) {
      flush();
    }
    add(p, primitives);
  });
  flush();
  applyState(frame.endState());
}

void BatchedDrawing::drawSpaced(const FrameRecord& frame, std::uint32_t spacing) {
  std::size_t place = 0;
  frame.forEach([&](const RecordedPrimitive& p) {
    if (p.kind == RecordedPrimitive::clear) {
      clearFramebuffer(p.clearColor, p.clearDepth != 0);  // its first primitive, its only clear
      depthCleared = true;
    } else {
      add(p, static_cast<int>(place * spacing));
    }
    ++place;
  });
  flush();
  applyState(frame.endState());
}

void BatchedDrawing::drawOver(const FrameRecord& frame, const OverLayers& over) {
  depthCleared = true;
  for (const OverLayer& o : over) {
    add(frame.at(o.index), static_cast<int>(o.step));
  }
  flush();
  applyState(frame.endState());
}

// 2. Batches.

// The fan's vertices once each, and its triangles by index in the order GL_TRIANGLE_FAN makes
// them: centre, rim i, rim i + 1. A disc's vertices are shared by its triangles, so the driver
// transforms each once.
void BatchedDrawing::add(const RecordedPrimitive& p, int k) {
  ++primitives;
  const float z = ordered ? depthOrder.vertexZ(k) : 0.0f;
  const Color& c = p.state.color;
  const auto vertexAt = [&](Vec2 v) { return Vertex{v.x, v.y, z, c.r, c.g, c.b, c.a}; };
  if (p.kind == RecordedPrimitive::line) {
    const std::size_t index = batchFor(Kind::lines, p.state);
    std::vector<Vertex>& out = batches[index].vertices;
    out.push_back(vertexAt(p.a));
    out.push_back(vertexAt(p.b));
    keepUnlessRepeated(index, 2);
  } else {
    const int count = discSegmentCount(p.radius, p.segments);
    fan.resize(static_cast<std::size_t>(count) + 2);
    discFan(p.a, p.radius, count, fan.data());
    const std::size_t index = batchFor(Kind::triangles, p.state);
    std::vector<Vertex>& out = batches[index].vertices;
    const auto centreAt = static_cast<std::uint32_t>(out.size());
    for (const Vec2& v : fan) {
      out.push_back(vertexAt(v));
    }
    if (keepUnlessRepeated(index, fan.size())) {
      std::vector<std::uint32_t>& triangles = batches[index].indices;
      for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(count); ++i) {
        triangles.insert(triangles.end(), {centreAt, centreAt + i, centreAt + i + 1});
      }
    }
  }
  if (!ordered) {
    flush();
  }
}

bool BatchedDrawing::Batch::holds(Kind k, const DrawState& s) const {
  if (kind != k) {
    return false;
  }
  if (k == Kind::triangles) {
    return true;
  }
  return width == s.width && stippled == (s.stippled != 0) &&
         (!stippled || (factor == s.factor && pattern == s.pattern));
}

std::size_t BatchedDrawing::batchFor(Kind kind, const DrawState& s) {
  for (std::size_t i = 0; i < batches.size(); ++i) {
    if (batches[i].holds(kind, s)) {
      return i;
    }
  }
  batches.push_back(Batch{kind, s.width, s.stippled != 0, s.factor, s.pattern, {}, {}});
  return batches.size() - 1;
}

// 3. Order.

DepthOrder::DepthOrder(int depthBits, int mostBitsUsed) {
  const int used = std::min({depthBits, mostBitsUsed, 24});
  if (used < 2) {
    return;
  }
  const int units = (1 << used) - 1;
  step = static_cast<double>(tuning::depthUnitsPerStep) / units;
  stepCount = units / tuning::depthUnitsPerStep - 1;  // all strictly nearer than the cleared 1.0
}

float DepthOrder::vertexZ(int k) const {
  const double depth = 1.0 - (k + 1) * step;
  return static_cast<float>(2.0 * depth - 1.0);
}

// 4. Repeats.

RepeatTable::RepeatTable(int capacity) : mostHeld(static_cast<std::size_t>(std::max(capacity, 1))) {
  std::size_t size = 2;
  while (size < 2 * mostHeld) {
    size *= 2;
  }
  slots.assign(size, Slot{0, 0, VertexRange{0, 0, 0}});
}

void RepeatTable::clear() {
  held = 0;
  if (++stamp == 0) {  // after four billion flushes: empty the slots for real
    std::fill(slots.begin(), slots.end(), Slot{0, 0, VertexRange{0, 0, 0}});
    stamp = 1;
  }
}

// Same vertices means the same bits of position and colour; depth is what a repeat
// changes.
bool BatchedDrawing::keepUnlessRepeated(std::size_t batch, std::size_t count) {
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

void BatchedDrawing::flush() {
  if (primitives == 0) {
    return;
  }
  if (ordered && !depthCleared) {
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (ordered) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
  }
  glShadeModel(GL_FLAT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (Batch& batch : batches) {
    if (batch.vertices.empty()) {
      continue;
    }
    if (batch.kind == Kind::lines) {
      glLineWidth(batch.width * pixelScale);
      if (batch.stippled) {
        glLineStipple(scaledFactor(batch.factor, pixelScale), batch.pattern);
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
    if (handEachBatchOver && ordered) {
      glFlush();
    }
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_DEPTH_TEST);
  primitives = 0;
  depthCleared = false;
  repeats.clear();
}

}  // namespace kelpwise
