"""Frames drawn over what the window kept, on the real window through the real frame loop, leave
the picture a frame drawn afresh shows: the frame the window system asks for again (an Expose,
after another window covered the tool), which draws every piece of it anew.

Usage: layer_test.py TOOL
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Cover, ToolTestCase, request_size, run_tests, send_burst, wait_until  # noqa: E402


def settled(tool, quiet=0.3, timeout=20.0):
    """The client area once two grabs `quiet` seconds apart are the same; a failure when it
    keeps changing for `timeout` seconds."""
    last = tool.grab()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        time.sleep(quiet)
        now = tool.grab()
        if now == last:
            return now
        last = now
    raise AssertionError("the picture did not settle within %g s" % timeout)


def differing(a, b):
    return [(x, y) for y, (ra, rb) in enumerate(zip(a, b)) for x, (pa, pb) in enumerate(zip(ra, rb))
            if pa != pb]


class LayerTest(ToolTestCase):
    def resize(self, width, height):
        t = self.tool
        request_size(t, width, height)
        self.assertTrue(wait_until(lambda: t.geometry()[2:] == (width, height)),
                        "the window was not resized to %d x %d" % (width, height))
        t.left, t.top, t.width, t.height = t.geometry()

    def expect_as_drawn_afresh(self, what):
        """The picture on screen, settled, is the one a frame the window system asks for again
        draws."""
        t = self.tool
        shown = settled(t)
        cover = Cover(t.x.display, t.left, t.top, t.width, t.height)
        cover.close()
        afresh = settled(t)
        wrong = differing(afresh, shown)
        if wrong:
            self.fail("%s: %d pixels differ at %d x %d, the first at %s" %
                      (what, len(wrong), t.width, t.height, wrong[0]))

    def click_in(self, points):
        t = self.tool
        steps = []
        for x, y in points:
            steps += [("move", x, y), ("click",)]
        send_burst(t, steps)
        # Part of the last point's disc shows, red, where no other point's disc reaches (lines
        # may cross its centre).
        x, y = points[-1]
        t.wait_shows(lambda p: any(p[y + dy][x + dx] == (255, 0, 0)
                                   for dx in range(-3, 4) for dy in range(-3, 4)),
                     "the last point clicked in")

    def drag_then_expose(self, width, height):
        t = self.tool
        if (t.width, t.height) != (width, height):
            self.resize(width, height)
        # 100 points in a zigzag 60 pixels either side of the middle: their lines cross the
        # window's bottom and top edges.
        points = [(round(16 + 4.8 * i), height // 2 + (-60 if i % 2 == 0 else 60))
                  for i in range(100)]
        self.click_in(points)
        # Point 49, the last the segments up to it read as a neighbour.
        x0, y0 = points[49]
        drag = [("move", x0, y0), ("down",)]
        for i in range(1, 31):
            drag.append(("move", x0 + i, y0 + (i * 7) % 40 - 20))
        send_burst(t, drag[:2])
        for step in drag[2:]:
            send_burst(t, [step])
            t.wait_for(lambda p: True, timeout=0)  # a grab between motions: a frame each
        send_burst(t, [("up",)])
        self.expect_as_drawn_afresh("after the drag")

    def test_drag_at_a_height_of_8k_plus_5(self):
        self.drag_then_expose(512, 333)

    def test_drag_at_the_start_size(self):
        self.drag_then_expose(512, 512)

    def test_a_pause_then_a_new_size(self):
        """300 points, half a second and more without input, then a larger size and a smaller one:
        each shows the whole picture of its size."""
        points = [(round(16 + 4.8 * (i % 100)), 136 + 120 * (i // 100) + (-30 if i % 2 else 30))
                  for i in range(300)]
        self.click_in(points)
        send_burst(self.tool, [("key", "bracketright")])  # every primitive changes: a whole frame
        # The window lies at the middle of the screen: the larger size stays on it.
        for width, height in [(896, 768), (400, 300)]:
            time.sleep(1.0)
            self.resize(width, height)
            self.expect_as_drawn_afresh("after a pause, at a new size")


if __name__ == "__main__":
    run_tests()
