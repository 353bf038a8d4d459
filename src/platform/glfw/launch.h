// What main calls: the heap settings for a process that draws frames, and launch, which opens the
// window, runs the application until it ends, and destroys everything.
#pragma once

#include <memory>

#include "platform/core/app_basic.h"

namespace kelpwise {

// A software GL driver allocates its per-frame work lists afresh each frame; with the C
// library's defaults every frame hands that memory back to the system and faults it in again,
// page by page. A choice for the whole process: call once at its start, before the first
// context is made. Does nothing where the C library has no such knobs.
void retainFreedHeapMemory();

// Owns app from here on. Returns 0 after a normal end (requestQuit or the close button), or 1
// after one line on standard error when no window or OpenGL context could be had or the window
// was lost.
int launch(std::unique_ptr<AppBasic> app, RendererGl renderer, const char* appName);

}  // namespace kelpwise
