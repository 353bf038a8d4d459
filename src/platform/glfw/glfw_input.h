// GLFW's key tokens and mouse buttons in the application's codes.
#pragma once

namespace kelpwise {

// Key tokens name physical keys after the US layout; typed is what the key types in the current
// layout as glfwGetKeyName says (null where it types nothing). The bracket keys are the keys at
// the US [ and ] places, whatever they type. Any other key that types a Latin letter gives that
// letter's lower-case code; a key at a US letter place that types none (a letter of another
// script, a mark) gives its US letter, every other key its US character. The keypad's decimal
// key is Delete while Num Lock is off, as it is labelled.
int keyCodeFromGlfw(int glfwKey, int mods = 0, const char* typed = nullptr);

// Left, right and middle become 1, 2 and 4; any other button 0, which the platform ignores.
int buttonFromGlfw(int glfwButton);

}  // namespace kelpwise
