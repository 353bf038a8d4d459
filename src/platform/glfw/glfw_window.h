// The GLFW window and its OpenGL context: double-buffered RGBA with a 16-bit depth buffer and no
// stencil buffer, a compatibility context; its place on the screen and its size limit.
#pragma once

struct GLFWwindow;

namespace kelpwise {

struct Settings;

// Creates the window hidden, untitled and with its icon, at the set client size in logical
// pixels, through the multisampling cascade (createWithCascade) from the level given. GLFW must be
// initialised. Null when no try gave a window.
GLFWwindow* createGlWindow(const Settings& settings, int antiAliasing);

// Centred on the primary monitor as a window of width x height screen coordinates, where GLFW
// knows that monitor; on Wayland, where the compositor places windows, left where it is.
void centreOnPrimaryMonitor(GLFWwindow* window, int width, int height);

// The largest framebuffer the context can draw: the viewport covers the whole framebuffer, and
// near 32767 x 32767 the GL driver aborts presenting a frame. In framebuffer pixels, of which a
// window that the window system scales (a HiDPI screen) has more than its size counts.
struct SizeLimit {
  int width;
  int height;
  bool contains(int fbWidth, int fbHeight) const { return fbWidth <= width && fbHeight <= height; }
};

// One axis of a window size in framebuffer pixels, at the ratio of a window size and
// framebuffer size measured together; rounded up, so that a size is never taken for less than
// it is. Where either is not positive (no size yet, iconified), the ratio is taken as 1.
int toFramebufferPixels(int size, int windowSize, int framebufferSize);

// The largest window size, on one axis, whose framebuffer pixels at that ratio lie within limit.
int largestWindowSizeWithin(int limit, int windowSize, int framebufferSize);

// GL_MAX_VIEWPORT_DIMS of the current context, set as the window's size limit at its present
// ratio: a window manager keeps the window within it.
SizeLimit limitSizeToViewport(GLFWwindow* window);

// False if width x height at the window's present ratio has its framebuffer beyond limit (where
// no window manager keeps to it); the window, if still beyond, asks for the largest size within.
bool keepWithinLimit(GLFWwindow* window, SizeLimit limit, int width, int height);

}  // namespace kelpwise
