// The window's frames drawn offscreen, whole or over a kept layer, and copied into the window.
#include "platform/gl/window_drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/core/frame_tuning.h"
#include "platform/gl/opengl.h"

namespace kelpwise {

namespace {

// The offscreen depth buffer (tuning::offscreenDepthBitsUsed of its bits order the primitives).
constexpr int offscreenDepthBits = 24;

// GL keeps one error flag of each kind, so a handful of reads empties them.
constexpr int errorKinds = 8;

int windowDepthBits() {
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  return bits;
}

// A line from a to b that boxOf does not take as lying anywhere.
bool finiteLine(Vec2 a, Vec2 b) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x - a.x) &&
         std::isfinite(b.y - a.y);
}

int windowSamples() {
  GLint granted = 0;
  glGetIntegerv(GL_SAMPLES, &granted);
  return granted;
}

}  // namespace

WindowDrawing::WindowDrawing(GlProcLoader load, int antiAliasing, std::size_t budget)
    : budget(budget),
      offscreen(DepthOrder(offscreenDepthBits, tuning::offscreenDepthBitsUsed)),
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

void WindowDrawing::setView(const PixelView& given, float scale) {
  setPixelProjection(given);
  if (given.framebufferWidth != view.framebufferWidth ||
      given.framebufferHeight != view.framebufferHeight) {
    releaseBuffers();  // made again at the next frame drawn offscreen, if that can be had
  }
  view = given;
  pixelScale = scale;
  offscreen.setPixelScale(scale);
  inWindow.setPixelScale(scale);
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
  return samplesAt(viewed()) >= 0;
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

void WindowDrawing::drawWhole(const FrameRecord& frame, std::uint32_t spacing) {
  if (drawsOffscreen() && makeBuffersFor(viewed())) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, work.id);
    offscreen.setHandEachBatchOver(true);
    const bool kept = spacing > 0 && frame.drawsInParts() && offscreen.fitsOneFlush(frame, spacing);
    if (kept) {
      offscreen.drawSpaced(frame, spacing);
    } else {
      offscreen.drawFrame(frame);
    }
    showWork();
    if (noErrors()) {
      pictureKept = kept;
      differs = whole();
      return;
    }
    refuseOffscreen();
  }
  inWindow.drawFrame(frame);
}

// The picture into the layer where they differ; then in the layer the boxes where the places
// left out lay cleared, and every kept place that reaches into one drawn again at its step. The
// places left out are drawn nowhere else, and the others there are drawn as in the picture, so
// the layer is the picture drawn without them.
bool WindowDrawing::buildLayer(const FrameRecord& picture, const Steps& steps,
                               const Places& leftOut) {
  layerKept = false;
  // Kept only in buffers of the window's size: a new size or a refusal releases them.
  if (!pictureKept || steps.size() != picture.size()) {
    return false;
  }
  if (kept.id == 0) {
    if (!makeFramebuffer(kept)) {
      refused = made;  // whole frames at this size too: offscreen or not, all alike
      releaseBuffers();
      return false;
    }
    differs = whole();
  }
  Box gone;
  cleared.clear();
  for (std::uint32_t place : leftOut) {
    gone.add(boxOf(picture.at(place)));
    if (cleared.size() <= tuning::mostBoxesCleared) {  // past it, the one box is cleared
      addBoxesOf(picture.at(place), cleared);
    }
  }
  if (cleared.size() > tuning::mostBoxesCleared) {
    cleared.assign(1, gone);
  }
  redrawn.clear();
  if (!gone.empty()) {
    picture.forEachPlaced(leftOut, false, [&](const RecordedPrimitive& p, std::size_t place) {
      if (place > 0 && reachesAny(p, gone, cleared)) {
        redrawn.push_back(OverLayer{static_cast<std::uint32_t>(place), steps[place]});
      }
    });
  }
  copyBox(work.id, kept.id, differs);
  gl.bindFramebuffer(GL_FRAMEBUFFER, kept.id);
  if (!gone.empty()) {
    glEnable(GL_SCISSOR_TEST);
    const RecordedPrimitive& clear = picture.at(0);
    for (const Box& box : cleared) {
      glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
      clearFramebuffer(clear.clearColor, clear.clearDepth != 0);
    }
    // Not scissored: llvmpipe's scissor at 4x leaves out samples of the pixels along its edge,
    // and outside the boxes each primitive lands on its own depth, which changes nothing.
    glDisable(GL_SCISSOR_TEST);
    offscreen.setHandEachBatchOver(true);
    offscreen.drawOver(picture, redrawn);
  }
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!noErrors()) {
    refuseOffscreen();
    return false;
  }
  differs = gone;
  layerKept = true;
  return true;
}

