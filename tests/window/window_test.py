"""The tool in a real window under Xvfb, the way a user meets it.

Usage: window_test.py TOOL
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import SCREEN_H, SCREEN_W, ToolTestCase, run_tests  # noqa: E402

WHITE = (255, 255, 255)
RED = (255, 0, 0)


class WindowTest(ToolTestCase):
    def assertColourAt(self, pixels, points, colour):
        for x, y in points:
            self.assertEqual(pixels[y][x], colour, "pixel (%d, %d)" % (x, y))

    def test_window_points_drag_and_escape(self):
        t = self.tool
        self.assertEqual((t.width, t.height), (512, 512))
        self.assertEqual((t.left, t.top), ((SCREEN_W - 512) // 2, (SCREEN_H - 512) // 2))

        t.key("c", "o")  # only the control points, no segment drawn over them
        t.click(100, 100)
        t.click(300, 200)
        pixels = t.wait_for(lambda p: p[200][300] == RED)
        # A disc of radius 5 at each click, white between and around them.
        self.assertColourAt(pixels, [(100, 100), (102, 100), (100, 98), (300, 200), (298, 201)], RED)
        self.assertColourAt(pixels, [(108, 100), (100, 108), (200, 150), (10, 10), (500, 500),
                                     (300, 207)], WHITE)

        # Drag the first point out of the window and back in; it ends where the button goes up.
        t.move(100, 100)
        t.down()
        t.move(-60, -40)
        t.move(700, 600)
        t.move(400, 420)
        t.up()
        pixels = t.wait_for(lambda p: p[420][400] == RED and p[100][100] == WHITE)
        self.assertColourAt(pixels, [(400, 420), (300, 200)], RED)
        self.assertColourAt(pixels, [(100, 100)], WHITE)

        # The wheel is X's buttons 4 to 7: turning it places no point. The click after it shows
        # when everything before it has been handled.
        t.move(200, 400)
        for wheel in ("4", "5", "6", "7"):
            t.x.run("xdotool", "click", wheel)
        t.click(450, 450)
        pixels = t.wait_for(lambda p: p[450][450] == RED)
        self.assertColourAt(pixels, [(200, 400)], WHITE)

        t.key("Escape")
        self.assertEqual(t.wait_exit(), 0)

    def test_segment_construction_pixels_and_layer_keys(self):
        t = self.tool
        def dark(p):
            return max(p) < 64

        t.click(100, 100)
        t.click(300, 100)
        # The second point makes the segment: its outline's long edge runs along y = 50.
        both = t.wait_for(lambda p: dark(p[50][200]))

        # The outline's long edges: dark along y = 50 and y = 150 between the corner discs.
        for y in (50, 150):
            self.assertTrue(all(dark(both[y][x]) for x in range(106, 295)), "edge at y=%d" % y)
        # Inside the quad, away from every line: white.
        self.assertColourAt(both, [(250, 70), (160, 130), (280, 80)], WHITE)
        # The stippled cross-section at x = 100: four dark, four white, repeated.
        column = [dark(both[y][100]) for y in range(56, 96)]
        runs = []
        for d in column:
            if runs and runs[-1][0] == d:
                runs[-1][1] += 1
            else:
                runs.append([d, 1])
        self.assertTrue(all(n == 4 for _, n in runs[1:-1]) and len(runs) >= 8, runs)

        t.key("o")  # outline off: the naive edge at y = 50 is grey and stippled
        construction = t.wait_for(lambda p: not any(dark(p[50][x]) for x in range(110, 290)))
        row = [construction[50][x] for x in range(110, 290)]
        self.assertFalse(any(dark(p) for p in row))
        self.assertIn(WHITE, row)
        self.assertTrue(dark(construction[100][200]))  # the centre line stays

        t.key("c")  # both layers off: only the discs
        bare = t.wait_for(lambda p: p[100][200] == WHITE)
        self.assertColourAt(bare, [(200, 50), (200, 100), (200, 150), (100, 70)], WHITE)
        self.assertColourAt(bare, [(100, 100), (300, 100)], RED)

        t.key("c", "o")
        self.assertEqual(t.wait_for(lambda p: p == both), both)

        t.key(*["bracketleft"] * 10)

        def edge_at_half_width_40(p):
            # The top long edge's rows in one column: centred on y = 60 at half width 40, on
            # y = 59 or above at any wider half width passed on the way.
            rows = [y for y in range(40, 75) if dark(p[y][200])]
            return bool(rows) and sum(rows) / len(rows) >= 59.5

        narrow = t.wait_for(edge_at_half_width_40)
        for y in (60, 140):
            self.assertTrue(all(dark(narrow[y][x]) for x in range(106, 295)), "edge at y=%d" % y)
        self.assertColourAt(narrow, [(200, 50), (200, 150)], WHITE)

    def test_close_button_exits_zero(self):
        self.tool.click(256, 256)
        self.tool.close_button()
        self.assertEqual(self.tool.wait_exit(), 0)


class NoDisplayTest(unittest.TestCase):
    def test_without_display_fails_clearly(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        run = subprocess.run([ToolTestCase.TOOL], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 1)
        lines = run.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, run.stderr)
        self.assertIn("DISPLAY", lines[0])


if __name__ == "__main__":
    run_tests()
