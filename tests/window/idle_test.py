"""The tool left alone under Xvfb: it puts nothing into its window while the picture stays the
same, yet the picture is whole again whenever the window system loses it, and input shows at once.

Usage: idle_test.py TOOL
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Cover, DamageCounter, ToolTestCase, run_tests, wait_until  # noqa: E402

WHITE = (255, 255, 255)
RED = (255, 0, 0)
BLACK = (0, 0, 0)
IDLE_SPELL = 2.0  # seconds watched for a frame that should not come: 120 at 60 a second


class IdleTest(ToolTestCase):
    def setUp(self):
        super().setUp()
        self.damage = DamageCounter(self.xvfb.display, int(self.tool.window))
        self.addCleanup(self.damage.close)
        # Two segments with their construction: lines, stipple and discs of every kind.
        for x, y in ((150, 150), (350, 200), (250, 380)):
            self.tool.click(x, y)
        # The last point's disc shows, under the segment's lines.
        self.assertTrue(wait_until(lambda: self.tool.pixel(250, 380) != WHITE))
        self.wait_quiet()
        self.picture = self.tool.grab()

    def quiet_for(self, seconds):
        self.damage.take()
        time.sleep(seconds)
        return self.damage.take() == 0

    def wait_quiet(self):
        """Until the window has had nothing put into it for half a second."""
        self.assertTrue(wait_until(lambda: self.quiet_for(0.5), timeout=20, step=0),
                        "the tool kept presenting frames")

    def assertPictureBack(self, what):
        restored = wait_until(lambda: self.tool.grab() == self.picture, timeout=20)
        if not restored:
            now = self.tool.grab()
            stale = sum(a != b for row_a, row_b in zip(now, self.picture)
                        for a, b in zip(row_a, row_b))
            self.fail("%d pixels differ %s" % (stale, what))

    def test_no_frame_while_idle_and_input_shows_after_an_idle_spell(self):
        t = self.tool
        self.assertTrue(self.quiet_for(IDLE_SPELL), "frames presented while idle")
        t.key("space")
        self.assertTrue(wait_until(lambda: t.pixel(250, 380) == WHITE), "Space did not show")
        self.assertGreater(self.damage.take(), 0)
        self.wait_quiet()
        self.assertTrue(self.quiet_for(IDLE_SPELL), "frames presented while idle")
        t.click(60, 70)
        self.assertTrue(wait_until(lambda: t.pixel(60, 70) == RED), "the click did not show")
        self.assertGreater(self.damage.take(), 0)
        self.wait_quiet()

    def test_picture_back_after_a_window_over_it_goes_away(self):
        t = self.tool
        cover = Cover(self.xvfb.display, t.left + 100, t.top + 100, 200, 200)
        try:
            self.assertTrue(wait_until(lambda: t.pixel(200, 200) == BLACK), "no window over it")
        finally:
            cover.close()
        self.assertPictureBack("after the window over it went away")
        self.wait_quiet()

    def test_picture_back_after_unmap_and_map(self):
        t = self.tool
        self.xvfb.run("xdotool", "windowunmap", "--sync", t.window)
        self.xvfb.run("xdotool", "windowmap", "--sync", t.window)
        self.assertPictureBack("after the window was unmapped and mapped again")
        self.wait_quiet()

    def test_picture_back_after_a_resize_and_back(self):
        t = self.tool
        self.xvfb.run("xdotool", "windowsize", "--sync", t.window, "400", "300")
        t.left, t.top, t.width, t.height = t.geometry()
        self.assertEqual((t.width, t.height), (400, 300))
        # The points keep their place relative to the centre: (250, 380) moves to (194, 274).
        self.assertTrue(wait_until(lambda: t.pixel(194, 274) != WHITE), "the smaller window")
        self.wait_quiet()
        self.xvfb.run("xdotool", "windowsize", "--sync", t.window, "512", "512")
        t.left, t.top, t.width, t.height = t.geometry()
        self.assertPictureBack("after the window was resized and back")
        self.wait_quiet()

    def test_a_larger_window_is_drawn_whole_when_the_frame_stays_the_same(self):
        t = self.tool
        t.key("space")  # the frame is a clear and nothing else, whatever the size
        self.assertTrue(wait_until(lambda: t.pixel(250, 380) == WHITE))
        self.wait_quiet()
        self.xvfb.run("xdotool", "windowsize", "--sync", t.window, "700", "600")
        t.left, t.top, t.width, t.height = t.geometry()
        self.assertEqual((t.width, t.height), (700, 600))
        white = [[WHITE] * 700 for _ in range(600)]
        self.assertTrue(wait_until(lambda: t.grab() == white, timeout=20), "not all white")
        self.wait_quiet()


if __name__ == "__main__":
    run_tests()
