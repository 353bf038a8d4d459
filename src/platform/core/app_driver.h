// AppDriver: turns the window's raw events into the application's callbacks, in the order
// AppBasic documents.
// The window backend feeds it; tests feed it directly, with no window.
#pragma once

#include <cstdint>

#include "platform/core/app_basic.h"

namespace kelpwise {

class AppDriver {
 public:
  AppDriver(AppBasic& app, Graphics& graphics);

  // configureWindow on the platform's defaults, titled appName until the application says
  // otherwise. Runs before the window, and so before any driver, exists.
  static Settings configure(AppBasic& app, const char* appName);
  // startUp with the configured size, then the first onResize with that size.
  void start(int width, int height);
  void frame();
  void shutDown();  // after the last frame: the application's shutdown

  void cursorMoved(double x, double y);
  // Buttons 1, 2 or 4 (0 is ignored), at the last position delivered or at their own.
  void buttonPressed(int button);
  void buttonReleased(int button);
  void buttonPressed(int button, double x, double y);
  void buttonReleased(int button, double x, double y);
  // A release at the last position delivered, if a button is held: the focus went to another
  // window (the window system then sends no release), or a motion came with no button held
  // (the release went to another window).
  void releaseMissed();
  // onMouseWheel at the last position delivered.
  void wheelTurned(double increment);
  void keyPressed(int code);  // also every auto-repeat
  void keyReleased(int code);
  // Delivers onResize only when the size really changed: the window reports one change twice.
  void resized(int width, int height);

  bool quitRequested() const { return app.quitRequested; }
  // A callback reached the application since its last frame (or it has drawn none yet).
  bool calledSinceFrame() const { return called; }
  bool buttonHeld() const { return held; }

 private:
  MouseEvent mouseAt(int button) const { return MouseEvent{cursorX, cursorY, button}; }
  void pressAt(int button, std::int32_t x, std::int32_t y);
  void releaseAt(int button, std::int32_t x, std::int32_t y);

  AppBasic& app;
  bool called = true;
  bool held = false;
  // The position of the last motion, press or release handed to the application.
  std::int32_t cursorX = 0;
  std::int32_t cursorY = 0;
};

}  // namespace kelpwise
