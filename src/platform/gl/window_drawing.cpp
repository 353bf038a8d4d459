// The window's frames drawn offscreen, whole or over a kept layer, and copied into the window.
#include "platform/gl/window_drawing.h"

#include <algorithm>

#include "platform/gl/opengl.h"

namespace kelpwise {

namespace {

// The offscreen order: 22 bits of a 24-bit buffer, 8 of its units a step, some two million
// steps in one flush: half a million places of a layer, with steps between them.
constexpr int offscreenDepthBits = 24;
constexpr int offscreenDepthBitsUsed = 22;

// A layer pays for itself only when it keeps most of a frame and enough to outweigh copying it:
// below these a frame is drawn whole. Measured at 4x on llvmpipe: even near 500 kept; at most
// 0.77 of a whole frame's CPU from 630 kept with a quarter left out.
constexpr std::size_t fewestKept = 700;
constexpr double mostLeftOutShare = 0.25;

// GL keeps one error flag of each kind, so a handful of reads empties them.
constexpr int errorKinds = 8;

int windowDepthBits() {
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  return bits;
}

int windowSamples() {
  GLint granted = 0;
  glGetIntegerv(GL_SAMPLES, &granted);
  return granted;
}

}  // namespace

WindowDrawing::WindowDrawing(GlProcLoader load, int antiAliasing, std::size_t budget)
    : budget(budget),
      offscreen(DepthOrder(offscreenDepthBits, offscreenDepthBitsUsed)),
      inWindow(DepthOrder(windowDepthBits())) {
  offscreenPossible = gl.load(load) && chooseSamples(antiAliasing);
}

// The counts of the cascade the context grants offscreen (it may grant more than asked), most
// first. The window's back buffer takes a copy sample for sample where it has as many, and
// resolved where it has none: into a window with samples only its own count is drawn offscreen.
bool WindowDrawing::chooseSamples(int antiAliasing) {
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  noErrors();
  for (int level = std::clamp(antiAliasing, 0, static_cast<int>(aaMsaa32)); level >= 0; --level) {
    const int asked = samplesForLevel(level);
    if (asked > most) {
      continue;
    }
    unsigned probe = 0;
    gl.genRenderbuffers(1, &probe);
    gl.bindRenderbuffer(GL_RENDERBUFFER, probe);
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, asked, GL_RGBA8, 1, 1);
    GLint granted = -1;
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.deleteRenderbuffers(1, &probe);
    if (noErrors() && granted >= asked && (sampleCounts.empty() || granted < sampleCounts.back())) {
      sampleCounts.push_back(granted);
    }
  }
  const int inWindowSamples = windowSamples();
  if (inWindowSamples != 0) {
    const bool same = !sampleCounts.empty() && sampleCounts.front() == inWindowSamples;
    sampleCounts.resize(same ? 1 : 0);
  }
  return !sampleCounts.empty();
}

WindowDrawing::~WindowDrawing() {
  releaseBuffers();
}

void WindowDrawing::setView(const PixelView& view, float pixelScale) {
  setPixelProjection(view);
  const Size size{view.framebufferWidth, view.framebufferHeight};
  if (!(size == viewSize)) {
    releaseBuffers();  // made again at the next frame drawn offscreen, if that can be had
  }
  viewSize = size;
  offscreen.setPixelScale(pixelScale);
  inWindow.setPixelScale(pixelScale);
}

// Colour and depth of each sample.
bool WindowDrawing::fitsBudget(Size size, int samples) const {
  const std::size_t perSample = 4 + 4;
  const std::size_t sampleCount = samples > 0 ? static_cast<std::size_t>(samples) : 1;
  const std::size_t perPixel = sampleCount * perSample;
  const auto pixels = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
  return size.width > 0 && size.height > 0 && pixels <= budget / perPixel;
}

bool WindowDrawing::drawsOffscreen() const {
  return offscreenAt(viewSize);
}

bool WindowDrawing::offscreenAt(Size size) const {
  return samplesAt(size) >= 0;
}

// The most samples granted whose buffers at size fit the budget: a large window is drawn with
// fewer before it is drawn in the window with none. -1 where none can be had.
int WindowDrawing::samplesAt(Size size) const {
  if (!offscreenPossible || size == refused) {
    return -1;
  }
  for (int samples : sampleCounts) {
    if (fitsBudget(size, samples)) {
      return samples;
    }
  }
  return -1;
}

bool WindowDrawing::layerPays(std::size_t leftOut, std::size_t primitives) const {
  return drawsOffscreen() && static_cast<double>(leftOut) <= mostLeftOutShare * primitives &&
         primitives - leftOut >= fewestKept;
}

void WindowDrawing::drawWhole(const FrameRecord& frame) {
  if (offscreenAt(viewSize) && makeBuffersFor(viewSize)) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, work.id);
    offscreen.setHandEachBatchOver(true);
    offscreen.drawFrame(frame);
    showWork();
    if (noErrors()) {
      return;
    }
    refuseOffscreen();
  }
  inWindow.drawFrame(frame);
}

