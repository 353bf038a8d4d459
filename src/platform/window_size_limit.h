// The window's size kept within what its context can draw. The viewport covers the whole client
// area, so a larger client area could not be drawn right; near 32767 x 32767 the GL driver
// cannot even present a frame and the process aborts.
#pragma once

struct GLFWwindow;

namespace kelpwise {

struct SizeLimit {
  int width;
  int height;
};

// The largest viewport of the current context, set as the window's size limit: a window
// manager keeps the window within it.
SizeLimit limitSizeToViewport(GLFWwindow* window);

// True if width x height lies within limit. Else another client asked for that size where no
// window manager keeps to the limit: the window, if it is still beyond it, asks for the largest
// size within, and false says to wait for the size that follows.
bool keepWithinLimit(GLFWwindow* window, SizeLimit limit, int width, int height);

}  // namespace kelpwise
