// Which frames reach the window, and how.
#include "platform/core/frame_presenter.h"

namespace kelpwise {

namespace {

// A frame draws at most a quarter of its primitives over the layer; with more, a new layer pays.
std::size_t mostOver(std::size_t primitives) {
  return primitives / 4;
}

}  // namespace

void FramePresenter::setIconified(bool iconic) {
  if (iconified && !iconic) {
    forced = true;
  }
  iconified = iconic;
}

// A frame that holds the layer's kept places is drawn over it. Any other starts a new layer
// without what it drew afresh, which the frames after it are likely to draw afresh again (a
// dragged point's disc and segments), when that layer pays; else it is drawn whole. The layer
// stays for a frame that fits it again.
FramePresenter::Way FramePresenter::chooseWay(const FrameDrawing& target) {
  // A forced frame is drawn whole: after a new size the window's buffers may take it only at
  // the next swap.
  if (forced || !drawing.drawsInParts()) {
    return Way::whole;
  }
  if (layerKept &&
      drawing.fitsLayer(layerFrame, leftOut, target.layerSteps(), mostOver(drawing.size()), over)) {
    return Way::overLayer;
  }
  return newLayerOrWhole(target);
}

FramePresenter::Way FramePresenter::newLayerOrWhole(const FrameDrawing& target) {
  drawing.placesNotTakenOver(changed);
  if (changed.empty() || !target.layerPays(changed.size(), drawing.size())) {
    return Way::whole;
  }
  leftOut.swap(changed);
  return Way::newLayer;
}

bool FramePresenter::present(FrameDrawing& target) {
  way = Way::notPresented;
  if (iconified) {
    return false;
  }
  if (!forced && drawing.startsWithFullClear() && drawing.sameAs(shown)) {
    return false;
  }
  way = chooseWay(target);
  if (way == Way::overLayer && !target.drawOverLayer(drawing, over)) {
    way = newLayerOrWhole(target);  // the window's size changed under the layer
  }
  if (way == Way::newLayer) {
    layerKept = target.buildLayer(drawing, leftOut);
    if (layerKept) {
      drawing.copyTo(layerFrame);
    } else {
      way = Way::whole;
    }
  }
  drawing.copyTo(shown);
  if (way == Way::whole) {
    target.drawWhole(shown);
  }
  forced = false;
  return true;
}

}  // namespace kelpwise
