// Depths that keep primitives in the order they were made under the depth test GL_LESS: each
// one nearer than all before it, and all nearer than the cleared depth 1.0.
#pragma once

namespace kelpwise {

class DepthOrder {
 public:
  // For a depth buffer of depthBits bits. At most 16 of them are used: vertex z is a 32-bit
  // float, whose steps near 1.0 are no finer than a 24-bit buffer's, so 16 leave room for the
  // rounding to either side.
  explicit DepthOrder(int depthBits);

  // How many primitives one clear of the depth buffer can order; 0 when the buffer is too
  // shallow to order any.
  int steps() const { return stepCount; }

  // Vertex z of the k-th primitive since the clear, k from 0 to steps() - 1, for a projection
  // that passes z through as normalised depth: window depth 1 - (k + 1) * step.
  float vertexZ(int k) const;

 private:
  int stepCount = 0;
  double step = 0.0;
};

}  // namespace kelpwise
