"""A drag drawn over the kept layer, on the real window through the real frame loop, leaves the
picture a whole frame of the same points draws: the frame the window system asks for again (an
Expose, after another window covered the tool) is drawn whole.

Usage: layer_test.py TOOL
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Cover, ToolTestCase, request_size, run_tests, send_burst, wait_until  # noqa: E402


def settled(tool, quiet=0.3, timeout=20.0):
    """The client area once two grabs `quiet` seconds apart are the same."""
    import time
    last = tool.grab()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        time.sleep(quiet)
        now = tool.grab()
        if now == last:
            return now
        last = now
    return last


def differing(a, b):
    return [(x, y) for y, (ra, rb) in enumerate(zip(a, b)) for x, (pa, pb) in enumerate(zip(ra, rb))
            if pa != pb]


class LayerTest(ToolTestCase):
    def drag_then_expose(self, width, height):
        t = self.tool
        if (t.width, t.height) != (width, height):
            request_size(t, width, height)
            self.assertTrue(wait_until(lambda: t.geometry()[2:] == (width, height)),
                            "the window was not resized to %d x %d" % (width, height))
            t.left, t.top, t.width, t.height = t.geometry()
        # 100 points in a zigzag 60 pixels either side of the middle: their lines cross the
        # window's bottom and top edges.
        points = [(round(16 + 4.8 * i), height // 2 + (-60 if i % 2 == 0 else 60))
                  for i in range(100)]
        steps = []
        for x, y in points:
            steps += [("move", x, y), ("click",)]
        send_burst(t, steps)
        last = points[-1]
        self.assertIsNotNone(t.wait_for(lambda p: p[last[1]][last[0]] == (255, 0, 0)))
        x0, y0 = points[50]
        drag = [("move", x0, y0), ("down",)]
        for i in range(1, 31):
            drag.append(("move", x0 + i, y0 + (i * 7) % 40 - 20))
        send_burst(t, drag[:2])
        for step in drag[2:]:
            send_burst(t, [step])
            t.wait_for(lambda p: True, timeout=0)  # a grab between motions: a frame each
        send_burst(t, [("up",)])
        dragged = settled(t)
        cover = Cover(t.x.display, t.left, t.top, width, height)
        cover.close()
        whole = settled(t)
        wrong = differing(whole, dragged)
        self.assertEqual(wrong, [], "%d pixels differ at %d x %d, the first at %s" %
                         (len(wrong), width, height, wrong[:1]))

    def test_drag_at_a_height_of_8k_plus_5(self):
        self.drag_then_expose(512, 333)

    def test_drag_at_the_start_size(self):
        self.drag_then_expose(512, 512)


if __name__ == "__main__":
    run_tests()
