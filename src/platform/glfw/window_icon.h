// The window's icon, rendered from the application's SVG at build time into a generated source.
#pragma once

namespace kelpwise {

// One square image: size x size pixels of non-premultiplied RGBA, top row first.
struct WindowIconImage {
  int size;
  const unsigned char* rgba;
};

extern const WindowIconImage windowIconImages[];
extern const int windowIconImageCount;

}  // namespace kelpwise
