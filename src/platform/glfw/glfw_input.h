// GLFW's key tokens and mouse buttons in the application's codes.
#pragma once

namespace kelpwise {

// Key tokens name physical keys after the US layout; letters become lower-case codes.
int keyCodeFromGlfw(int glfwKey);

// Left, right and middle become 1, 2 and 4; any other button 0, which the platform ignores.
int buttonFromGlfw(int glfwButton);

}  // namespace kelpwise
