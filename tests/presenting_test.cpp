// The frame record and the present decision, without a window: which frames reach the window,
// and that a recorded frame holds every primitive in the state it was made in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "app/kelpwise_app.h"
#include "platform/core/app_driver.h"
#include "platform/core/frame_presenter.h"
#include "platform/core/frame_record.h"
#include "support/recording_graphics.h"
#include "support/scenes.h"

namespace kelpwise {
namespace {

using namespace calls;
using Calls = std::vector<Call>;

const Color white{1, 1, 1, 1};
const float nan = std::numeric_limits<float>::quiet_NaN();

// Makes the recorded calls again on another Graphics.
void play(const Calls& calls, Graphics& g) {
  struct Player {
    Graphics& g;
    void operator()(const Color4f& c) { g.color4f(c.r, c.g, c.b, c.a); }
    void operator()(const LineWidth& c) { g.lineWidth(c.width); }
    void operator()(const LineStipple& c) { g.lineStipple(c.factor, c.pattern); }
    void operator()(const EnableLineStipple&) { g.enableLineStipple(); }
    void operator()(const DisableLineStipple&) { g.disableLineStipple(); }
    void operator()(const ClearFrame& c) { g.clearFrame(c.color, c.clearDepth); }
    void operator()(const StrokeLine& c) { g.strokeLine(c.a, c.b); }
    void operator()(const FillDisc& c) { g.fillDisc(c.centre, c.radius, c.segments); }
  };
  for (const Call& call : calls) {
    std::visit(Player{g}, call);
  }
}

// The bits of every argument of calls[from, to), each call's kind first: a key holding all that
// the calls draw from.
std::vector<unsigned char> keyOf(const Calls& calls, std::size_t from, std::size_t to) {
  struct Keyer {
    std::vector<unsigned char> key;
    void put(const void* p, std::size_t n) {
      const auto* b = static_cast<const unsigned char*>(p);
      key.insert(key.end(), b, b + n);
    }
    void put(std::initializer_list<float> values) {
      for (float f : values) {
        put(&f, sizeof f);
      }
    }
    void operator()(const Color4f& c) { put({c.r, c.g, c.b, c.a}); }
    void operator()(const LineWidth& c) { put({c.width}); }
    void operator()(const LineStipple& c) {
      put(&c.factor, sizeof c.factor);
      put(&c.pattern, sizeof c.pattern);
    }
    void operator()(const EnableLineStipple&) {}
    void operator()(const DisableLineStipple&) {}
    void operator()(const ClearFrame& c) {
      put({c.color.r, c.color.g, c.color.b, c.color.a});
      put(&c.clearDepth, sizeof c.clearDepth);
    }
    void operator()(const StrokeLine& c) { put({c.a.x, c.a.y, c.b.x, c.b.y}); }
    void operator()(const FillDisc& c) {
      put({c.centre.x, c.centre.y, c.radius});
      put(&c.segments, sizeof c.segments);
    }
  };
  Keyer keyer;
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t kind = calls[i].index();
    keyer.put(&kind, sizeof kind);
    std::visit(keyer, calls[i]);
  }
  return keyer.key;
}

// Plays the calls into g in pieces of `size` calls, each keyed by its calls; loose with size 0.
// Returns how many pieces g held already.
std::size_t playInPieces(const Calls& calls, Graphics& g, std::size_t size) {
  if (size == 0) {
    play(calls, g);
    return 0;
  }
  std::size_t held = 0;
  for (std::size_t from = 0; from < calls.size(); from += size) {
    const std::size_t to = std::min(calls.size(), from + size);
    const std::vector<unsigned char> key = keyOf(calls, from, to);
    if (g.beginPiece(key.data(), key.size())) {
      play(Calls(calls.begin() + static_cast<long>(from), calls.begin() + static_cast<long>(to)),
           g);
      g.endPiece();
    } else {
      ++held;
    }
  }
  return held;
}

// Plays the calls into g with each primitive and the state calls before it a piece keyed by
// them, as the editor draws each of its points in pieces of its own: a primitive that comes or
// goes changes no other piece.
void playEachPrimitiveAPiece(const Calls& calls, Graphics& g) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const bool primitive = std::holds_alternative<ClearFrame>(calls[i]) ||
                           std::holds_alternative<StrokeLine>(calls[i]) ||
                           std::holds_alternative<FillDisc>(calls[i]);
    if (!primitive) {
      continue;
    }
    const std::vector<unsigned char> key = keyOf(calls, from, i + 1);
    if (g.beginPiece(key.data(), key.size())) {
      play(Calls(calls.begin() + static_cast<long>(from), calls.begin() + static_cast<long>(i + 1)),
           g);
      g.endPiece();
    }
    from = i + 1;
  }
  play(Calls(calls.begin() + static_cast<long>(from), calls.end()), g);
}

// The calls that draw a recorded frame: each primitive with every state it was recorded in set
// just before it, then the state the frame's calls left.
void replay(const FrameRecord& record, Graphics& g) {
  const auto setState = [&g](const DrawState& s) {
    g.color4f(s.color.r, s.color.g, s.color.b, s.color.a);
    g.lineWidth(s.width);
    g.lineStipple(s.factor, s.pattern);
    if (s.stippled != 0) {
      g.enableLineStipple();
    } else {
      g.disableLineStipple();
    }
  };
  record.forEach([&](const RecordedPrimitive& p) {
    switch (p.kind) {
      case RecordedPrimitive::clear:
        g.clearFrame(p.clearColor, p.clearDepth != 0);
        break;
      case RecordedPrimitive::line:
        setState(p.state);
        g.strokeLine(p.a, p.b);
        break;
      default:
        g.color4f(p.state.color.r, p.state.color.g, p.state.color.b, p.state.color.a);
        g.fillDisc(p.a, p.radius, p.segments);
        break;
    }
  });
  setState(record.endState());
}

std::uint32_t bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float flipped(float f) {
  const std::uint32_t u = bits(f) ^ 1u;  // the lowest bit of the mantissa
  float out = 0;
  std::memcpy(&out, &u, sizeof out);
  return out;
}

// OpenGL's state as calls set it, kept here independently of FrameRecord.
struct GlState {
  float color[4] = {1, 1, 1, 1};
  float width = 1;
  int factor = 1;
  int pattern = 0xFFFF;
  bool stippled = false;
};

// Unlike OpenGL's initial state in every field, with a NaN colour that equals nothing.
const GlState odd{
    {std::numeric_limits<float>::quiet_NaN(), 0.25f, -0.0f, 0.5f}, 7.5f, 3, 0x1234, true};

struct Simulation {
  GlState s;
  std::vector<std::uint32_t> out;
  bool noting = true;

