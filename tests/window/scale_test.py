"""The tool at content scale 2: on X11 with Xft.dpi 192, and on Wayland in weston at output
scale 2. 512 x 512 logical pixels on a 1024 x 1024 framebuffer; a press at device (2x, 2y) places
the point at (x, y), drawn at twice the size; resizes in logical pixels; X11 and Wayland alike.

Usage: scale_test.py TOOL
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland import Weston, WaylandTool, differing_pixels, raw_x11, settled  # noqa: E402
from xsession import Tool, ToolTestCase, Xvfb, request_size, run_tests, wait_until  # noqa: E402
from Xlib import Xatom  # noqa: E402  (after xsession, which finds Debian's python3-xlib)

RED = (255, 0, 0)
WHITE = (255, 255, 255)
SCREEN_W, SCREEN_H = 1600, 1200
# Logical points: one scene, placed by presses at twice these device pixels at scale 2.
SCENE = [(100, 100), (300, 150), (400, 400)]


def set_xft_dpi(xvfb, dpi):
    """What a desktop at that density puts in the X resource database, read by clients when they
    connect."""
    conn = xvfb.connection()
    conn.screen().root.change_property(conn.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                                       ("Xft.dpi:\t%s\n" % dpi).encode())
    conn.sync()


def red_box(pixels):
    """(left, top, right, bottom) of the red pixels, inclusive; None if there are none."""
    found = [(x, y) for y, row in enumerate(pixels) for x, p in enumerate(row) if p == RED]
    if not found:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return min(xs), min(ys), max(xs), max(ys)


def ink(pixels):
    """How much of the window is drawn, each pixel weighed by how far it is from white: an edge
    pixel half covered counts half, so that a picture at twice the size has four times the ink."""
    return sum(765 - sum(p) for row in pixels for p in row) / 765


def draw_scene(tool, scale, first=0):
    """The scene's points from the first-th on, placed at scale."""
    for x, y in SCENE[first:]:
        tool.click(scale * x, scale * y)


class ScaleTestCase(unittest.TestCase):
    def x11_tool(self, dpi=None):
        xvfb = Xvfb(SCREEN_W, SCREEN_H)
        self.addCleanup(xvfb.close)
        if dpi:
            set_xft_dpi(xvfb, dpi)
        tool = Tool(xvfb, ToolTestCase.TOOL)
        self.addCleanup(tool.close)
        return tool

    def wayland_tool(self, scale, first_point):
        """The tool in weston at scale, once a press at device first_point has placed a point."""
        weston = Weston(scale)
        self.addCleanup(weston.close)
        tool = WaylandTool(weston, ToolTestCase.TOOL)
        self.addCleanup(tool.close)
        x, y = first_point
        tool.click(x, y)
        self.assertEqual(tool.wait_for(lambda p: p[y][x] == RED)[y][x], RED,
                         "weston at scale %d: the window took no press" % scale)
        return tool

    def assertOnePointAt(self, tool, x, y, scale):
        """The disc of the one point at logical (x, y): centred at (scale x, scale y) with radius
        5 scale, within a device pixel of rasterisation."""
        pixels = tool.wait_for(lambda p: p[scale * y][scale * x] == RED)
        box = red_box(pixels)
        self.assertIsNotNone(box, "no point drawn")
        left, top, right, bottom = box
        self.assertLessEqual(abs((left + right + 1) / 2 - scale * x), 1, box)
        self.assertLessEqual(abs((top + bottom + 1) / 2 - scale * y), 1, box)
        for extent in (right + 1 - left, bottom + 1 - top):
            self.assertLessEqual(abs(extent - 10 * scale), 2, box)


class X11At2xTest(ScaleTestCase):
    def test_window_framebuffer_points_and_resize_in_logical_pixels(self):
        t = self.x11_tool(dpi=192)
        # On X11 the framebuffer is the window's device pixels.
        self.assertEqual((t.width, t.height), (1024, 1024))
        self.assertEqual((t.left, t.top), ((SCREEN_W - 1024) // 2, (SCREEN_H - 1024) // 2))
        t.key("c", "o")
        t.click(200, 300)
        self.assertOnePointAt(t, 100, 150, 2)
        # 1100 x 1100 device pixels are 550 x 550 logical: the point keeps its place relative
        # to the centre, 19 logical pixels further right and down.
        request_size(t, 1100, 1100)
        t.width, t.height = 1100, 1100
        pixels = t.wait_for(lambda p: p[338][238] == RED)
        self.assertEqual(pixels[338][238], RED)
        self.assertEqual(pixels[300][200], WHITE)

    def test_at_1x_unchanged(self):
        t = self.x11_tool(dpi=96)
        self.assertEqual((t.width, t.height), (512, 512))
        t.key("c", "o")
        t.click(100, 150)
        self.assertOnePointAt(t, 100, 150, 1)


class WaylandAt2xTest(ScaleTestCase):
    def test_framebuffer_and_points_in_logical_pixels(self):
        t = self.wayland_tool(2, (200, 300))
        self.assertEqual((t.width, t.height), (1024, 1024))
        self.assertOnePointAt(t, 100, 150, 2)


class SamePictureTest(ScaleTestCase):
    def test_x11_at_2x_same_pixels_as_wayland_at_2x(self):
        x11 = self.x11_tool(dpi=192)
        wayland = self.wayland_tool(2, (2 * SCENE[0][0], 2 * SCENE[0][1]))
        draw_scene(x11, 2)
        draw_scene(wayland, 2, first=1)
        expected = settled(lambda: raw_x11(x11), None)
        shown = wait_until(lambda: (lambda s: s if s == expected else None)(wayland.raw()),
                           timeout=15, step=0.1) or wayland.raw()
        self.assertEqual(differing_pixels(expected, shown), 0)

    def test_dashes_at_2x_twice_as_long_as_at_1x(self):
        def dark(p):
            return max(p) < 64

        def dash_runs(scale):
            """The lengths of the dashes and gaps along the stippled cross-section at the first
            point, between its ends (which a corner disc may cut)."""
            tool = self.x11_tool(dpi=96 * scale)
            tool.click(100 * scale, 100 * scale)
            tool.click(300 * scale, 100 * scale)
            pixels = tool.wait_shows(lambda p: dark(p[50 * scale][200 * scale]), "the segment")
            runs = []
            for y in range(56 * scale, 96 * scale):
                d = dark(pixels[y][100 * scale])
                if runs and runs[-1][0] == d:
                    runs[-1][1] += 1
                else:
                    runs.append([d, 1])
            return [n for _, n in runs[1:-1]]

        at_1x, at_2x = dash_runs(1), dash_runs(2)
        self.assertGreaterEqual(len(at_1x), 6, at_1x)
        self.assertEqual(at_2x, [2 * n for n in at_1x])

    # Line widths and stipple factors follow the framebuffer pixels per logical pixel: without,
    # lines would stay as thin at 2x and the ink only about twice the 1x ink.
    def test_ink_at_2x_about_four_times_1x(self):
        one = self.x11_tool(dpi=96)
        two = self.wayland_tool(2, (2 * SCENE[0][0], 2 * SCENE[0][1]))
        draw_scene(one, 1)
        draw_scene(two, 2, first=1)
        at_1x = ink(settled(one.grab, None))
        at_2x = ink(two.wait_for(lambda p: p[800][800] == RED))
        self.assertTrue(3.6 <= at_2x / at_1x <= 4.4, (at_1x, at_2x))


if __name__ == "__main__":
    run_tests(again_on_failure=True)
