// The window's pointer events as Xlib reads them off the X connection, each with the position
// of its own X event. GLFW 3.3's X11 backend drops a motion to the position it last warped the
// pointer to, which starts at (0, 0) and never changes here (the pointer is never warped): a
// motion to client pixel (0, 0) never reached its callback, and a press or release there
// carried the previous motion's position.
#pragma once

struct GLFWwindow;

namespace kelpwise {

class AppDriver;

// Notes the window's motions, entries, and presses and releases of the three buttons as Xlib
// reads them, in that order, and hands each to the driver once GLFW has taken it off Xlib's
// queue. Where GLFW does not run on X11 it notes nothing and GLFW's own pointer callbacks serve.
// One at a time: Xlib's event converters belong to the display and carry no context.
class X11PointerEvents {
 public:
  explicit X11PointerEvents(GLFWwindow* window);
  ~X11PointerEvents();
  X11PointerEvents(const X11PointerEvents&) = delete;
  X11PointerEvents& operator=(const X11PointerEvents&) = delete;

  // False where GLFW does not run on X11.
  bool active() const { return enabled; }
  // Hands the driver, in order, every noted event that GLFW has taken off Xlib's queue and that
  // it has not had yet: motions and entries as cursorMoved, presses and releases with their own
  // positions. Called before every other event reaches the driver, and after each dispatch.
  void deliverTaken(AppDriver& driver);

 private:
  bool enabled = false;
};

}  // namespace kelpwise
