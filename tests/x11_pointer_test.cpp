// The X11 pointer hook against a real X connection: events that reach Xlib's queue without
// passing its converter (put back with XPutBackEvent) are neither read past nor handed over as if
// they had been read, and the events that were read still reach the driver in order.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/app_driver.h"
#include "platform/glfw/x11_quirks.h"
#include "support/recording_graphics.h"

// Last: Xlib defines macros such as None and Status.
#include <X11/Xlib.h>

extern "C" Display* glfwGetX11Display();
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace kelpwise {
namespace {

struct Seen {
  char what;  // 'm' move, 'd' drag, 'p' press, 'r' release
  int x;
  int y;
  bool operator==(const Seen& o) const { return what == o.what && x == o.x && y == o.y; }
};

class PointerLog : public AppBasic {
 public:
  std::vector<Seen> seen;
  void onMouseMove(MouseEvent e) override { seen.push_back({'m', e.x, e.y}); }
  void onMouseDrag(MouseEvent e) override { seen.push_back({'d', e.x, e.y}); }
  void onMousePress(MouseEvent e) override { seen.push_back({'p', e.x, e.y}); }
  void onMouseRelease(MouseEvent e) override { seen.push_back({'r', e.x, e.y}); }
};

class X11PointerHook : public ::testing::Test {
 protected:
  void SetUp() override {
    glfwInitHint(GLFW_PLATFORM, GLFW_PLATFORM_X11);
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    window = glfwCreateWindow(64, 64, "pointer hook", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    display = glfwGetX11Display();
    xWindow = glfwGetX11Window(window);
  }
  void TearDown() override {
    if (window != nullptr) {
      glfwDestroyWindow(window);
    }
    glfwTerminate();
  }

  // button: the button pressed or released, or the buttons a motion has held (a mask).
  XEvent pointerEvent(int type, int x, int y, unsigned int button = 0) const {
    XEvent e{};
    e.type = type;
    e.xany.display = display;
    if (type == MotionNotify) {
      e.xmotion.window = xWindow;
      e.xmotion.x = x;
      e.xmotion.y = y;
      e.xmotion.state = button;
    } else {
      e.xbutton.window = xWindow;
      e.xbutton.x = x;
      e.xbutton.y = y;
      e.xbutton.button = button;
    }
    return e;
  }
  // Through the server, so that Xlib reads it off the connection with its converter.
  void sendThroughServer(XEvent e, long mask) const {
    XSendEvent(display, xWindow, False, mask, &e);
    XSync(display, False);
  }

  GLFWwindow* window = nullptr;
  Display* display = nullptr;
  Window xWindow = 0;
};

TEST_F(X11PointerHook, EventsPutBackWithoutTheConverterAreNotReadPast) {
  PointerLog app;
  RecordingGraphics graphics;
  AppDriver driver(app, graphics);
  X11PointerEvents pointer(window);
  ASSERT_TRUE(pointer.active());

  sendThroughServer(pointerEvent(MotionNotify, 7, 8), PointerMotionMask);
  // Two more of the hooked kind in the queue than were read: a count of the taken ones that
  // subtracted the queued from the read would wrap here.
  for (int i = 0; i < 2; ++i) {
    XEvent back = pointerEvent(MotionNotify, 30 + i, 40 + i);
    XPutBackEvent(display, &back);
  }
  pointer.deliverDispatched(driver);
  EXPECT_TRUE(app.seen.empty()) << "nothing was dispatched yet";

  glfwPollEvents();  // takes all three off the queue
  pointer.deliverDispatched(driver);
  EXPECT_EQ(app.seen, (std::vector<Seen>{{'m', 7, 8}}));

  // Afterwards the hook keeps up with what is read and dispatched, each at its own position.
  sendThroughServer(pointerEvent(ButtonPress, 0, 0, Button1), ButtonPressMask);
  sendThroughServer(pointerEvent(MotionNotify, 3, 4, Button1Mask), PointerMotionMask);
  XEvent back = pointerEvent(ButtonRelease, 50, 50, Button1);
  XPutBackEvent(display, &back);
  sendThroughServer(pointerEvent(ButtonRelease, 5, 6, Button1), ButtonReleaseMask);
  glfwPollEvents();
  pointer.deliverDispatched(driver);
  EXPECT_EQ(app.seen, (std::vector<Seen>{{'m', 7, 8}, {'p', 0, 0}, {'d', 3, 4}, {'r', 5, 6}}));
}

// A release that reached another window: the next motion, with no button held, ends the drag
// where it was before it moves the pointer.
TEST_F(X11PointerHook, AMotionWithNoButtonHeldEndsTheDrag) {
  PointerLog app;
  RecordingGraphics graphics;
  AppDriver driver(app, graphics);
  X11PointerEvents pointer(window);
  sendThroughServer(pointerEvent(ButtonPress, 10, 10, Button1), ButtonPressMask);
  sendThroughServer(pointerEvent(MotionNotify, 20, 20, Button1Mask), PointerMotionMask);
  sendThroughServer(pointerEvent(MotionNotify, 30, 30, Button3Mask), PointerMotionMask);
  sendThroughServer(pointerEvent(MotionNotify, 40, 40), PointerMotionMask);
  sendThroughServer(pointerEvent(MotionNotify, 50, 50), PointerMotionMask);
  glfwPollEvents();
  pointer.deliverDispatched(driver);
  EXPECT_EQ(app.seen, (std::vector<Seen>{{'p', 10, 10},
                                         {'d', 20, 20},
                                         {'d', 30, 30},
                                         {'r', 30, 30},
                                         {'m', 40, 40},
                                         {'m', 50, 50}}));
}

TEST_F(X11PointerHook, TheWindowDestroyedByAnotherClientIsNoticed) {
  X11PointerEvents pointer(window);
  glfwPollEvents();
  EXPECT_FALSE(pointer.windowDestroyed());
  Display* other = XOpenDisplay(DisplayString(display));
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, xWindow);
  XCloseDisplay(other);
  XSync(display, False);
  glfwPollEvents();
  EXPECT_TRUE(pointer.windowDestroyed());
  ignoreErrorsOfGoneWindow();  // GLFW's teardown of the gone window fails request by request
}

}  // namespace
}  // namespace kelpwise
