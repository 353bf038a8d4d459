"""The window system and content scale the tool takes from the session: X11 where Wayland cannot
be had, and a window of a sane size whatever Xft.dpi says.

Usage: backend_test.py TOOL
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scale_test import set_xft_dpi  # noqa: E402
from xsession import Tool, ToolTestCase, Xvfb, run_tests  # noqa: E402

RED = (255, 0, 0)


class WindowSystemTest(unittest.TestCase):
    def test_x11_where_wayland_cannot_be_had(self):
        runtime = tempfile.mkdtemp(prefix="kelpwise-no-wayland-")  # no compositor's socket in it
        self.addCleanup(os.rmdir, runtime)
        cases = [
            ("WAYLAND_DISPLAY empty", {"WAYLAND_DISPLAY": ""}),
            ("WAYLAND_DISPLAY empty in a Wayland session",
             {"WAYLAND_DISPLAY": "", "XDG_SESSION_TYPE": "wayland"}),
            ("WAYLAND_DISPLAY naming a socket that is gone", {"WAYLAND_DISPLAY": "wayland-gone"}),
            ("a socket that is gone in a Wayland session",
             {"WAYLAND_DISPLAY": "wayland-gone", "XDG_SESSION_TYPE": "wayland"}),
        ]
        for name, env in cases:
            with self.subTest(name):
                xvfb = Xvfb()
                self.addCleanup(xvfb.close)
                tool = Tool(xvfb, ToolTestCase.TOOL, dict(env, XDG_RUNTIME_DIR=runtime))
                self.addCleanup(tool.close)
                tool.click(100, 100)
                tool.wait_shows(lambda p: p[100][100] == RED, "the point placed on X11")
                tool.key("Escape")
                self.assertEqual(tool.wait_exit(), 0)
                self.assertEqual(tool.proc.stderr.read(), "")


class ContentScaleTest(unittest.TestCase):
    def test_an_xft_dpi_no_screen_has_is_taken_as_the_default(self):
        # 1 and 1000 gave windows of 5 x 5 and 5333 x 5333; the others a size X refuses, and
        # Xlib's message.
        for dpi in ("0", "1", "-96", "abc", "1000", "6400"):
            with self.subTest(dpi=dpi):
                xvfb = Xvfb()
                self.addCleanup(xvfb.close)
                set_xft_dpi(xvfb, dpi)
                tool = Tool(xvfb, ToolTestCase.TOOL)
                self.addCleanup(tool.close)
                self.assertEqual((tool.width, tool.height), (512, 512))
                tool.key("c", "o")
                tool.click(100, 100)
                pixels = tool.wait_shows(lambda p: p[100][100] == RED, "the point placed")
                # A disc of radius 5, as at 1x.
                self.assertEqual([pixels[100][x] == RED for x in (94, 96, 104, 106)],
                                 [False, True, True, False])
                tool.key("Escape")
                self.assertEqual(tool.wait_exit(), 0)
                self.assertEqual(tool.proc.stderr.read(), "")


if __name__ == "__main__":
    run_tests()
