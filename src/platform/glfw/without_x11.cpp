// The X11 workarounds (x11_quirks.h) where there is no X11, as on Windows: none is needed.
// GLFW's Win32 backend reports every motion with its position, (0, 0) included, a lost
// connection to the window system is no failure there, and no other program destroys the
// window behind the tool's back.
#include "platform/glfw/x11_quirks.h"

namespace kelpwise {

void endOnLostDisplay() {}

void ignoreErrorsOfGoneWindow() {}

X11PointerEvents::X11PointerEvents(GLFWwindow*) {}

X11PointerEvents::~X11PointerEvents() = default;

bool X11PointerEvents::windowDestroyed() const {
  return false;
}

void X11PointerEvents::deliverDispatched(AppDriver&) {}

}  // namespace kelpwise
