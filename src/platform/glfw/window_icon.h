// The window's icon, rendered from the application's SVG at build time (a generated source holds
// the images): a desktop shows it for the running window.
#pragma once

struct GLFWwindow;

namespace kelpwise {

// One square image: size x size pixels of non-premultiplied RGBA, top row first.
struct WindowIconImage {
  int size;
  const unsigned char* rgba;
};

extern const WindowIconImage windowIconImages[];
extern const int windowIconImageCount;

// Sets every image as the window's icon. On Windows it does nothing: GLFW gives the window the
// program's own icon resource (GLFW_ICON), which Explorer shows too.
void setWindowIcon(GLFWwindow* window);

}  // namespace kelpwise