bool WindowDrawing::drawOverLayer(const FrameRecord& frame, const OverLayers& over) {
  if (!layerKept) {
    return false;
  }
  copyBox(kept.id, work.id, differs);
  differs = Box{};
  for (const OverLayer& o : over) {
    differs.add(boxOf(frame.at(o.index)));
  }
  gl.bindFramebuffer(GL_FRAMEBUFFER, work.id);
  offscreen.setHandEachBatchOver(false);  // the few primitives a drag changes
  offscreen.drawOver(frame, over);
  showWork();
  pictureKept = true;
  return true;
}

std::size_t WindowDrawing::layerSteps() const {
  return static_cast<std::size_t>(offscreen.primitivesPerFlush());
}

// Into the window's back buffer pixel for pixel (both have their origin at the bottom left),
// each pixel's samples resolved (or, into a window with as many samples, copied).
void WindowDrawing::showWork() {
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, work.id);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl.blitFramebuffer(0, 0, made.width, made.height, 0, 0, made.width, made.height,
                     GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Colour and depth, pixel for pixel; the scissor is off, as it is outside buildLayer.
void WindowDrawing::copyBox(unsigned from, unsigned to, const Box& box) {
  if (box.empty()) {
    return;
  }
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, from);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  gl.blitFramebuffer(box.x0, box.y0, box.x1, box.y1, box.x0, box.y0, box.x1, box.y1,
                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

void WindowDrawing::Box::add(const Box& b) {
  if (b.empty()) {
    return;
  }
  if (empty()) {
    *this = b;
    return;
  }
  x0 = std::min(x0, b.x0);
  y0 = std::min(y0, b.y0);
  x1 = std::max(x1, b.x1);
  y1 = std::max(y1, b.y1);
}

bool WindowDrawing::Box::meets(const Box& b) const {
  return !empty() && !b.empty() && x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1;
}

// Framebuffer pixels per logical pixel, across and up.
Vec2 WindowDrawing::framebufferScale() const {
  return Vec2{static_cast<float>(view.framebufferWidth) / static_cast<float>(view.width),
              static_cast<float>(view.framebufferHeight) / static_cast<float>(view.height)};
}

// A point of the client area in framebuffer pixels: y runs down in the one and up in the other.
Vec2 WindowDrawing::inFramebuffer(Vec2 v) const {
  const Vec2 scale = framebufferScale();
  return Vec2{v.x * scale.x, static_cast<float>(view.framebufferHeight) - v.y * scale.y};
}

// How far past its line a line reaches, in framebuffer pixels.
float WindowDrawing::halfWidthOf(const RecordedPrimitive& line) const {
  return line.state.width * pixelScale * 0.5f;
}

// Every framebuffer pixel the primitive may cover, within the buffers: a line's ends or a disc's
// centre, in framebuffer pixels, and as far again as its half width or radius reaches; the whole
// buffer for what lies nowhere in particular (a clear, coordinates that are not numbers).
WindowDrawing::Box WindowDrawing::boxOf(const RecordedPrimitive& p) const {
  const Box all = whole();
  if (p.kind == RecordedPrimitive::clear || view.width <= 0 || view.height <= 0) {
    return all;
  }
  Vec2 reach{0.0f, 0.0f};
  Vec2 low = p.a, high = p.a;
  if (p.kind == RecordedPrimitive::line) {
    low = Vec2{std::min(p.a.x, p.b.x), std::min(p.a.y, p.b.y)};
    high = Vec2{std::max(p.a.x, p.b.x), std::max(p.a.y, p.b.y)};
    reach.x = reach.y = halfWidthOf(p);
  } else {
    const Vec2 scale = framebufferScale();
    reach = Vec2{p.radius * scale.x, p.radius * scale.y};
  }
  const Vec2 lowLeft = inFramebuffer(Vec2{low.x, high.y});
  const Vec2 highRight = inFramebuffer(Vec2{high.x, low.y});
  const float left = lowLeft.x - reach.x - tuning::boxMargin;
  const float right = highRight.x + reach.x + tuning::boxMargin;
  const float bottom = lowLeft.y - reach.y - tuning::boxMargin;
  const float top = highRight.y + reach.y + tuning::boxMargin;
  if (!(left <= right) || !(bottom <= top)) {
    return all;  // NaN
  }
  return pixelsWithin(left, bottom, right, top);
}

// The framebuffer pixels that meet the area from (left, bottom) to (right, top), within the
// buffers.
WindowDrawing::Box WindowDrawing::pixelsWithin(float left, float bottom, float right,
                                               float top) const {
  const Box all = whole();
  const auto within = [](float v, int most) {
    return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(most)));
  };
  return Box{within(std::floor(left), all.x1), within(std::floor(bottom), all.y1),
             within(std::ceil(right), all.x1), within(std::ceil(top), all.y1)};
}

