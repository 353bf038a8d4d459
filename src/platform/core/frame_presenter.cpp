// Which frames reach the window, and how.
#include "platform/core/frame_presenter.h"

namespace kelpwise {

namespace {

// Around each place a local change changes, this many more are left out of its layer: the next
// change is likely near (the next appended point, the next Delete). Before a change at the
// frame's end, where each Delete takes a segment's primitives away, more: some 30 segments'.
constexpr std::size_t changeMargin = 32;
constexpr std::size_t endMargin = 512;

// A frame draws at most a quarter of its primitives over the layer; with more, a new layer pays.
std::size_t mostOver(std::size_t primitives) {
  return primitives / 4;
}

// The clear at place 0 stays in the layer: drawn over it, it would wipe it.
bool worthALayer(const FrameDrawing& target, const Places& leftOut, std::size_t primitives) {
  return !leftOut.empty() && leftOut.front() != 0 && target.layerPays(leftOut.size(), primitives);
}

}  // namespace

void FramePresenter::setIconified(bool iconic) {
  if (iconified && !iconic) {
    forced = true;
  }
  iconified = iconic;
}

// A frame that holds the layer's kept places is drawn over it. One that differs from the frame
// on screen in a few runs (a dragged point's disc and segments, an appended or deleted point's)
// starts a new layer without those runs and their margins. Anything else is drawn whole; the
// layer stays for a frame that fits it again.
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
  if (shown.drawsInParts() && drawing.localChangesSince(shown, changeMargin, endMargin, changed) &&
      worthALayer(target, changed, drawing.size())) {
    leftOut.swap(changed);
    return Way::newLayer;
  }
  return Way::whole;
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
    // The window's size changed under the layer: a new one of this frame, without what it
    // would have drawn over the old one.
    leftOut.clear();
    for (const OverLayer& o : over) {
      leftOut.push_back(o.index);
    }
    way = worthALayer(target, leftOut, drawing.size()) ? Way::newLayer : Way::whole;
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
