"""A private Wayland session with the tool in it: weston on its X11 backend, nested in a private
Xvfb, with its own XDG_RUNTIME_DIR and socket; input through the Xvfb, pixels read off weston's
output there, the tool's client area found by its pixels.

Every process started here is ended by its process id, whatever happens to the test.
"""

import os
import shutil
import subprocess
import tempfile
import time

from xsession import TITLE, Tool, Xvfb, end_process, viewable_windows_named, wait_until
from Xlib import X  # after xsession, which finds Debian's python3-xlib

WHITE = (255, 255, 255)
BACKGROUND = (0x20, 0x40, 0x60)
SOCKET = "kelpwise-test"
# The output in logical pixels: wide and tall enough that the desktop shell, which places a new
# window at random, keeps a margin beside it for the parked pointer, and that the point below
# lies within the client area wherever the window is put (a 512 x 512 client under a title bar
# of about 22).
OUTPUT_W, OUTPUT_H = 1000, 800
ALWAYS_INSIDE = (500, 400)
# Device pixels of the X screen right of and below weston's window, where the pointer goes to
# leave it and enter it again.
OUTSIDE_MARGIN = 16
WESTON_INI = """\
[core]
idle-time=0
require-input=false

[shell]
background-color=0xff204060
panel-position=none
animation=none
close-animation=none
startup-animation=none
focus-animation=none
locking=false

[keyboard]
keymap_layout=us
"""


