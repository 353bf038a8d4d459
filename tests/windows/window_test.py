"""The Windows build in a real window, under Wine on Xvfb (Wine's OpenGL on the same Mesa as the
Linux build): the same input gives the same screen as the Linux build's, pixel for pixel; Escape
and the close button end it with 0; a start without OpenGL is reported, to a console or in a
message box, with 1; at 192 dpi, the window and its points at twice the size.

Usage: window_test.py PREFIX WINDOWS_TOOL [LINUX_TOOL]
The comparison with the Linux build runs only where LINUX_TOOL is given.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine  # noqa: E402  (puts tests/window on the path too)
from xsession import INPUT_SCRIPT, Tool, Xvfb, end_process, wait_until  # noqa: E402

RED = (255, 0, 0)
PREFIX = WINDOWS_TOOL = LINUX_TOOL = None


def grab_screen(xvfb):
    """The whole screen as raw RGB bytes, and its width."""
    xwd = subprocess.run(["xwd", "-root", "-silent"], env=xvfb.env, check=True,
                         capture_output=True, timeout=30).stdout
    return subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=xwd, check=True,
                          capture_output=True, timeout=30).stdout


def differing_pixels(a, b):
    if len(a) != len(b):
        return max(len(a), len(b)) // 3
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def pixel_at(screen, x, y, width=1280):
    i = (y * width + x) * 3
    return tuple(screen[i:i + 3])


class WineSession(unittest.TestCase):
    """One Xvfb and one persistent Wine server on it for all tests; the Windows tool is started
    through a launcher, so that xsession's Tool runs it as it runs the Linux build."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb()
        try:
            wine.prepare_prefix(PREFIX)
            cls.env = wine.start_server(PREFIX, cls.xvfb.display)
        except BaseException:
            cls.xvfb.close()
            raise
        cls.scratch = tempfile.mkdtemp(prefix="kelpwise-wine-")
        cls.launcher = os.path.join(cls.scratch, "kelpwise-under-wine")
        with open(cls.launcher, "w") as launcher:
            launcher.write('#!/bin/sh\nexec wine "$KELPWISE_WINDOWS_TOOL"\n')
        os.chmod(cls.launcher, 0o755)
        # Wine finds no libGL at all here: a Windows machine without an OpenGL driver.
        cls.no_gl = os.path.join(cls.scratch, "no-gl")
        os.mkdir(cls.no_gl)
        open(os.path.join(cls.no_gl, "libGL.so.1"), "w").close()

    @classmethod
    def tearDownClass(cls):
        wine.stop_server(PREFIX)
        cls.xvfb.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def windows_tool(self):
        env = {k: v for k, v in self.env.items() if k.startswith("WINE")}
        tool = Tool(self.xvfb, self.launcher, dict(env, KELPWISE_WINDOWS_TOOL=WINDOWS_TOOL))
        self.addCleanup(tool.close)
        return tool

    def without_gl(self):
        return dict(self.env, LD_LIBRARY_PATH=self.no_gl)


