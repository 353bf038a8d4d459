// Long random event streams on the editor through the platform's event routing, checked after
// every event against a small model of what the editing rules allow. Every 100 events a recorded
// frame must draw exactly the model's points, hand OpenGL only finite values, and switch the
// stipple on and off in pairs. Pointer positions reach past what a 32-bit pixel holds, up to
// infinities and NaN, which a window handing over doubles could send.
//
// KELPWISE_EDITOR_FUZZ_EVENTS sets the events per seed (default 10^6); KELPWISE_EDITOR_FUZZ_SEED
// adds to every seed, so that a long run can explore other streams than the default ones.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "editor_harness.h"
#include "platform/glfw/glfw_input.h"

namespace kelpwise {
namespace {

constexpr double coordinateLimit = 1e5;
constexpr double pixelMax = 2147483647.0;   // 2^31 - 1
constexpr double pixelMin = -2147483648.0;  // -2^31
constexpr int framePeriod = 100;

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// One input as the window hands it to the driver. Buttons and some keys are GLFW tokens, mapped
// by the platform's own functions as the window does; other keys are application codes directly.
struct Event {
  enum Kind { move, press, release, focusLost, key, glfwKey, keyRelease, resize, wheel } kind;
  double x = 0.0;  // move, and a press or release with its own position: pointer position;
  double y = 0.0;  // wheel: x is the increment
  int value = 0;   // press, release: GLFW button; key, keyRelease: code; glfwKey: GLFW token;
                   // resize: width
  int height = 0;
  bool positioned = false;  // press, release: at (x, y), as X events carry them
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  switch (e.kind) {
    case Event::move:
      return os << "move(" << e.x << ", " << e.y << ")";
    case Event::press:
    case Event::release:
      os << (e.kind == Event::press ? "press" : "release") << "(glfw button " << e.value;
      if (e.positioned) {
        os << " at " << e.x << ", " << e.y;
      }
      return os << ")";
    case Event::wheel:
      return os << "wheel(" << e.x << ")";
    case Event::focusLost:
      return os << "focusLost";
    case Event::key:
      return os << "key(" << e.value << ")";
    case Event::glfwKey:
      return os << "key(glfw " << e.value << " -> " << keyCodeFromGlfw(e.value) << ")";
    case Event::keyRelease:
      return os << "keyRelease(" << e.value << ")";
    case Event::resize:
      return os << "resize(" << e.value << " x " << e.height << ")";
  }
  return os;
}

bool sameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the editor must hold after each event: the driver's held flag and the editor's state,
// derived from the editing rules alone.
// The pixel a pointer coordinate lies in, saturated to the 32-bit range; NaN counts as below it.
std::int32_t expectedPixel(double v) {
  if (v >= pixelMax) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (!(v >= pixelMin)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(static_cast<std::int64_t>(std::floor(v)));
}

struct Model {
  bool held = false;
  std::int32_t cursorX = 0;
  std::int32_t cursorY = 0;
  std::int32_t width = 512;
  std::int32_t height = 512;
  std::vector<Vec2> points;
  float halfWidth = 50.0f;
  bool showConstruction = true;
  bool showOutline = true;
  bool quit = false;
  bool dragging = false;
  std::size_t dragged = 0;
  std::int32_t anchorMouseX = 0;
  std::int32_t anchorMouseY = 0;
  Vec2 anchorPoint{0.0f, 0.0f};

  // How often the stream met the situations the rules single out, to show that it reaches them.
  struct Seen {
    std::uint64_t picks = 0, appends = 0, pressesDuringDrag = 0, movesOfRemovedPoint = 0,
                  focusReleases = 0, narrowest = 0, widest = 0, emptySizes = 0, pastTheRange = 0,
                  atTheLimit = 0, notANumber = 0, pressesPastTheRange = 0, widestDrags = 0,
                  positionedButtons = 0;
  } seen;

  // The dragged point, if it still exists, at its press position plus the pointer's displacement.
  void follow(std::int32_t x, std::int32_t y) {
    seen.movesOfRemovedPoint += dragging && dragged >= points.size();
    seen.widestDrags += dragging && (std::abs(static_cast<std::int64_t>(x) - anchorMouseX) >
                                         std::numeric_limits<std::int32_t>::max() ||
                                     std::abs(static_cast<std::int64_t>(y) - anchorMouseY) >
                                         std::numeric_limits<std::int32_t>::max());
    if (dragging && dragged < points.size()) {
      points[dragged] =
          Vec2{anchorPoint.x + static_cast<float>(static_cast<std::int64_t>(x) - anchorMouseX),
               anchorPoint.y + static_cast<float>(static_cast<std::int64_t>(y) - anchorMouseY)};
    }
  }

  // Picks the latest point strictly within the radius, measured in 32-bit steps; else appends.
  void pressAt(std::int32_t x, std::int32_t y) {
    const float mx = static_cast<float>(x);
    const float my = static_cast<float>(y);
    seen.pressesDuringDrag += dragging;
    std::size_t picked = points.size();
    for (std::size_t k = 0; k < points.size(); ++k) {
      const double dx = static_cast<float>(mx - points[k].x);
      const double dy = static_cast<float>(my - points[k].y);
      if (std::sqrt(static_cast<float>(dx * dx + dy * dy)) < 5.0f) {
        picked = k;  // a later point wins
      }
    }
    if (picked == points.size()) {
      points.push_back(Vec2{mx, my});
      ++seen.appends;
    } else {
      ++seen.picks;
    }
    dragging = true;
    dragged = picked;
    anchorMouseX = x;
    anchorMouseY = y;
    anchorPoint = points[picked];
  }

  void keyPressed(int code) {
    switch (code) {
      case 27:
        quit = true;
        break;
      case 32:
        points.clear();
        break;
      case 91:
        halfWidth = halfWidth > 1.0f ? halfWidth - 1.0f : halfWidth;
        seen.narrowest += halfWidth == 1.0f;
        break;
      case 93:
        halfWidth = halfWidth < 100.0f ? halfWidth + 1.0f : halfWidth;
        seen.widest += halfWidth == 100.0f;
        break;
      case 99:
        showConstruction = !showConstruction;
        break;
      case 111:
        showOutline = !showOutline;
        break;
      case 127:
        if (!points.empty()) {
          points.pop_back();
        }
        break;
      default:
        break;
    }
  }

  // A press or release at its own position: that position becomes the last one reported.
  void moveWith(const Event& e) {
    if (e.positioned) {
      ++seen.positionedButtons;
      cursorX = expectedPixel(e.x);
      cursorY = expectedPixel(e.y);
    }
  }

  void apply(const Event& e) {
    switch (e.kind) {
      case Event::move:
        cursorX = expectedPixel(e.x);
        cursorY = expectedPixel(e.y);
        seen.pastTheRange += !(std::fabs(e.x) < 2147483648.0) || !(std::fabs(e.y) < 2147483648.0);
        seen.atTheLimit += std::floor(e.x) == pixelMax || std::floor(e.x) == pixelMin ||
                           std::floor(e.y) == pixelMax || std::floor(e.y) == pixelMin;
        seen.notANumber += std::isnan(e.x) || std::isnan(e.y);
        if (held) {
          follow(cursorX, cursorY);
        }
        break;
      case Event::press:
        if (buttonFromGlfw(e.value) != noButton) {
          moveWith(e);
          held = true;
          seen.pressesPastTheRange += std::abs(static_cast<std::int64_t>(cursorX)) > 2000000000 ||
                                      std::abs(static_cast<std::int64_t>(cursorY)) > 2000000000;
          pressAt(cursorX, cursorY);
        }
        break;
      case Event::release:
        if (buttonFromGlfw(e.value) != noButton && held) {
          moveWith(e);
          held = false;
          follow(cursorX, cursorY);
          dragging = false;
        }
        break;
      case Event::focusLost:
        // The window's release after losing the focus carries the last position it reported.
        if (held) {
          ++seen.focusReleases;
          held = false;
          follow(cursorX, cursorY);
          dragging = false;
        }
        break;
      case Event::key:
        keyPressed(e.value);
        break;
      case Event::glfwKey:
        keyPressed(keyCodeFromGlfw(e.value));
        break;
      case Event::keyRelease:
      case Event::wheel:
        break;
      case Event::resize:
        if (e.value != width || e.height != height) {
          seen.emptySizes += e.value == 0 && e.height == 0;
          const float dx = static_cast<float>(e.value - width) * 0.5f;
          const float dy = static_cast<float>(e.height - height) * 0.5f;
          for (Vec2& p : points) {
            p = Vec2{p.x + dx, p.y + dy};
          }
          width = e.value;
          height = e.height;
        }
        break;
    }
  }
};

void deliver(AppDriver& driver, const Event& e) {
  switch (e.kind) {
    case Event::move:
      driver.cursorMoved(e.x, e.y);
      break;
    case Event::press:
      if (e.positioned) {
        driver.buttonPressed(buttonFromGlfw(e.value), e.x, e.y);
      } else {
        driver.buttonPressed(buttonFromGlfw(e.value));
      }
      break;
    case Event::release:
      if (e.positioned) {
        driver.buttonReleased(buttonFromGlfw(e.value), e.x, e.y);
      } else {
        driver.buttonReleased(buttonFromGlfw(e.value));
      }
      break;
    case Event::wheel:
      driver.wheelTurned(e.x);
      break;
    case Event::focusLost:
      driver.releaseMissed();
      break;
    case Event::key:
      driver.keyPressed(e.value);
      break;
    case Event::glfwKey:
      driver.keyPressed(keyCodeFromGlfw(e.value));
      break;
    case Event::keyRelease:
      driver.keyReleased(e.value);
      break;
    case Event::resize:
      driver.resized(e.value, e.height);
      break;
  }
}

// The first difference between the editor and the model, or an empty string.
std::string difference(const KelpwiseApp& app, const AppDriver& driver, const Model& m) {
  std::ostringstream out;
  const float hw = app.halfWidth;
  if (!(hw >= 1.0f && hw <= 100.0f && std::floor(hw) == hw)) {
    out << "halfWidth " << hw << " is not a whole number in 1..100";
  } else if (!sameBits(hw, m.halfWidth)) {
    out << "halfWidth " << hw << ", expected " << m.halfWidth;
  } else if (driver.buttonHeld() != m.held) {
    out << "button held " << driver.buttonHeld() << ", expected " << m.held;
  } else if (app.dragging != m.dragging) {
    out << "dragging " << app.dragging << ", expected " << m.dragging;
  } else if (m.dragging &&
             (app.draggedPoint != m.dragged || app.dragAnchorMouse.x != m.anchorMouseX ||
              app.dragAnchorMouse.y != m.anchorMouseY ||
              !sameBits(app.dragAnchorPoint.x, m.anchorPoint.x) ||
              !sameBits(app.dragAnchorPoint.y, m.anchorPoint.y))) {
    out << "drag of point " << app.draggedPoint << " from mouse (" << app.dragAnchorMouse.x << ", "
        << app.dragAnchorMouse.y << ") and point (" << app.dragAnchorPoint.x << ", "
        << app.dragAnchorPoint.y << "), expected point " << m.dragged << " from mouse ("
        << m.anchorMouseX << ", " << m.anchorMouseY << ") and point (" << m.anchorPoint.x << ", "
        << m.anchorPoint.y << ")";
  } else if (app.showConstruction != m.showConstruction || app.showOutline != m.showOutline) {
    out << "layers construction " << app.showConstruction << " outline " << app.showOutline
        << ", expected " << m.showConstruction << " " << m.showOutline;
  } else if (driver.quitRequested() != m.quit) {
    out << "quit requested " << driver.quitRequested() << ", expected " << m.quit;
  } else if (app.controlPoints.size() != m.points.size()) {
    out << app.controlPoints.size() << " points, expected " << m.points.size();
  } else {
    for (std::size_t i = 0; i < m.points.size(); ++i) {
      const Vec2 p = app.controlPoints[i];
      const Vec2 q = m.points[i];
      if (!sameBits(p.x, q.x) || !sameBits(p.y, q.y)) {
        out << "point " << i << " at (" << p.x << ", " << p.y << "), expected (" << q.x << ", "
            << q.y << ")";
        break;
      }
    }
  }
  return out.str();
}

bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// The frame starts with the clear and the discs of exactly the model's points; every value it
// hands to OpenGL is finite; the stipple is switched on and off in pairs and ends off.
std::string frameFault(const std::vector<calls::Call>& frame, const Model& m) {
  using namespace calls;
  std::ostringstream out;
  const std::size_t head = 2 + m.points.size();
  if (frame.size() < head || !(frame[0] == Call{ClearFrame{{1, 1, 1, 1}, true}}) ||
      !(frame[1] == Call{Color4f{1, 0, 0, 1}})) {
    out << "the frame does not start with the clear, red and one disc per point";
    return out.str();
  }
  for (std::size_t i = 0; i < m.points.size(); ++i) {
    if (!(frame[2 + i] == Call{FillDisc{m.points[i], 5.0f, 0}})) {
      out << "call " << 2 + i << " is " << frame[2 + i] << ", not the disc of point " << i;
      return out.str();
    }
  }
  bool stippled = false;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const Call& c = frame[i];
    bool ok = true;
    if (const auto* l = std::get_if<StrokeLine>(&c)) {
      ok = finite(l->a) && finite(l->b);
    } else if (const auto* d = std::get_if<FillDisc>(&c)) {
      ok = finite(d->centre) && std::isfinite(d->radius);
    } else if (const auto* w = std::get_if<LineWidth>(&c)) {
      ok = std::isfinite(w->width);
    } else if (const auto* k = std::get_if<Color4f>(&c)) {
      ok = std::isfinite(k->r) && std::isfinite(k->g) && std::isfinite(k->b) && std::isfinite(k->a);
    } else if (std::holds_alternative<EnableLineStipple>(c)) {
      ok = !stippled;
      stippled = true;
    } else if (std::holds_alternative<DisableLineStipple>(c)) {
      ok = stippled;
      stippled = false;
    }
    if (!ok) {
      out << "call " << i << " of " << frame.size() << ": " << c;
      return out.str();
    }
  }
  if (stippled) {
    out << "the stipple is still enabled at the end of the frame";
  }
  return out.str();
}

// Draws events with a bias towards what makes editing interesting: presses on and around existing
// points, runs of repeated keys, the half-width keys, and sizes at the extremes. The stream
// alternates between phases that grow the polyline (the command keys leave out Delete and Space)
// and phases that shrink it, so that it meets both long polylines and empty ones.
class EventSource {
 public:
  explicit EventSource(std::uint64_t seed) : rng(seed) {}

