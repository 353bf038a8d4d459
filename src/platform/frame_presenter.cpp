// Decides whether the window is drawn and swapped.
#include "platform/frame_presenter.h"

namespace kelpwise {

void FramePresenter::setIconified(bool iconic) {
  if (iconified && !iconic) {
    forced = true;
  }
  iconified = iconic;
}

bool FramePresenter::present(Graphics& target) {
  if (iconified) {
    return false;
  }
  if (!forced && drawing.startsWithFullClear() && drawing.sameAs(shown)) {
    return false;
  }
  // Drawn from the record, never by swapping an earlier back buffer in again: after a swap its
  // content is undefined.
  drawing.replay(target);
  drawing.handOver(shown);
  forced = false;
  return true;
}

}  // namespace kelpwise