class WindowsToolTest(WineSession):
    def test_same_input_same_screen_as_linux_build(self):
        if not LINUX_TOOL:
            self.skipTest("no Linux build given to compare with")
        linux_x = Xvfb()
        self.addCleanup(linux_x.close)
        linux = Tool(linux_x, LINUX_TOOL)
        self.addCleanup(linux.close)
        windows = self.windows_tool()
        self.assertEqual((windows.left, windows.top, windows.width, windows.height),
                         (linux.left, linux.top, linux.width, linux.height))

        previous = None
        report = []
        for name, act in INPUT_SCRIPT:
            act(linux)
            act(windows)
            expected = self.settled(linux_x, previous)
            self.assertIsNotNone(expected, "the Linux build's screen did not change: " + name)
            shown = wait_until(lambda: (lambda s: s if s == expected else None)(
                grab_screen(self.xvfb)), timeout=15, step=0.1) or grab_screen(self.xvfb)
            report.append((name, differing_pixels(expected, shown)))
            if name == "point (100, 100)":
                self.assertEqual(pixel_at(shown, windows.left + 100, windows.top + 100), RED)
            previous = expected
        print("differing pixels, whole screen, after each step:", report, file=sys.stderr)
        self.assertEqual([n for _, n in report], [0] * len(INPUT_SCRIPT), report)

        linux.key("Escape")
        windows.key("Escape")
        self.assertEqual(linux.wait_exit(), 0)
        self.assertEqual(windows.wait_exit(), 0)

    @staticmethod
    def settled(xvfb, previous, timeout=15.0):
        """The screen once it differs from previous and stays the same for a moment; None if it
        never changed."""
        end = time.monotonic() + timeout
        last = grab_screen(xvfb)
        while time.monotonic() < end:
            time.sleep(0.25)
            now = grab_screen(xvfb)
            if now == last and now != previous:
                return now
            last = now
        return None

    def test_points_and_escape_exit_zero(self):
        t = self.windows_tool()
        self.assertEqual((t.width, t.height), (512, 512))
        t.move(256, 256)  # no window manager gives it the focus: keys go to the one pointed at
        t.key("c", "o")
        t.click(0, 0)  # GLFW's Win32 backend reports this motion too
        t.click(200, 300)
        pixels = t.wait_for(lambda p: p[300][200] == RED)
        self.assertEqual(pixels[300][200], RED)
        self.assertEqual(pixels[1][1], RED)
        t.key("Escape")
        self.assertEqual(t.wait_exit(), 0)

    def test_close_button_exits_zero(self):
        t = self.windows_tool()
        t.click(256, 256)
        t.close_button()
        self.assertEqual(t.wait_exit(), 0)

    def test_without_opengl_one_line_on_stderr_and_exit_one(self):
        run = subprocess.run(["wine", WINDOWS_TOOL], env=self.without_gl(),
                             stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(run.returncode, 1, run.stderr)
        lines = run.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, run.stderr)
        self.assertTrue(lines[0].startswith("kelpwise: cannot create a window with an OpenGL"),
                        lines[0])

    def test_without_opengl_and_without_console_a_message_box_and_exit_one(self):
        # As Explorer starts it: a GUI program with no standard handles.
        proc = subprocess.Popen(["wine", "start", "/wait", "/unix", WINDOWS_TOOL],
                                env=self.without_gl(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(end_process, proc)

        def message_box():
            if proc.poll() is not None:
                return "exited"
            ids = self.xvfb.run("xdotool", "search", "--onlyvisible", "--name", "^Kelpwise$",
                                check=False).split()
            return ids[0] if ids else None

        box = wait_until(message_box, timeout=30)
        self.assertNotIn(box, (None, "exited"), "no message box appeared")
        self.xvfb.run("xdotool", "key", "--window", box, "Return")
        try:
            self.assertEqual(proc.wait(30), 1)
        except subprocess.TimeoutExpired:
            self.fail("the tool did not end after its message box was closed")


class WindowsAt2xTest(unittest.TestCase):
    """At 192 dpi, as Wine's own setting gives it to Windows programs: the window made 1024 x
    1024 and centred, a press at device (2x, 2y) placing the point at (x, y), drawn at twice the
    size. A prefix of its own, so that the other tests stay at 96 dpi."""

    def setUp(self):
        prefix = PREFIX.rstrip("/") + "-192dpi"
        self.xvfb = Xvfb(1600, 1200)
        self.addCleanup(self.xvfb.close)
        wine.prepare_prefix(prefix)
        subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", "192", "/f"], env=wine.wine_env(prefix),
                       check=True, capture_output=True, timeout=60)
        subprocess.run(["wineserver", "--wait"], env=wine.wine_env(prefix), timeout=60)
        env = wine.start_server(prefix, self.xvfb.display)
        self.addCleanup(wine.stop_server, prefix)
        self.scratch = tempfile.mkdtemp(prefix="kelpwise-wine-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        launcher = os.path.join(self.scratch, "kelpwise-under-wine")
        with open(launcher, "w") as script:
            script.write('#!/bin/sh\nexec wine "$KELPWISE_WINDOWS_TOOL"\n')
        os.chmod(launcher, 0o755)
        wine_vars = {k: v for k, v in env.items() if k.startswith("WINE")}
        self.tool = Tool(self.xvfb, launcher, dict(wine_vars, KELPWISE_WINDOWS_TOOL=WINDOWS_TOOL))
        self.addCleanup(self.tool.close)

    def test_window_and_points_in_logical_pixels(self):
        t = self.tool
        self.assertEqual((t.left, t.top, t.width, t.height), (288, 88, 1024, 1024))
        t.move(512, 512)  # no window manager gives it the focus: keys go to the one pointed at
        t.key("c", "o")
        t.click(200, 300)
        pixels = t.wait_for(lambda p: p[300][200] == RED)
        found = [(x, y) for y in range(280, 320) for x in range(180, 220) if pixels[y][x] == RED]
        xs, ys = [x for x, _ in found], [y for _, y in found]
        self.assertTrue(found, "no point drawn")
        # Radius 10 device pixels about (200, 300), within a pixel of rasterisation.
        for low, high, centre in ((min(xs), max(xs), 200), (min(ys), max(ys), 300)):
            self.assertLessEqual(abs((low + high + 1) / 2 - centre), 1, (low, high))
            self.assertLessEqual(abs(high + 1 - low - 20), 2, (low, high))
        t.key("Escape")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    PREFIX = os.path.abspath(sys.argv[1])
    WINDOWS_TOOL = os.path.abspath(sys.argv[2])
    LINUX_TOOL = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    unittest.main(argv=sys.argv[:1], verbosity=2)
