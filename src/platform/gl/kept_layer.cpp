// A frame presented as a kept layer with the primitives that change drawn over a copy of it.
#include "platform/gl/kept_layer.h"

#include <algorithm>

namespace kelpwise {

namespace {

// The deep order: 20 bits of a 24-bit buffer, some 500,000 primitives a frame.
constexpr int layerDepthBits = 24;
constexpr int layerDepthBitsUsed = 20;

// Binds the projection with y negated, for drawing offscreen as the window draws.
class FlippedProjection {
 public:
  FlippedProjection() {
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
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
  }
  FlippedProjection(const FlippedProjection&) = delete;
  FlippedProjection& operator=(const FlippedProjection&) = delete;

 private:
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
  {
    const FlippedProjection flipped;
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

// The places left out over a copy of the layer, at their depths among the kept ones.
void KeptLayer::drawOver(const FrameRecord& frame, const Places& leftOut, PlaceShift shift) {
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, kept.id);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, work.id);
  gl.blitFramebuffer(0, 0, width, height, 0, 0, width, height,
                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  gl.bindFramebuffer(GL_FRAMEBUFFER, work.id);
  {
    const FlippedProjection flipped;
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
  gl.blitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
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
