// Point editing: pick or append with a press, drag from the press's anchors, and the key commands.
#include <cmath>

#include "app/kelpwise_app.h"

namespace kelpwise {

void KelpwiseApp::onMousePress(MouseEvent event) {
  const float mx = static_cast<float>(event.x);
  const float my = static_cast<float>(event.y);
  // From the last point down, so the disc drawn on top wins.
  for (std::size_t k = controlPoints.size(); k-- > 0;) {
    const float dx = mx - controlPoints[k].x;
    const float dy = my - controlPoints[k].y;
    const float s = static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const float d = std::sqrt(s);
    if (d < pointRadius) {
      dragAnchorMouse = PixelPoint{event.x, event.y};
      dragAnchorPoint = controlPoints[k];
      draggedPoint = k;
      dragging = true;
      return;
    }
  }
  controlPoints.push_back(Vec2{mx, my});
  dragAnchorMouse = PixelPoint{event.x, event.y};
  dragAnchorPoint = Vec2{mx, my};
  draggedPoint = controlPoints.size() - 1;
  dragging = true;
}

// The point goes to its press position plus the pointer's displacement since the press.
void KelpwiseApp::moveDraggedPoint(MouseEvent event) {
  if (draggedPoint >= controlPoints.size()) {
    return;  // removed by a key during the drag
  }
  // The integer difference first: converting each position before subtracting would round.
  const auto fx = static_cast<float>(static_cast<std::int64_t>(event.x) - dragAnchorMouse.x);
  const auto fy = static_cast<float>(static_cast<std::int64_t>(event.y) - dragAnchorMouse.y);
  controlPoints[draggedPoint] = Vec2{dragAnchorPoint.x + fx, dragAnchorPoint.y + fy};
}

void KelpwiseApp::onMouseDrag(MouseEvent event) {
  if (dragging) {
    moveDraggedPoint(event);
  }
}

void KelpwiseApp::onMouseRelease(MouseEvent event) {
  if (!dragging) {
    return;
  }
  moveDraggedPoint(event);
  dragging = false;
}

void KelpwiseApp::onKeyPress(KeyEvent event) {
  switch (event.code) {
    case keys::escape:
      requestQuit();
      break;
    case keys::space:
      controlPoints.clear();
      break;
    case keys::leftBracket:
      if (halfWidth > 1.0f) {
        halfWidth -= 1.0f;
      }
      break;
    case keys::rightBracket:
      if (halfWidth < 100.0f) {
        halfWidth += 1.0f;
      }
      break;
    case keys::c:
      showConstruction = !showConstruction;
      break;
    case keys::o:
      showOutline = !showOutline;
      break;
    case keys::del:
      if (!controlPoints.empty()) {
        controlPoints.pop_back();
      }
      break;
    default:
      break;
  }
}

}  // namespace kelpwise