  void put(float f) { out.push_back(bits(f)); }
  void put(int i) { out.push_back(static_cast<std::uint32_t>(i)); }
  void putColor() {
    for (float c : s.color) {
      put(c);
    }
  }
  void putState() {
    putColor();
    put(s.width);
    put(s.factor);
    put(s.pattern);
    put(s.stippled ? 1 : 0);
  }
  void operator()(const Color4f& c) {
    s.color[0] = c.r;
    s.color[1] = c.g;
    s.color[2] = c.b;
    s.color[3] = c.a;
  }
  void operator()(const LineWidth& c) { s.width = c.width; }
  void operator()(const LineStipple& c) {
    s.factor = c.factor;
    s.pattern = c.pattern;
  }
  void operator()(const EnableLineStipple&) { s.stippled = true; }
  void operator()(const DisableLineStipple&) { s.stippled = false; }
  // A clear depends on no state.
  void operator()(const ClearFrame& c) {
    if (noting) {
      out.insert(out.end(), {0, bits(c.color.r), bits(c.color.g), bits(c.color.b), bits(c.color.a),
                             c.clearDepth ? 1u : 0u});
    }
  }
  // A line depends on all the state but the pattern while stippling is off; a disc on the
  // colour only.
  void operator()(const StrokeLine& c) {
    if (noting) {
      out.insert(out.end(), {1, bits(c.a.x), bits(c.a.y), bits(c.b.x), bits(c.b.y)});
      putColor();
      put(s.width);
      put(s.stippled ? 1 : 0);
      if (s.stippled) {
        put(s.factor);
        put(s.pattern);
      }
    }
  }
  void operator()(const FillDisc& c) {
    if (noting) {
      out.insert(out.end(), {2, bits(c.centre.x), bits(c.centre.y), bits(c.radius)});
      put(c.segments);
      putColor();
    }
  }
};

// What calls[from...] draw once calls[0...from) have run, starting in `start`: every primitive
// with its arguments and the state it depends on; then the whole state left at the end. All as
// bits.
std::vector<std::uint32_t> drawn(const Calls& calls, std::size_t from = 0,
                                 GlState start = GlState{}) {
  Simulation sim{start, {}};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    sim.noting = i >= from;
    std::visit(sim, calls[i]);
  }
  sim.out.push_back(3);
  sim.putState();
  return sim.out;
}

// Frames of free calls: any width, colour (negative zeros and NaNs too) and pattern, clears of
// colour only or in the middle, state calls after the last primitive.
Calls randomFrame(std::mt19937& random) {
  std::uniform_int_distribution<int> action(0, 11), small(0, 5), length(0, 40);
  std::uniform_real_distribution<float> coordinate(-100.0f, 612.0f);
  const float values[] = {0.0f, -0.0f, 0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f};
  Calls out;
  const int n = length(random);
  for (int i = 0; i < n; ++i) {
    const float v = values[small(random)];
    switch (action(random)) {
      case 0:
        out.push_back(Color4f{v, values[small(random)], 0.5f, 1.0f});
        break;
      case 1:
        out.push_back(LineWidth{v});
        break;
      case 2:
        out.push_back(
            LineStipple{small(random), static_cast<std::uint16_t>(0xF0F0 >> small(random))});
        break;
      case 3:
        out.push_back(EnableLineStipple{});
        break;
      case 4:
        out.push_back(DisableLineStipple{});
        break;
      case 5:
        out.push_back(ClearFrame{Color{v, 1, 1, 1}, small(random) % 2 == 0});
        break;
      case 6:
      case 7:
      case 8:
        out.push_back(
            StrokeLine{{coordinate(random), v}, {coordinate(random), coordinate(random)}});
        break;
      default:
        out.push_back(FillDisc{{coordinate(random), coordinate(random)}, v, small(random) - 2});
        break;
    }
  }
  return out;
}

// Records frame after frame into one FrameRecord, as the window does, and checks each frame's
// primitives and states against the calls made since the start.
// With pieceSize, each frame is played in pieces of that many calls, so that those a frame
// shares with the one before are taken over from it.
std::size_t expectReplaysDrawTheFrames(const std::vector<Calls>& frames, const std::string& what,
                                       std::size_t pieceSize = 0) {
  FrameRecord record;
  Calls history;
  std::size_t held = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(what + ", frame " + std::to_string(i));
    const std::size_t from = history.size();
    history.insert(history.end(), frames[i].begin(), frames[i].end());
    record.beginFrame();
    held += playInPieces(frames[i], record, pieceSize);
    RecordingGraphics replayed;
    replay(record, replayed);
    EXPECT_EQ(drawn(replayed.calls, 0, odd), drawn(history, from));
  }
  return held;
}

// The editor's frames, as it draws them after the given changes to its state.
std::vector<Calls> editorFrames(const std::vector<std::function<void(KelpwiseApp&)>>& changes) {
  KelpwiseApp app;
  RecordingGraphics graphics;
  AppDriver driver(app, graphics);
  const Settings settings = AppDriver::configure(app, "Kelpwise");
  driver.start(settings.windowWidth, settings.windowHeight);
  std::vector<Calls> frames;
  for (const auto& change : changes) {
    change(app);
    graphics.calls.clear();
    driver.frame();
    frames.push_back(graphics.calls);
  }
  return frames;
}

TEST(FrameRecord, ReplayDrawsEveryPrimitiveInItsStateFromAnyStartingState) {
  expectReplaysDrawTheFrames(
      editorFrames({
          [](KelpwiseApp&) {},
          [](KelpwiseApp& a) {
            a.controlPoints = {{100, 100}, {300, 100}, {300, 300}};
          },
          [](KelpwiseApp& a) {
            a.controlPoints = {{100, 100}, {300, 100}, {120, 130}, {120, 130}};
          },
          [](KelpwiseApp& a) { a.showConstruction = false; },
          [](KelpwiseApp& a) { a.showOutline = false; },
          [](KelpwiseApp& a) {
            a.showConstruction = true;
            a.halfWidth = 1;
          },
          [](KelpwiseApp& a) {
            a.controlPoints = {{256, 256}};
          },
      }),
      "editor");
  std::mt19937 random(20240611);
  for (int run = 0; run < 20; ++run) {
    std::vector<Calls> frames;
    for (int i = 0; i < 5; ++i) {
      frames.push_back(randomFrame(random));
    }
    expectReplaysDrawTheFrames(frames, "random run " + std::to_string(run));
  }
}

// Frames that change a call or two from one to the next, played in pieces: a piece whose calls
// are the same but whose starting state an earlier change altered must be drawn again, and one
// taken over leaves the state it left before.
TEST(FrameRecord, PiecesTakenOverDrawWhatTheirCallsWouldFromAnyStartingState) {
  std::mt19937 random(20261226);
  std::size_t held = 0;
  for (const std::size_t pieceSize : {1, 3, 16}) {
    for (int run = 0; run < 20; ++run) {
      std::vector<Calls> frames = {randomFrame(random)};
      frames.front().resize(std::max<std::size_t>(frames.front().size(), 24),
                            FillDisc{{1, 2}, 3, 0});
      for (int i = 0; i < 6; ++i) {
        Calls next = frames.back();
        const Calls other = randomFrame(random);
        for (std::size_t k = 0; k < other.size() && k < 2; ++k) {
          next[random() % next.size()] = other[k];
        }
        frames.push_back(i % 3 == 2 ? frames.back() : next);
      }
      held += expectReplaysDrawTheFrames(
          frames, "pieces of " + std::to_string(pieceSize) + ", run " + std::to_string(run),
          pieceSize);
    }
  }
  EXPECT_GT(held, 1000u) << "hardly a piece was taken over";
}

