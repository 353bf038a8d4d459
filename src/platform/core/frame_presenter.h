// The choice of which frames reach the window and how: a frame is presented only when it differs
// from the one on screen, or when what is on screen may be gone whatever the frame; it is drawn
// whole or, while a run of frames changes the same few primitives, over a kept layer of the
// others.
#pragma once

#include <cstddef>

#include "platform/core/frame_record.h"

namespace kelpwise {

// Where presented frames are drawn (gl/ draws them with OpenGL). A layer holds a frame but for
// some of its places, drawn, so that a later frame differing only there is drawn over it.
class FrameDrawing {
 public:
  virtual ~FrameDrawing() = default;

  // Draws frame whole into the window's back buffer.
  virtual void drawWhole(const FrameRecord& frame) = 0;

  // A layer of a frame of `primitives` primitives without `leftOut` of them would be kept and
  // would pay for itself; false where no layer can be had.
  virtual bool layerPays(std::size_t leftOut, std::size_t primitives) const = 0;

  // Draws every primitive of frame but those at the places left out into a new layer, kept, and
  // presents frame from it. False when no layer can be had: nothing is drawn.
  virtual bool buildLayer(const FrameRecord& frame, const Places& leftOut) = 0;

  // Presents frame as the kept layer with the primitives in over drawn over it at their steps;
  // frame holds what the layer was built from at every other place. False when the layer no
  // longer fits the window: nothing is drawn.
  virtual bool drawOverLayer(const FrameRecord& frame, const OverLayers& over) = 0;

  // How many depth steps a layer and what is drawn over it have.
  virtual std::size_t layerSteps() const = 0;
};

class FramePresenter {
 public:
  // How a frame reaches the window.
  enum class Way { notPresented, whole, overLayer, newLayer };

  // Where the application draws. It only records; present decides what reaches the window.
  Graphics& graphics() { return drawing; }

  // A frame the window system asks for again takes no piece over: it mends whatever a piece
  // kept from an earlier frame left wrong.
  void beginFrame() { drawing.beginFrame(!forced); }

  // The window's picture may be gone or the wrong size (a new size, the window system asking
  // for it again, the window restored): the next frame is presented even if unchanged.
  void forceNextPresent() { forced = true; }
  bool nextPresentForced() const { return forced; }

  // Nothing is presented while iconified; restoring forces the next present.
  void setIconified(bool iconic);

  // After the frame is recorded: true when it must be presented, having drawn it into target,
  // which the caller then swaps. A frame that does not start with a full clear draws over
  // whatever the back buffer holds, so it is always presented.
  bool present(FrameDrawing& target);

  // How the last frame was presented, or not.
  Way lastWay() const { return way; }

 private:
  Way chooseWay(const FrameDrawing& target);
  Way newLayerOrWhole(const FrameDrawing& target);

  FrameRecord drawing;
  FrameRecord shown;
  bool forced = true;  // nothing is on screen before the first frame
  bool iconified = false;
  Way way = Way::notPresented;
  // The layer holds layerFrame but for the places left out; a frame that holds all the others,
  // in order, is drawn over it, however many frames came between.
  bool layerKept = false;
  FrameRecord layerFrame;
  Places leftOut;
  OverLayers over;  // what the frame draws over the layer
  Places changed;   // reused for the places a new layer leaves out
};

}  // namespace kelpwise
