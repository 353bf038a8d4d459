// The platform's coordinate convention on the current context.
#include "platform/pixel_projection.h"

#include <GL/gl.h>

namespace kelpwise {

void setPixelProjection(int width, int height, int framebufferWidth, int framebufferHeight) {
  glViewport(0, 0, framebufferWidth, framebufferHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (width > 0 && height > 0) {
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace kelpwise
