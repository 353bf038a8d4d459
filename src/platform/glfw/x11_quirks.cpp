// Where GLFW's X11 backend needs help: pointer events with their own positions, a lost display.
//
// Xlib converts every event from its wire form as it reads it off the connection, with the
// converter registered for its type, and appends it to its queue; GLFW takes events off the head
// of that queue one at a time. A converter chained in front of Xlib's own therefore sees the
// window's pointer events in queue order, and those still in the queue are the last ones it saw:
// everything before them GLFW has taken, whether or not it called back for it. Both happen under
// the display lock, so events still arriving are in neither until Xlib reads them, and then in
// both.
//
// What this relies on beyond Xlib's public interface: the queue's layout in Xlibint.h (the
// display's head and each entry's next and event), walked only under the display lock. An event
// that enters the queue without passing the converter (put back with XPutBackEvent, say) is in
// the queue but was never read here: the count of those still queued can then exceed the count
// read, and is clamped, so that such an event only delays its delivery until GLFW takes it.
#include "platform/glfw/x11_quirks.h"

#include <GLFW/glfw3.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/core/app_driver.h"

// Xlibint.h declares XESetWireToEvent, Xlib's event queue and the display lock, and defines min
// and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

// GLFW's native access, declared here rather than through glfw3native.h, whose X11 part needs
// the XRandR headers. Weak, because a GLFW built for Wayland alone has neither function; where
// one is missing, or the display is null (GLFW runs on another window system), nothing is read.
extern "C" {
Display* glfwGetX11Display(void) __attribute__((weak));
Window glfwGetX11Window(GLFWwindow* window) __attribute__((weak));
}

