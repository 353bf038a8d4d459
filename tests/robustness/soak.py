"""A soak of the real tool on a private X display: random mouse and key input for a while, with
its resident memory sampled every few seconds.

Usage: soak.py TOOL [SECONDS] [--seed N]

Passes when the resident memory grows by no more than 1 MiB after the warm-up, the window still
draws what it is given after all that input, and Escape still ends the tool with exit code 0.

The resident memory is compared as the median of a window of samples, just after the warm-up and
at the end, so that a sample taken while the GL driver holds one frame's buffers does not count as
growth. And the tool runs with fixed malloc thresholds: by default glibc raises its mmap threshold
after the driver frees a large block and keeps freed memory at the top of the heap, so the
resident memory creeps up by a megabyte or two in five minutes with fragmentation while what is
allocated stays flat. With fixed thresholds it follows what is allocated, which a leak raises.
"""

import argparse
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from xsession import Tool, Xvfb, wait_until  # noqa: E402

SAMPLE_PERIOD = 2.0  # seconds between samples of the resident memory
ALLOWED_GROWTH = 1024  # KiB after the warm-up
MALLOC_TUNABLES = "glibc.malloc.mmap_threshold=65536:glibc.malloc.trim_threshold=65536"
RED = (255, 0, 0)

# Keys as xdotool names them: the commands, with modifiers too, and keys that do nothing.
# Never Escape: it would end the run.
KEYS = ["bracketleft", "bracketright", "bracketleft", "bracketright", "c", "o", "Delete",
        "Delete", "shift+c", "ctrl+o", "alt+bracketright", "BackSpace", "Return", "Tab", "a",
        "C", "1", "F1", "Left", "KP_Enter"]


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for process %d" % pid)


class RandomInput:
    """Random clicks, drags and keys at the tool's window, each one xdotool call."""

    def __init__(self, tool, rng):
        self.t = tool
        self.rng = rng
        self.appended = 0  # at most; a press on an existing point appends nothing
        self.actions = 0

    def position(self):
        """A screen position: mostly in the client area, sometimes around it or far outside."""
        r = self.rng
        if r.random() < 0.85:
            x, y = r.randint(-30, self.t.width + 30), r.randint(-30, self.t.height + 30)
        else:
            x, y = r.randint(-self.t.left, 1279 - self.t.left), r.randint(-self.t.top,
                                                                          1023 - self.t.top)
        return str(self.t.left + x), str(self.t.top + y)

    def xdotool(self, *args):
        self.t.x.run("xdotool", *args)
        self.actions += 1

    def step(self):
        r = self.rng
        roll = r.random()
        button = str(r.choice([1, 1, 1, 2, 3]))
        if self.appended > 40:
            self.xdotool("key", "space")  # keeps the frames short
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


def soak(tool_path, seconds, seed):
    warm_up = min(60.0, 0.4 * seconds)
    xvfb = Xvfb()
    try:
        tunables = ":".join(filter(None, [os.environ.get("GLIBC_TUNABLES"), MALLOC_TUNABLES]))
        t = Tool(xvfb, tool_path, {"GLIBC_TUNABLES": tunables})
        try:
            pid = t.proc.pid
            source = RandomInput(t, random.Random(seed))
            start = time.monotonic()
            samples = [(0.0, resident_kib(pid))]
            while True:
                now = time.monotonic() - start
                if now >= seconds:
                    break
                if now >= samples[-1][0] + SAMPLE_PERIOD:
                    if t.proc.poll() is not None:
                        raise AssertionError("the tool ended during the soak, code %s: %s"
                                             % (t.proc.returncode, t.proc.stderr.read()))
                    samples.append((now, resident_kib(pid)))
                source.step()
            samples.append((time.monotonic() - start, resident_kib(pid)))

            # Still answering: a single point drawn where it is clicked.
            t.key("space")
            t.click(256, 256)
            answered = wait_until(lambda: t.pixel(256, 256) == RED, timeout=20)
            t.key("Escape")
            code = t.wait_exit()
        finally:
            t.close()
            for pipe in (t.proc.stdout, t.proc.stderr):
                pipe.close()
    finally:
        xvfb.close()

    after = [kib for at, kib in samples if at >= warm_up]
    window = max(3, min(10, len(after) // 3))
    baseline = statistics.median(after[:window])
    end = statistics.median(after[-window:])
    growth = end - baseline
    print("soak: %.0f s, seed %d, %d input actions, %d samples every %.0f s, warm-up %.0f s, "
          "medians of %d samples" % (samples[-1][0], seed, source.actions, len(samples),
                                     SAMPLE_PERIOD, warm_up, window))
    print("soak: VmRSS start %d KiB, after warm-up %d KiB, end %d KiB (growth %+d KiB, allowed "
          "%d); max %d KiB, max after warm-up %d KiB, last sample %d KiB"
          % (samples[0][1], baseline, end, growth, ALLOWED_GROWTH,
             max(kib for _, kib in samples), max(after), samples[-1][1]))
    print("soak: samples (s:KiB) " + " ".join("%.0f:%d" % s for s in samples))
    failures = []
    if growth > ALLOWED_GROWTH:
        failures.append("resident memory grew by %d KiB after the warm-up" % growth)
    if not answered:
        failures.append("the window no longer draws a clicked point")
    if code != 0:
        failures.append("Escape ended the tool with code %s" % code)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tool")
    parser.add_argument("seconds", nargs="?", type=float, default=300.0)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    failures = soak(os.path.abspath(args.tool), args.seconds, args.seed)
    for failure in failures:
        print("soak: FAILED: " + failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