  // Several events for one draw: a held key repeats.
  void next(const Model& m, std::vector<Event>& out) {
    out.clear();
    if (++draws % phaseLength == 0) {
      growing = !growing;
    }
    const int roll = uniform(0, 99);
    if (roll < 34) {
      out.push_back(moveEvent(m));
    } else if (roll < 58) {
      out.push_back(buttonEvent(m, roll < 46 ? Event::press : Event::release));
    } else if (roll < 59) {
      out.push_back(Event{Event::wheel, real(-3.0, 3.0)});
    } else if (roll < 60) {
      out.push_back(Event{Event::focusLost});
    } else if (roll < 86) {
      keyRun(out);
    } else if (roll < 90) {
      out.push_back(Event{Event::keyRelease, 0, 0, uniform(0, 511)});
    } else {
      out.push_back(resizeEvent(m));
    }
  }

 private:
  static constexpr std::uint64_t phaseLength = 30000;

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

  // GLFW's eight buttons: left, right and middle act, the others map to no button.
  int button() { return uniform(0, 9) < 7 ? uniform(0, 2) : uniform(3, 7); }

  // A coordinate at or past the ends of the 32-bit pixel range: on either side of each end, by a
  // pixel or a fraction of one, far beyond, or not a number at all.
  double extremeCoordinate() {
    static constexpr std::array<double, 10> beyond = {1e10,
                                                      1e19,
                                                      1e300,
                                                      std::numeric_limits<double>::max(),
                                                      std::numeric_limits<double>::infinity(),
                                                      -1e10,
                                                      -1e300,
                                                      std::numeric_limits<double>::lowest(),
                                                      -std::numeric_limits<double>::infinity(),
                                                      std::numeric_limits<double>::quiet_NaN()};
    const int kind = uniform(0, 9);
    if (kind < 6) {
      const double end = uniform(0, 1) == 0 ? pixelMax : pixelMin;
      static constexpr std::array<double, 7> steps = {-1.0, -0.5, -1e-6, 0.0, 0.25, 1.0, 2.0};
      return end + steps[static_cast<std::size_t>(uniform(0, steps.size() - 1))];
    }
    if (kind < 8) {
      return (uniform(0, 1) == 0 ? 1.0 : -1.0) * std::pow(10.0, real(5.0, 12.0));
    }
    return beyond[static_cast<std::size_t>(uniform(0, beyond.size() - 1))];
  }