// A piece is taken over from the frame before only with the same key, every byte and no more,
// begun in the same state; then its primitives and the state it left are the frame's.
TEST(FrameRecord, APieceIsTakenOverOnlyWithItsKeyAndStartingState) {
  const Calls piece = {LineWidth{3}, StrokeLine{{1, 2}, {3, 4}}, Color4f{0, 0, 1, 1},
                       FillDisc{{5, 6}, 7, 0}};
  const std::vector<unsigned char> key = {1, 2, 3, 4};
  struct Case {
    std::string name;
    std::vector<unsigned char> key;
    Color before;  // the colour set before the piece
    bool takenOver;
  };
  const Case cases[] = {
      {"the same key and state", key, Color{1, 0, 0, 1}, true},
      {"a byte changed", {1, 2, 3, 5}, Color{1, 0, 0, 1}, false},
      {"a byte more", {1, 2, 3, 4, 0}, Color{1, 0, 0, 1}, false},
      {"a byte less", {1, 2, 3}, Color{1, 0, 0, 1}, false},
      {"no key", {}, Color{1, 0, 0, 1}, false},
      {"another colour before it", key, Color{1, 0, 0, 0.5f}, false},
  };
  // The state before the piece is the same in both frames but where a case changes it.
  const auto before = [](FrameRecord& r, const Color& c) {
    r.clearFrame(white, true);
    r.color4f(c.r, c.g, c.b, c.a);
    r.lineWidth(9);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRecord record;
    record.beginFrame();
    before(record, Color{1, 0, 0, 1});
    ASSERT_TRUE(record.beginPiece(key.data(), key.size()));
    play(piece, record);
    record.endPiece();
    record.beginFrame();
    before(record, c.before);
    EXPECT_EQ(record.beginPiece(c.key.data(), c.key.size()), !c.takenOver);
    if (!c.takenOver) {
      play(piece, record);
      record.endPiece();
    }
    FrameRecord afresh;
    before(afresh, c.before);
    play(piece, afresh);
    EXPECT_TRUE(record.sameAs(afresh));
    EXPECT_TRUE(afresh.sameAs(record));
  }
}

// Copies share the pieces of the frame they copy, which stay theirs however the frame they came
// from goes on; a piece holding a clear after its first place makes the frame one drawn whole; a
// piece left open at the frame's end and one begun inside another are drawn as the frame's own.
TEST(FrameRecord, PiecesStayWithEveryFrameHoldingThemAndDrawAsTheCallsDo) {
  const auto frameOf = [](int k) {
    Calls out = {ClearFrame{white, true}};
    for (int i = 0; i < 40; ++i) {
      const float x = static_cast<float>(i == k ? 1000 + k : i);
      out.push_back(StrokeLine{{x, 1}, {x, 2}});
    }
    return out;
  };
  FrameRecord record, shown, layer;
  std::vector<Calls> copied(3);
  for (int k = 0; k < 30; ++k) {
    record.beginFrame();
    playInPieces(frameOf(k % 6), record, 4);
    if (k % 5 == 0) {
      record.copyTo(layer);
      copied[1] = frameOf(k % 6);
    }
    record.copyTo(shown);
    copied[0] = frameOf(k % 6);
    for (const auto& [copy, calls] :
         {std::pair<const FrameRecord*, const Calls*>{&shown, &copied[0]}, {&layer, &copied[1]}}) {
      FrameRecord afresh;
      play(*calls, afresh);
      EXPECT_TRUE(copy->sameAs(afresh)) << "frame " << k;
    }
  }
  const auto drawsInParts = [](const Calls& calls, std::size_t pieceSize) {
    FrameRecord r;
    r.beginFrame();
    playInPieces(calls, r, pieceSize);
    r.beginFrame();
    playInPieces(calls, r, pieceSize);  // every piece taken over
    return r.drawsInParts();
  };
  Calls midClear = frameOf(0);
  midClear.insert(midClear.begin() + 6, ClearFrame{white, true});
  EXPECT_TRUE(drawsInParts(frameOf(0), 4));
  EXPECT_FALSE(drawsInParts(midClear, 4));  // in a piece after its first place
  EXPECT_FALSE(drawsInParts(midClear, 6));  // at a piece's first place after the frame's first
  EXPECT_FALSE(drawsInParts(midClear, 100));

  // Two frames holding one piece at places one apart: compared by what each place holds.
  const unsigned char key[] = {7};
  const Vec2 e{1, 1}, f{2, 2};
  FrameRecord one, other;
  one.clearFrame(white, true);
  ASSERT_TRUE(one.beginPiece(key, 1));
  one.fillDisc(e, 1, 0);
  one.fillDisc(f, 1, 0);
  one.endPiece();
  one.fillDisc(f, 1, 0);
  one.copyTo(other);  // holds e f f
  one.beginFrame();
  one.clearFrame(white, true);
  one.fillDisc(e, 1, 0);
  ASSERT_FALSE(one.beginPiece(key, 1));  // holds e e f
  EXPECT_FALSE(one.sameAs(other));
  EXPECT_FALSE(other.sameAs(one));

  FrameRecord open;
  open.clearFrame(white, true);
  EXPECT_TRUE(open.beginPiece(key, 1));
  open.strokeLine({1, 1}, {2, 2});
  EXPECT_TRUE(open.beginPiece(key, 1));  // inside the first: part of it
  open.strokeLine({3, 3}, {4, 4});
  open.endPiece();
  open.fillDisc({5, 5}, 6, 0);
  FrameRecord afresh;
  play({ClearFrame{white, true}, StrokeLine{{1, 1}, {2, 2}}, StrokeLine{{3, 3}, {4, 4}},
        FillDisc{{5, 5}, 6, 0}},
       afresh);
  EXPECT_TRUE(open.sameAs(afresh));
  open.beginFrame();
  EXPECT_TRUE(open.beginPiece(key, 1)) << "a piece never ended is not kept";
}

// A frame recorded after a frame that only sets state, as two records of it compare.
struct Pair {
  Calls earlier;  // the frame before: state only
  Calls frame;
};

bool recordedAlike(const Pair& l, const Pair& r) {
  FrameRecord a, b;
  play(l.earlier, a);
  play(r.earlier, b);
  a.beginFrame();
  b.beginFrame();
  play(l.frame, a);
  play(r.frame, b);
  EXPECT_EQ(a.sameAs(b), b.sameAs(a));
  return a.sameAs(b);
}

