// What every drawing on the legacy OpenGL context shares.
#include "platform/gl/gl_primitives.h"

#include <cmath>

#include "platform/gl/opengl.h"

namespace kelpwise {

// Sizes and fills a disc's triangle fan, and sets up projection and clearing through the current
// context's state. discSegmentCount yields a positive count. discFan divides by that count
// unchecked and writes two more vertices than it.
static_assert(sizeof(Vec2) == 2 * sizeof(GLfloat), "Vec2 arrays are handed to GL as they are");

namespace {
constexpr double twoPi = 6.283185307179586;
// Bounds the automatic count so that absurd radii cannot ask for an absurd vertex buffer.
constexpr int maxAutomaticSegments = 1 << 16;
}  // namespace

int discSegmentCount(float radius, int segments) {
  if (segments > 0) {
    return segments;
  }
  // Radius 10 gives floor(62.83) = 62, about one segment per unit of circumference.
  const double automatic = std::floor(static_cast<double>(radius) * twoPi);
  if (!(automatic >= 2.0)) {  // also catches NaN
    return 2;
  }
  // Compared as a double, because casting infinity or a huge value to int is undefined.
  return automatic > maxAutomaticSegments ? maxAutomaticSegments : static_cast<int>(automatic);
}

void discFan(Vec2 centre, float radius, int segments, Vec2* out) {
  out[0] = centre;
  // The inclusive bound repeats the first rim point after a full turn, closing the fan.
  for (int i = 0; i <= segments; ++i) {
    const float angle =
        static_cast<float>(i) / static_cast<float>(segments) * static_cast<float>(twoPi);
    out[i + 1] = Vec2{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
  }
}

void setPixelProjection(const PixelView& view) {
  glViewport(0, 0, view.framebufferWidth, view.framebufferHeight);
  // glOrtho(0, width, height, 0, -1, 1) for x and y, as its single-precision arithmetic makes it,
  // with z kept as it is.
  GLfloat projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (view.width > 0 && view.height > 0) {
    const auto width = static_cast<GLfloat>(view.width);
    const auto height = static_cast<GLfloat>(view.height);
    projection[0] = 2.0f / width;
    projection[5] = 2.0f / -height;
    projection[12] = -1.0f;
    projection[13] = 1.0f;
  }
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void clearFramebuffer(Color color, bool clearDepth) {
  glClearColor(color.r, color.g, color.b, color.a);
  if (clearDepth) {
    // glClear obeys the depth mask, so with writes off the old depths would survive; the mask
    // stays on afterwards.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

}  // namespace kelpwise