  // A pointer position: near a point (inside, on and outside its radius), in the window,
  // anywhere, or at and past the ends of the pixel range; whole pixels or, as some platforms
  // report them, with a fraction. Near a point far out, the position lies far out too.
  // A press or release at the last reported position, or, as X events carry one, at its own.
  Event buttonEvent(const Model& m, Event::Kind kind) {
    Event e{kind, 0, 0, button()};
    if (uniform(0, 1) == 0) {
      const Event at = moveEvent(m);
      e.x = at.x;
      e.y = at.y;
      e.positioned = true;
    }
    return e;
  }

  Event moveEvent(const Model& m) {
    double x = 0.0, y = 0.0;
    const int where = uniform(0, 19);
    if (where < 10 && !m.points.empty()) {
      const Vec2 p =
          m.points[static_cast<std::size_t>(uniform(0, static_cast<int>(m.points.size()) - 1))];
      x = std::round(p.x) + uniform(-7, 7);
      y = std::round(p.y) + uniform(-7, 7);
    } else if (where < 16) {
      x = uniform(-20, std::max(20, m.width + 20));
      y = uniform(-20, std::max(20, m.height + 20));
    } else if (where < 18) {
      x = std::round(real(-coordinateLimit, coordinateLimit));
      y = std::round(real(-coordinateLimit, coordinateLimit));
    } else {
      // One or both coordinates out at the ends; the other, if any, in the window.
      const int which = uniform(0, 2);
      x = which != 1 ? extremeCoordinate() : uniform(0, m.width);
      y = which != 0 ? extremeCoordinate() : uniform(0, m.height);
    }
    if (uniform(0, 3) == 0) {
      x += real(0.0, 1.0);
      y += real(0.0, 1.0);
    }
    return Event{Event::move, x, y};
  }

