"""The tool as a native Wayland client, in weston nested in Xvfb: the same pixels as on X11 for
the same input, the first press under a pointer that never moved, libdecor's close button, focus
lost in the middle of a drag, and the compositor killed under it.

Usage: wayland_test.py TOOL
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland import (ALWAYS_INSIDE, Weston, WaylandTool, differing_pixels, raw_x11,  # noqa: E402
                     settled)
from xsession import (INPUT_SCRIPT, Tool, ToolTestCase, Xvfb, end_process, run_tests,  # noqa: E402
                      wait_until)

RED = (255, 0, 0)
WHITE = (255, 255, 255)


class WaylandTestCase(unittest.TestCase):
    """A weston of its own for each test, ended whatever happens."""

    def setUp(self):
        self.weston = Weston()
        self.addCleanup(self.weston.close)

    def start_tool(self, **kwargs):
        tool = WaylandTool(self.weston, ToolTestCase.TOOL, **kwargs)
        self.addCleanup(tool.close)
        return tool


class WaylandTest(WaylandTestCase):
    def test_same_input_same_pixels_as_x11(self):
        x11_display = Xvfb()
        self.addCleanup(x11_display.close)
        x11 = Tool(x11_display, ToolTestCase.TOOL)
        self.addCleanup(x11.close)
        wayland = self.start_tool()
        self.assertFalse(wayland.on_x11(), "the tool opened its window on X11, not in weston")
        self.assertEqual((wayland.width, wayland.height), (512, 512))

        previous = None
        report = []
        for name, act in INPUT_SCRIPT:
            act(x11)
            act(wayland)
            expected = settled(lambda: raw_x11(x11), previous)
            self.assertIsNotNone(expected, "the X11 window did not change: " + name)
            shown = wait_until(lambda: (lambda s: s if s == expected else None)(wayland.raw()),
                               timeout=15, step=0.1) or wayland.raw()
            report.append((name, differing_pixels(expected, shown)))
            previous = expected
        self.assertEqual([n for _, n in report], [0] * len(INPUT_SCRIPT), report)

        wayland.key("Escape")
        self.assertEqual(wayland.wait_exit(), 0)
        self.assertEqual(wayland.proc.stderr.read(), "")

    def test_first_press_under_a_still_pointer_lands_there(self):
        # The window maps under the pointer, which then never moves: the compositor's entry is
        # all that says where it is.
        self.weston.move(*ALWAYS_INSIDE)
        t = self.start_tool(park=False)
        self.weston.xvfb.run("xdotool", "click", "1")
        x, y = ALWAYS_INSIDE[0] - t.left, ALWAYS_INSIDE[1] - t.top
        # Looked at with the pointer parked, since weston draws it over the window.
        pixels = t.wait_for(lambda p: p[y][x] == RED)
        self.assertEqual(pixels[y][x], RED, "no point where the pointer is")
        self.assertEqual(pixels[2][2], WHITE, "a point at (0, 0)")

    def test_close_button_exits_zero(self):
        t = self.start_tool()
        t.click(256, 256)
        t.close_button()
        self.assertEqual(t.wait_exit(), 0)

    def test_focus_lost_mid_drag_ends_the_drag_where_it_was(self):
        t = self.start_tool()
        t.key("c", "o")
        t.move(100, 100)
        t.down()
        t.move(150, 150)
        # Left of the pointer: weston's cursor, drawn down and right of it, covers the rest.
        self.assertEqual(t.wait_for(lambda p: p[150][146] == RED)[150][146], RED,
                         "the drag never reached (150, 150)")
        # Another client's new window takes the keyboard focus while the button is still held:
        # the tool's title bar turns inactive (or the new window covers it).
        title = (t.left + 40 * self.weston.scale, t.top - 11 * self.weston.scale)
        active = self.weston.pixel(*title)
        other = subprocess.Popen(["weston-simple-shm"], env=self.weston.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(end_process, other)
        self.assertTrue(wait_until(lambda: self.weston.pixel(*title) != active),
                        "the other window took no focus")
        t.move(200, 200)
        t.up()
        end_process(other)
        t.move(250, 250)
        pixels = t.wait_for(lambda p: p[150][150] == RED and p[100][100] == WHITE)
        self.assertEqual(pixels[150][150], RED)
        for x, y in ((100, 100), (200, 200), (250, 250)):
            self.assertEqual(pixels[y][x], WHITE, "pixel (%d, %d)" % (x, y))

    def test_compositor_killed_one_line_and_exit_one(self):
        t = self.start_tool()
        t.click(256, 256)
        self.weston.kill()
        self.assertEqual(t.wait_exit(), 1)
        lines = t.proc.stderr.read().strip().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("kelpwise: lost the connection to Wayland display"),
                        lines[0])


if __name__ == "__main__":
    run_tests(again_on_failure=True)
