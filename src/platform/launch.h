// launch: opens the window, runs the application until it ends, and destroys everything.
#pragma once

#include <memory>

#include "platform/app_basic.h"
#include "platform/settings.h"

namespace kelpwise {

// Owns app from here on. Returns 0 after a normal end (requestQuit or the close button), or 1
// after one line on standard error when no window or OpenGL context could be had.
int launch(std::unique_ptr<AppBasic> app, RendererGl renderer, const char* appName);

}  // namespace kelpwise