const Pair base{{Color4f{0.5f, 0.5f, 0.5f, 1}, LineWidth{4}, LineStipple{2, 0xAAAA}},
                {
                    ClearFrame{white, true},
                    StrokeLine{{0, 20}, {30, 40}},  // in the state the frame before left
                    Color4f{0, 0, 0, 1}, LineWidth{2}, LineStipple{1, 0xF0F0}, EnableLineStipple{},
                    StrokeLine{{50, 60}, {70, nan}}, DisableLineStipple{}, Color4f{1, 0, 0, 1},
                    FillDisc{{100, 110}, 5, 0}, LineWidth{3},  // only the state left at the end
                }};

// Any bit of an argument or of the state a primitive depends on is a change; calls that change
// nothing drawn are none.
TEST(FrameRecord, SameOnlyWhenTheSameIsDrawnInTheSameState) {
  struct Case {
    std::string name;
    std::function<void(Pair&)> change;
    bool same = false;
  };
  auto call = [](Pair& p, std::size_t i) -> Call& { return p.frame[i]; };
  const Case cases[] = {
      {"the colour the frame before left",
       [](Pair& p) { std::get<Color4f>(p.earlier[0]).g = flipped(0.5f); }},
      {"the width the frame before left",
       [](Pair& p) { std::get<LineWidth>(p.earlier[1]).width = flipped(4); }},
      {"clear colour", [&](Pair& p) { std::get<ClearFrame>(call(p, 0)).color.b = flipped(1); }},
      {"clear without depth",
       [&](Pair& p) { std::get<ClearFrame>(call(p, 0)).clearDepth = false; }},
      {"line start, the other zero",
       [&](Pair& p) { std::get<StrokeLine>(call(p, 1)).a.x = -0.0f; }},
      {"line end", [&](Pair& p) { std::get<StrokeLine>(call(p, 1)).b.y = flipped(40); }},
      {"line end, another NaN",
       [&](Pair& p) {
         float other = 0;
         const std::uint32_t u = bits(nan) | 1u;
         std::memcpy(&other, &u, sizeof other);
         ASSERT_TRUE(std::isnan(other));
         std::get<StrokeLine>(call(p, 6)).b.y = other;
       }},
      {"line colour", [&](Pair& p) { std::get<Color4f>(call(p, 2)).r = flipped(0); }},
      {"line width", [&](Pair& p) { std::get<LineWidth>(call(p, 3)).width = flipped(2); }},
      {"stipple factor", [&](Pair& p) { std::get<LineStipple>(call(p, 4)).factor ^= 1; }},
      {"stipple pattern", [&](Pair& p) { std::get<LineStipple>(call(p, 4)).pattern ^= 0x8000; }},
      {"stipple off", [&](Pair& p) { call(p, 5) = DisableLineStipple{}; }},
      {"disc colour", [&](Pair& p) { std::get<Color4f>(call(p, 8)).a = flipped(1); }},
      {"disc centre", [&](Pair& p) { std::get<FillDisc>(call(p, 9)).centre.y = flipped(110); }},
      {"disc radius", [&](Pair& p) { std::get<FillDisc>(call(p, 9)).radius = flipped(5); }},
      {"disc segments", [&](Pair& p) { std::get<FillDisc>(call(p, 9)).segments ^= 1; }},
      {"state left at the end",
       [&](Pair& p) { std::get<LineWidth>(call(p, 10)).width = flipped(3); }},
      {"the disc before the second line",
       [&](Pair& p) {
         p.frame.insert(p.frame.begin() + 5, FillDisc{{100, 110}, 5, 0});
       }},
      {"one line more",
       [](Pair& p) {
         p.frame.push_back(StrokeLine{{1, 2}, {3, 4}});
       }},
      {"the disc left out", [](Pair& p) { p.frame.erase(p.frame.begin() + 9); }},
      // Nothing drawn changes:
      {"a colour set again",
       [](Pair& p) {
         p.frame.insert(p.frame.begin() + 3, Color4f{0, 0, 0, 1});
       },
       true},
      {"a width changed and set back before the next line",
       [](Pair& p) {
         p.frame.insert(p.frame.begin() + 4, {LineWidth{9}, LineWidth{2}});
       },
       true},
      {"the pattern the frame before left, while stippling is off",
       [](Pair& p) { std::get<LineStipple>(p.earlier[2]).pattern ^= 1; }, true},
      {"another width at the disc",
       [](Pair& p) { p.frame.insert(p.frame.begin() + 9, LineWidth{9}); }, true},
      {"stippling on at the disc",
       [](Pair& p) {
         p.frame.insert(p.frame.begin() + 9, EnableLineStipple{});
         p.frame.push_back(DisableLineStipple{});
       },
       true},
      {"the frame before's state set again in this one",
       [](Pair& p) { p.frame.insert(p.frame.begin(), p.earlier.begin(), p.earlier.end()); }, true},
  };
  EXPECT_TRUE(recordedAlike(base, base));
  for (const Case& c : cases) {
    Pair changed = base;
    c.change(changed);
    EXPECT_EQ(recordedAlike(base, changed), c.same) << c.name;
  }
}

