// Which frames reach the window, and how.
#include "platform/core/frame_presenter.h"

#include <algorithm>
#include <iterator>

namespace kelpwise {

namespace {

// The clear at place 0 stays in the layer: drawn over it, it would wipe it.
bool worthALayer(const FrameDrawing& target, const Places& leftOut, std::size_t primitives) {
  return !leftOut.empty() && leftOut.front() != 0 && target.layerPays(leftOut.size(), primitives);
}

bool overlap(const Places& a, const Places& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) {
      return true;
    }
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

// The layer's places left out, as places of a frame that lies in the layer's frame as shift
// says; those the frame lacks are gone.
void placesInFrame(const Places& layerPlaces, PlaceShift shift, Places& out) {
  out.clear();
  for (const std::uint32_t place : layerPlaces) {
    if (place < shift.from) {
      out.push_back(place);
    } else if (place >= shift.from + shift.by) {
      out.push_back(static_cast<std::uint32_t>(place - shift.by));
    }
  }
}

}  // namespace

void FramePresenter::setIconified(bool iconic) {
  if (iconified && !iconic) {
    forced = true;
  }
  iconified = iconic;
}

// A frame that differs from the layer's only at places left out of it is drawn over it. A second
// frame in a row that changes few primitives, some of them the same as the frame before changed,
// starts a new layer without both frames' changes: a drag changes the same primitives frame
// after frame. Anything else is drawn whole; the layer stays for a frame that fits it again (a
// drag whose point passes where a primitive drops out for a frame).
FramePresenter::Way FramePresenter::chooseWay(const FrameDrawing& target) {
  // A forced frame is drawn whole, and a new layer starts no sooner than two frames later: after
  // a new size the window's buffers may take it only at the next swap.
  if (forced || !drawing.drawsInParts()) {
    changedBeforeKnown = false;
    return Way::whole;
  }
  const bool sameCount = drawing.changedSince(shown, changed);
  Way chosen = Way::whole;
  if (layerKept && drawing.fitsLayer(layerFrame, leftOut, shift)) {
    chosen = Way::overLayer;
  } else {
    shift = PlaceShift{};
    const std::size_t primitives = drawing.size();
    if (sameCount && changedBeforeKnown && worthALayer(target, changed, primitives) &&
        worthALayer(target, changedBefore, primitives) && overlap(changed, changedBefore)) {
      merged.clear();
      std::set_union(changed.begin(), changed.end(), changedBefore.begin(), changedBefore.end(),
                     std::back_inserter(merged));
      if (worthALayer(target, merged, primitives)) {
        leftOut.swap(merged);
        chosen = Way::newLayer;
      }
    }
  }
  if (!sameCount) {
    changedBeforeKnown = false;
  } else if (!changed.empty()) {  // a frame presented unchanged ends no run
    changedBefore.swap(changed);
    changedBeforeKnown = true;
  }
  return chosen;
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
  if (way == Way::overLayer && !target.drawOverLayer(drawing, leftOut, shift)) {
    // The window's size changed under the layer: a new one of this frame, without the places
    // left out of the old one that it holds.
    placesInFrame(leftOut, shift, merged);
    leftOut.swap(merged);
    shift = PlaceShift{};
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
  drawing.moveTo(shown);
  if (way == Way::whole) {
    target.drawWhole(shown);
  }
  forced = false;
  return true;
}

}  // namespace kelpwise
