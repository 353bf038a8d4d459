// The X11 workarounds (x11_quirks.h) where there is no X11, as on Windows: neither is needed.
// GLFW's Win32 backend reports every motion with its position, (0, 0) included, and a lost
// connection to the window system is no failure there.
#include "platform/glfw/x11_quirks.h"

namespace kelpwise {

void endOnLostDisplay() {}

X11PointerEvents::X11PointerEvents(GLFWwindow*) {}

X11PointerEvents::~X11PointerEvents() = default;

void X11PointerEvents::handOverDispatched(AppDriver&) {}

}  // namespace kelpwise
