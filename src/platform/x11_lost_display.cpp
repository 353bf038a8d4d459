// The end of the tool when its X server goes away.
#include "platform/x11_lost_display.h"

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

namespace kelpwise {

namespace {

// Xlib calls this inside the call that failed, the display still locked, and ends the process
// itself if it returns. _Exit runs no exit handlers that could reach the dead connection; the
// tool has nothing to save.
int onConnectionBroken(Display* display) {
  std::fprintf(stderr, "kelpwise: lost the connection to display %s\n", DisplayString(display));
  std::_Exit(1);
}

}  // namespace

void endOnLostDisplay() {
  XSetIOErrorHandler(onConnectionBroken);
}

}  // namespace kelpwise
