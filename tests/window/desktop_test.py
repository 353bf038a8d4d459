"""The tool under a real window manager, openbox, doing what only a window manager does: giving
the focus at start, iconifying and restoring, maximising and restoring, closing from the frame's
button, and giving the focus to another window in the middle of a drag.

Input here never presses on the desktop (openbox then moves the focus to a window of its own), and
goes through one xdotool call at a time: openbox grabs every press on a window to focus it, and
input sent in one burst would then reach the tool with later pointer positions. No test asks for
a huge size: openbox then moves the window to negative coordinates and leaves it there. Each test
has its own openbox, so that no grab of one reaches the next (openbox_rc.xml binds no keys).

Usage: desktop_test.py TOOL
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (SCREEN_H, SCREEN_W, OtherWindow, ToolTestCase, X, XlibError,  # noqa: E402
                      run_tests, send_client_message, wait_until)

WHITE = (255, 255, 255)
RED = (255, 0, 0)
POINTS = [(150, 150), (350, 200)]
ICONIC_STATE = 3  # WM_STATE's IconicState
SOURCE_PAGER = 2  # a request from a pager or task bar, which openbox always obeys


class DesktopTest(ToolTestCase):
    WINDOW_MANAGER = True

    def setUp(self):
        super().setUp()
        self.conn = self.xvfb.connection()
        self.root = self.conn.screen().root

    def property_of(self, window, name):
        prop = window.get_full_property(self.conn.intern_atom(name), X.AnyPropertyType)
        return list(prop.value) if prop else None

    def active_window(self):
        return (self.property_of(self.root, "_NET_ACTIVE_WINDOW") or [None])[0]

    def activate(self, window_id):
        send_client_message(self.xvfb.display, window_id, "_NET_ACTIVE_WINDOW",
                            [SOURCE_PAGER, X.CurrentTime], to_root=True)
        self.assertTrue(wait_until(lambda: self.active_window() == window_id),
                        "window %d not activated" % window_id)

    def set_maximised(self, on):
        send_client_message(self.xvfb.display, int(self.tool.window), "_NET_WM_STATE",
                            [1 if on else 0, "_NET_WM_STATE_MAXIMIZED_HORZ",
                             "_NET_WM_STATE_MAXIMIZED_VERT", SOURCE_PAGER], to_root=True)

    def settled_size(self):
        """The window's size once it has stayed the same for 0.3 s: openbox may configure it more
        than once for one request."""
        size = None
        while size != self.tool.geometry()[2:]:
            size = self.tool.geometry()[2:]
            time.sleep(0.3)
        return size

    def update_geometry(self):
        t = self.tool
        t.left, t.top, t.width, t.height = t.geometry()

    def show_points(self):
        """Only the control points (both layers off), placed at POINTS; the picture once shown."""
        t = self.tool
        t.key("c", "o")
        for x, y in POINTS:
            t.click(x, y)
        return t.wait_for(lambda p: all(p[y][x] == RED for x, y in POINTS))

    def grab_if_shown(self):
        """The client area's pixels, or None while the window manager has it unmapped or at
        another size."""
        try:
            return self.tool.grab()
        except XlibError:
            return None

    def assertPictureBack(self, picture, what):
        if wait_until(lambda: self.grab_if_shown() == picture, timeout=20):
            return
        now = self.tool.grab()
        differ = [(x, y) for y, (row_a, row_b) in enumerate(zip(now, picture))
                  for x, (a, b) in enumerate(zip(row_a, row_b)) if a != b]
        self.fail("%d pixels differ %s, from %s to %s; size %s" % (
            len(differ), what, min(differ, default=None), max(differ, default=None),
            self.tool.geometry()[2:]))

    def test_focus_given_at_start_keys_reach_the_tool_at_once(self):
        t = self.tool
        self.assertTrue(wait_until(lambda: self.active_window() == int(t.window)))
        self.assertEqual(self.conn.get_input_focus().focus.id, int(t.window))
        # Both layers off before any click: the segment between the points shows no centre line.
        pixels = self.show_points()
        self.assertEqual(pixels[175][250], WHITE)

    def test_iconify_and_restore_through_the_window_manager(self):
        t = self.tool
        picture = self.show_points()
        self.xvfb.run("xdotool", "windowminimize", "--sync", t.window)
        self.assertTrue(wait_until(
            lambda: (self.property_of(t.xwindow, "WM_STATE") or [0])[0] == ICONIC_STATE))
        self.activate(int(t.window))  # openbox restores an iconified window it activates
        self.assertPictureBack(picture, "after iconify and restore")
        t.click(400, 400)
        self.assertEqual(t.wait_for(lambda p: p[400][400] == RED)[400][400], RED)

    def test_maximise_and_restore(self):
        # More than once: openbox sends its ConfigureNotify of the restored size before it resizes
        # the window, so that the server's own can come after, a repeat that GLFW drops.
        t = self.tool
        picture = self.show_points()
        for turn in range(3):
            self.set_maximised(True)
            self.assertTrue(wait_until(lambda: min(self.settled_size()) > 600), "not maximised")
            self.update_geometry()
            # The points keep their place relative to the centre.
            shifted = [(x + (t.width - 512) // 2, y + (t.height - 512) // 2) for x, y in POINTS]
            pixels = t.wait_for(lambda p: all(p[y][x] == RED for x, y in shifted))
            for x, y in shifted:
                self.assertEqual(pixels[y][x], RED, "point at (%d, %d), turn %d" % (x, y, turn))
            self.set_maximised(False)
            self.assertTrue(wait_until(lambda: self.settled_size() == (512, 512)), "not restored")
            self.update_geometry()
            self.assertPictureBack(picture, "after maximise and restore, turn %d" % turn)

    def test_close_button_exits_zero(self):
        t = self.tool
        self.show_points()
        # The frame's title bar has one square window, the close button (openbox_rc.xml), once
        # openbox has laid the frame out.

        def buttons():
            frame = t.xwindow.query_tree().parent
            return [b for bar in frame.query_tree().children
                    for b in bar.query_tree().children
                    if b.get_attributes().map_state == X.IsViewable
                    and 4 < b.get_geometry().width == b.get_geometry().height < 32]

        self.assertTrue(wait_until(lambda: len(buttons()) == 1), "no close button")
        button = buttons()[0]
        size = button.get_geometry()
        origin = self.root.translate_coords(button, 0, 0)
        self.xvfb.run("xdotool", "mousemove", str(origin.x + size.width // 2),
                      str(origin.y + size.height // 2), "click", "1")
        self.assertEqual(t.wait_exit(), 0)

    def test_focus_taken_mid_drag_by_another_window(self):
        t = self.tool
        picture = self.show_points()
        other = OtherWindow(self.xvfb.display)
        self.addCleanup(other.close)
        other.show(SCREEN_W - 60, SCREEN_H - 60, 50, 50)
        self.activate(int(t.window))  # openbox gave the new window the focus
        t.move(*POINTS[0])
        t.down()
        t.move(250, 300)
        t.wait_shows(lambda p: p[300][250] == RED, "the point dragged to (250, 300)")
        self.activate(other.window.id)
        t.move(200, 400)  # the drag has ended: this moves nothing
        t.up()
        # A press on the tool gives it the focus back and picks the point where the drag left it.
        t.move(250, 300)
        t.down()
        self.assertTrue(wait_until(lambda: self.active_window() == int(t.window)))
        t.move(*POINTS[0])
        t.up()
        self.assertPictureBack(picture, "after the point was dragged back")


if __name__ == "__main__":
    run_tests()