TEST(FrameRecord, AFullClearClearsColorAndDepthFirst) {
  struct Case {
    Calls frame;
    bool full;
  };
  const Case cases[] = {
      {{ClearFrame{white, true}, StrokeLine{{0, 0}, {1, 1}}}, true},
      {{Color4f{1, 0, 0, 1}, LineWidth{2}, ClearFrame{white, true}},
       true},  // state calls draw nothing
      {{ClearFrame{white, false}, ClearFrame{white, true}}, false},
      {{StrokeLine{{0, 0}, {1, 1}}, ClearFrame{white, true}}, false},
      {{FillDisc{{0, 0}, 1, 0}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    FrameRecord record;
    play(c.frame, record);
    EXPECT_EQ(record.startsWithFullClear(), c.full) << ::testing::PrintToString(c.frame);
  }
}

// A drawing that keeps no layer and draws a whole frame as the calls that draw it.
struct CallDrawing : FrameDrawing {
  RecordingGraphics target;
  void drawWhole(const FrameRecord& frame, std::uint32_t) override { replay(frame, target); }
  bool buildLayer(const FrameRecord&, const Steps&, const Places&) override { return false; }
  bool drawOverLayer(const FrameRecord&, const OverLayers&) override { return false; }
  bool keepsPicture() const override { return false; }
  bool keepsLayer() const override { return false; }
  std::size_t layerSteps() const override { return 0; }
};

struct Presenting : ::testing::Test {
  FramePresenter presenter;
  CallDrawing drawing;
  std::vector<Call>& target = drawing.target.calls;
  Calls history;  // every call the application made, for what a present must draw

  // One frame of calls; true when it was presented. A present draws exactly the frame, a skip
  // makes no call at all.
  bool frame(const Calls& calls) {
    presenter.beginFrame();
    const std::size_t from = history.size();
    history.insert(history.end(), calls.begin(), calls.end());
    play(calls, presenter.graphics());
    target.clear();
    const bool presented = presenter.present(drawing);
    if (presented) {
      EXPECT_EQ(drawn(target, 0, odd), drawn(history, from));
    } else {
      EXPECT_TRUE(target.empty());
    }
    return presented;
  }
};

const Calls picture = {ClearFrame{white, true}, Color4f{1, 0, 0, 1}, FillDisc{{256, 256}, 5, 0}};
const Calls moved = {ClearFrame{white, true}, Color4f{1, 0, 0, 1}, FillDisc{{257, 256}, 5, 0}};

TEST_F(Presenting, TheFirstFrameAndThenOnlyAChangedFrame) {
  EXPECT_TRUE(frame(picture));
  EXPECT_FALSE(frame(picture));
  EXPECT_FALSE(frame(picture));
  EXPECT_TRUE(frame(moved));
  EXPECT_FALSE(frame(moved));
  EXPECT_TRUE(frame(picture));
}

TEST_F(Presenting, AFrameWithoutALeadingFullClearEveryTime) {
  const Calls frames[] = {
      {ClearFrame{white, false}, FillDisc{{256, 256}, 5, 0}},
      {FillDisc{{256, 256}, 5, 0}, ClearFrame{white, true}},
      {},
  };
  for (const Calls& f : frames) {
    SCOPED_TRACE(::testing::PrintToString(f));
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(frame(f)) << "time " << i;
    }
  }
}

TEST_F(Presenting, AForcedPresentDrawsTheUnchangedFrameOnce) {
  ASSERT_TRUE(frame(picture));
  presenter.forceNextPresent();
  EXPECT_TRUE(frame(picture));
  EXPECT_FALSE(frame(picture));
  // Asked for while the frame is drawn (the window's events come between frames, but a request
  // made then must not be lost): it is this frame that is presented.
  presenter.beginFrame();
  play(picture, presenter.graphics());
  presenter.forceNextPresent();
  EXPECT_TRUE(presenter.present(drawing));
  EXPECT_FALSE(frame(picture));
}

// A piece whose key misses one of its inputs shows what it drew first until a frame the window
// system asks for again, which takes no piece over and so draws what the calls draw now.
TEST_F(Presenting, AForcedFrameDrawsEveryPieceAfresh) {
  const auto inOnePiece = [&](const Calls& calls) {
    presenter.beginFrame();
    const unsigned char key = 1;               // the same whatever the calls
    presenter.graphics().color4f(1, 0, 0, 1);  // as the calls leave it: the same starting state
    if (presenter.graphics().beginPiece(&key, 1)) {
      play(calls, presenter.graphics());
      presenter.graphics().endPiece();
    }
    target.clear();
    return presenter.present(drawing);
  };
  ASSERT_TRUE(inOnePiece(picture));
  EXPECT_EQ(drawn(target, 0, odd), drawn(picture));
  EXPECT_FALSE(inOnePiece(moved)) << "the piece is taken over";
  presenter.forceNextPresent();
  ASSERT_TRUE(inOnePiece(moved));
  EXPECT_EQ(drawn(target, 0, odd), drawn(moved));
}

TEST_F(Presenting, NothingWhileIconifiedAndTheFrameOnRestoring) {
  ASSERT_TRUE(frame(picture));
  presenter.setIconified(false);  // not iconified: nothing to restore
  EXPECT_FALSE(frame(picture));
  presenter.setIconified(true);
  EXPECT_FALSE(frame(moved));
  presenter.forceNextPresent();
  EXPECT_FALSE(frame(moved));
  EXPECT_FALSE(frame({}));  // not even a frame without a clear
  presenter.setIconified(false);
  EXPECT_TRUE(frame(picture));  // as it was before iconifying, but the window may have lost it
  EXPECT_FALSE(frame(picture));
}

TEST_F(Presenting, IconifiedBeforeTheFirstFrame) {
  presenter.setIconified(true);
  EXPECT_FALSE(frame(picture));
  presenter.setIconified(false);
  EXPECT_TRUE(frame(picture));
}

// Every line and disc drawn by its depth step: what covers which samples in a drawing that orders
// by depth. The clear is kept apart.
struct StepRecorder {
  using Picture = std::map<std::size_t, std::vector<std::uint32_t>>;
  Picture drawn;
  std::vector<std::uint32_t> clear;
  bool twice = false;  // a step drawn more than once

  void put(const RecordedPrimitive& p, std::size_t step) {
    if (p.kind == RecordedPrimitive::clear) {
      clear = {bits(p.clearColor.r), bits(p.clearColor.g), bits(p.clearColor.b),
               bits(p.clearColor.a), p.clearDepth};
      return;
    }
    const DrawState& s = p.state;
    std::vector<std::uint32_t> primitive =
        p.kind == RecordedPrimitive::line
            ? std::vector<std::uint32_t>{1,
                                         bits(p.a.x),
                                         bits(p.a.y),
                                         bits(p.b.x),
                                         bits(p.b.y),
                                         bits(s.width),
                                         s.stippled,
                                         s.stippled != 0 ? static_cast<std::uint32_t>(s.factor)
                                                         : 0u,
                                         s.stippled != 0 ? s.pattern : 0u}
            : std::vector<std::uint32_t>{2, bits(p.a.x), bits(p.a.y), bits(p.radius),
                                         static_cast<std::uint32_t>(p.segments)};
    for (float c : {s.color.r, s.color.g, s.color.b, s.color.a}) {
      primitive.push_back(bits(c));
    }
    twice = twice || drawn.count(step) != 0;
    drawn[step] = primitive;
  }

  // The lines and discs from the farthest to the nearest: the order they show in.
  std::vector<std::vector<std::uint32_t>> inDepthOrder() const {
    std::vector<std::vector<std::uint32_t>> out;
    for (const auto& [step, primitive] : drawn) {
      out.push_back(primitive);
    }
    return out;
  }
};

StepRecorder wholePicture(const FrameRecord& frame) {
  StepRecorder whole;
  frame.forEachPlaced({}, false,
                      [&](const RecordedPrimitive& p, std::size_t place) { whole.put(p, place); });
  return whole;
}

// A picture and a layer kept as the primitives drawn into them by depth step: a frame presented
// over the layer shows the layer's and those drawn over it, which must be the frame's own in its
// order, each step drawn once; a layer is the picture before it without the places left out.
struct FakeLayers : FrameDrawing {
  bool refuse = false;       // no buffer can be had
  bool sizeChanged = false;  // the next drawOverLayer finds the window's size changed
  StepRecorder picture;      // kept after a whole frame or one over the layer
  bool pictureKept = false;
  StepRecorder layer;
  bool layerKept = false;
  StepRecorder presented;
  Places built;  // left out of the last layer built
  RecordingGraphics whole;

  void drawWhole(const FrameRecord& frame, std::uint32_t spacing) override {
    replay(frame, whole);
    picture = StepRecorder{};
    frame.forEachPlaced({}, false, [&](const RecordedPrimitive& p, std::size_t place) {
      picture.put(p, place * spacing);
    });
    pictureKept = !refuse && spacing > 0;
  }
  std::size_t layerSteps() const override { return std::size_t{1} << 21; }
  bool buildLayer(const FrameRecord& frame, const Steps& steps, const Places& leftOut) override {
    layerKept = false;
    if (refuse || !pictureKept) {
      return false;
    }
    EXPECT_EQ(steps.size(), frame.size());
    built = leftOut;
    layer = StepRecorder{};
    StepRecorder again;  // the picture drawn again from frame at steps: what the drawing holds
    frame.forEachPlaced({}, false, [&](const RecordedPrimitive& p, std::size_t place) {
      again.put(p, steps[place]);
    });
    EXPECT_TRUE(again.inDepthOrder() == picture.inDepthOrder()) << "not the picture kept";
    frame.forEachPlaced(leftOut, false, [&](const RecordedPrimitive& p, std::size_t place) {
      layer.put(p, steps[place]);
    });
    layerKept = true;
    return true;
  }
  bool keepsPicture() const override { return pictureKept; }
  bool keepsLayer() const override { return layerKept; }
  bool drawOverLayer(const FrameRecord& frame, const OverLayers& over) override {
    if (sizeChanged || !layerKept) {
      sizeChanged = false;
      pictureKept = layerKept = false;
      return false;
    }
    presented = layer;
    for (const OverLayer& o : over) {
      EXPECT_NE(frame.at(o.index).kind, RecordedPrimitive::clear) << "the clear is the layer's";
      presented.put(frame.at(o.index), o.step);
    }
    EXPECT_FALSE(presented.twice) << "a step in the layer and over it";
    picture = presented;
    pictureKept = true;
    return true;
  }
};

// n discs in a row, each its own colour; moving(k, by) moves disc k by `by` pixels.
Calls discs(std::size_t n, const std::map<std::size_t, float>& moved = {}, float red = 1.0f) {
  Calls out = {ClearFrame{Color{1, 1, 1, 1}, true}};
  for (std::size_t k = 0; k < n; ++k) {
    out.push_back(Color4f{red, static_cast<float>(k) / static_cast<float>(n), 0, 1});
    const auto m = moved.find(k);
    const float dx = m == moved.end() ? 0.0f : m->second;
    out.push_back(FillDisc{
        {static_cast<float>(k % 40) * 12.0f + dx, static_cast<float>(k / 40) * 12.0f}, 5, 0});
  }
  return out;
}

using Way = FramePresenter::Way;

// Before a frame: nothing, a forced present, the layers refusing buffers, a new window size.
enum class Event { none, force, refuse, resize };

struct LayerStep {
  Calls frame;
  Way way;
  Event event = Event::none;
};

// How each frame of a run is presented, recorded with each primitive a piece, and that a frame
// presented over a layer shows exactly its own primitives at their places and a whole frame
// draws exactly the frame.
void expectWays(const std::string& name, const std::vector<LayerStep>& steps,
                bool withLayers = true) {
  SCOPED_TRACE(name);
  FramePresenter presenter;
  FakeLayers layers;
  CallDrawing noLayers;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const LayerStep& step = steps[i];
    layers.refuse = step.event == Event::refuse;
    layers.sizeChanged = step.event == Event::resize;
    if (step.event == Event::force) {
      presenter.forceNextPresent();
    }
    presenter.beginFrame();
    playEachPrimitiveAPiece(step.frame, presenter.graphics());
    layers.whole.calls.clear();
    noLayers.target.calls.clear();
    layers.presented = StepRecorder{};
    const bool presented = withLayers ? presenter.present(layers) : presenter.present(noLayers);
    const Calls& target = withLayers ? layers.whole.calls : noLayers.target.calls;
    EXPECT_EQ(presented, step.way != Way::notPresented);
    EXPECT_EQ(static_cast<int>(presenter.lastWay()), static_cast<int>(step.way));
    FrameRecord record;
    play(step.frame, record);
    if (step.way == Way::overLayer || step.way == Way::newLayer) {
      EXPECT_TRUE(target.empty());
      // The frame's own primitives, in its order.
      const StepRecorder whole = wholePicture(record);
      EXPECT_TRUE(layers.presented.inDepthOrder() == whole.inDepthOrder());
      EXPECT_EQ(layers.presented.clear, whole.clear);
    } else if (step.way == Way::whole) {
      EXPECT_EQ(drawn(target), drawn(step.frame));
    }
    if (i == 0) {
      // The first frame again, not presented: it begins its pieces in the state the first
      // left, as every later frame does, not in OpenGL's first state, so takes none over.
      presenter.beginFrame();
      playEachPrimitiveAPiece(step.frame, presenter.graphics());
      EXPECT_FALSE(withLayers ? presenter.present(layers) : presenter.present(noLayers));
    }
  }
}

