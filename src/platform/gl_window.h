// The GLFW window and its OpenGL context: double-buffered RGBA with a 16-bit depth buffer and no
// stencil buffer, a compatibility context, multisampled as far as the driver allows.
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

// Creates the window hidden, at the set client size, through the cascade. GLFW must be
// initialised. Null when no try gave a window.
GLFWwindow* createGlWindow(const Settings& settings, int antiAliasing);

}  // namespace kelpwise
