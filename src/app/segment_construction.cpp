// The segment layer: every segment's quad with its construction, over the control points.
#include <algorithm>
#include <optional>

#include "app/kelpwise_app.h"
#include "geometry/segment_quad.h"
#include "geometry/stored.h"

namespace kelpwise {

namespace {

constexpr Color black{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Color red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color grey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr float constructionLineWidth = 2.0f;
constexpr float outlineLineWidth = 3.0f;
// Four pixels skipped, four drawn, from each line's first point.
constexpr int stippleFactor = 1;
constexpr std::uint16_t stipplePattern = 0xF0F0;

}  // namespace

void KelpwiseApp::drawSegmentLayer() {
  const std::size_t count = controlPoints.size();
  for (std::size_t i = 1; i < count; ++i) {
    drawSegmentConstruction(controlPoints[i - 1], controlPoints[i],
                            controlPoints[i >= 2 ? i - 2 : 0],
                            controlPoints[std::min(i + 1, count - 1)]);
  }
}

void KelpwiseApp::drawSegmentConstruction(const Vec2& p0, const Vec2& p1, const Vec2& prev,
                                          const Vec2& next) {
  const std::optional<SegmentQuad> quad = buildSegmentQuad(p0, p1, prev, next, halfWidth);
  if (!quad) {
    return;  // p0 equals p1: no call at all, not even the stipple pattern
  }
  gl().lineStipple(stippleFactor, stipplePattern);
  if (showConstruction) {
    drawConstructionLayer(p0, p1, *quad);
  }
  if (showOutline) {
    drawOutlineLayer(*quad);
  }
}

void KelpwiseApp::setColor(const Color& c) {
  gl().color4f(c.r, c.g, c.b, c.a);
}

// Centre line, cross-sections, naive offset edges, tangents and miters at joints, miter corners.
// The colour is set once per run of rows of one colour, and the stipple is enabled around each
// run of stippled lines only, so solid rows are always drawn with it disabled.
void KelpwiseApp::drawConstructionLayer(const Vec2& p0, const Vec2& p1, const SegmentQuad& quad) {
  // The cross-sections' ends are also the naive offset edges' ends.
  const Vec2 normalOffset = scaled(quad.normal, halfWidth);
  const Vec2 p0Minus = minus(p0, normalOffset), p0Plus = plus(p0, normalOffset);
  const Vec2 p1Minus = minus(p1, normalOffset), p1Plus = plus(p1, normalOffset);
  gl().lineWidth(constructionLineWidth);

  setColor(black);
  gl().strokeLine(p0, p1);

  setColor(red);
  gl().enableLineStipple();
  gl().strokeLine(p0Minus, p0Plus);
  gl().strokeLine(p1Minus, p1Plus);
  gl().disableLineStipple();

  setColor(grey);
  gl().enableLineStipple();
  gl().strokeLine(p0Minus, p1Minus);
  gl().strokeLine(p0Plus, p1Plus);
  gl().disableLineStipple();
  if (quad.hasStartJoint) {
    const Vec2 tangentOffset = scaled(quad.startTangent, halfWidth);
    gl().strokeLine(minus(p0, tangentOffset), plus(p0, tangentOffset));
  }
  if (quad.hasEndJoint) {
    const Vec2 tangentOffset = scaled(quad.endTangent, halfWidth);
    gl().strokeLine(minus(p1, tangentOffset), plus(p1, tangentOffset));
  }

  setColor(black);
  if (quad.hasStartJoint || quad.hasEndJoint) {
    gl().enableLineStipple();
    if (quad.hasStartJoint) {
      gl().strokeLine(quad.startLeft, quad.startRight);
    }
    if (quad.hasEndJoint) {
      gl().strokeLine(quad.endLeft, quad.endRight);
    }
    gl().disableLineStipple();
  }
  const float cornerRadius = pointRadius * 0.5f;
  gl().fillDisc(quad.startLeft, cornerRadius, 0);
  gl().fillDisc(quad.startRight, cornerRadius, 0);
  gl().fillDisc(quad.endLeft, cornerRadius, 0);
  gl().fillDisc(quad.endRight, cornerRadius, 0);
}

// The quad: long edges solid, short edges and the diagonal that splits it into two triangles
// stippled, each stippled line starting at the point its pattern starts from.
void KelpwiseApp::drawOutlineLayer(const SegmentQuad& quad) {
  gl().lineWidth(outlineLineWidth);
  setColor(black);
  gl().strokeLine(quad.startLeft, quad.endLeft);
  gl().strokeLine(quad.startRight, quad.endRight);
  gl().enableLineStipple();
  gl().strokeLine(quad.startLeft, quad.startRight);
  gl().strokeLine(quad.startLeft, quad.endRight);
  gl().strokeLine(quad.endLeft, quad.endRight);
  gl().disableLineStipple();
}

}  // namespace kelpwise
