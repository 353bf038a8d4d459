"""A soak of the real tool on a private X display: random input for a while, heavy at times, with
the heap memory the tool has in use sampled all along.

Usage: soak.py TOOL PROBE [SECONDS] [--seed N]

The input: clicks, drags and keys at the tool's window, and every few seconds something heavier:
thousands of points in one go, a resize (from 1 x 1 to 4000 x 4000, and sizes the server
refuses), the window unmapped and mapped again (what iconifying comes to without a window
manager), the focus taken by another window in the middle of a drag, or another window mapped
over the tool's and taken away.

Memory in use is counted inside the running tool by the preloaded probe PROBE (heap_probe.cpp),
every 25 ms: all of it as the C library counts it (heap chunks in use plus mmapped blocks), and
the part allocated through operator new, which the probe counts itself. A leak raises these
whatever the tool does with its heap settings; the resident size does not follow them, since the
tool keeps freed heap memory on purpose and that ratchets up with fragmentation. The tool runs
without the C library's per-thread cache of freed blocks, which counts as in use and would add
noise of its own.

Every eight seconds comes a quiet moment: the window back at 512 x 512, mapped and focused, no
points, and no input for a second and a half while the tool goes on drawing frames. Nothing then
changes what is in use, to the byte, so a leak in the frame, in the tool or in the driver, shows
as a steady rise of the whole: the soak takes the median rate over the quiet moments.

The level of the whole from one quiet moment to the next is no measure of a small leak: the GL
driver (C code) keeps buffers after heavy frames and resizes, vertex uploads and a framebuffer of
an earlier size, and lets them go later, so it moves by tens of MiB either way with what came
before. It is printed, not checked. The C++ part holds the tool's own memory and stays flat from
one quiet moment to the next, to a few KiB: its least level over the last quarter of the quiet
moments is compared with that over the first, which catches retained growth under any of the
input, per frame or per event, even where it comes in steps (a growing vector doubles its
capacity now and then). The warm-up starts with more points than any later burst, drawn with
every combination of the two layers, so that the buffers that keep their capacity have grown to
it before the first quiet moment.

Passes when at the quiet moments after the warm-up the heap in use rises by no more than
ALLOWED_RATE and the C++ part's level by no more than ALLOWED_CXX_GROWTH, the window answers at
every quiet moment and still draws what it is given after all that input, and Escape still ends
the tool with exit code 0.
"""

import argparse
import os
import random
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from xsession import SCREEN_H, SCREEN_W, OtherWindow, Tool, Xvfb, wait_until  # noqa: E402

ALLOWED_RATE = 30.0  # KiB a minute of heap in use while the tool draws frames with nothing to do
ALLOWED_CXX_GROWTH = 256  # KiB through operator new, between the first and last quiet moments
PROBE_PERIOD_MS = 25
QUIET_PERIOD = 8.0  # seconds between the starts of quiet moments
QUIET_SETTLE = 0.2  # seconds for the frames that showed the point to end
QUIET_LENGTH = 1.5  # seconds of samples read at each quiet moment
HEAVY_PERIOD = (2.0, 5.0)  # seconds between heavy actions
BURST_POINTS = (1000, 3000)  # presses of a burst after the warm-up
PEAK_SPACING = 8  # pixels between the warm-up's points: more than a disc's diameter, so none picks
SIZE = 512  # the tool's own window size
RED = (255, 0, 0)
WHITE = (255, 255, 255)

# Keys as xdotool names them: the commands, with modifiers too, and keys that do nothing.
# Never Escape: it would end the run.
KEYS = ["bracketleft", "bracketright", "bracketleft", "bracketright", "c", "o", "Delete",
        "Delete", "shift+c", "ctrl+o", "alt+bracketright", "BackSpace", "Return", "Tab", "a",
        "C", "1", "F1", "Left", "KP_Enter"]
# Sizes for a resize: tiny, refused by the server (0), larger than the screen, and the screen's.
SIZES = [(1, 1), (2, 2), (1, 300), (300, 1), (0, 0), (0, 200), (4000, 4000), (4000, 50),
         (SCREEN_W, SCREEN_H), (SIZE, SIZE)]


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for process %d" % pid)


def read_probe(path):
    """The probe's samples as (time.monotonic() seconds, KiB in use, KiB in use through
    operator new)."""
    samples = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 4:
                samples.append((int(fields[0]) / 1000.0, int(fields[1]) / 1024.0,
                                int(fields[2]) / 1024.0))
    return samples


