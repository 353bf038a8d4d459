// AppBasic: the application class the platform drives. Override the callbacks you need.
//
// The order: configureWindow before the window exists; startUp once it and its OpenGL context
// do; one onResize with the set size; then, while the window is shown, update and drawFrame once
// a frame, interleaved with the input callbacks and further onResize calls, one at a time on the
// window's thread; shutdown at the end, then the destructor.
#pragma once

#include "platform/events.h"
#include "platform/graphics.h"
#include "platform/settings.h"

namespace kelpwise {

class AppDriver;

class AppBasic {
 public:
  AppBasic() = default;
  AppBasic(const AppBasic&) = delete;
  AppBasic& operator=(const AppBasic&) = delete;
  virtual ~AppBasic() = default;

  virtual void startUp() {}
  virtual void drawFrame() {}
  virtual void onMousePress(MouseEvent) {}
  virtual void onMouseRelease(MouseEvent) {}
  virtual void onMouseDrag(MouseEvent) {}
  virtual void onKeyPress(KeyEvent) {}
  virtual void onResize(ResizeEvent) {}
  virtual void configureWindow(Settings&) {}
  virtual void update() {}
  virtual void shutdown() {}
  virtual void onMouseWheel(MouseEvent) {}
  virtual void onMouseMove(MouseEvent) {}
  virtual void onKeyRelease(KeyEvent) {}

  // Client size in pixels; during startUp the configured size.
  int windowWidth() const { return width; }
  int windowHeight() const { return height; }

  // Ends the frame loop after the current pass.
  void requestQuit() { quitRequested = true; }

 protected:
  // Where every drawing call goes; bound by the platform before startUp.
  Graphics& gl() { return *graphics; }

 private:
  friend class AppDriver;
  Graphics* graphics = nullptr;
  int width = 0;
  int height = 0;
  bool quitRequested = false;
};

}  // namespace kelpwise
