// Float results kept as stored values, so that the compiler cannot fuse them into the next step.
#pragma once

#include "geometry/vec2.h"

namespace kelpwise {

// A float value (or a vector of them) the compiler must take as it is in its register.
template <typename T>
inline T keptInRegister(T v) {
#if defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
  __asm__("" : "+x"(v));
#elif defined(__GNUC__) && defined(__aarch64__)
  __asm__("" : "+w"(v));
#else
  volatile T kept = v;
  v = kept;
#endif
  return v;
}

// A product rounded to float and then added elsewhere must stay two roundings: GCC fuses such
// pairs into one FMA under -march=native, which changes the last bit of many coordinates.
inline float stored(float v) {
  return keptInRegister(v);
}

// (s * v.x, s * v.y), each component stored as a float.
inline Vec2 scaled(Vec2 v, float s) {
  return Vec2{stored(v.x * s), stored(v.y * s)};
}

inline Vec2 plus(Vec2 a, Vec2 b) {
  return Vec2{a.x + b.x, a.y + b.y};
}
inline Vec2 minus(Vec2 a, Vec2 b) {
  return Vec2{a.x - b.x, a.y - b.y};
}

}  // namespace kelpwise