// The kept places are drawn into work and copied into the layer; then the places left out over
// them, as over the layer's copy.
bool WindowDrawing::buildLayer(const FrameRecord& frame, const Places& leftOut) {
  layerKept = false;
  if (!offscreenAt(viewSize) || !offscreen.fitsOneFlush(frame, layerSpacing) ||
      !makeBuffersFor(viewSize)) {
    return false;
  }
  if (kept.id == 0 && !makeFramebuffer(kept)) {
    refused = made;  // whole frames at this size too: offscreen or not, all alike
    releaseBuffers();
    return false;
  }
  gl.bindFramebuffer(GL_FRAMEBUFFER, work.id);
  offscreen.setHandEachBatchOver(true);
  offscreen.drawPlaces(frame, leftOut, false, layerSpacing, false);
  copyWhole(work.id, kept.id, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.bindFramebuffer(GL_FRAMEBUFFER, work.id);
  offscreen.setHandEachBatchOver(false);  // the few primitives a drag changes
  offscreen.drawPlaces(frame, leftOut, true, layerSpacing, true);
  showWork();
  if (!noErrors()) {
    refuseOffscreen();
    return false;  // presented whole instead, in the window
  }
  layerKept = true;
  return true;
}

bool WindowDrawing::drawOverLayer(const FrameRecord& frame, const OverLayers& over) {
  if (!layerKept || !offscreenAt(viewSize) || !(viewSize == made)) {
    return false;
  }
  copyWhole(kept.id, work.id, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.bindFramebuffer(GL_FRAMEBUFFER, work.id);
  offscreen.setHandEachBatchOver(false);
  offscreen.drawOver(frame, over);
  showWork();
  return true;
}

std::size_t WindowDrawing::layerSteps() const {
  return static_cast<std::size_t>(offscreen.primitivesPerFlush());
}

// Into the window's back buffer, as it is: both framebuffers have their origin at the bottom
// left, and the copy is pixel for pixel, each pixel's samples resolved into its one colour (or,
// into a window with as many samples, sample for sample).
void WindowDrawing::showWork() {
  copyWhole(work.id, 0, GL_COLOR_BUFFER_BIT);
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The buffers' whole area, pixel for pixel.
void WindowDrawing::copyWhole(unsigned from, unsigned to, unsigned mask) {
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, from);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  gl.blitFramebuffer(0, 0, made.width, made.height, 0, 0, made.width, made.height, mask,
                     GL_NEAREST);
}

bool WindowDrawing::noErrors() {
  bool none = true;
  for (int i = 0; i < errorKinds && glGetError() != GL_NO_ERROR; ++i) {
    none = false;
  }
  return none;
}

// The context refused a copy or a draw offscreen, which a later frame would not change.
void WindowDrawing::refuseOffscreen() {
  releaseBuffers();
  offscreenPossible = false;
}

// Made again only at a new size; the layer's buffer only when a layer is first built at it.
bool WindowDrawing::makeBuffersFor(Size size) {
  if (made == size && work.id != 0) {
    return true;
  }
  releaseBuffers();
  noErrors();
  made = size;
  samples = samplesAt(size);
  const bool ok = makeFramebuffer(work);
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (ok && noErrors()) {
    return true;
  }
  releaseBuffers();
  refused = size;
  return false;
}

// Colour of 8 bits a channel with the samples chosen, and a depth of 24 bits: what the context
// grants of these for one size it grants for all, so a refusal of them holds for good.
bool WindowDrawing::makeFramebuffer(Framebuffer& f) {
  bool granted = true;
  const auto storage = [&](unsigned& buffer, GLenum format) {
    gl.genRenderbuffers(1, &buffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, buffer);
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, made.width, made.height);
    GLint samplesGranted = -1;
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samplesGranted);
    granted = granted && samplesGranted == samples;
    if (format != GL_RGBA8) {
      GLint bits = 0;
      gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &bits);
      granted = granted && bits >= offscreenDepthBits;
    }
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
  };
  storage(f.color, GL_RGBA8);
  storage(f.depth, GL_DEPTH_COMPONENT24);
  if (!granted) {
    offscreenPossible = false;
    return false;
  }
  gl.genFramebuffers(1, &f.id);
  gl.bindFramebuffer(GL_FRAMEBUFFER, f.id);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f.color);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f.depth);
  const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    offscreenPossible = false;
  }
  return complete;
}

void WindowDrawing::releaseFramebuffer(Framebuffer& f) {
  if (f.id != 0) {
    gl.deleteFramebuffers(1, &f.id);
  }
  for (unsigned* buffer : {&f.color, &f.depth}) {
    if (*buffer != 0) {
      gl.deleteRenderbuffers(1, buffer);
    }
  }
  f = Framebuffer{};
}

void WindowDrawing::releaseBuffers() {
  for (Framebuffer* f : {&work, &kept}) {
    releaseFramebuffer(*f);
  }
  made = Size{};
  layerKept = false;
}

}  // namespace kelpwise
