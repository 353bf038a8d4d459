// Once the point list stops growing, a frame through the real drawing path (the editor, the
// frame record and the present decision, the batched drawing, offscreen whole or over the kept
// layer, the swap and event dispatch) allocates nothing from the heap.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/kelpwise_app.h"
#include "platform/core/app_basic.h"
#include "platform/core/app_driver.h"
#include "platform/core/frame_presenter.h"
#include "platform/core/frame_record.h"
#include "platform/gl/window_drawing.h"
#include "support/gl_session.h"
#include "support/scenes.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  if (counting.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
  }
  const std::size_t a = static_cast<std::size_t>(alignment);
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (p == nullptr) {
    throw std::bad_alloc();
  }
  return p;
}
}  // namespace

// Every form of the global allocation functions, so that each pair matches.
void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAligned(size, alignment);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace kelpwise {
namespace {

struct Case {
  std::string name;
  std::vector<Vec2> points;
  // Input between frames, given the frame's number; the point list never grows in it.
  std::function<void(AppDriver&, FramePresenter&, int)> input;
  int frames = 300;           // counted, after as many again to settle
  bool overTheLayer = false;  // the counted frames are drawn over the kept layer
};

// Unchanged frames: recorded and compared, never presented.
void still(AppDriver&, FramePresenter&, int) {}

// Unchanged frames presented all the same, as when the window system asks for every one again.
void refreshed(AppDriver&, FramePresenter& presenter, int) {
  presenter.forceNextPresent();
}

// Picks the first point and drags it on a circle, one motion a frame.
void dragging(AppDriver& driver, FramePresenter&, int frame) {
  if (frame == 0) {
    driver.cursorMoved(40, 254);
    driver.buttonPressed(leftButton);
  }
  driver.cursorMoved(200 + (frame % 60) * 3, 150 + (frame % 45) * 4);
}

// Layers off and on, the half width down and up: frames of fewer primitives than the most.
void keyCycle(AppDriver& driver, FramePresenter&, int frame) {
  const int cycle[] = {keys::c, keys::o, keys::leftBracket, keys::c, keys::o, keys::rightBracket};
  driver.keyPressed(cycle[frame % 6]);
}

TEST(FrameAllocation, NoneOnceThePointListStopsGrowing) {
  GlSession session(aaMsaa32);
  ASSERT_TRUE(session.ok()) << "no window with an OpenGL context on DISPLAY";
  WindowDrawing drawing(glfwGetProcAddress, aaMsaa32);
  drawing.setView(session.view(), 1.0f);
  ASSERT_TRUE(drawing.drawsOffscreen()) << "the context cannot draw frames offscreen";

  const Case cases[] = {
      {"no points", {}, still},
      {"100 points, still", scenes::zigzag(100), still},
      {"100 points, every frame presented", scenes::zigzag(100), refreshed},
      {"100 points, one dragged", scenes::zigzag(100), dragging, 300, true},
      {"100 points, layer and half width keys", scenes::zigzag(100), keyCycle},
      {"2000 points: several flushes a frame", scenes::zigzag(2000), refreshed, 30},
      {"2000 points, one dragged", scenes::zigzag(2000), dragging, 60, true},
      {"100 points, sharp turns far outside the window", scenes::steepZigzag(100), refreshed, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelpwiseApp app;
    FramePresenter presenter;
    AppDriver driver(app, presenter.graphics());
    const Settings settings = AppDriver::configure(app, "Kelpwise");
    driver.start(settings.windowWidth, settings.windowHeight);
    // As the window's frame loop draws: only a frame to present reaches GL and the swap.
    auto draw = [&] {
      presenter.beginFrame();
      driver.frame();
      if (presenter.present(drawing)) {
        session.swapAndPoll();
      } else {
        session.poll();
      }
    };
    auto frame = [&](int n) {
      c.input(driver, presenter, n);
      draw();
    };
    // The list grows over twenty frames, ...
    for (std::size_t step = 1; step <= 20; ++step) {
      const std::size_t size = c.points.size() * step / 20;
      app.controlPoints.assign(c.points.begin(), c.points.begin() + static_cast<long>(size));
      draw();
    }
    ASSERT_EQ(app.controlPoints.size(), c.points.size());
    // ... then whole cycles of the input settle what the drawing keeps, ...
    int n = 0;
    for (; n < c.frames; ++n) {
      frame(n);
    }
    // ... and from then on no frame allocates.
    allocations = 0;
    int overTheLayer = 0;
    counting = true;
    for (; n < 2 * c.frames; ++n) {
      frame(n);
      overTheLayer += presenter.lastWay() == FramePresenter::Way::overLayer ? 1 : 0;
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << "in " << c.frames << " frames";
    if (c.overTheLayer) {
      EXPECT_GT(overTheLayer, c.frames / 2) << "the drag is not drawn over the kept layer";
    }
  }
}

// The counter sees the allocations it is meant to catch.
TEST(FrameAllocation, TheCounterCountsAllocations) {
  allocations = 0;
  counting = true;
  auto* grown = new std::vector<int>(100);
  counting = false;
  delete grown;
  EXPECT_EQ(allocations.load(), 2);
}

}  // namespace
}  // namespace kelpwise