  // One key, pressed once or held for a run of repeats. Half the keys are drawn from every
  // code 0..511 or every GLFW token, the other half from the commands and their neighbours.
  void keyRun(std::vector<Event>& out) {
    // Delete last, left out while growing, and Space only while shrinking; 8, 67, 79 and 0 are
    // near misses (Backspace, C, O, unknown).
    static constexpr std::array<int, 12> commands = {91, 93, 91, 93, 99, 111,
                                                     27, 8,  67, 79, 0,  127};
    Event e{Event::key};
    const int which = uniform(0, 3);
    if (which == 0) {
      e.value = uniform(0, 511);
    } else if (which == 1) {
      e.kind = Event::glfwKey;
      e.value = uniform(-1, 511);
    } else if (growing) {
      e.value = commands[static_cast<std::size_t>(uniform(0, commands.size() - 2))];
    } else {
      e.value = uniform(0, 9) == 0 ? 32 : commands[static_cast<std::size_t>(uniform(0, 11))];
    }
    const int repeats = uniform(0, 3) == 0 ? uniform(2, 60) : 1;
    out.assign(static_cast<std::size_t>(repeats), e);
  }

  Event resizeEvent(const Model& m) {
    static constexpr std::array<std::array<int, 2>, 6> extremes = {
        {{0, 0}, {1, 1}, {512, 512}, {0, 512}, {512, 0}, {1, 65535}}};
    const int kind = uniform(0, 9);
    if (kind < 4) {
      const auto& s = extremes[static_cast<std::size_t>(uniform(0, extremes.size() - 1))];
      return Event{Event::resize, 0, 0, s[0], s[1]};
    }
    if (kind == 4) {
      return Event{Event::resize, 0, 0, m.width, m.height};  // the window's repeated report
    }
    return Event{Event::resize, 0, 0, uniform(0, 4096), uniform(0, 4096)};
  }