class RandomInput:
    """Random input at the tool's window, each action one xdotool call or a few."""

    def __init__(self, tool, other, rng):
        self.t = tool
        self.other = other
        self.rng = rng
        self.appended = 0  # at most; a press on an existing point appends nothing
        self.actions = 0
        self.counts = {}

    def count(self, what):
        self.counts[what] = self.counts.get(what, 0) + 1

    def xdotool(self, *args, check=True):
        self.t.x.run("xdotool", *args, check=check)
        self.actions += 1

    def position(self):
        """A screen position: mostly in the client area, sometimes around it or anywhere."""
        r, t = self.rng, self.t
        if r.random() < 0.85:
            x = r.randint(t.left - 30, t.left + min(t.width, SCREEN_W) + 30)
            y = r.randint(t.top - 30, t.top + min(t.height, SCREEN_H) + 30)
        else:
            x, y = r.randint(0, SCREEN_W - 1), r.randint(0, SCREEN_H - 1)
        return str(x), str(y)

    def visible_position(self):
        """A screen position in the part of the client area that lies on the screen."""
        t = self.t
        right = min(t.left + t.width, SCREEN_W) - 1
        bottom = min(t.top + t.height, SCREEN_H) - 1
        return (str(self.rng.randint(max(t.left, 0), max(right, max(t.left, 0)))),
                str(self.rng.randint(max(t.top, 0), max(bottom, max(t.top, 0)))))

    def button(self):
        return str(self.rng.choice([1, 1, 1, 2, 3]))

    def press_points(self, positions, button="1"):
        """Presses at every position in one xdotool call: thousands in a second or two."""
        args = []
        for x, y in positions:
            args += ["mousemove", str(x), str(y), "mousedown", button, "mouseup", button]
        self.xdotool(*args)
        self.appended += len(positions)

    def refocus(self):
        self.xdotool("windowfocus", "--sync", self.t.window, check=False)

    def update_geometry(self):
        self.t.left, self.t.top, self.t.width, self.t.height = self.t.geometry()

    def resize(self, width, height):
        self.xdotool("windowsize", self.t.window, str(width), str(height), check=False)
        if width > 0 and height > 0 and not wait_until(
                lambda: self.t.geometry()[2:] == (width, height), timeout=10):
            raise AssertionError("the window is %s, not the %s asked for" %
                                 (self.t.geometry()[2:], (width, height)))
        self.update_geometry()

    def step(self):
        """One light action: a click, a drag or keys."""
        r = self.rng
        roll = r.random()
        button = self.button()
        if self.appended > 40:
            self.xdotool("key", "space")  # keeps the frames short between bursts
            self.appended = 0
        elif roll < 0.35:
            self.xdotool("mousemove", *self.position(), "mousedown", button, "mouseup", button)
            self.appended += 1
        elif roll < 0.40:
            self.xdotool("mousemove", *self.position(), "click", "--repeat", "2", "--delay", "30",
                         button)
            self.appended += 1
        elif roll < 0.60:
            moves = []
            for _ in range(r.randint(1, 6)):
                moves += ["mousemove", *self.position()]
            self.xdotool("mousemove", *self.position(), "mousedown", button, *moves,
                         "mouseup", button)
            self.appended += 1
        elif roll < 0.95:
            self.xdotool("key", "--delay", "5", *[r.choice(KEYS) for _ in range(r.randint(1, 4))])
        elif roll < 0.98:
            # Held long enough for the server's auto-repeat.
            key = r.choice(["bracketleft", "bracketright", "Delete", "c"])
            self.xdotool("keydown", key, "sleep", "0.6", "keyup", key)
        else:
            self.xdotool("key", "space")
            self.appended = 0
        time.sleep(r.random() * 0.03)

    def light_steps(self, count):
        for _ in range(count):
            self.step()

    def peak(self):
        """More points than any later burst, drawn with each combination of the two layers
        (toggling c, o, c, o passes through all four whatever the layers were), then cleared."""
        self.xdotool("key", "space")
        t = self.t
        grid = [(t.left + x, t.top + y) for x in range(PEAK_SPACING // 2, t.width, PEAK_SPACING)
                for y in range(PEAK_SPACING // 2, t.height, PEAK_SPACING)]
        self.rng.shuffle(grid)
        self.press_points(grid)
        time.sleep(1.5)
        for key in ("c", "o", "c", "o"):
            self.xdotool("key", key)
            time.sleep(1.5)
        self.xdotool("key", "space")
        self.appended = 0
        self.count("peak of %d points" % len(grid))

    def burst(self):
        """Thousands of presses in one go, a few actions with them in place, then Space."""
        count = self.rng.randint(*BURST_POINTS)
        self.press_points([self.visible_position() for _ in range(count)], self.button())
        self.light_steps(self.rng.randint(5, 20) if self.appended < 10000 else 0)
        self.xdotool("key", "space")
        self.appended = 0
        self.count("burst")

    def resize_episode(self):
        r = self.rng
        if r.random() < 0.6:
            width, height = r.choice(SIZES)
        else:
            width, height = r.randint(1, 2000), r.randint(1, 1500)
        self.resize(width, height)
        self.light_steps(r.randint(3, 30))
        self.count("resize")

    def unmap_episode(self):
        """Iconify as a window manager would be asked to, then unmap and map again."""
        w = self.t.window
        self.xdotool("windowminimize", w, check=False)
        self.xdotool("windowunmap", "--sync", w, check=False)
        for _ in range(self.rng.randint(0, 5)):
            self.xdotool("mousemove", *self.position(), "mousedown", "1", "mouseup", "1")
        time.sleep(self.rng.uniform(0.2, 2.0))
        self.xdotool("windowmap", "--sync", w, check=False)
        self.refocus()
        self.count("unmap and map")

    def focus_episode(self):
        """A press and drag at the tool's window, the focus taken away, then the release."""
        button = self.button()
        self.xdotool("mousemove", *self.visible_position(), "mousedown", button)
        for _ in range(self.rng.randint(1, 6)):
            self.xdotool("mousemove", *self.position())
        self.other.take_focus()
        for _ in range(self.rng.randint(0, 3)):
            self.xdotool("mousemove", *self.position())
        self.xdotool("mouseup", button)
        time.sleep(self.rng.uniform(0.0, 0.5))
        self.other.hide()
        self.refocus()
        self.appended += 1
        self.count("focus lost during a drag")

    def cover_episode(self):
        """Another window over the tool's: input goes on (keys still reach the tool), then the
        window is taken away and the tool's is exposed again."""
        t = self.t
        left, top = max(t.left - 10, 0), max(t.top - 10, 0)
        self.other.show(left, top, min(t.width + 20, SCREEN_W - left),
                        min(t.height + 20, SCREEN_H - top))
        self.light_steps(self.rng.randint(2, 15))
        self.other.hide()
        self.count("covered")

    def heavy(self):
        self.rng.choice([self.burst, self.burst, self.resize_episode, self.resize_episode,
                         self.unmap_episode, self.focus_episode, self.cover_episode])()

    def quiet(self):
        """The window back at its own size, mapped and focused, and no points; then a moment
        without input. A point clicked and removed again shows that frames at this size without
        points are drawn. Returns the moment's span, or None if the window did not answer."""
        t = self.t
        self.xdotool("windowmap", "--sync", t.window, check=False)
        if (t.width, t.height) != (SIZE, SIZE):
            self.resize(SIZE, SIZE)
        self.refocus()
        self.xdotool("key", "space")
        self.appended = 0
        t.click(SIZE // 2, SIZE // 2)
        if not wait_until(lambda: t.pixel(SIZE // 2, SIZE // 2) == RED, timeout=30):
            return None
        t.key("Delete")
        if not wait_until(lambda: t.pixel(SIZE // 2, SIZE // 2) == WHITE, timeout=30):
            return None
        start = time.monotonic() + QUIET_SETTLE
        time.sleep(QUIET_SETTLE + QUIET_LENGTH)
        return start, time.monotonic()


def quiet_figures(samples, span):
    """At a quiet moment: the least in use (KiB) of the whole and of the C++ part, and how fast
    the whole rose (KiB a minute, from the medians of the first and last few samples)."""
    values = [sample for sample in samples if span[0] <= sample[0] <= span[1]]
    if len(values) < 10:
        raise AssertionError("only %d probe samples within a quiet moment" % len(values))
    first, last = values[:3], values[-3:]
    rise = statistics.median(s[1] for s in last) - statistics.median(s[1] for s in first)
    minutes = (statistics.median(s[0] for s in last) - statistics.median(s[0] for s in first)) / 60
    return min(s[1] for s in values), min(s[2] for s in values), rise / minutes


def soak(tool_path, probe_path, seconds, seed):
    warm_up = min(60.0, 0.4 * seconds)
    directory = tempfile.TemporaryDirectory(prefix="kelpwise-soak-")
    probe_file = os.path.join(directory.name, "heap")
    env = {"LD_PRELOAD": probe_path, "HEAP_PROBE_FILE": probe_file,
           "HEAP_PROBE_PERIOD_MS": str(PROBE_PERIOD_MS),
           "GLIBC_TUNABLES": ":".join(filter(None, [os.environ.get("GLIBC_TUNABLES"),
                                                     "glibc.malloc.tcache_count=0"]))}
    xvfb = Xvfb()
    try:
        t = Tool(xvfb, tool_path, env)
        other = None
        try:
            other = OtherWindow(xvfb.display, "soak: another window")
            pid = t.proc.pid
            if not wait_until(lambda: os.path.getsize(probe_file) > 0 if os.path.exists(
                    probe_file) else False, timeout=10):
                raise AssertionError("the heap probe %s wrote nothing: not preloaded?"
                                     % probe_path)
            source = RandomInput(t, other, random.Random(seed))
            start = time.monotonic()
            resident = [(0.0, resident_kib(pid))]
            quiet = []  # (seconds from start, monotonic span)
            source.peak()
            next_heavy = time.monotonic() + source.rng.uniform(*HEAVY_PERIOD)
            next_quiet = start + warm_up
            while True:
                now = time.monotonic()
                if now - start >= seconds:
                    break
                if t.proc.poll() is not None:
                    raise AssertionError("the tool ended during the soak, code %s: %s"
                                         % (t.proc.returncode, t.proc.stderr.read()))
                if now >= next_quiet:
                    quiet.append((now - start, source.quiet()))
                    resident.append((time.monotonic() - start, resident_kib(pid)))
                    next_quiet = max(next_quiet + QUIET_PERIOD, time.monotonic() + 1.0)
                elif now >= next_heavy:
                    source.heavy()
                    next_heavy = time.monotonic() + source.rng.uniform(*HEAVY_PERIOD)
                else:
                    source.step()
            quiet.append((time.monotonic() - start, source.quiet()))
            resident.append((time.monotonic() - start, resident_kib(pid)))

            # Still answering: a single point drawn where it is clicked.
            source.update_geometry()
            t.key("space")
            t.click(SIZE // 2, SIZE // 2)
            answered = wait_until(lambda: t.pixel(SIZE // 2, SIZE // 2) == RED, timeout=20)
            t.key("Escape")
            code = t.wait_exit()
        finally:
            if other is not None:
                other.close()
            t.close()
            for pipe in (t.proc.stdout, t.proc.stderr):
                pipe.close()
    finally:
        xvfb.close()
    samples = read_probe(probe_file)
    directory.cleanup()

    unanswered = [at for at, span in quiet if span is None]
    moments = [(at,) + quiet_figures(samples, span) for at, span in quiet if span is not None]
    if not moments:
        raise AssertionError("the window answered at no quiet moment")
    rate = statistics.median(m[3] for m in moments)
    quarter = max(1, len(moments) // 4)
    level = [min(m[i] for m in moments[-quarter:]) - min(m[i] for m in moments[:quarter])
             for i in (1, 2)]
    counts = ", ".join("%d %s" % (n, what) for what, n in sorted(source.counts.items()))
    print("soak: %.0f s, seed %d, warm-up %.0f s, %d input actions: %s"
          % (quiet[-1][0], seed, warm_up, source.actions, counts))
    print("soak: heap in use at %d quiet moments: rises by %+.1f KiB a minute (median; allowed "
          "%.0f); least level of the last %d from the first %d: through operator new %+.0f KiB "
          "(allowed %d), all %+.0f KiB (not checked); most in use at any time %.0f KiB"
          % (len(moments), rate, ALLOWED_RATE, quarter, quarter, level[1], ALLOWED_CXX_GROWTH,
             level[0], max(s[1] for s in samples)))
    print("soak: quiet moments (s:KiB all:KiB operator new:KiB a minute) " +
          " ".join("%.0f:%.0f:%.0f:%+.1f" % m for m in moments))
    print("soak: resident (s:KiB, not checked) " + " ".join("%.0f:%d" % r for r in resident))
    failures = []
    if rate > ALLOWED_RATE:
        failures.append("heap in use rose by %.1f KiB a minute at quiet moments" % rate)
    if level[1] > ALLOWED_CXX_GROWTH:
        failures.append("heap in use through operator new grew by %.0f KiB" % level[1])
    if unanswered:
        failures.append("the window did not answer at the quiet moments at %s s"
                        % ", ".join("%.0f" % at for at in unanswered))
    if not answered:
        failures.append("the window no longer draws a clicked point")
    if code != 0:
        failures.append("Escape ended the tool with code %s" % code)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("probe")
    parser.add_argument("seconds", nargs="?", type=float, default=300.0)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    failures = soak(os.path.abspath(args.tool), os.path.abspath(args.probe), args.seconds,
                    args.seed)
    for failure in failures:
        print("soak: FAILED: " + failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
