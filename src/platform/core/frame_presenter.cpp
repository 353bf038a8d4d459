// Which frames reach the window, and how.
#include "platform/core/frame_presenter.h"

#include "platform/core/frame_tuning.h"

namespace kelpwise {

namespace {

std::size_t mostOver(std::size_t primitives) {
  return primitives / tuning::primitivesPerOneOver;
}

}  // namespace

void FramePresenter::setIconified(bool iconic) {
  if (iconified && !iconic) {
    forced = true;
  }
  iconified = iconic;
}

// A frame that holds the layer's kept places is drawn over it. Any other, drawn over the picture
// on screen, starts a new layer from that picture without what the frame does not hold as it
// was: the frames after it are likely to change the same again (a dragged point's disc and
// segments). The layer stays for a frame that fits it again.
FramePresenter::Way FramePresenter::chooseWay(const FrameDrawing& target) {
  // A forced frame is drawn whole: after a new size the window's buffers may take it only at
  // the next swap.
  if (forced || !drawing.drawsInParts()) {
    return Way::whole;
  }
  const std::size_t steps = target.layerSteps();
  if (layerKept && drawing.fitsLayer(layerFrame, layerSteps, leftOut, steps,
                                     mostOver(drawing.size()), over, frameSteps)) {
    return Way::overLayer;
  }
  if (pictureKept) {
    // Of the pieces gone, what the frame holds as it was where it comes stays in the layer.
    shown.placesNotTakenOverBy(drawing, changed);
    if (drawing.fitsLayer(shown, pictureSteps, changed, steps, mostOver(drawing.size()), over,
                          frameSteps, &gone)) {
      return Way::newLayer;
    }
  }
  return Way::whole;
}

// Spread over the steps there are, so that frames after it find steps between its places for
// what they draw afresh.
bool FramePresenter::drawWhole(FrameDrawing& target) {
  const std::size_t n = shown.size();
  const std::size_t spacing = n > 0 ? target.layerSteps() / n : 0;
  if (!target.drawWhole(shown, static_cast<std::uint32_t>(spacing))) {
    return false;
  }
  pictureSteps.resize(n);
  for (std::size_t place = 0; place < n; ++place) {
    pictureSteps[place] = static_cast<std::uint32_t>(place * spacing);
  }
  return true;
}

bool FramePresenter::present(FrameDrawing& target) {
  way = Way::notPresented;
  if (iconified) {
    return false;
  }
  if (!forced && drawing.startsWithFullClear() && drawing.sameAs(shown)) {
    // The same picture, in this frame's pieces: the next frame takes its pieces over from it.
    drawing.copyTo(shown);
    return false;
  }
  way = chooseWay(target);
  if (way == Way::newLayer) {
    layerKept = target.buildLayer(shown, pictureSteps, gone);
    if (layerKept) {
      shown.copyTo(layerFrame);
      layerSteps = pictureSteps;
      leftOut.swap(gone);
    }
  }
  if (way != Way::whole && (!layerKept || !target.drawOverLayer(drawing, over))) {
    way = Way::whole;  // no layer could be had, or the window's size changed under it
    layerKept = false;
  }
  drawing.copyTo(shown);
  if (way == Way::whole) {
    pictureKept = drawWhole(target);
  } else {
    pictureSteps.swap(frameSteps);
    pictureKept = true;
  }
  forced = false;
  return true;
}

}  // namespace kelpwise
