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
  if (target.keepsLayer() &&
      drawing.fitsLayer(layerFrame, layerSteps, leftOut, steps, mostOver(drawing.size()), over)) {
    return Way::overLayer;
  }
  if (target.keepsPicture() && findPictureSteps(steps)) {
    // Of the pieces gone, what the frame holds as it was where it comes stays in the layer.
    shown.placesNotTakenOverBy(drawing, changed);
    if (drawing.fitsLayer(shown, pictureSteps, changed, steps, mostOver(drawing.size()), over,
                          nullptr, &gone)) {
      return Way::newLayer;
    }
  }
  return Way::whole;
}

// The picture's steps are found only when a layer is made of it, not at every frame: a frame
// drawn whole spread its places over the steps; one drawn over the layer took the layer's steps
// and those between, which fitting it to the layer again gives.
bool FramePresenter::findPictureSteps(std::size_t steps) {
  const std::size_t n = shown.size();
  if (pictureSpacing == 0) {
    return shown.fitsLayer(layerFrame, layerSteps, leftOut, steps, mostOver(n), over,
                           &pictureSteps);
  }
  pictureSteps.resize(n);
  for (std::size_t place = 0; place < n; ++place) {
    pictureSteps[place] = static_cast<std::uint32_t>(place * pictureSpacing);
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
  if (way == Way::newLayer && target.buildLayer(shown, pictureSteps, gone)) {
    shown.copyTo(layerFrame);
    layerSteps.swap(pictureSteps);
    leftOut.swap(gone);
  }
  // Refused when no layer could be had, or the window's size changed under it.
  if (way != Way::whole && !target.drawOverLayer(drawing, over)) {
    way = Way::whole;
  }
  drawing.copyTo(shown);
  pictureSpacing = 0;
  if (way == Way::whole) {
    // Spread over the steps there are, so that frames after it find steps between its places
    // for what they draw afresh.
    const std::size_t n = shown.size();
    pictureSpacing = static_cast<std::uint32_t>(n > 0 ? target.layerSteps() / n : 0);
    target.drawWhole(shown, pictureSpacing);
  }
  forced = false;
  return true;
}

}  // namespace kelpwise
