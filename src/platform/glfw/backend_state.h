// The backend's one state, and the window's events (window_events.cpp): what the callbacks pass
// to the AppDriver, and when they tell the FramePresenter that the picture may be gone.
#pragma once

#include <cmath>

#include "platform/glfw/glfw_window.h"

namespace kelpwise {

class AppDriver;
class FramePresenter;
class WindowDrawing;

// For the whole run, reached through the window's user pointer.
struct BackendState {
  AppDriver& driver;
  FramePresenter& presenter;
  // Where the frames are drawn: their line widths and stipple follow drawingScale.
  WindowDrawing& drawing;
  SizeLimit sizeLimit;
  // Larger than the context can draw, until the size asked for instead comes: a frame drawn
  // then would be of that size, and near 32767 x 32767 the driver aborts presenting it.
  bool oversize = false;
  // The window and framebuffer sizes GLFW last reported. The projection follows these, not the
  // size the server has now: a window manager may send its ConfigureNotify before it resizes
  // the window (openbox, restoring from maximised), and GLFW 3.3.8 and 3.4 drop the server's
  // own that follows as a repeat (processEvent, src/x11_window.c). The window size is in
  // GLFW's screen coordinates: device pixels on X11 and Windows, logical ones on Wayland.
  int width = 0;
  int height = 0;
  int fbWidth = 0;
  int fbHeight = 0;
  // Screen coordinates per logical pixel: the content scale where they are device pixels, 1 on
  // Wayland, where the compositor scales and GLFW already counts logical pixels.
  float scaleX = 1.0f;
  float scaleY = 1.0f;

  // The application's size: logical pixels, 512 x 512 at start at every content scale.
  int logicalWidth() const { return static_cast<int>(std::lround(width / scaleX)); }
  int logicalHeight() const { return static_cast<int>(std::lround(height / scaleY)); }
  // Framebuffer pixels per logical pixel, across: what line widths and stipple factors are
  // multiplied by for the picture to be the 1x picture at this scale. 1 with no size yet.
  double drawingScale() const {
    const int logical = logicalWidth();
    return logical > 0 && fbWidth > 0 ? static_cast<double>(fbWidth) / logical : 1.0;
  }
};

// On a window whose user pointer is state: every callback the run needs, then the title, then
// the sizes the state starts from, read afresh (another client may have resized the window by
// then), and the window centred at the set size and the content scale.
void startWindow(GLFWwindow* window, BackendState& state, const Settings& settings);

}  // namespace kelpwise
