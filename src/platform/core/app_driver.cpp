// AppDriver: the window's raw events as the application's callbacks.
#include "platform/core/app_driver.h"

#include <cmath>
#include <limits>

namespace kelpwise {

namespace {
// Pointer positions arrive as doubles; keep the conversion defined for any value.
std::int32_t toPixel(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // Rounds down rather than toward zero, so -0.5 becomes -1 and a pointer just left of the client
  // area doesn't count as pixel 0.
  const double f = std::floor(v);
  // Negated so that NaN, which fails every comparison, also ends up at the minimum instead of
  // reaching the cast.
  if (!(f >= lo)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return f > hi ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(f);
}
}  // namespace

AppDriver::AppDriver(AppBasic& app, Graphics& graphics) : app(app) {
  // Only the address is kept, so graphics must outlive the application's drawing; binding it here
  // makes gl() usable in startUp.
  app.graphics = &graphics;
}

Settings AppDriver::configure(AppBasic& app, const char* appName) {
  Settings settings;
  settings.title = appName;
  app.configureWindow(settings);
  return settings;
}

void AppDriver::start(int width, int height) {
  // Set before startUp, which may already ask for windowWidth() and windowHeight().
  app.width = width;
  app.height = height;
  app.startUp();
  app.onResize(ResizeEvent{width, height});
}

void AppDriver::frame() {
  app.update();
  app.drawFrame();
  // Cleared last, so a callback delivered before this frame doesn't cause another one.
  called = false;
}

void AppDriver::shutDown() {
  app.shutdown();
}

void AppDriver::cursorMoved(double x, double y) {
  cursorX = toPixel(x);
  cursorY = toPixel(y);
  called = true;
  if (held) {
    app.onMouseDrag(mouseAt(noButton));
  } else {
    app.onMouseMove(mouseAt(noButton));
  }
}

void AppDriver::buttonPressed(int button) {
  pressAt(button, cursorX, cursorY);
}

void AppDriver::buttonReleased(int button) {
  releaseAt(button, cursorX, cursorY);
}

void AppDriver::buttonPressed(int button, double x, double y) {
  pressAt(button, toPixel(x), toPixel(y));
}

void AppDriver::buttonReleased(int button, double x, double y) {
  releaseAt(button, toPixel(x), toPixel(y));
}

void AppDriver::pressAt(int button, std::int32_t x, std::int32_t y) {
  if (button == noButton) {
    return;
  }
  // One flag serves all buttons: after pressing 1 and then 2, releasing 1 ends the drag, and the
  // release of 2 is dropped.
  held = true;
  cursorX = x;
  cursorY = y;
  called = true;
  app.onMousePress(mouseAt(button));
}

void AppDriver::releaseAt(int button, std::int32_t x, std::int32_t y) {
  // A release the window backend synthesises after focus loss finds the flag already clear.
  if (button == noButton || !held) {
    return;
  }
  held = false;
  // Stored before the callback because mouseAt builds the event from these fields.
  cursorX = x;
  cursorY = y;
  called = true;
  app.onMouseRelease(mouseAt(button));
}

void AppDriver::releaseMissed() {
  if (!held) {
    return;
  }
  held = false;
  called = true;
  // Where the pointer was last seen, so that a drag cut short leaves its point where it was.
  app.onMouseRelease(mouseAt(noButton));
}

void AppDriver::wheelTurned(double increment) {
  MouseEvent event = mouseAt(noButton);
  // mouseAt leaves the increment at 0, so only wheel events carry one.
  event.wheelIncrement = static_cast<float>(increment);
  called = true;
  app.onMouseWheel(event);
}

void AppDriver::keyPressed(int code) {
  called = true;
  app.onKeyPress(KeyEvent{code});
}

void AppDriver::keyReleased(int code) {
  called = true;
  app.onKeyRelease(KeyEvent{code});
}

void AppDriver::resized(int width, int height) {
  // start() stored the first size, so a report repeating it delivers nothing and leaves called
  // untouched.
  if (width == app.width && height == app.height) {
    return;
  }
  app.width = width;
  app.height = height;
  called = true;
  app.onResize(ResizeEvent{width, height});
}

}  // namespace kelpwise
