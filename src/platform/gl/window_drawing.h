// The window's frames drawn offscreen and copied into its back buffer, each whole or over a kept
// layer of the primitives a drag does not change.
#pragma once

#include <cstddef>

#include "platform/core/frame_presenter.h"
#include "platform/gl/batched_drawing.h"
#include "platform/gl/framebuffer_calls.h"

namespace kelpwise {

// Every frame is drawn into one framebuffer object of colour and a 24-bit depth with the
// window's samples, every primitive in one flush at the depth of its place, then resolved and
// copied into the window's back buffer. A layer is that framebuffer's colour and depth kept
// after drawing every place but those a drag changes; a frame over it is the layer copied back
// with those places drawn at their depths. Either way each sample ends with the primitive of
// the nearest depth that covers it, rasterized by the same framebuffer from the same vertices,
// so a frame over the layer is the frame drawn whole, sample for sample.
//
// Where no such framebuffer can be had (no framebuffer objects or blits, no 24-bit depth at the
// window's samples, a size beyond memoryBudget), every frame is drawn whole in the window and
// no layer is kept. Refusals that cannot change are made once; one of a size, once a size.
class WindowDrawing : public FrameDrawing {
 public:
  // The offscreen buffers at most take this much: beyond, frames are drawn in the window.
  static constexpr std::size_t memoryBudget = std::size_t{1} << 30;

  // Needs the window's context current, with its framebuffer bound; the calls beyond OpenGL 1.1
  // come through load.
  explicit WindowDrawing(GlProcLoader load);
  ~WindowDrawing() override;
  WindowDrawing(const WindowDrawing&) = delete;
  WindowDrawing& operator=(const WindowDrawing&) = delete;

  void drawWhole(const FrameRecord& frame) override;
  bool layerPays(std::size_t leftOut, std::size_t primitives) const override;
  bool buildLayer(const FrameRecord& frame, const Places& leftOut) override;
  bool drawOverLayer(const FrameRecord& frame, const OverLayers& over) override;
  std::size_t layerSteps() const override;

  // Framebuffer pixels per window pixel, for line widths and stipple (BatchedDrawing).
  void setPixelScale(float scale);

  // Frames at the viewport's size are drawn offscreen (else in the window).
  bool drawsOffscreen() const;

 private:
  struct Framebuffer {
    unsigned id = 0;
    unsigned color = 0;
    unsigned depth = 0;  // none in the resolved one
  };
  struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  };

  static Size viewportSize();
  bool fitsBudget(Size size) const;
  bool makeBuffersFor(Size size);
  bool makeFramebuffer(Framebuffer& f, int sampleCount, bool withDepth);
  void releaseBuffers();
  void releaseFramebuffer(Framebuffer& f);
  void showWork();
  bool noErrors();
  void refuseOffscreen();

  FramebufferCalls gl;
  bool offscreenPossible = false;  // false for good once a refusal that cannot change came
  int samples = 0;                 // the window's
  Size made;                       // the size the buffers have; 0 x 0 while there are none
  Size refused;                    // a size whose buffers could not be had
  bool layerKept = false;
  Framebuffer work;      // where every frame is drawn
  Framebuffer kept;      // the layer
  Framebuffer resolved;  // work with each pixel's samples resolved; multisampling only
  BatchedDrawing offscreen;
  BatchedDrawing inWindow;
};

}  // namespace kelpwise