// The stretch from enter to leave of the line from a to b (framebuffer pixels) that lies within
// box widened by reach, clipped Liang and Barsky's way: false where none does.
bool WindowDrawing::clip(Vec2 a, Vec2 b, const Box& box, float reach, float& enter, float& leave) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  enter = 0.0f;
  leave = 1.0f;
  // Each side of the widened box: the stretch of the line on its inner side.
  const auto side = [&](float d, float room) {
    if (d == 0.0f) {
      return room >= 0.0f;
    }
    const float t = room / d;
    if (d < 0.0f) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    return true;
  };
  return side(-dx, a.x - (static_cast<float>(box.x0) - reach)) &&
         side(dx, static_cast<float>(box.x1) + reach - a.x) &&
         side(-dy, a.y - (static_cast<float>(box.y0) - reach)) &&
         side(dy, static_cast<float>(box.y1) + reach - a.y) && !(enter > leave);
}

// Boxes holding every pixel the primitive may cover: a line's stretch within the buffers in
// pieces of at most tuning::boxPieceLength along it, so that a long line across the window
// takes a band about it rather than the rectangle it spans; boxOf for anything else.
void WindowDrawing::addBoxesOf(const RecordedPrimitive& p, std::vector<Box>& boxes) const {
  const Box own = boxOf(p);
  if (own.empty()) {
    return;
  }
  const Vec2 a = inFramebuffer(p.a);
  const Vec2 b = inFramebuffer(p.b);
  const float reach = halfWidthOf(p) + tuning::boxMargin;
  float enter = 0.0f, leave = 1.0f;
  if (p.kind != RecordedPrimitive::line || !finiteLine(a, b) ||
      !clip(a, b, whole(), reach, enter, leave)) {
    boxes.push_back(own);
    return;
  }
  const Vec2 d{b.x - a.x, b.y - a.y};
  const float length = std::hypot(d.x, d.y) * (leave - enter);
  const auto pieces = static_cast<int>(std::clamp(std::ceil(length / tuning::boxPieceLength), 1.0f,
                                                  static_cast<float>(tuning::mostBoxesCleared)));
  for (int k = 0; k < pieces; ++k) {
    const float t0 = enter + (leave - enter) * static_cast<float>(k) / static_cast<float>(pieces);
    const float t1 =
        enter + (leave - enter) * static_cast<float>(k + 1) / static_cast<float>(pieces);
    const Vec2 from{a.x + d.x * t0, a.y + d.y * t0};
    const Vec2 to{a.x + d.x * t1, a.y + d.y * t1};
    boxes.push_back(pixelsWithin(std::min(from.x, to.x) - reach, std::min(from.y, to.y) - reach,
                                 std::max(from.x, to.x) + reach, std::max(from.y, to.y) + reach));
  }
}

// Whether the primitive may cover a pixel of one of boxes, all within around: a disc where its
// box meets one, a line where one widened by its reach holds a stretch of it, so that a long
// line passing the boxes by is not drawn again.
bool WindowDrawing::reachesAny(const RecordedPrimitive& p, const Box& around,
                               const std::vector<Box>& boxes) const {
  const Box own = boxOf(p);
  if (!own.meets(around)) {
    return false;
  }
  const Vec2 a = inFramebuffer(p.a);
  const Vec2 b = inFramebuffer(p.b);
  const bool line = p.kind == RecordedPrimitive::line && finiteLine(a, b);
  const float reach = halfWidthOf(p) + tuning::boxMargin;
  float enter = 0.0f, leave = 1.0f;
  return std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) {
    return own.meets(box) && (!line || clip(a, b, box, reach, enter, leave));
  });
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
  pictureKept = false;
  layerKept = false;
}

}  // namespace kelpwise
