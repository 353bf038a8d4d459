"""What a desktop knows the running window by, as installed: its X11 class and instance are the
installed desktop entry's StartupWMClass (so that a dock groups the window with its entry and
shows the entry's icon), and the window carries its own icon at 16, 32, 48 and 256 pixels.

Usage: identity_test.py BUILD_DIR
"""

import configparser
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Tool, Xvfb  # noqa: E402
from Xlib import Xatom  # noqa: E402

APP_ID = "org.kelpwise.Kelpwise"
ICON_SIZES = [16, 32, 48, 256]
BUILD = None


def icons_of(conn, window):
    """The images of _NET_WM_ICON by size: rows of ARGB words, top row first."""
    prop = window.get_full_property(conn.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
    words = list(prop.value) if prop is not None else []
    icons, i = {}, 0
    while i + 2 <= len(words):
        width, height = words[i], words[i + 1]
        pixels = words[i + 2:i + 2 + width * height]
        icons[(width, height)] = [pixels[y * width:(y + 1) * width] for y in range(height)]
        i += 2 + width * height
    return icons


class InstalledWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="kelpwise-identity-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.scratch.name], check=True,
                       capture_output=True, timeout=60)
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(cls.scratch.name, "share", "applications",
                                APP_ID + ".desktop"))
        cls.entry = entry["Desktop Entry"]
        cls.xvfb = Xvfb()
        try:
            tool = os.path.join(cls.scratch.name, "bin", cls.entry["Exec"].split()[0])
            cls.tool = Tool(cls.xvfb, tool)
        except BaseException:
            cls.xvfb.close()
            cls.scratch.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.tool.close()
        cls.xvfb.close()
        cls.scratch.cleanup()

    def test_class_and_instance_are_the_entrys_startup_wm_class(self):
        instance, klass = self.tool.xwindow.get_wm_class()
        self.assertEqual((instance, klass),
                         (self.entry["StartupWMClass"], self.entry["StartupWMClass"]))

    def test_icon_holds_every_size_drawn_from_the_svg(self):
        icons = icons_of(self.xvfb.connection(), self.tool.xwindow)
        self.assertEqual(sorted(icons), [(s, s) for s in ICON_SIZES])
        for size in ICON_SIZES:
            rows = icons[(size, size)]
            with self.subTest(size=size):
                # The corner lies outside the rounded square: transparent; its middle is drawn.
                self.assertEqual(rows[0][0] >> 24, 0)
                self.assertEqual(rows[size // 2][size // 2] >> 24, 0xFF)
        # The first control point's red disc, at (26, 92) of the SVG's 128 x 128.
        self.assertEqual(icons[(256, 256)][184][52], 0xFFFF0000)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