namespace kelpwise {

namespace {

// Xlib calls this inside the call that failed, the display still locked, and ends the process
// itself if it returns. GLFW 3.3.8 and 3.4 install no handler of their own (src/x11_init.c), so
// Xlib's default would print its own message. _Exit runs no exit handlers that could reach the
// dead connection; the tool has nothing to save.
int onConnectionBroken(Display* display) {
  std::fprintf(stderr, "kelpwise: lost the connection to display %s\n", DisplayString(display));
  std::_Exit(1);
}

// Xlib's default ends the process with five lines of its own; GLFW 3.4 installs a handler only
// around the requests it expects to fail (_glfwGrabErrorHandlerX11, src/x11_init.c), and puts this
// one back after.
int onXError(Display* display, XErrorEvent* error) {
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "kelpwise: X error on display %s: %s (request %d.%d)\n",
               DisplayString(display), text, error->request_code, error->minor_code);
  std::_Exit(1);
}

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

constexpr int hookedTypes[] = {MotionNotify, EnterNotify, ButtonPress, ButtonRelease,
                               DestroyNotify};
constexpr unsigned int threeButtons = Button1Mask | Button2Mask | Button3Mask;

// The converter has no context of its own: the one window whose events it reads. Every member is
// touched only under the display lock once the converters are installed.
struct PointerHook {
  Display* display = nullptr;
  Window window = None;
  WireToEvent previous[LASTEvent] = {};
  std::vector<X11PointerEvent> read;  // read off the connection, not yet delivered to the driver
  bool destroyed = false;             // the window's DestroyNotify has been read
};
PointerHook hook;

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
bool isWindowPointerEvent(const XEvent& e) {
  switch (e.type) {
    case MotionNotify:
      return e.xmotion.window == hook.window;
    case EnterNotify:
      return e.xcrossing.window == hook.window;
    case ButtonPress:
    case ButtonRelease:
      return e.xbutton.window == hook.window && buttonCode(e.xbutton.button) != noButton;
    default:
      return false;
  }
}

X11PointerEvent pointerEventOf(const XEvent& e) {
  switch (e.type) {
    case MotionNotify:
      return X11PointerEvent{X11PointerEvent::motion, noButton, e.xmotion.x, e.xmotion.y,
                             (e.xmotion.state & threeButtons) != 0};
    case EnterNotify:
      return X11PointerEvent{X11PointerEvent::motion, noButton, e.xcrossing.x, e.xcrossing.y,
                             (e.xcrossing.state & threeButtons) != 0};
    default:
      return X11PointerEvent{
          e.type == ButtonPress ? X11PointerEvent::press : X11PointerEvent::release,
          buttonCode(e.xbutton.button), e.xbutton.x, e.xbutton.y, false};
  }
}

// Runs inside Xlib, the display locked, for each event of the hooked types as it is read.
Bool convertAndKeep(Display* display, XEvent* event, xEvent* wire) {
  const WireToEvent previous = hook.previous[wire->u.u.type & 0x7f];  // 0x80: sent by a client
  if (!previous(display, event, wire)) {
    return False;  // not queued
  }
  if (display == hook.display && isWindowPointerEvent(*event)) {
    hook.read.push_back(pointerEventOf(*event));
  }
  // GLFW 3.3.8 and 3.4 ignore a DestroyNotify of their window (processEvent, src/x11_window.c).
  if (display == hook.display && event->type == DestroyNotify &&
      event->xdestroywindow.window == hook.window) {
    hook.destroyed = true;
  }
  return True;
}

// The display locked.
std::size_t countStillQueued() {
  std::size_t count = 0;
  for (const _XQEvent* q = hook.display->head; q != nullptr; q = q->next) {
    count += isWindowPointerEvent(q->event) ? 1 : 0;
  }
  return count;
}

int ignoreError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

std::size_t takenOffQueue(std::size_t read, std::size_t stillQueued) {
  return read > stillQueued ? read - stillQueued : 0;
}

void endOnLostDisplay() {
  XSetIOErrorHandler(onConnectionBroken);
  XSetErrorHandler(onXError);
}

void ignoreErrorsOfGoneWindow() {
  XSetErrorHandler(ignoreError);
}

X11PointerEvents::X11PointerEvents(GLFWwindow* window) {
  Display* display = glfwGetX11Display != nullptr && glfwGetPlatform() == GLFW_PLATFORM_X11
                         ? glfwGetX11Display()
                         : nullptr;
  if (display == nullptr || glfwGetX11Window == nullptr) {
    return;
  }
  LockDisplay(display);
  hook.display = display;
  hook.window = glfwGetX11Window(window);
  hook.read.clear();
  hook.destroyed = false;
  UnlockDisplay(display);
  for (int type : hookedTypes) {
    hook.previous[type] = XESetWireToEvent(display, type, convertAndKeep);  // locks by itself
  }
  enabled = true;
}

X11PointerEvents::~X11PointerEvents() {
  if (!active()) {
    return;
  }
  Display* display = hook.display;
  for (int type : hookedTypes) {
    XESetWireToEvent(display, type, hook.previous[type]);
  }
  LockDisplay(display);
  hook.display = nullptr;
  hook.window = None;
  hook.read.clear();
  UnlockDisplay(display);
}

bool X11PointerEvents::windowDestroyed() const {
  if (!active()) {
    return false;
  }
  LockDisplay(hook.display);
  const bool destroyed = hook.destroyed;
  UnlockDisplay(hook.display);
  return destroyed;
}

// The events are copied out under the lock and handed over after it: the driver's callbacks may
// call into Xlib, which takes the lock itself.
void X11PointerEvents::deliverDispatched(AppDriver& driver) {
  if (!active()) {
    return;
  }
  handing.clear();
  LockDisplay(hook.display);
  const std::size_t taken = takenOffQueue(hook.read.size(), countStillQueued());
  const auto end = hook.read.begin() + static_cast<std::ptrdiff_t>(taken);
  handing.insert(handing.end(), hook.read.begin(), end);
  hook.read.erase(hook.read.begin(), end);
  UnlockDisplay(hook.display);
  for (const X11PointerEvent& e : handing) {
    const double x = e.x / static_cast<double>(scaleX);
    const double y = e.y / static_cast<double>(scaleY);
    switch (e.kind) {
      case X11PointerEvent::motion:
        if (!e.buttonHeld) {
          driver.releaseMissed();  // the release went to another window
        }
        driver.cursorMoved(x, y);
        break;
      case X11PointerEvent::press:
        driver.buttonPressed(e.button, x, y);
        break;
      case X11PointerEvent::release:
        driver.buttonReleased(e.button, x, y);
        break;
    }
  }
}

}  // namespace kelpwise
