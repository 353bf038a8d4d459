// The editor without a window: KelpwiseApp driven through the platform's event routing,
// drawing into a RecordingGraphics.
#pragma once

#include "app/kelpwise_app.h"
#include "platform/core/app_driver.h"
#include "support/recording_graphics.h"

namespace kelpwise {

struct EditorHarness {
  RecordingGraphics graphics;
  KelpwiseApp app;
  AppDriver driver{app, graphics};
  Settings settings;

  // What the window does before the first frame: configure, start up at the set size.
  EditorHarness() {
    settings = AppDriver::configure(app, "Kelpwise");
    driver.start(settings.windowWidth, settings.windowHeight);
  }

  // A press, moves with the button held, and a release, at window pixels.
  void press(int x, int y, int button = leftButton) {
    driver.cursorMoved(x, y);
    driver.buttonPressed(button);
  }
  void moveTo(int x, int y) { driver.cursorMoved(x, y); }
  void release(int x, int y, int button = leftButton) {
    driver.cursorMoved(x, y);
    driver.buttonReleased(button);
  }
  void key(int code, int times = 1) {
    for (int i = 0; i < times; ++i) {
      driver.keyPressed(code);
    }
  }

  // The calls of one frame.
  const std::vector<calls::Call>& frame() {
    graphics.calls.clear();
    driver.frame();
    return graphics.calls;
  }
};

}  // namespace kelpwise
