// The GLFW window and its OpenGL context: double-buffered RGBA with a 16-bit depth buffer and no
// stencil buffer, a compatibility context, multisampled as far as the driver allows; its place on
// the screen and its size limit.
#pragma once

#include <functional>

struct GLFWwindow;

namespace kelpwise {

struct Settings;

// Samples per pixel that an anti-aliasing level asks for (0 for none); levels out of range clamp.
int samplesForLevel(int level);

// The multisampling cascade: tryCreate with the samples of level, then of every lower level,
// finally with none. Returns the samples of the first try that succeeded, or -1.
int createWithCascade(int level, const std::function<bool(int samples)>& tryCreate);

// Creates the window hidden and untitled, at the set client size in logical pixels, through the
// cascade; with the Wayland app id. GLFW must be initialised. Null when no try gave a window.
GLFWwindow* createGlWindow(const Settings& settings, int antiAliasing);

// Centred on the primary monitor as a window of width x height screen coordinates, where GLFW
// knows that monitor; on Wayland, where the compositor places windows, left where it is. The
// set size, not the present one: another client may have resized the window already.
void centreOnPrimaryMonitor(GLFWwindow* window, int width, int height);

// The window's size kept within what its context can draw. The viewport covers the whole
// framebuffer, so a larger one could not be drawn right; near 32767 x 32767 the GL driver cannot
// even present a frame and the process aborts. In framebuffer pixels, as the GL driver counts
// them: where the window system scales (a HiDPI screen), the window's size counts fewer.
struct SizeLimit {
  int width;
  int height;
};

// One axis of a window size in framebuffer pixels, at the ratio of a window size and
// framebuffer size measured together; rounded up, so that a size is never taken for less than
// it is. Where either is not positive (no size yet, iconified), the ratio is taken as 1.
int toFramebufferPixels(int size, int windowSize, int framebufferSize);

// The largest window size, on one axis, whose framebuffer pixels at that ratio lie within limit
// (the inverse of toFramebufferPixels: one more would not).
int largestWindowSizeWithin(int limit, int windowSize, int framebufferSize);

// The largest viewport of the current context, set as the window's size limit at its present
// ratio: a window manager keeps the window within it.
SizeLimit limitSizeToViewport(GLFWwindow* window);

// True if a window size of width x height has its framebuffer within limit, at the window's
// present ratio. Else another client asked for that size where no window manager keeps to the
// limit: the window, if it is still beyond it, asks for the largest size within, and false says
// to wait for the size that follows.
bool keepWithinLimit(GLFWwindow* window, SizeLimit limit, int width, int height);

}  // namespace kelpwise
