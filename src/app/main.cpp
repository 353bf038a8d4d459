// Kelpwise: shows, live, how a thick line of quads is built from a polyline with mitred joins.
#include <memory>

#include "app/kelpwise_app.h"
#include "platform/glfw/launch.h"

int main() {
  kelpwise::retainFreedHeapMemory();
  return kelpwise::launch(std::make_unique<kelpwise::KelpwiseApp>(),
                          kelpwise::RendererGl(kelpwise::aaMsaa32), "Kelpwise");
}