// nd discs, then nl lines after them, as the editor draws points and then segments: appending a
// point adds a disc at the end of the discs and a line at the end, and changes the line before.
Calls discsAndLines(std::size_t nd, std::size_t nl) {
  Calls out = {ClearFrame{Color{1, 1, 1, 1}, true}};
  for (std::size_t k = 0; k < nd; ++k) {
    out.push_back(Color4f{1, static_cast<float>(k % 97) / 97.0f, 0, 1});
    out.push_back(
        FillDisc{{static_cast<float>(k % 40) * 12.0f, static_cast<float>(k / 40) * 12.0f}, 5, 0});
  }
  out.push_back(Color4f{0, 0, 0, 1});
  out.push_back(LineWidth{2});
  for (std::size_t k = 0; k < nl; ++k) {
    const float x = static_cast<float>(k % 40) * 12.0f;
    const float y = 300.0f + static_cast<float>(k / 40) * 5.0f;
    out.push_back(StrokeLine{{x, y}, {x + (k + 1 == nl ? 15.0f : 10.0f), y}});
  }
  return out;
}

TEST(PresentingOverAKeptLayer, TheWayOfEachFrameInARun) {
  const std::size_t n = 1000;
  const Calls still = discs(n);
  auto drag = [&](std::size_t k, float by) { return discs(n, {{k, by}}); };
  Calls withMidClear = drag(7, 3);
  withMidClear.insert(withMidClear.begin() + 50, ClearFrame{Color{1, 1, 1, 1}, true});
  // Disc k's call (its colour call stays: it takes no place) left out of the drag's frame.
  auto withoutDiscs = [&](std::size_t k, std::size_t j) {
    Calls out = drag(7, 3);
    out.erase(out.begin() + static_cast<long>(2 + 2 * std::max(k, j)));
    if (k != j) {
      out.erase(out.begin() + static_cast<long>(2 + 2 * std::min(k, j)));
    }
    return out;
  };
  auto withoutDisc = [&](std::size_t k) { return withoutDiscs(k, k); };
  // The changing disc 7 missing, and a kept disc far after it moved: the kept one must not be
  // drawn over the layer's copy of it.
  Calls withoutDisc7Moved100 = discs(n, {{7, 3}, {100, 1}});
  withoutDisc7Moved100.erase(withoutDisc7Moved100.begin() + 2 + 2 * 7);
  Calls oneMore = drag(7, 3);
  oneMore.push_back(FillDisc{{1, 1}, 5, 0});
  std::map<std::size_t, float> most;
  for (std::size_t k = 0; k < 600; ++k) {
    most[k] = 1;
  }
  const Way whole = Way::whole, over = Way::overLayer, fresh = Way::newLayer,
            none = Way::notPresented;
  // The first frames of every run below: a still frame, and a drag whose first moved frame
  // starts a layer.
  auto afterALayer = [&](std::vector<LayerStep> then) {
    std::vector<LayerStep> out = {{still, whole}, {drag(7, 1), fresh}};
    out.insert(out.end(), then.begin(), then.end());
    return out;
  };
  expectWays("a drag: the first moved frame starts the layer", afterALayer({{drag(7, 2), over},
                                                                            {drag(7, 3), over},
                                                                            {drag(7, 3), none},
                                                                            {drag(7, -4), over},
                                                                            {still, over}}));
  expectWays("a drag of another point starts another layer",
             afterALayer({{drag(7, 3), over},
                          {discs(n, {{7, 3}, {250, 1}}), fresh},
                          {discs(n, {{7, 3}, {250, 2}}), over},
                          {discs(n, {{7, 3}, {250, 3}}), over}}));
  expectWays("a key changing every primitive in a drag, and the drag after it",
             afterALayer({{discs(n, {{7, 2}}, 0.5f), whole},
                          {discs(n, {{7, 3}}, 0.5f), fresh},
                          {discs(n, {{7, 4}}, 0.5f), over}}));
  expectWays("a primitive more at the end: over the layer",
             afterALayer({{oneMore, over}, {drag(7, 4), over}}));
  expectWays("a changing primitive missing for a frame: over the layer",
             afterALayer({{withoutDisc(7), over}, {drag(7, 4), over}}));
  expectWays("a changing primitive missing and a kept one changed: a new layer",
             afterALayer({{withoutDisc7Moved100, fresh}, {drag(7, 4), over}}));
  expectWays("a kept primitive missing: a new layer, which takes it back over it",
             afterALayer({{withoutDisc(200), fresh}, {drag(7, 4), over}}));
  expectWays("a changing and a kept primitive missing: a new layer",
             afterALayer({{withoutDiscs(7, 200), fresh}, {drag(7, 4), over}}));
  expectWays("a clear in the middle: always whole",
             afterALayer({{withMidClear, whole}, {drag(7, 5), over}}));
  expectWays("forced frames are whole; the layer serves after them",
             afterALayer({{drag(7, 3), whole, Event::force},
                          {drag(7, 3), whole, Event::force},
                          {drag(7, 4), over}}));
  expectWays(
      "a new window size: whole, and a layer from that picture",
      afterALayer({{drag(7, 3), whole, Event::resize}, {drag(7, 4), fresh}, {drag(7, 5), over}}));
  expectWays("no buffers: whole, and a layer from the next picture kept",
             {{still, whole},
              {drag(7, 1), whole, Event::refuse},
              {drag(7, 2), whole},
              {drag(7, 3), fresh},
              {drag(7, 4), over}});
  expectWays("more than a quarter of the primitives change: whole",
             {{still, whole}, {discs(n, most), whole}, {still, whole}, {discs(n, most), whole}});
  expectWays("a few primitives: a layer as for many", {{discs(100), whole},
                                                       {discs(100, {{7, 1}}), fresh},
                                                       {discs(100, {{7, 2}}), over},
                                                       {discs(100, {{7, 3}}), over}});
  // A layer leaves out what its frame drew afresh, nothing around it.
  expectWays("a kept primitive next to the changing one changed: a new layer each time",
             {{still, whole},
              {drag(7, 1), fresh},
              {discs(n, {{7, 1}, {8, 1}}), fresh},
              {discs(n, {{7, 1}, {8, 1}, {9, 1}}), fresh},
              {discs(n, {{7, 1}, {8, 1}, {9, 2}}), over}});
  expectWays("points appended and deleted: a disc among the discs, a line at the end",
             {{discsAndLines(2400, 2400), whole},
              {discsAndLines(2401, 2401), fresh},
              {discsAndLines(2402, 2402), over},
              {discsAndLines(2403, 2403), over},
              {discsAndLines(2402, 2402), over},
              {discsAndLines(2401, 2401), over},
              {discsAndLines(2400, 2400), over},
              {discsAndLines(2399, 2399), fresh},
              {discsAndLines(2398, 2398), fresh}});
  expectWays("no layers: whole",
             {{still, whole}, {drag(7, 1), whole}, {drag(7, 2), whole}, {drag(7, 3), whole}},
             false);
}

