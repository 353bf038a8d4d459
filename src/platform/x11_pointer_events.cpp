// The window's pointer events as Xlib reads them, handed to the driver as GLFW dispatches.
//
// Xlib converts every event from its wire form as it reads it off the connection, with the
// converter registered for its type, and appends it to its queue; GLFW takes events off the
// head of that queue one at a time. A converter chained in front of Xlib's own therefore sees
// the window's pointer events in queue order, and those still in the queue are the last ones
// it saw: everything before them GLFW has taken, whether or not it called back for it. Both
// happen on this thread under the display lock, so events still arriving are in neither until
// Xlib reads them, and then in both.
#include "platform/x11_pointer_events.h"

#include <GLFW/glfw3.h>

#include <cstddef>
#include <vector>

#include "platform/app_driver.h"
#include "platform/events.h"

// Xlibint.h declares XESetWireToEvent and Xlib's event queue, and defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

// GLFW's native access, declared here rather than through glfw3native.h, whose X11 part needs
// the XRandR headers. Weak, because a GLFW built for Wayland alone has neither function; where
// one is missing, or the display is null (GLFW runs on another window system), nothing is noted.
extern "C" {
Display* glfwGetX11Display(void) __attribute__((weak));
Window glfwGetX11Window(GLFWwindow* window) __attribute__((weak));
}

namespace kelpwise {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

constexpr int notedTypes[] = {MotionNotify, EnterNotify, ButtonPress, ButtonRelease};

struct Noted {
  enum Kind { motion, press, release } kind;
  int button;  // the application's code
  int x;
  int y;
};

// The converter has no context of its own: the one window being noted.
struct Noting {
  Display* display = nullptr;
  Window window = None;
  WireToEvent previous[LASTEvent] = {};
  std::vector<Noted> pending;  // read off the connection, not yet handed to the driver
};
Noting noting;

int buttonCode(unsigned int xButton) {
  switch (xButton) {
    case Button1:
      return leftButton;
    case Button2:
      return middleButton;
    case Button3:
      return rightButton;
    default:  // 4 to 7 are the wheel
      return noButton;
  }
}

// The window's events that move the pointer or press or release one of the three buttons. GLFW
// reports the position on entry too.
bool isNoted(const XEvent& e) {
  switch (e.type) {
    case MotionNotify:
      return e.xmotion.window == noting.window;
    case EnterNotify:
      return e.xcrossing.window == noting.window;
    case ButtonPress:
    case ButtonRelease:
      return e.xbutton.window == noting.window && buttonCode(e.xbutton.button) != noButton;
    default:
      return false;
  }
}

Noted notedOf(const XEvent& e) {
  switch (e.type) {
    case MotionNotify:
      return Noted{Noted::motion, noButton, e.xmotion.x, e.xmotion.y};
    case EnterNotify:
      return Noted{Noted::motion, noButton, e.xcrossing.x, e.xcrossing.y};
    default:
      return Noted{e.type == ButtonPress ? Noted::press : Noted::release,
                   buttonCode(e.xbutton.button), e.xbutton.x, e.xbutton.y};
  }
}

// Runs inside Xlib, the display locked, for each event of the noted types as it is read.
Bool noteEvent(Display* display, XEvent* event, xEvent* wire) {
  const WireToEvent previous = noting.previous[wire->u.u.type & 0x7f];  // 0x80: sent by a client
  if (!previous(display, event, wire)) {
    return False;  // not queued
  }
  if (display == noting.display && isNoted(*event)) {
    noting.pending.push_back(notedOf(*event));
  }
  return True;
}

std::size_t notedStillQueued() {
  std::size_t count = 0;
  LockDisplay(noting.display);
  for (const _XQEvent* q = noting.display->head; q != nullptr; q = q->next) {
    count += isNoted(q->event) ? 1 : 0;
  }
  UnlockDisplay(noting.display);
  return count;
}

}  // namespace

X11PointerEvents::X11PointerEvents(GLFWwindow* window) {
  Display* display = glfwGetX11Display != nullptr ? glfwGetX11Display() : nullptr;
  if (display == nullptr || glfwGetX11Window == nullptr) {
    return;
  }
  noting.display = display;
  noting.window = glfwGetX11Window(window);
  noting.pending.clear();
  for (int type : notedTypes) {
    noting.previous[type] = XESetWireToEvent(display, type, noteEvent);  // locks by itself
  }
  enabled = true;
}

X11PointerEvents::~X11PointerEvents() {
  if (!active()) {
    return;
  }
  for (int type : notedTypes) {
    XESetWireToEvent(noting.display, type, noting.previous[type]);
  }
  noting.display = nullptr;
  noting.window = None;
  noting.pending.clear();
}

void X11PointerEvents::deliverTaken(AppDriver& driver) {
  if (!active() || noting.pending.empty()) {
    return;
  }
  const std::size_t taken = noting.pending.size() - notedStillQueued();
  for (std::size_t i = 0; i < taken; ++i) {
    const Noted e = noting.pending[i];  // a copy: the driver's callbacks may note more
    switch (e.kind) {
      case Noted::motion:
        driver.cursorMoved(e.x, e.y);
        break;
      case Noted::press:
        driver.buttonPressed(e.button, e.x, e.y);
        break;
      case Noted::release:
        driver.buttonReleased(e.button, e.x, e.y);
        break;
    }
  }
  noting.pending.erase(noting.pending.begin(), noting.pending.begin() + taken);
}

}  // namespace kelpwise