  std::mt19937_64 rng;
  std::uint64_t draws = 0;
  bool growing = true;
};

class EditorFuzz : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(EditorFuzz, EveryEventKeepsTheEditorWithinItsRules) {
  const std::uint64_t seed = GetParam() + environmentNumber("KELPWISE_EDITOR_FUZZ_SEED", 0);
  const std::uint64_t total = environmentNumber("KELPWISE_EDITOR_FUZZ_EVENTS", 1000000);
  EditorHarness h;
  Model model;
  EventSource source(seed);
  std::vector<Event> batch;
  // The latest events, for the failure message.
  std::array<Event, 24> recent{};
  std::uint64_t count = 0;
  std::size_t mostPoints = 0;
  auto history = [&] {
    std::ostringstream out;
    out << "seed " << seed << ", event " << count << "; the latest events, oldest first:";
    const std::uint64_t n = std::min<std::uint64_t>(count, recent.size());
    for (std::uint64_t i = count - n; i < count; ++i) {
      out << "\n  " << i << ": " << recent[i % recent.size()];
    }
    return out.str();
  };
  while (count < total) {
    source.next(model, batch);
    for (const Event& e : batch) {
      recent[count % recent.size()] = e;
      ++count;
      deliver(h.driver, e);
      model.apply(e);
      const std::string fault = difference(h.app, h.driver, model);
      if (!fault.empty()) {
        FAIL() << fault << "\n" << history();
      }
      if (count % framePeriod == 0) {
        const std::string frameFaultText = frameFault(h.frame(), model);
        if (!frameFaultText.empty()) {
          FAIL() << "frame: " << frameFaultText << "\n" << history();
        }
      }
      mostPoints = std::max(mostPoints, model.points.size());
    }
  }
  const Model::Seen& seen = model.seen;
  std::printf(
      "seed %llu: %llu events, %llu frames, up to %zu points; %llu picks, %llu appends, %llu "
      "presses during a drag, %llu moves of a removed point, %llu focus releases, half width "
      "at 1 %llu and at 100 %llu times, %llu resizes to 0 x 0; %llu moves past the pixel range, "
      "%llu at its ends, %llu with NaN, %llu presses beyond 2e9, %llu drags by more than 2^31 - "
      "1, %llu presses and releases at their own positions\n",
      static_cast<unsigned long long>(seed), static_cast<unsigned long long>(count),
      static_cast<unsigned long long>(count / framePeriod), mostPoints,
      static_cast<unsigned long long>(seen.picks), static_cast<unsigned long long>(seen.appends),
      static_cast<unsigned long long>(seen.pressesDuringDrag),
      static_cast<unsigned long long>(seen.movesOfRemovedPoint),
      static_cast<unsigned long long>(seen.focusReleases),
      static_cast<unsigned long long>(seen.narrowest), static_cast<unsigned long long>(seen.widest),
      static_cast<unsigned long long>(seen.emptySizes),
      static_cast<unsigned long long>(seen.pastTheRange),
      static_cast<unsigned long long>(seen.atTheLimit),
      static_cast<unsigned long long>(seen.notANumber),
      static_cast<unsigned long long>(seen.pressesPastTheRange),
      static_cast<unsigned long long>(seen.widestDrags),
      static_cast<unsigned long long>(seen.positionedButtons));
  // A stream that never reached these situations would prove little about them.
  if (total >= 100000) {
    EXPECT_GT(seen.picks, 0u);
    EXPECT_GT(seen.appends, 0u);
    EXPECT_GT(seen.pressesDuringDrag, 0u);
    EXPECT_GT(seen.movesOfRemovedPoint, 0u);
    EXPECT_GT(seen.focusReleases, 0u);
    EXPECT_GT(seen.narrowest, 0u);
    EXPECT_GT(seen.widest, 0u);
    EXPECT_GT(seen.emptySizes, 0u);
    EXPECT_GT(seen.pastTheRange, 0u);
    EXPECT_GT(seen.atTheLimit, 0u);
    EXPECT_GT(seen.notANumber, 0u);
    EXPECT_GT(seen.pressesPastTheRange, 0u);
    EXPECT_GT(seen.widestDrags, 0u);
    EXPECT_GT(seen.positionedButtons, 0u);
    EXPECT_GE(mostPoints, 50u);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditorFuzz, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace kelpwise
