"""A private X display with the tool in it: Xvfb, the tool's window, input and pixels.

Every process started here is ended by its process id, whatever happens to the test.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import Xlib  # noqa: F401
except ImportError:
    # Debian's python3-xlib lives where Debian's own interpreter looks; another python3 first on
    # PATH (pyenv, a virtual environment) does not look there. The package is pure Python.
    sys.path.append("/usr/lib/python3/dist-packages")
from Xlib import X, XK, display as xdisplay, protocol  # noqa: E402
from Xlib.error import ConnectionClosedError, XError as XlibError  # noqa: E402
from Xlib.ext import damage, xtest  # noqa: E402

SCREEN_W, SCREEN_H = 1280, 1024
TITLE = "Quadstrip from polyline"
OPENBOX_RC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "openbox_rc.xml")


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
    except ValueError:  # being written
        return None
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

    def __init__(self, width=SCREEN_W, height=SCREEN_H):
        self.conn = None
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        try:
            with os.fdopen(read_fd) as pipe:
                number = pipe.readline().strip()
            if not number:
                raise RuntimeError("Xvfb did not report a display")
            self.display = ":" + number
            # The number may come before the lock file is complete, or where the server writes
            # none, before its socket shows in the kernel's table: look again for a while.
            owner = display_owner(number)
            end = time.monotonic() + 10
            while owner != self.proc.pid and time.monotonic() < end:
                time.sleep(0.02)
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

    def connection(self):
        """The harness's own X connection to this display, opened on first use."""
        if self.conn is None:
            self.conn = connect(self.display)
        return self.conn

    def close(self):
        if self.conn is not None:
            try:
                self.conn.close()
            except (OSError, XlibError, ConnectionClosedError):
                pass  # the server went first
            self.conn = None
        end_process(self.proc)


