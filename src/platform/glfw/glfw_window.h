// The GLFW window and its OpenGL context: double-buffered RGBA with a 16-bit depth buffer and no
// stencil buffer, a compatibility context, multisampled as far as the driver allows; its place on
// the screen and its size limit.
#pragma once

struct GLFWwindow;

namespace kelpwise {

struct Settings;

// Creates the window hidden and untitled, at the set client size in logical pixels, through the
// multisampling cascade (createWithCascade) from the level given; with the Wayland app id. GLFW
// must be initialised. Null when no try gave a window.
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

// The one test of a framebuffer size against the limit: within when neither side exceeds it.
bool framebufferWithinLimit(SizeLimit limit, int fbWidth, int fbHeight);

// One axis of a window size in framebuffer pixels, at the ratio of a window size and
// framebuffer size measured together; rounded up, so that a size is never taken for less than
// it is. Where either is not positive (no size yet, iconified), the ratio is taken as 1.
int toFramebufferPixels(int size, int windowSize, int framebufferSize);

// The largest window size, on one axis, whose framebuffer pixels at that ratio lie within limit
// (the inverse of toFramebufferPixels: one more would not).
int largestWindowSizeWithin(int limit, int windowSize, int framebufferSize);

// The sizes the window starts from, decided on its window and framebuffer sizes read together
// once it is titled (another client may have resized it by then): oversize when its framebuffer
// lies beyond limit, and then no frame may be drawn until the size asked for instead comes; the
// sizes the projection starts from, each kept within limit.
struct StartSizes {
  int width, height, fbWidth, fbHeight;
  bool oversize;
};
StartSizes startSizesWithin(SizeLimit limit, int width, int height, int fbWidth, int fbHeight);

// The largest viewport of the current context, set as the window's size limit at its present
// ratio: a window manager keeps the window within it.
SizeLimit limitSizeToViewport(GLFWwindow* window);

// True if a window size of width x height has its framebuffer within limit, at the window's
// present ratio. Else another client asked for that size where no window manager keeps to the
// limit: the window, if it is still beyond it, asks for the largest size within, and false says
// to wait for the size that follows.
bool keepWithinLimit(GLFWwindow* window, SizeLimit limit, int width, int height);

}  // namespace kelpwise
