"""The tool resized by another client the moment its window can be found by its title, and a
little later, run after run: it must never abort, never stay larger than it can draw, and draw
what it is given afterwards.

Usage: startup_test.py TOOL [RUNS]
"""

import os
import sys
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import (TITLE, Tool, ToolTestCase, Xvfb, XlibError, connect,  # noqa: E402
                      request_size, wait_until)

RUNS = 50
PARALLEL = 5  # runs at once, each on a display of its own
RED = (255, 0, 0)
# Larger than any driver draws (near 32767 x 32767 a frame cannot even be presented), larger in
# one direction only, and a size within what it draws.
SIZES = [(32767, 32767), (20000, 20000), (512, 32767), (32767, 300), (300, 200)]
DELAYS = [0.0, 0.0, 0.0, 0.02, 0.05, 0.1, 0.2]  # seconds from finding the window to resizing it


def resize_when_titled(display, size, delay, stop):
    """Resizes the first window titled TITLE as soon as it exists, mapped or not."""
    conn = connect(display)
    try:
        while not stop.is_set():
            for window in conn.screen().root.query_tree().children:
                try:
                    if window.get_wm_name() != TITLE:
                        continue
                    time.sleep(delay)
                    window.configure(width=size[0], height=size[1])
                    conn.sync()
                    return
                except XlibError:  # gone meanwhile
                    continue
    finally:
        conn.close()


def viewport_limit():
    """The largest size the tool keeps its window to: its answer to a request beyond any
    driver's limit, well after start."""
    xvfb = Xvfb()
    try:
        tool = Tool(xvfb, ToolTestCase.TOOL)
        try:
            request_size(tool, 32767, 32767)
            wait_until(lambda: tool.geometry()[2:] not in [(512, 512), (32767, 32767)])
            return tool.geometry()[2:]
        finally:
            tool.close()
    finally:
        xvfb.close()


def one_run(number, limit):
    """What became of the tool: "ok", or what went wrong."""
    size = SIZES[number % len(SIZES)]
    delay = DELAYS[number % len(DELAYS)]
    expected = (min(size[0], limit[0]), min(size[1], limit[1]))
    xvfb = Xvfb()
    stop = threading.Event()
    resizer = threading.Thread(target=resize_when_titled, args=(xvfb.display, size, delay, stop))
    tool = None
    try:
        resizer.start()
        tool = Tool(xvfb, ToolTestCase.TOOL, shown=False)
        try:
            tool.wait_shown()
            resizer.join(timeout=10)
            if not wait_until(lambda: tool.proc.poll() is not None or
                              tool.geometry()[2:] == expected):
                return "kept %d x %d for %d x %d" % (*tool.geometry()[2:], *size)
            if tool.proc.poll() is None:
                # Back to a size that draws quickly: a frame at the limit takes seconds in a
                # software driver, and one may be on its way.
                request_size(tool, 512, 512)
                wait_until(lambda: tool.geometry()[2:] == (512, 512))
                tool.left, tool.top, tool.width, tool.height = tool.geometry()
                tool.click(100, 100)
                if not wait_until(lambda: tool.pixel(100, 100) == RED, timeout=60):
                    return "drew no point after %d x %d" % size
                tool.key("Escape")
        except (RuntimeError, XlibError):
            pass  # the tool ended, its window with it
        code = tool.wait_exit()
        if code != 0:
            lines = tool.proc.stderr.read().strip().splitlines()
            return "ended with %s: %s" % (code, lines[-1] if lines else "")
        return "ok"
    finally:
        stop.set()
        resizer.join(timeout=10)
        if tool is not None:
            tool.close()
        xvfb.close()


class StartUpResizeTest(unittest.TestCase):
    RUNS = RUNS

    def test_resized_at_start_every_run_survives_within_the_limit(self):
        limit = viewport_limit()
        self.assertLess(max(limit), 32767)
        with ThreadPoolExecutor(PARALLEL) as pool:
            outcomes = list(pool.map(lambda n: one_run(n, limit), range(self.RUNS)))
        counts = {}
        for outcome in outcomes:
            counts[outcome] = counts.get(outcome, 0) + 1
        print("start-up resizes, %d runs: %s" % (len(outcomes), counts), file=sys.stderr)
        self.assertEqual(counts, {"ok": self.RUNS})


if __name__ == "__main__":
    ToolTestCase.TOOL = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1:
        StartUpResizeTest.RUNS = int(sys.argv.pop(1))
    unittest.main(verbosity=2)
