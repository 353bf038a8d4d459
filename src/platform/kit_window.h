// The kit's GLFW window: a double-buffered RGBA context with a 16-bit depth buffer, created
// hidden, with the multisampling cascade. GLFW must be initialised.
#pragma once

struct GLFWwindow;

namespace kelpwise {

struct Settings;

// Null when no try of the cascade gave a window.
GLFWwindow* createKitWindow(const Settings& settings, int antiAliasing);

}  // namespace kelpwise
