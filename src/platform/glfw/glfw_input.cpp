// GLFW's key tokens and mouse buttons in the application's codes.
#include "platform/glfw/glfw_input.h"

#include <GLFW/glfw3.h>

#include "platform/core/app_basic.h"

namespace kelpwise {

int keyCodeFromGlfw(int glfwKey, int mods, const char* typed) {
  if (glfwKey == GLFW_KEY_LEFT_BRACKET || glfwKey == GLFW_KEY_RIGHT_BRACKET) {
    return glfwKey;
  }
  // Under Dvorak, for one, letters sit on US punctuation places and marks on US letter places.
  if (typed != nullptr && typed[0] >= 'a' && typed[0] <= 'z' && typed[1] == '\0') {
    return typed[0];
  }
  if (glfwKey >= GLFW_KEY_A && glfwKey <= GLFW_KEY_Z) {
    return glfwKey - GLFW_KEY_A + 'a';
  }
  // The remaining printable tokens are the US layout's unshifted characters already.
  if (glfwKey >= GLFW_KEY_SPACE && glfwKey <= GLFW_KEY_GRAVE_ACCENT) {
    return glfwKey;
  }
  switch (glfwKey) {
    case GLFW_KEY_ESCAPE:
      return keys::escape;
    case GLFW_KEY_DELETE:
      return keys::del;
    case GLFW_KEY_KP_DECIMAL:
      return (mods & GLFW_MOD_NUM_LOCK) != 0 ? keys::unknown : keys::del;
    case GLFW_KEY_BACKSPACE:
      return keys::backspace;
    case GLFW_KEY_TAB:
      return keys::tab;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
      return keys::enter;
    default:
      return keys::unknown;
  }
}

int buttonFromGlfw(int glfwButton) {
  switch (glfwButton) {
    case GLFW_MOUSE_BUTTON_LEFT:
      return leftButton;
    case GLFW_MOUSE_BUTTON_RIGHT:
      return rightButton;
    case GLFW_MOUSE_BUTTON_MIDDLE:
      return middleButton;
    default:
      return noButton;
  }
}

}  // namespace kelpwise
