// QUIRK: where GLFW's X11 backend (3.3.8 and 3.4) needs help: the pointer events, taken from the X
// events themselves, the window destroyed by another client, and the end of the tool when its X
// server goes away. Where GLFW does not run on X11, none acts and GLFW's own callbacks serve.
#pragma once

#include <cstddef>
#include <vector>

struct GLFWwindow;

namespace kelpwise {

class AppDriver;

// From here on, a broken connection to the X server (the server killed or shut down), or an X
// error, ends the process at once with one line on standard error naming the display, and exit
// code 1, rather than with Xlib's own message.
void endOnLostDisplay();

// From here on, X errors are ignored instead of ending the process: for tearing down a window
// that another client has destroyed, whose every request fails.
void ignoreErrorsOfGoneWindow();

// Of the pointer events read, how many GLFW has taken off Xlib's queue since: those read less
// those still queued. Events put back on the queue (XPutBackEvent) never pass the converter, so
// more can be queued than were read; then none has been taken.
std::size_t takenOffQueue(std::size_t read, std::size_t stillQueued);

// A motion, entry, press or release of the window, with the position of its own X event.
struct X11PointerEvent {
  enum Kind { motion, press, release } kind;
  int button;  // the application's code; noButton for motions
  int x;
  int y;
  bool buttonHeld;  // motions and entries: one of the three buttons down
};

// QUIRK: the window's pointer events as Xlib reads them off the connection, each with its own
// position, handed to the driver once GLFW has dispatched them. GLFW's X11 backend drops a motion
// to the position it last warped the pointer to (src/x11_window.c, processEvent, MotionNotify: `x
// != window->x11.warpCursorPosX || y != window->x11.warpCursorPosY`; so in 3.3.8, in 3.4 and in its
// development tree), which starts at (0, 0) and never changes here (the pointer is never warped):
// a motion to client pixel (0, 0) never reaches its callback, and a press or release there
// carries the previous motion's position, since GLFW's button callback has none of its own. One
// at a time: Xlib's event converters belong to the display and carry no context.
class X11PointerEvents {
 public:
  explicit X11PointerEvents(GLFWwindow* window);
  ~X11PointerEvents();
  X11PointerEvents(const X11PointerEvents&) = delete;
  X11PointerEvents& operator=(const X11PointerEvents&) = delete;

  // False where GLFW does not run on X11.
  bool active() const { return enabled; }

  // True once the window's DestroyNotify has been read: another client destroyed the window, or
  // a window it was reparented into.
  bool windowDestroyed() const;

  // Delivers to the driver, in order, every pointer event read that GLFW has since taken off Xlib's
  // queue: motions and entries as cursorMoved, presses and releases with their own positions. A
  // motion or entry with no button held first ends a drag whose release went to another window.
  // The frame loop calls it after each dispatch, and every other callback before it reaches the
  // driver, so that the driver sees all events in the order the server sent them.
  void deliverDispatched(AppDriver& driver);

  // X counts device pixels; the driver is handed positions in logical ones, divided by the
  // window's content scale.
  void setContentScale(float x, float y) {
    scaleX = x;
    scaleY = y;
  }

 private:
  bool enabled = false;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  std::vector<X11PointerEvent> handing;  // reused, so that delivering does not allocate
};

}  // namespace kelpwise
