"""The tool at the edges of what a user and the window system can do: presses on the window's
first pixel, the focus taken away in the middle of a drag, an enormous window, a display that
goes away.

Usage: edges_test.py TOOL
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (OtherWindow, Tool, ToolTestCase, Xvfb, XlibError,  # noqa: E402
                      connect, move_focus_to_root, request_size, run_tests, send_burst,
                      wait_until)

WHITE = (255, 255, 255)
RED = (255, 0, 0)


class ToolTest(ToolTestCase):
    def setUp(self):
        super().setUp()
        self.tool.key("c", "o")  # only the control points: red discs on white

    def grab_new_point(self, x, y):
        """Places a point at (x, y) and presses on it again, starting a drag of it."""
        self.tool.click(x, y)
        self.tool.down()

    def assertPicture(self, red, white, timeout=10):
        """Waits until every pixel in red is red, then expects every one in white white."""
        t = self.tool
        shown = wait_until(lambda: all(t.pixel(x, y) == RED for x, y in red), timeout=timeout)
        pixels = t.grab()
        for x, y in red:
            self.assertEqual(pixels[y][x], RED, "pixel (%d, %d)" % (x, y))
        for x, y in white:
            self.assertEqual(pixels[y][x], WHITE, "pixel (%d, %d)" % (x, y))
        self.assertTrue(shown)


class FirstPixelTest(ToolTest):
    """Presses, releases and motions at client pixel (0, 0) carry that position."""

    def test_presses_and_releases_carry_their_own_positions(self):
        cases = [
            ("a click there after hovering nearby",
             [[("move", 10, 10)], [("move", 0, 0)], [("click",)]],
             [(0, 0), (3, 0), (0, 3)], [(10, 10)]),
            ("a drag ending there",
             [[("move", 200, 200), ("click",)], [("down",)], [("move", 50, 50)],
              [("move", 0, 0)], [("up",)]],
             [(0, 0)], [(50, 50), (200, 200)]),
            ("clicks and a drag in one burst",
             [[("move", 300, 300), ("down",), ("move", 60, 60), ("move", 0, 0), ("up",),
               ("move", 20, 0), ("move", 0, 0), ("click",), ("move", 1, 0), ("move", 30, 30),
               ("click",)]],
             [(0, 0), (30, 30)], [(60, 60), (300, 300), (20, 0)]),
            ("clicks around a key in one burst, each on its side of it",
             [[("move", 100, 100), ("click",), ("key", "space"), ("move", 0, 0), ("click",)]],
             [(0, 0)], [(100, 100)]),
        ]
        for name, runs, red, white in cases:
            with self.subTest(name):
                self.tool.key("space")
                # The points gone first: a pixel left red by the case before must not pass for
                # this one's.
                self.assertTrue(wait_until(
                    lambda: all(self.tool.pixel(x, y) == WHITE for x, y in red), timeout=10))
                for run in runs:
                    send_burst(self.tool, run)
                self.assertPicture(red, white)

    def test_the_drag_reaches_the_first_pixel_while_held(self):
        t = self.tool
        self.grab_new_point(200, 200)
        t.move(50, 50)
        t.move(0, 0)
        self.assertPicture([(0, 0)], [(50, 50), (200, 200)])
        t.up()
        t.click(300, 300)
        self.assertPicture([(0, 0), (300, 300)], [(50, 50), (200, 200)])


class FocusLossTest(ToolTest):
    def test_focus_taken_mid_drag_leaves_the_point_where_the_drag_had_it(self):
        t = self.tool
        self.grab_new_point(300, 300)
        t.move(400, 350)
        move_focus_to_root(self.xvfb)
        t.move(380, 300)  # the drag has ended: this moves nothing
        t.up()
        t.click(100, 100)  # shown once every earlier event has been handled
        self.assertPicture([(100, 100), (400, 350)], [(0, 0), (300, 300), (380, 300)])


class ReleaseElsewhereTest(ToolTest):
    def test_a_motion_with_no_button_held_ends_the_drag_whose_release_went_elsewhere(self):
        t = self.tool
        other = OtherWindow(self.xvfb.display)
        self.addCleanup(other.close)
        other.take_focus()  # so that no focus change ends the drag
        self.grab_new_point(300, 300)
        t.move(400, 350)
        t.wait_shows(lambda p: p[350][400] == RED, "the point dragged to (400, 350)")
        # The window goes away under the pointer, the button goes up elsewhere, the window comes
        # back and the pointer moves over it with no button held.
        self.xvfb.run("xdotool", "windowunmap", "--sync", t.window)
        t.up()
        self.xvfb.run("xdotool", "windowmap", "--sync", t.window)
        t.move(380, 300)
        t.move(200, 250)
        t.click(100, 100)  # shown once every earlier event has been handled
        self.assertPicture([(100, 100), (400, 350)], [(300, 300), (380, 300), (200, 250)])


class EnormousWindowTest(ToolTest):
    def test_survives_the_largest_window_and_draws_after_it(self):
        t = self.tool
        request_size(t, 32767, 32767)

        def size_or_gone():
            try:
                return t.proc.poll() is None and t.geometry()[2:]
            except XlibError:  # the window went with the tool
                return False

        def answered():
            """The size the tool asked for instead, once neither the old nor the requested one."""
            size = size_or_gone()
            return size if size not in [(512, 512), (32767, 32767)] else None

        size = wait_until(answered)
        if t.proc.poll() is not None:
            self.fail("the tool ended: %s" % t.proc.stderr.read())
        self.assertTrue(size, "the window stayed at %s" % (size_or_gone(),))
        self.assertLess(max(size), 32767)
        request_size(t, 512, 512)
        self.assertTrue(wait_until(lambda: t.geometry()[2:] == (512, 512)),
                        "not back at 512 x 512: %s" % (t.geometry()[2:],))
        t.click(256, 256)
        # A frame may have been drawn at the largest size meanwhile: seconds in a software driver.
        self.assertPicture([(256, 256)], [(100, 100)], timeout=60)
        t.key("Escape")
        self.assertEqual(t.wait_exit(), 0)


def destroy_window(xvfb, tool):
    xvfb.run("xdotool", "windowclose", tool.window)  # XDestroyWindow


def destroy_parent(xvfb, tool):
    """The window reparented into another client's, which then goes with its client."""
    conn = connect(xvfb.display)
    screen = conn.screen()
    parent = screen.root.create_window(0, 0, 600, 600, 0, screen.root_depth)
    conn.create_resource_object("window", int(tool.window)).reparent(parent, 10, 10)
    conn.sync()
    conn.close()


