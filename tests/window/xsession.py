"""A private X display with the tool in it: Xvfb, the tool's window, input and pixels.

Every process started here is ended by its process id, whatever happens to the test.
"""

import ctypes
import ctypes.util
import os
import subprocess
import sys
import tempfile
import time
import unittest

SCREEN_W, SCREEN_H = 1280, 1024
TITLE = "Quadstrip from polyline"


def wait_until(predicate, timeout=10.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def end_process(proc, grace=5.0):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def display_owner(number):
    """The process id that holds display number: from its lock file where the server wrote one,
    else from the process whose socket listens on the display's path."""
    try:
        with open(f"/tmp/.X{number}-lock") as lock:
            return int(lock.read().strip())
    except FileNotFoundError:
        pass
    path = f"/tmp/.X11-unix/X{number}"
    inodes = set()
    with open("/proc/net/unix") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if len(fields) >= 8 and fields[7].lstrip("@") == path:
                inodes.add(fields[6])
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                link = os.readlink(f"/proc/{pid}/fd/{fd}")
                if link.startswith("socket:[") and link[8:-1] in inodes:
                    return int(pid)
        except OSError:
            continue
    return None


class Xvfb:
    """Xvfb on a display number it picks itself, checked against its lock file."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        try:
            with os.fdopen(read_fd) as pipe:
                number = pipe.readline().strip()
            if not number:
                raise RuntimeError("Xvfb did not report a display")
            self.display = ":" + number
            owner = display_owner(number)
            if owner != self.proc.pid:
                raise RuntimeError(f"display {self.display} belongs to process {owner}")
        except BaseException:
            self.close()
            raise
        self.env = dict(os.environ, DISPLAY=self.display)

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True,
                              text=True, timeout=30).stdout

    def close(self):
        end_process(self.proc)


class Tool:
    """The tool running on an Xvfb display, its window found by title."""

    def __init__(self, xvfb, path, extra_env=None):
        self.x = xvfb
        env = dict(xvfb.env)
        # The GL driver keeps allocations until exit; the project's own code is leak-checked
        # in the tests that need no driver.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env.update(extra_env or {})
        self.proc = subprocess.Popen([path], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.window = wait_until(self._find, timeout=20)
        if not self.window:
            self.close()
            raise RuntimeError("no window titled %r appeared" % TITLE)
        self.left, self.top, self.width, self.height = self.geometry()
        # The window is usable once its first frame shows: white.
        wait_until(lambda: self.pixel(self.width // 2, self.height // 2) == (255, 255, 255))

    def _find(self):
        if self.proc.poll() is not None:
            raise RuntimeError("the tool exited early: %s" % self.proc.stderr.read())
        out = self.x.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE,
                         check=False)
        ids = out.split()
        return ids[0] if ids else None

    def geometry(self):
        info = self.x.run("xwininfo", "-id", self.window)
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def grab(self):
        """The client area's pixels as rows of (r, g, b)."""
        xwd = subprocess.run(["xwd", "-id", self.window, "-silent"], env=self.x.env,
                             check=True, capture_output=True, timeout=30).stdout
        raw = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=xwd,
                             check=True, capture_output=True, timeout=30).stdout
        w, h = self.width, self.height
        return [[tuple(raw[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)]
                for y in range(h)]

    def pixel(self, x, y):
        return self.grab()[y][x]

    # Input at client coordinates, sent as absolute screen ones (xdotool cannot take
    # negative window-relative coordinates).
    def move(self, x, y):
        self.x.run("xdotool", "mousemove", str(self.left + x), str(self.top + y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.x.run("xdotool", "click", str(button))

    def down(self, button=1):
        self.x.run("xdotool", "mousedown", str(button))

    def up(self, button=1):
        self.x.run("xdotool", "mouseup", str(button))

    def key(self, *names):
        self.x.run("xdotool", "key", "--delay", "20", *names)

    def wait_for(self, shows, timeout=20.0):
        """Grabs the client area until shows(pixels) holds, and returns those pixels; the last
        grab when it never did by the timeout (a loaded machine may draw far fewer than 60
        frames a second). Wait for what the last input sent must change: the window handles
        input in order, so then it has handled all of it."""
        end = time.monotonic() + timeout
        while True:
            pixels = self.grab()
            if shows(pixels) or time.monotonic() > end:
                return pixels
            time.sleep(0.05)

    def close_button(self):
        """What a window manager sends when the close button is pressed: WM_DELETE_WINDOW."""
        send_delete_window(self.x.display, int(self.window))

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        end_process(self.proc)
        for pipe in (self.proc.stdout, self.proc.stderr):
            pipe.close()


class ToolTestCase(unittest.TestCase):
    """A test with the tool running on a private display of its own (self.xvfb, self.tool), both
    ended whatever happens. TOOL is the tool's path, set by run_tests."""

    TOOL = None

    def setUp(self):
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)
        self.tool = Tool(self.xvfb, ToolTestCase.TOOL)
        self.addCleanup(self.tool.close)


def run_tests():
    """Runs the calling program's tests on the tool its first argument names."""
    ToolTestCase.TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(module="__main__", verbosity=2)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def xlib():
    """libX11 through ctypes, with the prototypes of every call the tests make."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    u, i, ptr, win = ctypes.c_uint, ctypes.c_int, ctypes.c_void_p, ctypes.c_ulong
    x11.XOpenDisplay.restype = ptr
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = win
    x11.XDefaultRootWindow.argtypes = [ptr]
    x11.XBlackPixel.restype = win
    x11.XBlackPixel.argtypes = [ptr, i]
    x11.XCreateSimpleWindow.restype = win
    x11.XCreateSimpleWindow.argtypes = [ptr, win, i, i, u, u, u, win, win]
    for name in ("XMapRaised", "XUnmapWindow", "XDestroyWindow"):
        getattr(x11, name).argtypes = [ptr, win]
    x11.XStoreName.argtypes = [ptr, win, ctypes.c_char_p]
    x11.XMoveResizeWindow.argtypes = [ptr, win, i, i, u, u]
    x11.XSetInputFocus.argtypes = [ptr, win, i, win]
    x11.XInternAtom.restype = win
    x11.XInternAtom.argtypes = [ptr, ctypes.c_char_p, i]
    x11.XSendEvent.argtypes = [ptr, win, i, ctypes.c_long, ctypes.POINTER(_Event)]
    x11.XStringToKeysym.restype = win
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ptr, win]
    x11.XSync.argtypes = [ptr, i]
    x11.XFlush.argtypes = [ptr]
    x11.XPending.argtypes = [ptr]
    x11.XNextEvent.argtypes = [ptr, ctypes.POINTER(_Event)]
    x11.XCloseDisplay.argtypes = [ptr]
    return x11


def open_display(x11, display_name):
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display_name)
    return dpy


def send_delete_window(display_name, window):
    x11 = xlib()
    dpy = open_display(x11, display_name)
    try:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def move_focus_to_root(xvfb):
    """What another client does when it takes the keyboard focus: here to the root window."""
    info = xvfb.run("xwininfo", "-root")
    root = next(line.split()[3] for line in info.splitlines() if "Window id:" in line)
    xvfb.run("xdotool", "windowfocus", root)


def request_size(tool, width, height):
    """A resize as any client may ask for it; with no window manager the server grants it."""
    tool.x.run("xdotool", "windowsize", tool.window, str(width), str(height))


def send_burst(tool, steps):
    """Input steps at client coordinates, sent through XTEST with a single flush so that the
    server makes all their events at once: ("move", x, y), ("down",), ("up",), ("click",),
    ("key", keysym name)."""
    x11 = xlib()
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                          ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    dpy = open_display(x11, tool.x.display)
    try:
        for step in steps:
            if step[0] == "move":
                xtst.XTestFakeMotionEvent(dpy, -1, tool.left + step[1], tool.top + step[2], 0)
            elif step[0] == "key":
                code = x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(step[1].encode()))
                xtst.XTestFakeKeyEvent(dpy, code, 1, 0)
                xtst.XTestFakeKeyEvent(dpy, code, 0, 0)
            else:
                for down in {"down": [1], "up": [0], "click": [1, 0]}[step[0]]:
                    xtst.XTestFakeButtonEvent(dpy, 1, down, 0)
    finally:
        x11.XCloseDisplay(dpy)  # flushes


class Cover:
    """A black window of another client mapped over an area of the screen until closed, as a
    window placed over the tool and taken away again."""

    def __init__(self, display_name, left, top, width, height):
        self.x11 = xlib()
        self.dpy = open_display(self.x11, display_name)
        black = self.x11.XBlackPixel(self.dpy, 0)
        self.window = self.x11.XCreateSimpleWindow(
            self.dpy, self.x11.XDefaultRootWindow(self.dpy), left, top, width, height, 0,
            black, black)
        self.x11.XMapRaised(self.dpy, self.window)
        self.x11.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            self.x11.XDestroyWindow(self.dpy, self.window)
            self.x11.XSync(self.dpy, 0)
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


class DamageCounter:
    """Counts the reports of X's DAMAGE extension on a window: every frame the tool presents
    (its swap puts the picture into the window) reports at least one."""

    def __init__(self, display_name, window):
        self.x11 = xlib()
        self.xd = ctypes.CDLL(ctypes.util.find_library("Xdamage"))
        self.xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                  ctypes.POINTER(ctypes.c_int)]
        self.xd.XDamageCreate.restype = ctypes.c_ulong
        self.xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.xd.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.dpy = open_display(self.x11, display_name)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.xd.XDamageQueryExtension(self.dpy, ctypes.byref(event_base),
                                             ctypes.byref(error_base)):
            self.close()
            raise RuntimeError("the display has no DAMAGE extension")
        self.notify = event_base.value  # XDamageNotify is the extension's first event
        self.damage = self.xd.XDamageCreate(self.dpy, window, 0)  # XDamageReportRawRectangles
        self.x11.XSync(self.dpy, 0)

    def take(self):
        """The reports that arrived since the last call."""
        self.x11.XSync(self.dpy, 0)
        event = _Event()
        count = 0
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, ctypes.byref(event))
            if event.xclient.type == self.notify:
                count += 1
        return count

    def close(self):
        if self.dpy:
            if getattr(self, "damage", None):
                self.xd.XDamageDestroy(self.dpy, self.damage)
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None