class Weston:
    """weston on an Xvfb display of its own at an output scale, GL renderer (its pixman renderer
    places input 2.5 px off at scale 2)."""

    def __init__(self, scale=1):
        self.scale = scale
        self.width, self.height = OUTPUT_W * scale, OUTPUT_H * scale  # device pixels
        self.xvfb = Xvfb(self.width + OUTSIDE_MARGIN, self.height + OUTSIDE_MARGIN)
        self.proc = None
        self.runtime = tempfile.mkdtemp(prefix="kelpwise-wayland-")  # mode 0700
        try:
            config = os.path.join(self.runtime, "weston.ini")
            with open(config, "w") as ini:
                ini.write(WESTON_INI)
            self.log = os.path.join(self.runtime, "weston.log")
            env = dict(self.xvfb.env, XDG_RUNTIME_DIR=self.runtime)
            env.pop("WAYLAND_DISPLAY", None)
            # The session as a client sees it: the socket, and the X display XWayland would give.
            self.env = dict(self.xvfb.env, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=SOCKET)
            # On a loaded machine weston now and then comes up without ever reading the X
            # server's pointer: such a start is ended and another made, at most twice, before
            # any client has connected.
            for attempt in range(3):
                self.proc = subprocess.Popen(
                    ["weston", "--backend=x11-backend.so", f"--width={OUTPUT_W}",
                     f"--height={OUTPUT_H}", f"--scale={scale}", f"--socket={SOCKET}",
                     f"--config={config}", f"--log={self.log}"],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if not wait_until(self._ready, timeout=30):
                    raise RuntimeError("weston did not come up: " + self.log_text())
                if self._follows_pointer():
                    break
                end_process(self.proc)
            else:
                raise RuntimeError("weston does not follow the pointer: " + self.log_text())
        except BaseException:
            self.close()
            raise

    def _follows_pointer(self, timeout=15.0):
        """weston draws its cursor where the X server's pointer goes. Its X11 backend takes a
        motion as the step from the last position it saw, so its pointer can stand off from the
        X server's (by 9 px, seen on 2 cores, after a motion it missed while starting), and then
        every press lands that far off; only the pointer entering its window sets the position
        outright. So the pointer leaves the window for the margin beside it and enters again,
        until the cursor shows or the time is up."""
        corner = (8, 8, 4, 4)
        before = self.raw(*corner)
        end = time.monotonic() + timeout
        step = 0
        while time.monotonic() < end:
            self.move(self.width + OUTSIDE_MARGIN // 2, self.height + OUTSIDE_MARGIN // 2)
            self.move(9 + step % 3, 9)
            if wait_until(lambda: self.raw(*corner) != before, timeout=0.5, step=0.05):
                return True
            step += 1
        return False

    def _ready(self):
        if self.proc.poll() is not None:
            raise RuntimeError("weston exited with %s: %s" % (self.proc.returncode,
                                                              self.log_text()))
        if not os.path.exists(os.path.join(self.runtime, SOCKET)):
            return False
        # The desktop shell has drawn its background over the whole output.
        return self.pixel(self.width - 1, self.height - 1) == BACKGROUND

    def log_text(self):
        try:
            with open(self.log) as log:
                return log.read()[-2000:]
        except OSError:
            return ""

    def raw(self, left, top, width, height):
        """Pixels of the output in device pixels, the screen's bytes as the server sends them."""
        root = self.xvfb.connection().screen().root
        return root.get_image(left, top, width, height, X.ZPixmap, 0xffffffff).data

    def grab(self, left, top, width, height):
        """Pixels of the output in device pixels as rows of (r, g, b)."""
        data = self.raw(left, top, width, height)
        row = len(data) // height
        return [[(data[i + 2], data[i + 1], data[i]) for i in range(y * row, y * row + 4 * width, 4)]
                for y in range(height)]

    def pixel(self, x, y):
        return self.grab(x, y, 1, 1)[0][0]

    def move(self, x, y):
        """The pointer to device pixel (x, y) of the output (weston's X window is at 0, 0)."""
        self.xvfb.run("xdotool", "mousemove", str(x), str(y))

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def close(self):
        end_process(self.proc)
        self.xvfb.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


WHITE_BYTES = b"\xff" * 4  # as the server sends a white pixel of the 24-bit screen


def client_area(data, width, height):
    """(left, top, width, height) of the white rectangle whose top row is the first row with a
    white run of at least 400 pixels: the tool's first frame, below its title bar. data is a
    grab of width x height device pixels as the server sends it."""
    row = len(data) // height
    wanted = WHITE_BYTES * 400
    for y in range(height):
        line = data[y * row:y * row + 4 * width]
        i = line.find(wanted)
        while i > 0 and i % 4:
            i = line.find(wanted, i + 1)
        if i < 0:
            continue
        end = i
        while line[end:end + 4] == WHITE_BYTES:
            end += 4
        # Down the left edge: a pointer left over the window covers none of it.
        bottom = y
        while bottom < height and data[bottom * row + i:bottom * row + i + 4] == WHITE_BYTES:
            bottom += 1
        return i // 4, y, (end - i) // 4, bottom - y
    return None


class WaylandTool(Tool):
    """The tool as a Wayland client of weston, with the input and pixel calls of xsession's
    Tool in client coordinates (device pixels at weston's scale)."""

    def __init__(self, weston, path, extra_env=None, shown=True, park=True):
        """With park, the pointer first goes where the window will not be drawn."""
        self.weston = weston
        self.held = False
        self.parked = False
        if park:
            weston.move(weston.width - 1, weston.height - 1)
        super().__init__(weston.xvfb, path, dict(weston.env, **(extra_env or {})), shown)

    def wait_shown(self):
        w = self.weston
        last = [None]

        def found():
            """The area once it has its title bar and stays put: the first frames may come
            before the decorations, and the window moves down when they come."""
            if self.proc.poll() is not None:
                raise RuntimeError("the tool exited early: %s" % self.proc.stderr.read())
            area = client_area(w.raw(0, 0, w.width, w.height), w.width, w.height)
            titled = area is not None and area[1] > 0 and w.pixel(area[0], area[1] - 1) not in (
                WHITE, BACKGROUND)
            steady = titled and area == last[0]
            last[0] = area if titled else None
            return area if steady else None

        area = wait_until(found, timeout=20, step=0.2)
        if not area:
            self.close()
            raise RuntimeError("no white client area appeared on weston's output")
        self.left, self.top, self.width, self.height = area

    def on_x11(self):
        """The tool's window straight on the X display, not in weston: it chose X11."""
        return bool(viewable_windows_named(self.x.connection(), TITLE))

    def park(self):
        """The pointer beside the client area, so that weston's cursor covers none of it."""
        if self.parked:
            return
        margin = 40 * self.weston.scale
        x = self.left - margin if self.left >= margin else self.left + self.width + 8
        self._pointer_to(x, self.top + self.height // 2)
        self.parked = True

    def grab(self):
        if not self.held:
            self.park()
        return self.weston.grab(self.left, self.top, self.width, self.height)

    def pixel(self, x, y):
        return self.weston.pixel(self.left + x, self.top + y)

    def raw(self):
        if not self.held:
            self.park()
        return self.weston.raw(self.left, self.top, self.width, self.height)

    def move(self, x, y):
        self._pointer_to(self.left + x, self.top + y)
        self.parked = False

    def _pointer_to(self, x, y):
        """The pointer to device pixel (x, y) of the output, once weston has drawn its cursor
        there: it takes the X server's motions in its own time, and one still unread when a
        press comes is lost (the press lands where weston last saw the pointer)."""
        w = self.weston
        box = (max(0, x - 1), max(0, y - 1), 4, 4)
        inside = box[0] + 4 <= w.width and box[1] + 4 <= w.height
        before = w.raw(*box) if inside else None
        w.move(x, y)
        if inside and not wait_until(lambda: w.raw(*box) != before, timeout=2, step=0.02):
            w.move(x + 1, y)  # a cursor that was already there: make it redraw
            w.move(x, y)

    def down(self, button=1):
        super().down(button)
        self.held = True

    def up(self, button=1):
        super().up(button)
        self.held = False

    def close_button(self):
        """libdecor's close button, at the right of the title bar above the client area."""
        s = self.weston.scale
        self._pointer_to(self.left + self.width - 16 * s, self.top - 11 * s)
        self.parked = False
        self.x.run("xdotool", "click", "1")


def raw_x11(tool):
    """An X11 tool's client area, the screen's bytes as the server sends them."""
    return tool.xwindow.get_image(0, 0, tool.width, tool.height, X.ZPixmap, 0xffffffff).data


def settled(grab, previous, timeout=15.0):
    """grab() once it differs from previous and stays the same for a moment; None if it never
    changed."""
    end = time.monotonic() + timeout
    last = grab()
    while time.monotonic() < end:
        time.sleep(0.25)
        now = grab()
        if now == last and now != previous:
            return now
        last = now
    return None


def differing_pixels(a, b):
    """Of two grabs of the same size, the 4-byte pixels that differ (the pad byte included)."""
    return sum(1 for i in range(0, min(len(a), len(b)), 4) if a[i:i + 3] != b[i:i + 3])
