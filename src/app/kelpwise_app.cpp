// KelpwiseApp's life: window settings, start-up, the frame, and re-centring on resize.
#include "app/kelpwise_app.h"

namespace kelpwise {

void KelpwiseApp::configureWindow(Settings& settings) {
  settings.setTitle("Quadstrip from polyline");
  settings.setWindowSize(512, 512);
  settings.framesFollowCallbacks = true;  // the picture is the editor state's alone
}

void KelpwiseApp::startUp() {
  pointRadius = 5.0f;
  halfWidth = 50.0f;
  controlPoints.clear();
  dragging = false;
  showOutline = true;
  showConstruction = true;
  lastWindowSize = PixelSize{windowWidth(), windowHeight()};
}

void KelpwiseApp::drawFrame() {
  gl().clearFrame(Color{1.0f, 1.0f, 1.0f, 1.0f}, true);
  gl().color4f(1.0f, 0.0f, 0.0f, 1.0f);
  for (const Vec2& point : controlPoints) {
    gl().fillDisc(point, pointRadius, 0);
  }
  drawSegmentLayer();  // over the discs
}

// Every point keeps its offset from the centre of the client area.
void KelpwiseApp::onResize(ResizeEvent event) {
  const float dx = static_cast<float>(event.width - lastWindowSize.width) * 0.5f;
  const float dy = static_cast<float>(event.height - lastWindowSize.height) * 0.5f;
  for (Vec2& point : controlPoints) {
    point.x += dx;
    point.y += dy;
  }
  lastWindowSize = PixelSize{event.width, event.height};
}

}  // namespace kelpwise
