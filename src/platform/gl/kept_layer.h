// A frame presented as a layer of the primitives that do not change, kept drawn offscreen from
// frame to frame, with the others drawn over a copy of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/frame_record.h"
#include "platform/gl/batched_gl_graphics.h"
#include "platform/gl/framebuffer_calls.h"

namespace kelpwise {

// The layer lives in an offscreen framebuffer of colour and depth with the window's samples,
// each primitive drawn at the depth of its place in the frame (BatchedGlGraphics with a depth
// order deep enough for the whole frame), so whatever is drawn over a copy of it lands in front
// of or behind each kept primitive as in the whole frame. The window's framebuffer rasterizes
// with y pointing down: offscreen, the projection's y is negated, and the resolved picture is
// copied into the window upside down, so every sample comes out as the window would draw it.
// A window that rasterizes as a framebuffer object does takes the layer upright instead: which
// of the two holds is checked once, by a small probe drawn both ways into the back
// buffer before the first frame over a layer, compared byte for byte.
//
// Refuses every layer (the whole frame is drawn instead) where the context has no framebuffer
// objects and blits, neither orientation reproduces the window's pixels, a buffer cannot be had at
// the window's samples and a deep depth, or the frame holds more primitives than the depth orders.
class KeptLayer : public LayerDrawing {
 public:
  // Needs the window's context current, with its framebuffer bound; the calls beyond OpenGL 1.1
  // come through load.
  explicit KeptLayer(GlProcLoader load);
  ~KeptLayer() override;
  KeptLayer(const KeptLayer&) = delete;
  KeptLayer& operator=(const KeptLayer&) = delete;

  bool buildLayer(const FrameRecord& frame, const Places& leftOut) override;
  bool drawOverLayer(const FrameRecord& frame, const Places& leftOut, PlaceShift shift) override;

  // The context has what a layer needs.
  bool available() const { return loaded; }

  // Tests only: the check tries the upright layer alone, wrong where the window rasterizes with
  // y pointing down, to see the layer refused. Before the first layer.
  void tryOnlyUprightForTest() { onlyUprightForTest = true; }

 private:
  struct Framebuffer {
    unsigned id = 0;
    unsigned color = 0;
    unsigned depth = 0;  // none in the resolved one
  };

  bool fitViewport();
  bool orient();
  void readProbe(std::vector<std::uint8_t>& pixels, int w, int h);
  bool makeBuffers(int width, int height);
  bool makeFramebuffer(Framebuffer& f, int samples, bool withDepth, int width, int height);
  void releaseBuffers();
  bool drawingFor(const FrameRecord& frame);
  void drawOver(const FrameRecord& frame, const Places& leftOut, PlaceShift shift);
  void presentWork();

  FramebufferCalls gl;
  bool loaded = false;
  int samples = 0;  // the window's
  int width = 0;
  int height = 0;
  bool buffersMade = false;
  bool oriented = false;  // the orientation below checked, once a context
  bool flipY = true;      // the layer drawn with y negated and copied back upside down
  bool onlyUprightForTest = false;
  int depthBits = 0;
  Framebuffer kept;      // the layer
  Framebuffer work;      // a copy of it with the frame's changes drawn over
  Framebuffer resolved;  // work with every pixel's samples resolved; multisampling only
  std::optional<BatchedGlGraphics> drawing;
};

}  // namespace kelpwise
