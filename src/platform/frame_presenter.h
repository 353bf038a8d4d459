// Decides, frame by frame, whether the window is drawn and swapped: only when the frame differs
// from the one on screen, or when what is on screen may be gone whatever the frame.
#pragma once

#include "platform/frame_record.h"
#include "platform/graphics.h"

namespace kelpwise {

class FramePresenter {
 public:
  // Where the application draws. It only records; present decides what reaches the window.
  Graphics& graphics() { return drawing; }

  void beginFrame() { drawing.beginFrame(); }

  // The window's picture may be gone or the wrong size (a new size, the window system asking
  // for it again, the window restored): the next frame is presented even if unchanged.
  void forceNextPresent() { forced = true; }

  // Nothing is presented while iconified; restoring forces the next present.
  void setIconified(bool iconic);

  // After the frame is drawn: true when it must be presented, having replayed it into target,
  // which the caller then flushes and swaps. False leaves target untouched. A frame that does
  // not start with a full clear draws over whatever the back buffer holds, so it is always
  // presented.
  bool present(Graphics& target);

 private:
  FrameRecord drawing;
  FrameRecord shown;
  bool forced = true;  // nothing is on screen before the first frame
  bool iconified = false;
};

}  // namespace kelpwise