// A new layer is the picture on screen without its places the frame does not hold as they were:
// those it drew afresh, and a piece gone since.
TEST(PresentingOverAKeptLayer, ALayerLeavesOutThePlacesOfThePictureTheFrameDoesNotHold) {
  const std::size_t n = 1000;
  auto drag = [&](float by) { return discs(n, {{7, by}}); };
  Calls shifted = drag(5);
  shifted.erase(shifted.begin() + 2 + 2 * 6);  // disc 6, at place 7
  FramePresenter presenter;
  FakeLayers layers;
  // The still frame twice, so that the drag begins its pieces in the state they began in before.
  for (const Calls& frame : {discs(n), discs(n), drag(1)}) {
    presenter.beginFrame();
    playEachPrimitiveAPiece(frame, presenter.graphics());
    presenter.present(layers);
  }
  ASSERT_EQ(presenter.lastWay(), FramePresenter::Way::newLayer);
  EXPECT_EQ(layers.built, Places{8});  // disc 7
  presenter.beginFrame();
  playEachPrimitiveAPiece(shifted, presenter.graphics());
  presenter.present(layers);
  EXPECT_EQ(presenter.lastWay(), FramePresenter::Way::newLayer);
  EXPECT_EQ(layers.built, (Places{7, 8}));  // disc 6, gone, and disc 7, moved again
}

