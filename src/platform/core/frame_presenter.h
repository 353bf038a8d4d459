// The choice of which frames reach the window and how: a frame is presented only when it differs
// from the one on screen, or when what is on screen may be gone whatever the frame; it is drawn
// whole or over a kept layer of the primitives it shares with the picture on screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/frame_record.h"

namespace kelpwise {

// Where presented frames are drawn (gl/ draws them with OpenGL). A picture is a presented frame
// kept as drawn, each of its places at a depth step; a layer holds a picture but for some of its
// places, so that a later frame differing only there is drawn over it.
class FrameDrawing {
 public:
  virtual ~FrameDrawing() = default;

  // Draws frame whole into the window's back buffer. With spacing above 0 its picture may be
  // kept (keepsPicture), place p at step p * spacing.
  virtual void drawWhole(const FrameRecord& frame, std::uint32_t spacing) = 0;

  // The picture kept, of picture at steps, but for the places left out, becomes the layer; what
  // is presented does not change. False when no layer can be had: nothing is kept.
  virtual bool buildLayer(const FrameRecord& picture, const Steps& steps,
                          const Places& leftOut) = 0;

  // Presents frame as the kept layer with the primitives in over drawn over it at their steps,
  // and keeps its picture; frame holds what the layer was built from at every other place. False
  // when no layer is kept: nothing is drawn.
  virtual bool drawOverLayer(const FrameRecord& frame, const OverLayers& over) = 0;

  // The picture of the frame last presented is kept (a new size, a refusal or a frame drawn in
  // the window lets it go); a layer is kept.
  virtual bool keepsPicture() const = 0;
  virtual bool keepsLayer() const = 0;

  // How many depth steps a picture has.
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
  bool findPictureSteps(std::size_t steps);

  FrameRecord drawing;
  FrameRecord shown;
  bool forced = true;  // nothing is on screen before the first frame
  bool iconified = false;
  Way way = Way::notPresented;
  // How shown's picture, where the drawing keeps it, was drawn: whole, its places this many
  // steps apart, or (0) over the layer. pictureSteps are found from it for a new layer.
  std::uint32_t pictureSpacing = 0;
  Steps pictureSteps;
  // Where the drawing keeps a layer, it holds layerFrame but for the places left out; a frame
  // that holds all the others, in order, is drawn over it, however many frames came between.
  FrameRecord layerFrame;
  Steps layerSteps;
  Places leftOut;
  OverLayers over;  // what the frame draws over the layer
  Places changed;   // shown's places in pieces the frame did not take over
  Places gone;      // of those, the ones the frame does not hold as they were
};

}  // namespace kelpwise
