// The multisampling cascade.
#include "platform/multisample.h"

#include <algorithm>
#include <array>

namespace kelpwise {

namespace {
// Turns an anti-aliasing level into a sample count and walks down the levels until a try succeeds:
// level 4 asks for 8, 6, 4, 2 and then 0 samples, while level 9 clamps to 6 and starts at 32.
constexpr std::array<int, 7> samplesByLevel = {0, 2, 4, 6, 8, 16, 32};
}

int samplesForLevel(int level) {
  const int clamped = std::clamp(level, 0, static_cast<int>(samplesByLevel.size()) - 1);
  return samplesByLevel[static_cast<std::size_t>(clamped)];
}

int createWithCascade(int level, const std::function<bool(int samples)>& tryCreate) {
  for (int l = std::clamp(level, 0, static_cast<int>(samplesByLevel.size()) - 1); l >= 0; --l) {
    const int samples = samplesForLevel(l);
    if (tryCreate(samples)) {
      return samples;
    }
  }
  return -1;
}

}  // namespace kelpwise
