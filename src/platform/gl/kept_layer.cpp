// A frame presented as a kept layer with the primitives that change drawn over a copy of it.
#include "platform/gl/kept_layer.h"

#include <algorithm>
#include <vector>

namespace kelpwise {

namespace {

// The deep order: 20 bits of a 24-bit buffer, some 500,000 primitives a frame.
constexpr int layerDepthBits = 24;
constexpr int layerDepthBitsUsed = 20;

// The probe drawn both ways lies within this many pixels of the window's top left corner.
constexpr int probeSize = 96;

// A few lines and discs shaped like the editor's: solid and stippled, 2 and 3 wide, axis-aligned
// and diagonal, crossing one another in the order of their depths, some with their edges through
// pixel centres and sample positions.
void drawProbe(Graphics& g) {
  g.clearFrame(Color{1, 1, 1, 1}, true);
  g.disableLineStipple();
  for (int i = 0; i < 24; ++i) {
    const float at = 2.13f + 3.5f * static_cast<float>(i);
    if (i % 2 == 0) {
      g.enableLineStipple();
      g.lineStipple(1 + i % 3, 0x0F0F);
    } else {
      g.disableLineStipple();
    }
    g.lineWidth(i % 3 == 0 ? 3.0f : 2.0f);
    g.color4f(0.1f * static_cast<float>(i % 7), 0.3f, 0.8f, 1.0f);
    const float end = static_cast<float>(probeSize - 4);
    g.strokeLine(Vec2{at, 1.5f}, Vec2{at, end});                 // upright
    g.strokeLine(Vec2{1.0f, at + 0.5f}, Vec2{end, at + 0.5f});   // across
    g.strokeLine(Vec2{at, 2.0f}, Vec2{end, at + end * 0.5f});    // diagonal
    g.strokeLine(Vec2{end - at, 3.0f}, Vec2{2.5f, at * 0.75f});  // the other diagonal
  }
  // Edges through pixel centres and sample positions, as the editor's whole-pixel points give:
  // 3 wide on whole pixels, 2 wide on halves, and at 45 degrees. Where the window and a
  // framebuffer object break such ties apart differently, no layer is kept.
  g.disableLineStipple();
  g.color4f(0.0f, 0.0f, 0.0f, 1.0f);
  for (const float width : {3.0f, 2.0f}) {
    g.lineWidth(width);
    const float at = width == 3.0f ? 60.0f : 70.5f;
    g.strokeLine(Vec2{4.0f, at}, Vec2{92.0f, at});
    g.strokeLine(Vec2{at, 4.0f}, Vec2{at, 92.0f});
    g.strokeLine(Vec2{8.0f, at - 40.0f}, Vec2{48.0f, at});
    g.strokeLine(Vec2{90.0f, at - 50.0f}, Vec2{40.0f, at});
  }
  for (int i = 0; i < 6; ++i) {
    g.color4f(0.9f, 0.2f * static_cast<float>(i), 0.1f, 1.0f);
    const float at = 10.0f + 14.25f * static_cast<float>(i);
    g.fillDisc(Vec2{at, at * 0.7f + 5.5f}, 4.0f + 0.5f * static_cast<float>(i), 16);
  }
}

// Binds the projection with y negated, for drawing offscreen as a window that rasterizes with y
// pointing down draws; or, not negating, leaves it as it is.
class FlippedProjection {
 public:
  explicit FlippedProjection(bool negate) : negated(negate) {
    if (!negated) {
      return;
    }
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    for (int column = 0; column < 4; ++column) {
      m[column * 4 + 1] = -m[column * 4 + 1];  // the row giving y
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(m);
    glMatrixMode(static_cast<GLenum>(mode));
  }
  ~FlippedProjection() {
    if (!negated) {
      return;
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
  }
  FlippedProjection(const FlippedProjection&) = delete;
  FlippedProjection& operator=(const FlippedProjection&) = delete;

 private:
  bool negated;
  GLint mode = GL_MODELVIEW;
};

}  // namespace

KeptLayer::KeptLayer(GlProcLoader load) {
  GLint granted = 0;
  glGetIntegerv(GL_SAMPLES, &granted);
  samples = granted;
  loaded = gl.load(load);
}

KeptLayer::~KeptLayer() {
  releaseBuffers();
}

// A context that refuses any of it (a blit from single-sample colour into a multisample window,
// say) leaves the back buffer undefined: it is checked once a layer, and then never used again,
// the frame drawn whole over whatever the failed copy left.
bool KeptLayer::buildLayer(const FrameRecord& frame, const Places& leftOut) {
  if (!fitViewport() || !drawingFor(frame)) {
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!oriented && !orient()) {
    releaseBuffers();
    loaded = false;
    return false;
  }
  {
    const FlippedProjection flipped(flipY);
    gl.bindFramebuffer(GL_FRAMEBUFFER, kept.id);
    drawing->setHandEachBatchOver(true);
    frame.replayPart(*drawing, leftOut, FrameRecord::Part::allBut);
    drawing->flush();
  }
  drawOver(frame, leftOut, PlaceShift{});
  if (glGetError() != GL_NO_ERROR) {
    releaseBuffers();
    loaded = false;
    return false;
  }
  return true;
}

bool KeptLayer::drawOverLayer(const FrameRecord& frame, const Places& leftOut, PlaceShift shift) {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (!buffersMade || viewport[0] != 0 || viewport[1] != 0 || viewport[2] != width ||
      viewport[3] != height || !drawingFor(frame)) {
    return false;
  }
  drawOver(frame, leftOut, shift);
  return true;
}

// Draws the probe into the window's back buffer as a whole frame is drawn, then through the
// layer, and keeps the first orientation of the layer that gives the same bytes; false when none
// does. Runs before the frame is drawn into the back buffer, which it then overwrites whole, so
// the probe is never shown.
bool KeptLayer::orient() {
  FrameRecord probe;
  drawProbe(probe);
  const Places none;
  const int w = std::min(probeSize, width);
  const int h = std::min(probeSize, height);
  std::vector<std::uint8_t> whole(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  std::vector<std::uint8_t> layered(whole.size());
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  {
    BatchedGlGraphics windowDrawing;
    probe.replay(windowDrawing);
    windowDrawing.flush();
  }
  drawing->setHandEachBatchOver(true);
  readProbe(whole, w, h);
  for (const bool flip : {true, false}) {
    if (flip && onlyUprightForTest) {
      continue;
    }
    flipY = flip;
    {
      const FlippedProjection flipped(flipY);
      gl.bindFramebuffer(GL_FRAMEBUFFER, kept.id);
      probe.replayPart(*drawing, none, FrameRecord::Part::allBut);
      drawing->flush();
    }
    drawOver(probe, none, PlaceShift{});
    readProbe(layered, w, h);
    if (glGetError() != GL_NO_ERROR) {
      return false;
    }
    if (layered == whole) {
      oriented = true;
      return true;
    }
  }
  return false;
}

// The window's top left corner, w by h, every pixel's samples resolved to its one colour.
void KeptLayer::readProbe(std::vector<std::uint8_t>& pixels, int w, int h) {
  if (samples > 0) {
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.id);
    gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, resolved.id);
  } else {
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
  }
  glReadPixels(0, height - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The places left out over a copy of the layer, at their depths among the kept ones.
void KeptLayer::drawOver(const FrameRecord& frame, const Places& leftOut, PlaceShift shift) {
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, kept.id);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, work.id);
  gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height,
                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  gl.bindFramebuffer(GL_FRAMEBUFFER, work.id);
  {
    const FlippedProjection flipped(flipY);
    drawing->continueOverDepths();
    drawing->setHandEachBatchOver(false);  // the few primitives a drag changes
    frame.replayPart(*drawing, leftOut, FrameRecord::Part::only, shift);
    drawing->flush();
  }
  presentWork();
}

// Into the window's back buffer, upside down, as the swap shows it: resolved first where
// multisampled, since a multisample blit cannot flip.
void KeptLayer::presentWork() {
  unsigned from = work.id;
  if (samples > 0) {
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, work.id);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.id);
    gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    from = resolved.id;
  }
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, from);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl.blitFramebuffer(0, 0, width, height, 0, flipY ? height : 0, width, flipY ? 0 : height,
                     GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A drawing whose one flush orders every place of the frame. Made again only for a frame with
// more places than it holds, twice as many, so that a growing frame seldom allocates.
bool KeptLayer::drawingFor(const FrameRecord& frame) {
  const DepthOrder order(depthBits, layerDepthBitsUsed);
  const std::size_t places = frame.size() > 0 ? frame.size() - 1 : 0;
  if (places > static_cast<std::size_t>(order.steps())) {
    return false;
  }
  if (!drawing || static_cast<std::size_t>(drawing->primitivesPerFlush()) < places) {
    std::size_t held = 1024;
    while (held < places) {
      held *= 2;
    }
    drawing.reset();
    drawing.emplace(order,
                    static_cast<int>(std::min(held, static_cast<std::size_t>(order.steps()))));
  }
  return true;
}

bool KeptLayer::fitViewport() {
  if (!loaded) {
    return false;
  }
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] <= 0 || viewport[3] <= 0) {
    return false;
  }
  if (buffersMade && viewport[2] == width && viewport[3] == height) {
    return true;
  }
  releaseBuffers();
  buffersMade = makeBuffers(viewport[2], viewport[3]);
  oriented = false;  // checked again at every size: the projection's steps differ with it
  if (!buffersMade) {
    releaseBuffers();
  }
  return buffersMade;
}

