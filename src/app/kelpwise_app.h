// KelpwiseApp: the polyline editor and the construction of its strip, drawn every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/segment_quad.h"
#include "geometry/vec2.h"
#include "platform/core/app_basic.h"
#include "platform/core/piece_key.h"

namespace kelpwise {

struct PixelPoint {
  std::int32_t x;
  std::int32_t y;
};

struct PixelSize {
  std::int32_t width;
  std::int32_t height;
};

// What the segments' drawing reads besides their points.
struct SegmentLook {
  float halfWidth;
  float pointRadius;  // the miter corners' discs are half as wide as the points'
  bool showOutline;
  bool showConstruction;
};

class KelpwiseApp : public AppBasic {
 public:
  ~KelpwiseApp() override = default;
  void startUp() override;
  void drawFrame() override;
  void onMousePress(MouseEvent event) override;
  void onMouseRelease(MouseEvent event) override;
  void onMouseDrag(MouseEvent event) override;
  void onKeyPress(KeyEvent event) override;
  void onResize(ResizeEvent event) override;
  void configureWindow(Settings& settings) override;

  // The editor state, with its start values; startUp sets them again when the window exists.
  float pointRadius = 5.0f;
  float halfWidth = 50.0f;
  std::vector<Vec2> controlPoints;
  bool dragging = false;
  PixelPoint dragAnchorMouse{0, 0};
  Vec2 dragAnchorPoint{0.0f, 0.0f};
  std::size_t draggedPoint = 0;
  bool showOutline = true;
  bool showConstruction = true;
  PixelSize lastWindowSize{0, 0};

  // One segment and the construction of its quad; prev and next as for buildSegmentQuad.
  void drawSegmentConstruction(const Vec2& p0, const Vec2& p1, const Vec2& prev, const Vec2& next);

 private:
  void moveDraggedPoint(MouseEvent event);
  void drawControlPoints();
  void drawSegmentLayer();
  SegmentLook segmentLook() const;

  PieceKey pieceKey;  // the frame's pieces' keys are made in it in turn
};

}  // namespace kelpwise
