"""What a desktop knows the running window by, as installed: its X11 class and instance are the
installed desktop entry's StartupWMClass (so that a dock groups the window with its entry and
shows the entry's icon), and the window carries its own icon at 16, 32, 48 and 256 pixels, each
pixel for pixel the installed SVG rendered at that size.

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


def svg_pixels(svg, size):
    """The SVG rendered at size x size by rsvg-convert, as the build renders it, read by
    ImageMagick: rows of ARGB words, as _NET_WM_ICON holds them."""
    png = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), svg],
                         check=True, capture_output=True, timeout=60).stdout
    rgba = subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=png, check=True,
                          capture_output=True, timeout=60).stdout
    words = [a << 24 | r << 16 | g << 8 | b for r, g, b, a in
             (rgba[i:i + 4] for i in range(0, len(rgba), 4))]
    return [words[y * size:(y + 1) * size] for y in range(size)]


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

    def test_icon_at_every_size_is_the_installed_svg_rendered_at_that_size(self):
        icons = icons_of(self.xvfb.connection(), self.tool.xwindow)
        self.assertEqual(sorted(icons), [(s, s) for s in ICON_SIZES])
        svg = os.path.join(self.scratch.name, "share", "icons", "hicolor", "scalable", "apps",
                           self.entry["Icon"] + ".svg")
        for size in ICON_SIZES:
            with self.subTest(size=size):
                expected = svg_pixels(svg, size)
                wrong = [(x, y) for y in range(size) for x in range(size)
                         if icons[(size, size)][y][x] != expected[y][x]]
                self.assertEqual(wrong[:5], [], "%d of %d pixels differ, the first: %s" % (
                    len(wrong), size * size,
                    ["(%d, %d) %08X, not %08X" % (x, y, icons[(size, size)][y][x],
                                                 expected[y][x]) for x, y in wrong[:5]]))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
