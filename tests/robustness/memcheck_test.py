"""The real tool under valgrind's memcheck on a private X display: scripted editing, then Escape.

Passes when the tool exits 0 with no memcheck error and nothing definitely or indirectly lost
outside what the suppressions file explains (the GL driver's and the C library's own).

Usage: memcheck_test.py TOOL SUPPRESSIONS
"""

import os
import re
import shlex
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from xsession import Tool, Xvfb, wait_until  # noqa: E402

TOOL = None
SUPPRESSIONS = None
RED = (255, 0, 0)
WHITE = (255, 255, 255)
ERROR_EXIT = 97  # valgrind's exit code when it found an error; the tool's own is 0


class ToolUnderValgrind(Tool):
    """The tool started through valgrind, which takes tens of seconds to show the window."""

    def __init__(self, xvfb, command, extra_env):
        self.directory = tempfile.TemporaryDirectory(prefix="kelpwise-memcheck-")
        # Tool starts one program without arguments: a script that becomes valgrind (exec keeps
        # the process id, so Tool's process is valgrind running the tool).
        self.launcher = os.path.join(self.directory.name, "run")
        with open(self.launcher, "w") as f:
            f.write("#!/bin/sh\nexec %s\n" % " ".join(shlex.quote(a) for a in command))
        os.chmod(self.launcher, 0o755)
        super().__init__(xvfb, self.launcher, extra_env)

    def _find(self):
        return wait_until(super()._find, timeout=240, step=0.5)

    def close(self):
        super().close()
        for pipe in (self.proc.stdout, self.proc.stderr):
            pipe.close()
        self.directory.cleanup()


class MemcheckTest(unittest.TestCase):
    def setUp(self):
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)
        handle, self.log = tempfile.mkstemp(prefix="kelpwise-memcheck-", suffix=".log")
        os.close(handle)
        self.addCleanup(os.unlink, self.log)

    def wait_for_pixel(self, tool, x, y, colour, timeout=120):
        """Frames come slowly under valgrind: waits until the picture shows the input."""
        return wait_until(lambda: tool.pixel(x, y) == colour, timeout=timeout, step=0.5)

    def test_scripted_session_leaks_nothing_of_its_own(self):
        command = ["valgrind", "--tool=memcheck", "--leak-check=full",
                   "--show-leak-kinds=definite,indirect",
                   "--errors-for-leak-kinds=definite,indirect",
                   "--error-exitcode=%d" % ERROR_EXIT, "--num-callers=40",
                   # The driver is unloaded before the leak check: keep its symbols so that the
                   # suppressions can name it.
                   "--keep-debuginfo=yes", "--suppressions=" + SUPPRESSIONS,
                   "--log-file=" + self.log, TOOL]
        started = time.monotonic()
        t = ToolUnderValgrind(self.xvfb, command, {"LIBGL_ALWAYS_SOFTWARE": "1"})
        self.addCleanup(t.close)
        shown = time.monotonic()

        # A polyline with a right angle, a sharp turn and an exact reversal (a square end).
        for x, y in [(100, 100), (300, 100), (300, 300), (120, 130), (400, 400), (200, 200),
                     (450, 60)]:
            t.click(x, y)
        t.key("bracketright", "bracketright", "bracketleft", "c", "o", "c", "o")
        # Drag a point out of the window and back, with the middle button.
        t.move(450, 60)
        t.down(2)
        t.move(-80, -50)
        t.move(700, 650)
        t.move(480, 480)
        t.up(2)
        # The window made smaller and larger again: the points follow its centre.
        self.xvfb.run("xdotool", "windowsize", t.window, "300", "200")
        self.xvfb.run("xdotool", "windowsize", t.window, "512", "512")
        t.key("Delete", "Delete", "shift+c", "shift+c", "space")
        # The window still draws what it is given: one point, where it was clicked.
        t.click(256, 256)
        self.assertTrue(self.wait_for_pixel(t, 256, 256, RED), "no disc drawn at the last click")
        t.key("Delete")
        self.assertTrue(self.wait_for_pixel(t, 256, 256, WHITE), "the last point not removed")
        edited = time.monotonic()

        t.key("Escape")
        code = t.wait_exit(timeout=180)
        ended = time.monotonic()
        with open(self.log) as f:
            log = f.read()
        summary = [line.split("== ", 1)[-1] for line in log.splitlines()
                   if re.search(r"(definitely|indirectly|possibly) lost:|still reachable:|"
                                r"suppressed:|ERROR SUMMARY", line)]
        print("memcheck: window after %.0f s, input %.0f s, exit and leak check %.0f s"
              % (shown - started, edited - shown, ended - edited))
        print("\n".join(summary))
        self.assertEqual(code, 0, "valgrind reported errors or the tool failed; log:\n" + log)
        if "no leaks are possible" not in log:
            for kind in ("definitely", "indirectly"):
                self.assertRegex(log, r"%s lost: 0 bytes in 0 blocks" % kind, log)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    TOOL = os.path.abspath(sys.argv[1])
    SUPPRESSIONS = os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
