// The multisampling cascade: from the asked level down to none, until a window can be had.
#pragma once

#include <functional>

namespace kelpwise {

// Samples per pixel that an anti-aliasing level asks for (0 for none); levels out of range clamp.
int samplesForLevel(int level);

// Tries tryCreate with the samples of level, then of every lower level, finally with none.
// Returns the samples of the first try that succeeded, or -1 when every try failed.
int createWithCascade(int level, const std::function<bool(int samples)>& tryCreate);

}  // namespace kelpwise
