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
                      wait_until)

RUNS = 50
PARALLEL = 5  # runs at once, each on a display of its own
RED = (255, 0, 0)
# Larger than any driver draws (near 32767 x 32767 a frame cannot even be presented), larger in
# one direction only, and a size within what it draws.
SIZES = [(32767, 32767), (20000, 20000), (512, 32767), (32767, 300), (300, 200)]
# Larger both ways: the tool may draw a frame at the limit on its way back, 3.8 GiB at 16384 x
# 16384 with 4x multisampling in llvmpipe. One such run at a time keeps the test within about
# 5 GiB beside the other tests, where five at once reached 11.5; the others run beside it.
LARGE = {(32767, 32767), (20000, 20000)}
large_runs = threading.Semaphore(1)
DELAYS = [0.0, 0.0, 0.0, 0.02, 0.05, 0.1, 0.2]  # seconds from finding the window to resizing it


def resize_and_take_answer(conn, window, size, answered, timeout=10.0):
    """Resizes window to size, waits until its size satisfies answered, returns that size (the
    last one seen if it never did), and asks for 512 x 512 at once: a frame at the largest size
    takes seconds and a GiB or more in a software driver, and none is needed here."""
    window.configure(width=size[0], height=size[1])
    conn.sync()  # the size is read only after this request has been carried out

    def size_now():
        geometry = window.get_geometry()
        return geometry.width, geometry.height

    seen = size_now()
    end = time.monotonic() + timeout
    while not answered(seen) and time.monotonic() < end:
        time.sleep(0.001)
        seen = size_now()
    window.configure(width=512, height=512)
    conn.sync()
    return seen


def resize_when_titled(display, size, delay, limit, stop, answer):
    """Resizes the first window titled TITLE as soon as it exists, mapped or not, and puts the
    size it then keeps to into answer."""
    conn = connect(display)
    try:
        while not stop.is_set():
            for window in conn.screen().root.query_tree().children:
                try:
                    if window.get_wm_name() != TITLE:
                        continue
                    time.sleep(delay)
                    answer.append(resize_and_take_answer(
                        conn, window, size, lambda s: s[0] <= limit[0] and s[1] <= limit[1]))
                    return
                except XlibError:  # gone meanwhile, with the tool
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
            return resize_and_take_answer(xvfb.connection(), tool.xwindow, (32767, 32767),
                                          lambda s: s != (32767, 32767))
        finally:
            tool.close()
    finally:
        xvfb.close()


def cause(stderr):
    """The line of the tool's standard error that says why it ended."""
    lines = stderr.strip().splitlines()
    for line in lines:
        if line.startswith("kelpwise") or "ERROR" in line:
            return line.strip()
    return lines[-1] if lines else ""


def one_run(number, limit):
    """What became of the tool: "ok", or what went wrong."""
    size = SIZES[number % len(SIZES)]
    if size in LARGE:
        with large_runs:
            return run_at(number, size, limit)
    return run_at(number, size, limit)


def run_at(number, size, limit):
    delay = DELAYS[number % len(DELAYS)]
    xvfb = Xvfb()
    stop = threading.Event()
    answer = []
    resizer = threading.Thread(target=resize_when_titled,
                               args=(xvfb.display, size, delay, limit, stop, answer))
    tool = None
    try:
        resizer.start()
        tool = Tool(xvfb, ToolTestCase.TOOL, shown=False)
        try:
            tool.wait_shown()
            resizer.join(timeout=20)
            if answer and not (answer[0][0] <= limit[0] and answer[0][1] <= limit[1]):
                return "kept %d x %d for %d x %d" % (*answer[0], *size)
            if tool.proc.poll() is None:
                if not wait_until(lambda: tool.geometry()[2:] == (512, 512)):
                    return "not back at 512 x 512 after %d x %d" % size
                tool.left, tool.top, tool.width, tool.height = tool.geometry()
                tool.click(100, 100)
                # A frame at the largest size may be on its way all the same.
                if not wait_until(lambda: tool.pixel(100, 100) == RED, timeout=60):
                    return "drew no point after %d x %d" % size
                tool.key("Escape")
        except (RuntimeError, XlibError):
            pass  # the tool ended, its window with it
        code = tool.wait_exit()
        if code != 0:
            stderr = tool.proc.stderr.read()
            # The whole report (a sanitizer's stack) of the one run of many that went wrong.
            print("run %d, %d x %d after %g s, ended with %s:\n%s"
                  % (number, *size, delay, code, stderr), file=sys.stderr, flush=True)
            return "ended with %s: %s" % (code, cause(stderr))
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