class Openbox:
    """openbox managing a display with the tests' own configuration (openbox_rc.xml says what it
    leaves out, and why), its files in a directory of its own, ended by its process id."""

    def __init__(self, xvfb):
        self.home = tempfile.TemporaryDirectory(prefix="kelpwise-openbox-")
        env = dict(xvfb.env, XDG_CONFIG_HOME=self.home.name, XDG_CACHE_HOME=self.home.name)
        self.proc = subprocess.Popen(["openbox", "--sm-disable", "--config-file", OPENBOX_RC],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        conn = xvfb.connection()
        check = conn.intern_atom("_NET_SUPPORTING_WM_CHECK")

        def managing():
            if self.proc.poll() is not None:
                raise RuntimeError("openbox exited with %s" % self.proc.returncode)
            return conn.screen().root.get_full_property(check, X.AnyPropertyType) is not None

        try:
            if not wait_until(managing, timeout=20):
                raise RuntimeError("openbox did not take the display")
        except BaseException:
            self.close()
            raise

    def close(self):
        end_process(self.proc)
        self.home.cleanup()


def connect(display_name):
    return xdisplay.Display(display_name)


def viewable_windows_named(conn, name):
    """The viewable windows titled name, a window manager's frames looked into."""
    found = []
    pending = [conn.screen().root]
    while pending:
        window = pending.pop()
        try:
            children = window.query_tree().children
            for child in children:
                if child.get_attributes().map_state != X.IsViewable:
                    continue
                if child.get_wm_name() == name:
                    found.append(child)
                pending.append(child)
        except XlibError:  # gone meanwhile
            continue
    return found


class Tool:
    """The tool running on an Xvfb display, its window found by title."""

    def __init__(self, xvfb, path, extra_env=None, shown=True):
        """Starts the tool; with shown, waits until its window shows its first frame."""
        self.x = xvfb
        env = dict(xvfb.env)
        # The GL driver keeps allocations until exit; the project's own code is leak-checked
        # in the tests that need no driver.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env.update(extra_env or {})
        self.proc = subprocess.Popen([path], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        if shown:
            self.wait_shown()

    def wait_shown(self):
        found = wait_until(self._find, timeout=20)
        if not found:
            self.close()
            raise RuntimeError("no window titled %r appeared" % TITLE)
        self.xwindow = found
        self.window = str(found.id)  # as xdotool takes it
        self.left, self.top, self.width, self.height = self.geometry()
        # The window is usable once its first frame shows: white, from a pixel on the screen
        # whatever the window's size.
        x, y = min(self.width // 2, 100), min(self.height // 2, 100)
        if not wait_until(lambda: self.pixel(x, y) == (255, 255, 255), timeout=20):
            self.close()
            raise RuntimeError("the window showed no first frame: (%d, %d) is %r, not white" %
                               (x, y, self.pixel_or_gone(x, y)))

    def _find(self):
        if self.proc.poll() is not None:
            raise RuntimeError("the tool exited early: %s" % self.proc.stderr.read())
        found = viewable_windows_named(self.x.connection(), TITLE)
        return found[0] if found else None

    def geometry(self):
        """(left, top, width, height) of the client area on the screen; XlibError when the
        window is gone."""
        root = self.x.connection().screen().root
        size = self.xwindow.get_geometry()
        origin = root.translate_coords(self.xwindow, 0, 0)
        return origin.x, origin.y, size.width, size.height

    def grab(self):
        """The client area's pixels as rows of (r, g, b). The area must lie on the screen."""
        w, h = self.width, self.height
        data = self.xwindow.get_image(0, 0, w, h, X.ZPixmap, 0xffffffff).data
        row = len(data) // h  # the screen's 24 bits in 32: blue, green, red, pad
        return [[(data[i + 2], data[i + 1], data[i]) for i in range(y * row, y * row + 4 * w, 4)]
                for y in range(h)]

    def pixel(self, x, y):
        data = self.xwindow.get_image(x, y, 1, 1, X.ZPixmap, 0xffffffff).data
        return data[2], data[1], data[0]

    def pixel_or_gone(self, x, y):
        try:
            return self.pixel(x, y)
        except XlibError:
            return None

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
        """The keys that type these keysyms in the current layout, as xdotool finds them."""
        self.x.run("xdotool", "key", "--delay", "20", *names)

    def press_keycodes(self, *codes):
        """Keys by their X keycodes, whatever they type: pressed and released 20 ms apart (GLFW
        takes two presses of one key in the same millisecond for one)."""
        conn = self.x.connection()
        for code in codes:
            xtest.fake_input(conn, X.KeyPress, code)
            xtest.fake_input(conn, X.KeyRelease, code)
            conn.sync()
            time.sleep(0.02)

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

    def wait_shows(self, shows, what, timeout=20.0):
        """As wait_for, but a timeout fails the test here, naming what never showed, rather than
        later on a picture the window had not yet drawn."""
        pixels = self.wait_for(shows, timeout)
        if not shows(pixels):
            raise AssertionError("the window did not show %s within %g s" % (what, timeout))
        return pixels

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
    WINDOW_MANAGER = False  # True: openbox manages the display before the tool starts

    def setUp(self):
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)
        if self.WINDOW_MANAGER:
            self.wm = Openbox(self.xvfb)
            self.addCleanup(self.wm.close)
        self.tool = Tool(self.xvfb, ToolTestCase.TOOL)
        self.addCleanup(self.tool.close)


def run_tests(again_on_failure=False):
    """Runs the calling program's tests on the tool its first argument names. again_on_failure:
    a test that fails is run once more on displays of its own, and passes only if it passes then
    (for the tests in weston nested in Xvfb, whose following of the pointer a loaded machine can
    upset); the first failure is still printed."""
    ToolTestCase.TOOL = os.path.abspath(sys.argv.pop(1))
    if not again_on_failure:
        unittest.main(module="__main__", verbosity=2)
        return
    loader = unittest.defaultTestLoader
    names = sys.argv[1:]
    suite = (loader.loadTestsFromNames(names, sys.modules["__main__"]) if names
             else loader.loadTestsFromModule(sys.modules["__main__"]))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = [test for test, _ in result.failures + result.errors]
    if not failed:
        sys.exit(0)
    print("kelpwise: running again: " + ", ".join(t.id() for t in failed), file=sys.stderr)
    again = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(failed))
    sys.exit(0 if again.wasSuccessful() else 1)


def send_client_message(display_name, window, message_type, data, to_root=False):
    """A client message about window: to the window itself (as WM_PROTOCOLS go), or to the root
    window, where a window manager takes requests about the windows it manages."""
    conn = connect(display_name)
    try:
        target = conn.create_resource_object("window", window)
        event = protocol.event.ClientMessage(
            window=target, client_type=conn.intern_atom(message_type),
            data=(32, [conn.intern_atom(d) if isinstance(d, str) else d
                       for d in (list(data) + [0] * 5)[:5]]))
        if to_root:
            mask = X.SubstructureRedirectMask | X.SubstructureNotifyMask
            conn.screen().root.send_event(event, event_mask=mask)
        else:
            target.send_event(event, event_mask=0)
        conn.sync()
    finally:
        conn.close()


def send_delete_window(display_name, window):
    send_client_message(display_name, window, "WM_PROTOCOLS",
                        ["WM_DELETE_WINDOW", X.CurrentTime])


def move_focus_to_root(xvfb):
    """What another client does when it takes the keyboard focus: here to the root window."""
    conn = xvfb.connection()
    conn.set_input_focus(conn.screen().root, X.RevertToPointerRoot, X.CurrentTime)
    conn.sync()


def request_size(tool, width, height):
    """A resize as any client may ask for it; with no window manager the server grants it."""
    tool.x.run("xdotool", "windowsize", tool.window, str(width), str(height))


def send_burst(tool, steps):
    """Input steps at client coordinates, sent through XTEST with a single flush so that the
    server makes all their events at once: ("move", x, y), ("down",), ("up",), ("click",),
    ("key", keysym name)."""
    conn = connect(tool.x.display)
    try:
        for step in steps:
            if step[0] == "move":
                xtest.fake_input(conn, X.MotionNotify, x=tool.left + step[1],
                                 y=tool.top + step[2])
            elif step[0] == "key":
                code = conn.keysym_to_keycode(XK.string_to_keysym(step[1]))
                xtest.fake_input(conn, X.KeyPress, code)
                xtest.fake_input(conn, X.KeyRelease, code)
            else:
                for kind in {"down": [X.ButtonPress], "up": [X.ButtonRelease],
                             "click": [X.ButtonPress, X.ButtonRelease]}[step[0]]:
                    xtest.fake_input(conn, kind, 1)
        conn.sync()  # python-xlib's close alone may drop what it has not sent yet
    finally:
        conn.close()


class OtherWindow:
    """Another client's window on the display, grey, unmapped until shown: put over the tool's,
    or small in a corner to take the keyboard focus. X errors are ignored rather than fatal."""

    def __init__(self, display_name, name="another window"):
        self.conn = connect(display_name)
        self.conn.set_error_handler(lambda error, request: None)
        screen = self.conn.screen()
        self.window = screen.root.create_window(0, 0, 50, 50, 0, screen.root_depth,
                                                background_pixel=0x808080)
        self.window.set_wm_name(name)
        self.conn.sync()

    def show(self, left, top, width, height):
        self.window.configure(x=left, y=top, width=max(1, width), height=max(1, height))
        self.window.map()
        self.window.configure(stack_mode=X.Above)
        self.conn.sync()

    def take_focus(self):
        self.show(SCREEN_W - 50, SCREEN_H - 50, 50, 50)
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.conn.sync()

    def hide(self):
        self.window.unmap()
        self.conn.sync()

    def close(self):
        if self.conn is not None:
            self.window.destroy()
            self.conn.sync()
            self.conn.close()
            self.conn = None


class Cover(OtherWindow):
    """A black window of another client mapped over an area of the screen until closed, as a
    window placed over the tool and taken away again."""

    def __init__(self, display_name, left, top, width, height):
        super().__init__(display_name, "cover")
        self.window.change_attributes(background_pixel=self.conn.screen().black_pixel)
        self.show(left, top, width, height)


class DamageCounter:
    """Counts the reports of X's DAMAGE extension on a window: every frame the tool presents
    (its swap puts the picture into the window) reports at least one."""

    def __init__(self, display_name, window):
        self.conn = connect(display_name)
        if not self.conn.has_extension("DAMAGE"):
            self.close()
            raise RuntimeError("the display has no DAMAGE extension")
        self.conn.damage_query_version()  # the extension serves a client only after this
        self.notify = self.conn.extension_event.DamageNotify
        target = self.conn.create_resource_object("window", window)
        self.damage = target.damage_create(damage.DamageReportRawRectangles)
        self.conn.sync()

    def take(self):
        """The reports that arrived since the last call."""
        self.conn.sync()
        count = 0
        while self.conn.pending_events():
            count += self.conn.next_event().type == self.notify
        return count

    def close(self):
        if self.conn is not None:
            if getattr(self, "damage", None):
                self.conn.damage_destroy(self.damage)
            self.conn.close()
            self.conn = None


def drag_from_300_150_to_250_300(tool):
    tool.move(300, 150)
    tool.down()
    tool.move(250, 300)
    tool.up()


# The same input for builds compared pixel for pixel: each step's name and what it does to a
# tool (points placed, the half width, both layers, Delete, a drag, the corners, Space).
INPUT_SCRIPT = [
    ("start", lambda t: None),
    ("point (100, 100)", lambda t: t.click(100, 100)),
    ("point (300, 150)", lambda t: t.click(300, 150)),
    ("point (400, 400)", lambda t: t.click(400, 400)),
    ("] x5", lambda t: t.key(*["bracketright"] * 5)),
    ("c", lambda t: t.key("c")),
    ("o", lambda t: t.key("o")),
    ("Delete", lambda t: t.key("Delete")),
    ("drag (300, 150) to (250, 300)", drag_from_300_150_to_250_300),
    ("point (0, 0)", lambda t: t.click(0, 0)),
    ("point (511, 511)", lambda t: t.click(511, 511)),
    ("Space", lambda t: t.key("space")),
]
