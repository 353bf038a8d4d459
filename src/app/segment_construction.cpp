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

// How many segments a piece of the frame holds: a dragged point's frames redraw the one or two
// pieces around it over the kept layer, and a frame of 20,000 points stays some 6,000 pieces.
// Dragging a point of 5,000 on 2 cores at 4x (frame_bench's dragged): 16 segments to a piece
// (and 64 discs) 10.0 ms of CPU a frame, 4 (and 16 discs) 5.5 ms, 2 no less.
constexpr std::size_t segmentsPerPiece = 4;

void setColor(Graphics& g, const Color& c) {
  g.color4f(c.r, c.g, c.b, c.a);
}

// Centre line, cross-sections, naive offset edges, tangents and miters at joints, miter corners.
// The colour is set once per run of rows of one colour, and the stipple is enabled around each
// run of stippled lines only, so solid rows are always drawn with it disabled.
void drawConstructionLayer(Graphics& g, const SegmentLook& look, const Vec2& p0, const Vec2& p1,
                           const SegmentQuad& quad) {
  const float halfWidth = look.halfWidth;
  // The cross-sections' ends are also the naive offset edges' ends.
  const Vec2 normalOffset = scaled(quad.normal, halfWidth);
  const Vec2 p0Minus = minus(p0, normalOffset), p0Plus = plus(p0, normalOffset);
  const Vec2 p1Minus = minus(p1, normalOffset), p1Plus = plus(p1, normalOffset);
  g.lineWidth(constructionLineWidth);

  setColor(g, black);
  g.strokeLine(p0, p1);

  setColor(g, red);
  g.enableLineStipple();
  g.strokeLine(p0Minus, p0Plus);
  g.strokeLine(p1Minus, p1Plus);
  g.disableLineStipple();

  setColor(g, grey);
  g.enableLineStipple();
  g.strokeLine(p0Minus, p1Minus);
  g.strokeLine(p0Plus, p1Plus);
  g.disableLineStipple();
  if (quad.hasStartJoint) {
    const Vec2 tangentOffset = scaled(quad.startTangent, halfWidth);
    g.strokeLine(minus(p0, tangentOffset), plus(p0, tangentOffset));
  }
  if (quad.hasEndJoint) {
    const Vec2 tangentOffset = scaled(quad.endTangent, halfWidth);
    g.strokeLine(minus(p1, tangentOffset), plus(p1, tangentOffset));
  }

  setColor(g, black);
  if (quad.hasStartJoint || quad.hasEndJoint) {
    g.enableLineStipple();
    if (quad.hasStartJoint) {
      g.strokeLine(quad.startLeft, quad.startRight);
    }
    if (quad.hasEndJoint) {
      g.strokeLine(quad.endLeft, quad.endRight);
    }
    g.disableLineStipple();
  }
  const float cornerRadius = look.pointRadius * 0.5f;
  g.fillDisc(quad.startLeft, cornerRadius, 0);
  g.fillDisc(quad.startRight, cornerRadius, 0);
  g.fillDisc(quad.endLeft, cornerRadius, 0);
  g.fillDisc(quad.endRight, cornerRadius, 0);
}

// The quad: long edges solid, short edges and the diagonal that splits it into two triangles
// stippled, each stippled line starting at the point its pattern starts from.
void drawOutlineLayer(Graphics& g, const SegmentQuad& quad) {
  g.lineWidth(outlineLineWidth);
  setColor(g, black);
  g.strokeLine(quad.startLeft, quad.endLeft);
  g.strokeLine(quad.startRight, quad.endRight);
  g.enableLineStipple();
  g.strokeLine(quad.startLeft, quad.startRight);
  g.strokeLine(quad.startLeft, quad.endRight);
  g.strokeLine(quad.endLeft, quad.endRight);
  g.disableLineStipple();
}

void drawSegment(Graphics& g, const SegmentLook& look, const Vec2& p0, const Vec2& p1,
                 const Vec2& prev, const Vec2& next) {
  const std::optional<SegmentQuad> quad = buildSegmentQuad(p0, p1, prev, next, look.halfWidth);
  if (!quad) {
    return;  // p0 equals p1: no call at all, not even the stipple pattern
  }
  g.lineStipple(stippleFactor, stipplePattern);
  if (look.showConstruction) {
    drawConstructionLayer(g, look, p0, p1, *quad);
  }
  if (look.showOutline) {
    drawOutlineLayer(g, *quad);
  }
}

// Segments first to end - 1 of the polyline points[0, n), each ending at its index, with the
// neighbours the whole polyline gives it: the point before its start (the first point for the
// first segment) and the point after its end (the last point for the last).
void drawSegments(Graphics& g, const SegmentLook& look, const Vec2* points, std::size_t n,
                  std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    drawSegment(g, look, points[i - 1], points[i], points[i >= 2 ? i - 2 : 0],
                points[std::min(i + 1, n - 1)]);
  }
}

}  // namespace

SegmentLook KelpwiseApp::segmentLook() const {
  return SegmentLook{halfWidth, pointRadius, showOutline, showConstruction};
}

// Each piece is drawn from its segments' points, their neighbours and the look alone, and its
// key holds all of them: a piece whose key is as in the frame before is not drawn again. The
// points a piece reads are those of the whole polyline its segments need, so that they and the
// clamped neighbours at the polyline's ends are as drawing every segment in one pass gives them.
void KelpwiseApp::drawSegmentLayer() {
  const std::size_t count = controlPoints.size();
  const SegmentLook look = segmentLook();
  for (std::size_t first = 1; first < count; first += segmentsPerPiece) {
    const std::size_t end = std::min(first + segmentsPerPiece, count);
    const std::size_t from = first >= 2 ? first - 2 : 0;
    const std::size_t to = std::min(end + 1, count);
    const Vec2* points = controlPoints.data() + from;
    pieceKey.clear();
    pieceKey.add(look.halfWidth);
    pieceKey.add(look.pointRadius);
    pieceKey.add(look.showOutline);
    pieceKey.add(look.showConstruction);
    pieceKey.add(static_cast<std::uint64_t>(first - from));
    pieceKey.add(static_cast<std::uint64_t>(end - from));
    pieceKey.add(points, to - from);
    pieceKey.drawPiece(
        gl(), [&] { drawSegments(gl(), look, points, to - from, first - from, end - from); });
  }
}

void KelpwiseApp::drawSegmentConstruction(const Vec2& p0, const Vec2& p1, const Vec2& prev,
                                          const Vec2& next) {
  drawSegment(gl(), segmentLook(), p0, p1, prev, next);
}

}  // namespace kelpwise