bool KeptLayer::makeBuffers(int w, int h) {
  while (glGetError() != GL_NO_ERROR) {
  }
  width = w;
  height = h;
  const bool made = makeFramebuffer(kept, samples, true, w, h) &&
                    makeFramebuffer(work, samples, true, w, h) &&
                    (samples == 0 || makeFramebuffer(resolved, 0, false, w, h));
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  return glGetError() == GL_NO_ERROR && made;
}

// Colour as the window's, with its samples exactly (else they would lie elsewhere in a pixel),
// and a depth of 24 bits.
bool KeptLayer::makeFramebuffer(Framebuffer& f, int sampleCount, bool withDepth, int w, int h) {
  const auto storage = [&](unsigned& buffer, GLenum format) {
    gl.genRenderbuffers(1, &buffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, buffer);
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, format, w, h);
    GLint granted = -1;
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
    if (format != GL_RGBA8) {
      GLint bits = 0;
      gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &bits);
      depthBits = bits;
    }
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    return granted == sampleCount;
  };
  if (!storage(f.color, GL_RGBA8) || (withDepth && !storage(f.depth, GL_DEPTH_COMPONENT24))) {
    return false;
  }
  if (withDepth && depthBits < layerDepthBits) {
    return false;
  }
  gl.genFramebuffers(1, &f.id);
  gl.bindFramebuffer(GL_FRAMEBUFFER, f.id);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.color);
  if (withDepth) {
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f.depth);
  }
  return gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void KeptLayer::releaseBuffers() {
  if (!loaded) {
    return;
  }
  for (Framebuffer* f : {&kept, &work, &resolved}) {
    if (f->id != 0) {
      gl.deleteFramebuffers(1, &f->id);
    }
    for (unsigned* buffer : {&f->color, &f->depth}) {
      if (*buffer != 0) {
        gl.deleteRenderbuffers(1, buffer);
      }
    }
    *f = Framebuffer{};
  }
  buffersMade = false;
}

}  // namespace kelpwise
