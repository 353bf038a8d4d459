// What every drawing on the legacy OpenGL context shares: the disc's triangle fan, the pixel
// projection and the clear.
#pragma once

#include "geometry/vec2.h"
#include "platform/core/graphics.h"

namespace kelpwise {

// segments <= 0 becomes floor(radius * 2 pi), and never fewer than 2.
int discSegmentCount(float radius, int segments);

// Writes the fan's segments + 2 vertices (the centre, then the rim from angle 0 round to 2 pi)
// into out, which must hold that many.
void discFan(Vec2 centre, float radius, int segments, Vec2* out);

// What a frame covers: the client area in logical pixels, which vertex coordinates count, over
// the whole framebuffer in its own pixels (the two differ on HiDPI screens).
struct PixelView {
  int width = 0;
  int height = 0;
  int framebufferWidth = 0;
  int framebufferHeight = 0;
};

// The platform's coordinate convention on the current context: vertex (x, y) lands on client
// pixel (x, y), origin top-left, y down, and vertex z passes through as normalised depth (the
// depth order of batched drawing). A 0 x 0 client area leaves x and y at identity.
void setPixelProjection(const PixelView& view);

// clearFrame on the current context: the clear colour, and with clearDepth depth writes enabled
// and the depth buffer cleared too.
void clearFramebuffer(Color color, bool clearDepth);

}  // namespace kelpwise