class WindowDestroyedTest(unittest.TestCase):
    def test_window_destroyed_by_another_client_ends_the_tool_with_one_line(self):
        for name, destroy in [("destroyed", destroy_window), ("its parent gone", destroy_parent)]:
            with self.subTest(name):
                xvfb = Xvfb()
                self.addCleanup(xvfb.close)
                tool = Tool(xvfb, ToolTestCase.TOOL)
                self.addCleanup(tool.close)
                tool.click(200, 200)
                destroy(xvfb, tool)
                self.assertEqual(tool.wait_exit(), 1)
                lines = tool.proc.stderr.read().strip().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("kelpwise: "), lines[0])
                self.assertIn("destroyed", lines[0])


class LostDisplayTest(unittest.TestCase):
    def test_display_killed_under_the_tool_ends_it_with_one_line(self):
        xvfb = Xvfb()
        self.addCleanup(xvfb.close)
        tool = Tool(xvfb, ToolTestCase.TOOL)
        self.addCleanup(tool.close)
        xvfb.proc.kill()
        xvfb.proc.wait()
        self.assertEqual(tool.wait_exit(), 1)
        lines = tool.proc.stderr.read().strip().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("kelpwise: "), lines[0])
        self.assertIn(xvfb.display, lines[0])


if __name__ == "__main__":
    run_tests()
