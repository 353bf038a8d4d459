// The numbers the way from a recorded frame to the window is tuned by, in one place, each with
// what set it. Figures are of Release builds on llvmpipe under Xvfb, 512 x 512, 4x.
#pragma once

#include <cstddef>

namespace kelpwise::tuning {

// FrameRecord: how many of the frame before's pieces, from the one after the last taken over,
// a piece is looked for among: up to so many changed or gone in between are passed over, and a
// piece new in this frame leaves the next to be found where it was. The editor changes one or
// two pieces a frame (a drag, a click, a Delete); each look compares a key.
inline constexpr std::size_t piecesLookedAmong = 8;

// FramePresenter: a frame draws at most one primitive in this many over a layer, else it is
// drawn whole. Over a layer of 300 to 2,000 primitives spread over the window, with a quarter
// of them drawn over, a frame costs 0.31 to 0.51 of the CPU of a whole frame, with three
// quarters 0.70 to 0.73 (frame_bench keptLayerOver / keptLayerWhole, 4x, 2 cores).
inline constexpr std::size_t primitivesPerOneOver = 4;

// BatchedDrawing: two units of the depth buffer a step, so that a rounding either way of the
// window depth to the buffer's fixed point cannot make two consecutive primitives meet.
inline constexpr int depthUnitsPerStep = 2;

// BatchedDrawing: how many of the latest primitives a repeat is looked for among: a table of
// twice as many slots of 24 bytes, some 800 KB, stays in cache where one sized for a flush of
// two million would not.
inline constexpr int repeatsRemembered = 16384;

// WindowDrawing: of the offscreen 24-bit depth buffer, 22 bits order the primitives (a vertex z
// of 32-bit float rounds to within a unit of them), 2 units a step: some two million steps a
// flush, spread over a frame's places with room between them for what later frames insert.
inline constexpr int offscreenDepthBitsUsed = 22;

// WindowDrawing: each offscreen buffer (the frame's, the layer's) takes at most this much:
// beyond, frames are drawn with fewer samples, and where none fit, in the window.
inline constexpr std::size_t offscreenMemoryBudget = std::size_t{1} << 30;

// WindowDrawing: a box about a primitive reaches this many framebuffer pixels past its lines'
// half width and its discs' radius: a rasterizer may cover a sample a pixel beyond them, and
// vertices are rounded to its subpixel grid. With it, a layer built from a box is the frame
// drawn whole, 0 of 262,144 pixels differing, in every pixel identity test.
inline constexpr float boxMargin = 2.0f;

// WindowDrawing: a line left out of a layer is cleared in boxes of this much of its length, and
// at most so many boxes are cleared for a layer, else the one box about them all. The first click
// at 5,000 points (10 primitives left out) drew again, of 11,566 primitives under their one box,
// 9,114 with pieces of 32, 8,594 of 16 (44 boxes; 38 against 44 ms on 2 cores), 8,508 of 8 and
// 8,413 of 4 (156 boxes): shorter pieces clear more boxes for little.
inline constexpr float boxPieceLength = 16.0f;
inline constexpr std::size_t mostBoxesCleared = 64;

}  // namespace kelpwise::tuning
