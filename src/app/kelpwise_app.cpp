// KelpwiseApp's life: window settings, start-up, the frame, and re-centring on resize.
#include "app/kelpwise_app.h"

#include <algorithm>

namespace kelpwise {

namespace {

// How many control points a piece of the frame holds: a dragged point redraws one piece (see
// segmentsPerPiece).
constexpr std::size_t discsPerPiece = 16;

void drawDiscs(Graphics& g, const Vec2* points, std::size_t n, float radius) {
  for (std::size_t k = 0; k < n; ++k) {
    g.fillDisc(points[k], radius, 0);
  }
}

}  // namespace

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
  drawControlPoints();
  drawSegmentLayer();  // over the discs
}

// In pieces of the frame, each drawn from its points and the radius alone, which its key holds.
void KelpwiseApp::drawControlPoints() {
  for (std::size_t first = 0; first < controlPoints.size(); first += discsPerPiece) {
    const Vec2* points = controlPoints.data() + first;
    const std::size_t n = std::min(discsPerPiece, controlPoints.size() - first);
    const float radius = pointRadius;
    pieceKey.clear();
    pieceKey.add(radius);
    pieceKey.add(points, n);
    pieceKey.drawPiece(gl(), [&] { drawDiscs(gl(), points, n, radius); });
  }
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
