// The platform's coordinate convention on the current context: vertex (x, y) at z = 0 lands on
// client pixel (x, y), origin top-left, y down.
#pragma once

namespace kelpwise {

// Viewport over the whole framebuffer and an orthographic projection over the client size;
// the two differ on HiDPI screens. A 0 x 0 client area leaves the projection at identity.
void setPixelProjection(int width, int height, int framebufferWidth, int framebufferHeight);

}  // namespace kelpwise
