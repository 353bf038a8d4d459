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

// The platform's coordinate convention on the current context: vertex (x, y) at z = 0 lands on
// client pixel (x, y), origin top-left, y down.
// Viewport over the whole framebuffer and an orthographic projection over the client size;
// the two differ on HiDPI screens. A 0 x 0 client area leaves the projection at identity.
void setPixelProjection(int width, int height, int framebufferWidth, int framebufferHeight);

// clearFrame on the current context: the clear colour, and with clearDepth depth writes enabled
// and the depth buffer cleared too.
void clearFramebuffer(Color color, bool clearDepth);

}  // namespace kelpwise
