// The window's frames drawn offscreen and copied into its back buffer, each whole or over a kept
// layer of the primitives it shares with the picture before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/app_basic.h"
#include "platform/core/frame_presenter.h"
#include "platform/core/frame_tuning.h"
#include "platform/gl/batched_drawing.h"
#include "platform/gl/framebuffer_calls.h"
#include "platform/gl/gl_primitives.h"

namespace kelpwise {

// Every frame is drawn into one multisampled framebuffer object, each primitive at the depth step
// of its place, and resolved into the window's back buffer: that framebuffer keeps the picture.
// A layer is a second one: a copy of the picture with the boxes where the places left out lay
// cleared and every other place reaching into one drawn again at its step. A frame over the layer
// is the layer copied back where the frame before drew over it, with the frame's own places
// drawn at their steps. Each sample ends with the nearest primitive covering it, rasterized from
// the same vertices in the same framebuffer, so a frame over the layer is the frame drawn whole.
//
// Where no such framebuffer can be had (no framebuffer objects or blits, no 24-bit depth, a size
// beyond the budget at every count of samples), frames are drawn whole in the window and no
// layer is kept. Refusals that cannot change are made once; one of a size, once a size.
class WindowDrawing : public FrameDrawing {
 public:
  // Needs the window's context current; the calls beyond OpenGL 1.1 come through load. Offscreen
  // frames are multisampled as antiAliasing asks, as far as the context and the budget allow.
  WindowDrawing(GlProcLoader load, int antiAliasing,
                std::size_t budget = tuning::offscreenMemoryBudget);
  ~WindowDrawing() override;
  WindowDrawing(const WindowDrawing&) = delete;
  WindowDrawing& operator=(const WindowDrawing&) = delete;

  void drawWhole(const FrameRecord& frame, std::uint32_t spacing) override;
  bool buildLayer(const FrameRecord& picture, const Steps& steps, const Places& leftOut) override;
  bool drawOverLayer(const FrameRecord& frame, const OverLayers& over) override;
  bool keepsPicture() const override { return pictureKept; }
  bool keepsLayer() const override { return layerKept; }
  std::size_t layerSteps() const override;

  // The window's size and framebuffer pixels per logical pixel, given when they change, never
  // read back from OpenGL.
  void setView(const PixelView& view, float pixelScale);

  // Frames at the window's size are drawn offscreen (else in the window).
  bool drawsOffscreen() const;

 private:
  struct Framebuffer {
    unsigned id = 0;
    unsigned color = 0;
    unsigned depth = 0;
  };
  struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  };
  // Framebuffer pixels from (x0, y0) up to (x1, y1), origin at the bottom left; empty when
  // x0 >= x1 or y0 >= y1.
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    void add(const Box& b);
    bool meets(const Box& b) const;
  };

  bool chooseSamples(int antiAliasing);
  int samplesAt(Size size) const;
  void copyBox(unsigned from, unsigned to, const Box& box);
  Size viewed() const { return Size{view.framebufferWidth, view.framebufferHeight}; }
  Vec2 framebufferScale() const;
  Vec2 inFramebuffer(Vec2 v) const;
  float halfWidthOf(const RecordedPrimitive& line) const;
  Box boxOf(const RecordedPrimitive& p) const;
  Box pixelsWithin(float left, float bottom, float right, float top) const;
  static bool clip(Vec2 a, Vec2 b, const Box& box, float reach, float& enter, float& leave);
  void addBoxesOf(const RecordedPrimitive& p, std::vector<Box>& boxes) const;
  bool reachesAny(const RecordedPrimitive& p, const Box& around,
                  const std::vector<Box>& boxes) const;
  Box whole() const { return Box{0, 0, made.width, made.height}; }
  bool fitsBudget(Size size, int samples) const;
  bool makeBuffersFor(Size size);
  bool makeFramebuffer(Framebuffer& f);
  void releaseBuffers();
  void releaseFramebuffer(Framebuffer& f);
  void showWork();
  bool noErrors();
  void refuseOffscreen();

  FramebufferCalls gl;
  bool offscreenPossible = false;  // false for good once a refusal that cannot change came
  std::size_t budget;
  std::vector<int> sampleCounts;  // granted offscreen, most first
  int samples = 0;                // of the buffers made
  PixelView view;                 // as setView gave it
  float pixelScale = 1.0f;
  Size made;                 // the size the buffers have; 0 x 0 while there are none
  Size refused;              // a size whose buffers could not be had
  bool pictureKept = false;  // work holds the last frame presented, at its steps
  bool layerKept = false;
  Box differs;               // where work and the layer may differ
  Framebuffer work;          // where every frame is drawn
  Framebuffer kept;          // the layer
  std::vector<Box> cleared;  // where the places left out lay, cleared in the layer
  OverLayers redrawn;        // the layer's places drawn again there
  BatchedDrawing offscreen;
  BatchedDrawing inWindow;
};

}  // namespace kelpwise