// The editor draws the same frame while nothing happens, and a changed one after input.
TEST(PresentingTheEditor, IdleFramesAreNotPresentedAndInputIs) {
  FramePresenter presenter;
  CallDrawing drawing;
  KelpwiseApp app;
  AppDriver driver(app, presenter.graphics());
  const Settings settings = AppDriver::configure(app, "Kelpwise");
  driver.start(settings.windowWidth, settings.windowHeight);
  auto presents = [&](int frames) {
    int n = 0;
    for (int i = 0; i < frames; ++i) {
      presenter.beginFrame();
      driver.frame();
      n += presenter.present(drawing) ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(presents(10), 1);  // the first
  driver.cursorMoved(100, 100);
  driver.buttonPressed(leftButton);
  driver.buttonReleased(leftButton);
  EXPECT_EQ(presents(10), 1);
  driver.cursorMoved(300, 200);
  driver.buttonPressed(leftButton);
  EXPECT_EQ(presents(10), 1);
  driver.cursorMoved(310, 200);  // dragged
  EXPECT_EQ(presents(10), 1);
  driver.cursorMoved(310, 200);  // the pointer reported again where it is
  driver.buttonReleased(leftButton);
  EXPECT_EQ(presents(10), 0);
  for (const int key : {keys::leftBracket, keys::c, keys::o, keys::space}) {
    driver.keyPressed(key);
    EXPECT_EQ(presents(10), 1) << "key " << key;
  }
  driver.keyPressed(keys::del);  // no point left to remove
  EXPECT_EQ(presents(10), 0);
}

// The editor draws its frames in pieces, each taken over from the frame before when its key is
// the same: every frame, through drags, appends, Deletes, keys, resizes and clearing, holds
// what drawing every call of it afresh does, and most of a frame after a small change is taken
// over.
TEST(PresentingTheEditor, FramesInPiecesHoldWhatDrawingThemAfreshDoes) {
  struct Editor {
    KelpwiseApp app;
    AppDriver driver;
    explicit Editor(Graphics& g) : driver(app, g) {
      const Settings settings = AppDriver::configure(app, "Kelpwise");
      driver.start(settings.windowWidth, settings.windowHeight);
      app.controlPoints = scenes::zigzag(300);
    }
  };
  FrameRecord inPieces;
  RecordingGraphics calls;
  FrameRecord afresh;
  Editor a(inPieces), b(calls);
  const auto both = [&](const std::function<void(AppDriver&)>& input) {
    input(a.driver);
    input(b.driver);
  };
  std::size_t frames = 0, small = 0, mostlyTakenOver = 0;
  const auto frame = [&](bool smallChange) {
    inPieces.beginFrame();
    a.driver.frame();
    calls.calls.clear();
    b.driver.frame();
    afresh.beginFrame();
    play(calls.calls, afresh);
    ASSERT_TRUE(inPieces.sameAs(afresh)) << "frame " << frames;
    ++frames;
    if (smallChange && a.app.controlPoints.size() > 200) {
      ++small;
      const std::size_t pieces =
          (a.app.controlPoints.size() + 63) / 64 + (a.app.controlPoints.size() + 14) / 16;
      mostlyTakenOver += inPieces.takenOver() + 4 >= pieces ? 1 : 0;
    }
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<int> action(0, 9), step(-9, 9), coordinate(0, 511);
  frame(false);
  for (int n = 0; n < 300; ++n) {
    const int what = action(random);
    if (what <= 3 && !a.app.controlPoints.empty()) {  // a drag of a point, frame by frame
      const Vec2 p = a.app.controlPoints[random() % a.app.controlPoints.size()];
      int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
      both([&](AppDriver& d) {
        d.cursorMoved(x, y);
        d.buttonPressed(leftButton);
      });
      for (int k = 0; k < 4; ++k) {
        x += step(random);
        y += step(random);
        both([&](AppDriver& d) { d.cursorMoved(x, y); });
        frame(true);
      }
      both([&](AppDriver& d) { d.buttonReleased(leftButton); });
    } else if (what <= 5) {  // a point appended by a click
      const int x = coordinate(random), y = coordinate(random);
      both([&](AppDriver& d) {
        d.cursorMoved(x, y);
        d.buttonPressed(leftButton);
        d.buttonReleased(leftButton);
      });
      frame(true);
    } else if (what == 6) {
      both([](AppDriver& d) { d.keyPressed(keys::del); });
      frame(true);
    } else if (what == 7) {
      const int keyCodes[] = {keys::leftBracket, keys::rightBracket, keys::c, keys::o};
      const int code = keyCodes[random() % 4];
      both([&](AppDriver& d) { d.keyPressed(code); });
      frame(false);
    } else if (what == 8) {
      const int w = 200 + coordinate(random), h = 200 + coordinate(random);
      both([&](AppDriver& d) { d.resized(w, h); });
      frame(false);
    } else if (random() % 8 == 1) {  // the discs' radius, which the miter corners' follow
      a.app.pointRadius = b.app.pointRadius = 3.0f + static_cast<float>(random() % 4);
      frame(false);
    } else if (random() % 8 == 0) {
      both([](AppDriver& d) { d.keyPressed(keys::space); });
      frame(false);
      a.app.controlPoints = b.app.controlPoints = scenes::zigzag(250);
      frame(false);
    }
  }
  EXPECT_GT(small, 100u);
  EXPECT_GE(mostlyTakenOver * 10, small * 9) << "a small change draws more than a few pieces";
}

// The pieces of a frame with keys 0 to 19, then of one with these keys: how many it takes over.
std::size_t takenOverAfter(const std::vector<float>& keys) {
  std::vector<float> first;
  for (int k = 0; k < 20; ++k) {
    first.push_back(static_cast<float>(k));
  }
  FrameRecord record;
  const std::vector<float>* frames[] = {&first, &keys};
  for (const std::vector<float>* frame : frames) {
    record.beginFrame();
    record.clearFrame(white, true);
    for (const float key : *frame) {
      if (record.beginPiece(&key, sizeof key)) {
        record.fillDisc({key, 1}, 2, 0);
        record.endPiece();
      }
    }
  }
  return record.takenOver();
}

// A piece is looked for among the frame before's from the one after the last taken over: pieces
// changed, inserted or removed leave the others to be taken over.
TEST(FrameRecord, PiecesChangedInsertedOrRemovedLeaveTheOthersTakenOver) {
  struct Change {
    std::string name;
    std::vector<float> keys;
    std::size_t takenOver;
  };
  // Keys as floats: a vector of ints grown here would share its code with the test library's,
  // which the sanitizer's annotations of vectors do not reach.
  std::vector<float> all;
  for (int k = 0; k < 20; ++k) {
    all.push_back(static_cast<float>(k));
  }
  std::vector<Change> changes;
  changes.push_back({"the same", all, 20});
  changes.push_back({"one changed", all, 19});
  changes.back().keys[5] = 100;
  changes.push_back({"one inserted", all, 20});
  changes.back().keys.insert(changes.back().keys.begin() + 5, 100);
  changes.push_back({"two inserted apart", all, 20});
  changes.back().keys.insert(changes.back().keys.begin() + 12, 101);
  changes.back().keys.insert(changes.back().keys.begin() + 5, 100);
  changes.push_back({"one removed", all, 19});
  changes.back().keys.erase(changes.back().keys.begin() + 5);
  changes.push_back({"seven removed in a row", all, 13});
  changes.back().keys.erase(changes.back().keys.begin() + 5, changes.back().keys.begin() + 12);
  changes.push_back({"seven changed in a row", all, 13});
  std::fill(changes.back().keys.begin() + 5, changes.back().keys.begin() + 12, 100.0f);
  changes.push_back({"the first changed", all, 19});
  changes.back().keys[0] = 100;
  changes.push_back({"one more at the end", all, 20});
  changes.back().keys.push_back(100);
  for (const Change& c : changes) {
    EXPECT_EQ(takenOverAfter(c.keys), c.takenOver) << c.name;
  }
}

}  // namespace
}  // namespace kelpwise
