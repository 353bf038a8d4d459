"""Runs the frame benchmarks, the idle-loop, dragging and start-up measurements on a private Xvfb
display and prints every figure as median (min to max).

Usage: measure.py BUILD_DIR [--baseline OTHER_BUILD_DIR] [--only PART,...] [--runs N]

drags: the frame cost while one point is dragged, over point counts, polylines, multisampling,
cores and the dragged point's place, this build next to the baseline's.
layer: a frame drawn over a kept layer against the same frame drawn whole, and a layer built,
over frame sizes and shares of primitives left out: where the layer starts to pay.
dragstart: when the first frames of a drag show, from the press, this build next to the
baseline's.
input: how soon a click that appends a point and a Delete show, and their CPU, this build next
to the baseline's.
"""

import argparse
import contextlib
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "window"))
from xsession import Xvfb, connect, end_process  # noqa: E402
from Xlib import X  # noqa: E402  (after xsession, which finds Debian's python3-xlib)
from Xlib.ext import damage, xtest  # noqa: E402

LEVELS = {"none": "0", "product": "6"}  # probe argument: the benchmark's aa argument
IDLE_SECONDS = 10.0
IDLE_RUNS = 3
START_RUNS = 15


def spread(values, unit="", digits=3):
    f = "%%.%df%s" % (digits, unit)
    return "%s (%s to %s)" % (f % statistics.median(values), f % min(values), f % max(values))


def run_benchmarks(xvfb, build, only="^(straight|batched|recorded|unchanged)", repetitions=10):
    out = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
    try:
        subprocess.run([os.path.join(build, "bench", "frame_bench"),
                        "--benchmark_filter=" + only,
                        "--benchmark_repetitions=%d" % repetitions,
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_out_format=json", "--benchmark_out=" + out],
                       env=xvfb.env, check=True, stdout=subprocess.DEVNULL, timeout=3000)
        with open(out) as f:
            report = json.load(f)
    finally:
        os.unlink(out)
    print("machine: %s, %d cores, %s" % (machine(), report["context"]["num_cpus"],
                                         gl_renderer(xvfb)))
    runs = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b)
    return runs


def machine():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return "unknown CPU"


def gl_renderer(xvfb):
    out = xvfb.run("sh", "-c", "command -v glxinfo >/dev/null && glxinfo -B | "
                   "grep 'OpenGL renderer' || echo 'Mesa llvmpipe'", check=False)
    return out.strip().replace("OpenGL renderer string: ", "")


def times(runs, name):
    return [b["real_time"] for b in runs[name]]


def report_frames(runs):
    print("\nframe: drawFrame + flush + glFinish, 512 x 512, ms, median (min to max) of 10")
    for picture in ("", "Steep"):
        for aa, label in (("6", "granted multisampling"), ("0", "no multisampling")):
            title = "right-angle zigzag" if picture == "" else "steep zigzag"
            print("  %s, %s:" % (title, label))
            for points in (10, 100, 1000):
                key = "/points:%d/aa:%s/min_time:0.500/real_time" % (points, aa)
                s = times(runs, "straight" + picture + key)
                b = times(runs, "batched" + picture + key)
                print("    %4d points: one call a row %s, batched %s, ratio %.2f" % (
                    points, spread(s, digits=2), spread(b, digits=2),
                    statistics.median(s) / statistics.median(b)))
                if picture == "":
                    r = times(runs, "recorded" + key)
                    print("                 batched through the frame record %s, ratio to "
                          "batched %.3f" % (spread(r, digits=2),
                                            statistics.median(r) / statistics.median(b)))
    print("\nunchanged frame: drawFrame recorded and compared with the frame on screen, ms, "
          "median (min to max) of 10")
    for points in (0, 20, 100, 1000):
        key = "unchanged/points:%d/aa:0/min_time:0.500/real_time" % points
        print("    %4d points: %s" % (points, spread(times(runs, key), digits=4)))


LAYER_SIZES = (50, 100, 200, 300, 500, 700, 1000, 2000)
LAYER_SHARES = (1, 10, 25, 50, 75)


def report_layer(runs, repetitions):
    print("\nkept layer: process CPU ms per frame (glFinish at its end), median (min to max) of %d, "
          "interleaved; over / whole and built / whole are ratios of medians, of CPU and of wall "
          "time" % repetitions)
    for aa, label in (("6", "granted multisampling"), ("0", "no multisampling")):
        print("  %s:" % label)
        print("    primitives  left out  whole            over the layer   over/whole  "
              "built/whole  wall: over/whole  built/whole")
        for size in LAYER_SIZES:
            for share in LAYER_SHARES:
                key = "/primitives:%d/left_out_percent:%d/aa:%s/min_time:0.100/real_time" % (
                    size, share, aa)
                cpu = {way: [b["process_cpu_ms"] for b in runs["keptLayer" + way + key]]
                       for way in ("Whole", "Over", "Built")}
                wall = {way: statistics.median(times(runs, "keptLayer" + way + key))
                        for way in ("Whole", "Over", "Built")}
                whole = statistics.median(cpu["Whole"])
                print("    %10d  %7d%%  %-15s  %-15s  %10.2f  %11.2f  %16.2f  %11.2f" % (
                    size, share, spread(cpu["Whole"], digits=2), spread(cpu["Over"], digits=2),
                    statistics.median(cpu["Over"]) / whole,
                    statistics.median(cpu["Built"]) / whole,
                    wall["Over"] / wall["Whole"], wall["Built"] / wall["Whole"]))


def cpu_seconds(pid):
    """CPU time of the whole process, all its threads."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def probe(xvfb, path, level, points, extra=(), cores=None):
    """The probe; with cores = 2, pinned to the first two and llvmpipe told to use two threads."""
    env = dict(xvfb.env)
    command = [path, level, str(points)] + list(extra)
    if cores is not None:
        command = ["taskset", "-c", ",".join(str(c) for c in range(cores))] + command
        env["LP_NUM_THREADS"] = str(cores)
    return subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)


def first_swap(proc):
    line = proc.stdout.readline()
    if not line.startswith("first swap"):
        raise RuntimeError("the probe reported no frame")
    return float(line.split()[2])


def loop_line(proc):
    """The probe's next 60-frame report as a dict: frames, swaps, frame_cpu, thread_cpu and at
    (the monotonic clock). A probe that presents every frame reports no swaps of their own."""
    line = proc.stdout.readline()
    if not line.startswith("frames"):
        raise RuntimeError("the probe stopped reporting frames")
    f = line.split()
    report = {f[i]: float(f[i + 1]) for i in range(0, len(f) - 1, 2)}
    report.setdefault("swaps", report["frames"])
    return report


def measured_run(xvfb, path, level, points, extra=(), during=None, seconds=None, cores=None):
    """Process CPU share, frames and swaps a second, the window thread's share and its CPU ms a
    frame, over IDLE_SECONDS (or seconds) from 2 s after the first swap. during(proc) starts
    what runs meanwhile (input) and returns a process to end afterwards, or None."""
    seconds = seconds or IDLE_SECONDS
    proc = probe(xvfb, path, level, points, extra, cores)
    helper = None
    try:
        t0 = first_swap(proc) + 2.0  # past start-up
        if during is not None:
            helper = during()
        while True:
            r0 = loop_line(proc)
            if r0["at"] >= t0:
                break
        p0 = cpu_seconds(proc.pid)
        while True:
            r1 = loop_line(proc)
            if r1["at"] >= r0["at"] + seconds:
                break
        p1 = cpu_seconds(proc.pid)
    finally:
        if helper is not None:
            end_process(helper)
            # Input ended midway leaves its button held in the server, and a press of a button
            # already down is no press: the next run would drag nothing.
            xvfb.run("xdotool", "mouseup", "1", check=False)
        end_process(proc)
    span = r1["at"] - r0["at"]
    frames = r1["frames"] - r0["frames"]
    return {"process": (p1 - p0) / span, "rate": frames / span,
            "swaps": (r1["swaps"] - r0["swaps"]) / span,
            "thread": (r1["thread_cpu"] - r0["thread_cpu"]) / span,
            "frame_ms": 1000 * (r1["frame_cpu"] - r0["frame_cpu"]) / frames,
            "cpu_per_swap_ms": 1000 * (p1 - p0) / max(r1["swaps"] - r0["swaps"], 1)}


def variants(build, baseline):
    """The frame loop as it is, the same presenting every frame, and a baseline build's."""
    path = os.path.join(build, "bench", "launch_probe")
    out = [("quiet", path, ()), ("every frame", path, ("every-frame",))]
    if baseline:
        out.append(("baseline", os.path.join(baseline, "bench", "launch_probe"), ()))
    return out


def after_and_before(build, baseline):
    """The probes compared run by run: this build's ("after") and the baseline's ("before")."""
    kinds = [("after", os.path.join(build, "bench", "launch_probe"))]
    if baseline:
        kinds.append(("before", os.path.join(baseline, "bench", "launch_probe")))
    return kinds


def in_turn(kinds, run):
    """kinds in the order of run: rotated by one each run, so that none always goes first."""
    return kinds[run % len(kinds):] + kinds[:run % len(kinds)]


def compare(xvfb, configs, kinds, runs, during=None):
    """Every config with every kind, the kinds interleaved and their order rotated run by run."""
    results = {}
    for r in range(runs):
        for level, points in configs:
            for name, path, extra in in_turn(kinds, r):
                got = measured_run(xvfb, path, level, points, extra,
                                   during and (lambda: during(xvfb)))
                results.setdefault((level, points, name), []).append(got)
    return results


def print_compared(results, configs, kinds):
    for level, points in configs:
        print("  %-7s %3d points:" % (level, points))
        quiet = statistics.median(r["process"] for r in results[(level, points, "quiet")])
        for name, _, _ in kinds:
            rs = results[(level, points, name)]
            process = [r["process"] for r in rs]
            ratio = statistics.median(process) / quiet if quiet > 0 else float("inf")
            print("    %-12s process %s (x%.1f of quiet), %s frames and %s swaps a second, "
                  "window thread %s, %s ms of it a frame" % (
                      name, spread(process, digits=4), ratio,
                      spread([r["rate"] for r in rs], digits=1),
                      spread([r["swaps"] for r in rs], digits=1),
                      spread([r["thread"] for r in rs], digits=4),
                      spread([r["frame_ms"] for r in rs], digits=3)))


def report_idle(xvfb, build, baseline, points=None):
    print("\nidle tool over %.0f s, share of one core, median (min to max) of %d, interleaved. "
          "Process: all threads, the driver's rasterizer threads included. Window thread: its "
          "own CPU, and of it the ms a frame from drawFrame to the wait for the next frame. "
          "quiet: as the tool runs; every frame: the same build presenting every frame (a "
          "refresh request in each); baseline: the build given with --baseline" %
          (IDLE_SECONDS, IDLE_RUNS))
    configs = [(level, n) for level in LEVELS for n in (points or (0, 20, 100))]
    kinds = variants(build, baseline)
    print_compared(compare(xvfb, configs, kinds, IDLE_RUNS), configs, kinds)


def drag(xvfb):
    """Holds the first point of the zigzag and drives it round a circle, a move every 60th of a
    second, for longer than the measurement takes."""
    window = xvfb.run("xdotool", "search", "--sync", "--onlyvisible", "--name",
                      "^Quadstrip from polyline$").split()[0]
    steps = int((IDLE_SECONDS + 6.0) * 60)
    moves = []
    for i in range(steps):
        angle = 2 * math.pi * i / 120
        moves += ["mousemove", "--window", window, str(int(150 + 100 * math.cos(angle))),
                  str(int(254 + 100 * math.sin(angle))), "sleep", "0.0167"]
    return subprocess.Popen(["xdotool", "mousemove", "--window", window, "40", "254",
                             "mousedown", "1"] + moves + ["mouseup", "1"], env=xvfb.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def report_drag(xvfb, build, baseline):
    print("\ndragging a point of the 100-point zigzag round a circle, a move a frame, over %.0f s, "
          "share of one core, median (min to max) of %d, interleaved; the variants as above" %
          (IDLE_SECONDS, IDLE_RUNS))
    configs = [(level, 100) for level in LEVELS]
    kinds = variants(build, baseline)
    results = compare(xvfb, configs, kinds, IDLE_RUNS, drag)
    print_compared(results, configs, kinds)
    for level, points in configs:
        if min(r["swaps"] for r in results[(level, points, "quiet")]) < 30:
            raise RuntimeError("a drag moved nothing: the tool presented few frames")


DRAG_SECONDS = 4.0


def point_at(points, index, steep):
    """Where scenes::zigzag / steepZigzag put point index of points, in window pixels."""
    t = index / (points - 1) if points > 1 else 0.5
    amplitude = 200.0 if steep else (432.0 / (points - 1) if points > 1 else 0.0)
    offset = -0.5 * amplitude if index % 2 == 0 else 0.5 * amplitude
    return 40.0 + 432.0 * t, 256.0 + offset


def drag_point(xvfb, x, y, seconds):
    """Presses at (x, y) and drags round a circle of radius 40 through it on the side of the
    window's middle (a move outside the window would end xdotool's chain), a move every 80th of
    a second (more than one a frame, so that every frame moves), for seconds."""
    side = 1 if x < 256 else -1
    window = xvfb.run("xdotool", "search", "--sync", "--onlyvisible", "--name",
                      "^Quadstrip from polyline$").split()[0]
    moves = []
    for i in range(int(seconds * 80)):
        angle = 2 * math.pi * i / 160
        moves += ["mousemove", "--window", window,
                  str(int(round(x + side * 40 * (1 - math.cos(angle))))),
                  str(int(round(y + 40 * math.sin(angle)))), "sleep", "0.0125"]
    return subprocess.Popen(["xdotool", "mousemove", "--window", window, str(int(round(x))),
                             str(int(round(y))), "mousedown", "1"] + moves + ["mouseup", "1"],
                            env=xvfb.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def drag_configs():
    """(points, steep, level, cores, place): the whole grid at the middle point, and the first
    and last points and the sharp turns where they tell most."""
    out = []
    for cores in (None, 2):
        for level in ("product", "none"):
            for points in (100, 1000, 5000):
                out.append((points, False, level, cores, "middle"))
    for place in ("first", "last"):
        for cores in (None, 2):
            out.append((1000, False, "product", cores, place))
    for points in (100, 1000, 5000):
        out.append((points, True, "product", None, "middle"))
    out.append((1000, True, "product", 2, "middle"))
    return out


def report_drags(xvfb, build, baseline, runs, places=None, points=None):
    print("\ndragging one point round a circle, a move every 80th of a second, over %.0f s from "
          "2 s after the first frame; whole-process CPU ms per presented frame (all threads, "
          "llvmpipe's included) and presented frames a second; median (min to max) of %d runs, "
          "this build and the baseline interleaved, their order alternating run by run. "
          "2 cores: taskset -c 0,1 with LP_NUM_THREADS=2" % (DRAG_SECONDS, runs))
    kinds = after_and_before(build, baseline)
    grid = ([(n, False, "product", cores, "middle") for cores in (None, 2) for n in points]
            if points else drag_configs())
    configs = [c for c in grid if places is None or c[4] in places]

    def dragged(path, points, steep, level, cores, place):
        index = {"first": 0, "middle": points // 2, "last": points - 1}[place]
        x, y = point_at(points, index, steep)
        return measured_run(xvfb, path, level, points, ("steep",) if steep else (),
                            lambda: drag_point(xvfb, x, y, DRAG_SECONDS + 30.0), DRAG_SECONDS,
                            cores)

    results = interleaved(kinds, configs, runs, dragged)
    for config in configs:
        if min(r["swaps"] for r in results[(config, "after")]) == 0:
            raise RuntimeError("a drag moved nothing in %s" % (config,))
    for config in configs:
        points, steep, level, cores, place = config
        line = "  %4d points %-6s %-7s %-8s %-6s:" % (
            points, "sharp" if steep else "zigzag", level, "2 cores" if cores else "15 cores",
            place)
        medians = {}
        for name, _ in kinds:
            rs = results[(config, name)]
            cpu = [x["cpu_per_swap_ms"] for x in rs]
            medians[name] = statistics.median(cpu)
            line += " %s %s ms, %s fps;" % (name, spread(cpu, digits=1),
                                            spread([x["swaps"] for x in rs], digits=1))
        if "before" in medians and medians["after"] > 0:
            line += " before / after %.1f" % (medians["before"] / medians["after"])
        print(line)
        sys.stdout.flush()


START_FRAMES = 3
# Reports of one swap arrive together; the next frame comes at least a few ms later.
SAME_FRAME_S = 0.003


@contextlib.contextmanager
def watched_tool(xvfb, path, points, cores):
    """The probe with points, from 2 s after its first frame: (proc, conn, origin), conn a
    connection of our own with a DAMAGE report on the tool's window, origin the window's place
    on the screen. Ends both, whatever happens."""
    proc = probe(xvfb, path, "product", points, (), cores)
    conn = None
    try:
        settle = first_swap(proc) + 2.0
        while time.monotonic() < settle:
            time.sleep(0.05)
        conn = connect(xvfb.display)
        window = conn.create_resource_object("window", int(xvfb.run(
            "xdotool", "search", "--sync", "--onlyvisible", "--name",
            "^Quadstrip from polyline$").split()[0]))
        origin = conn.screen().root.translate_coords(window, 0, 0)
        conn.damage_query_version()
        report = window.damage_create(damage.DamageReportRawRectangles)
        yield proc, conn, origin
        conn.damage_destroy(report)
        conn.sync()
    finally:
        if conn is not None:
            conn.close()
        end_process(proc)


def interleaved(kinds, configs, runs, measure):
    """{(config, name): [measure(path, *config) of each run]}: every config with every kind, the
    kinds' order rotated run by run."""
    results = {}
    for r in range(runs):
        for config in configs:
            for name, path in in_turn(kinds, r):
                results.setdefault((config, name), []).append(measure(path, *config))
    return results


def drain(conn):
    """Drops the events that have come, so that only later ones are read."""
    while conn.pending_events():
        conn.next_event()


def next_frame(conn, since, timeout=30.0):
    """Seconds from since to the first DAMAGE report after it, or None within timeout."""
    while time.monotonic() < since + timeout:
        while conn.pending_events():
            if conn.next_event().type == conn.extension_event.DamageNotify:
                return time.monotonic() - since
        time.sleep(0.0005)
    return None


def drag_start(xvfb, path, points, cores):
    """Seconds from the press on the middle point of the zigzag to each of the first
    START_FRAMES frames that show, while the pointer moves on every 80th of a second as in
    drag_point. A frame shows when X's DAMAGE extension reports the window changed."""
    with watched_tool(xvfb, path, points, cores) as (_, conn, origin):
        x, y = point_at(points, points // 2, False)
        x, y = origin.x + int(round(x)), origin.y + int(round(y))
        xtest.fake_input(conn, X.MotionNotify, x=x, y=y)
        conn.sync()
        time.sleep(0.3)
        drain(conn)
        pressed = time.monotonic()
        xtest.fake_input(conn, X.ButtonPress, 1)
        conn.flush()
        shown, step, last = [], 1, 0.0
        while len(shown) < START_FRAMES and time.monotonic() < pressed + 30.0:
            now = time.monotonic()
            if now >= pressed + step / 80.0:
                angle = 2 * math.pi * step / 160
                xtest.fake_input(conn, X.MotionNotify,
                                 x=int(round(x - 40 * (1 - math.cos(angle)))),
                                 y=int(round(y + 40 * math.sin(angle))))
                conn.flush()
                step += 1
            while conn.pending_events():
                if conn.next_event().type == conn.extension_event.DamageNotify:
                    at = time.monotonic()
                    if at - last > SAME_FRAME_S:
                        shown.append(at - pressed)
                    last = at
            time.sleep(0.0005)
        xtest.fake_input(conn, X.ButtonRelease, 1)
    if len(shown) < START_FRAMES:
        raise RuntimeError("the drag showed %d frames in 30 s" % len(shown))
    return shown


def report_drag_start(xvfb, build, baseline, runs, points=None):
    print("\nthe start of a drag: ms from the press on the middle point of the zigzag to each of "
          "the first %d frames shown (X DAMAGE reports), the pointer moving every 80th of a "
          "second; product level; median (min to max) of %d runs, this build and the baseline "
          "interleaved, their order alternating run by run. 2 cores: taskset -c 0,1 with "
          "LP_NUM_THREADS=2" % (START_FRAMES, runs))
    kinds = after_and_before(build, baseline)
    configs = [(n, cores) for cores in (2, None) for n in (points or (100, 1000, 5000))]
    results = interleaved(kinds, configs, runs,
                          lambda path, n, cores: drag_start(xvfb, path, n, cores))
    for points, cores in configs:
        line = "  %4d points %-8s:" % (points, "2 cores" if cores else "all cores")
        for name, _ in kinds:
            rs = results[((points, cores), name)]
            line += " %s %s;" % (name, ", ".join(
                spread([1000 * r[i] for r in rs], digits=0) for i in range(START_FRAMES)))
        print(line)
        sys.stdout.flush()


INPUTS = 12
# Between two inputs: long enough for the frame of the first to be drawn at 20,000 points.
INPUT_GAP_S = 0.6


def input_latency(xvfb, path, points, cores):
    """Latency from a click that appends a point, and from the Delete that takes it away again,
    to the frame that shows each (X DAMAGE reports), INPUTS of each in turn, INPUT_GAP_S apart;
    and the process's CPU from each input to its frame. The clicks land in the empty half above
    the zigzag, each at a place of its own."""
    with watched_tool(xvfb, path, points, cores) as (proc, conn, origin):
        delete = conn.keysym_to_keycode(0xFFFF)  # XK_Delete
        clicks, deletes, cpu = [], [], []
        for k in range(INPUTS):
            xtest.fake_input(conn, X.MotionNotify,
                             x=origin.x + 60 + 30 * k, y=origin.y + 80 + 5 * k)
            conn.sync()
            time.sleep(INPUT_GAP_S)
            drain(conn)
            for kind, record in ((X.ButtonPress, clicks), (X.KeyPress, deletes)):
                cpu0 = cpu_seconds(proc.pid)
                at = time.monotonic()
                xtest.fake_input(conn, kind, 1 if kind == X.ButtonPress else delete)
                xtest.fake_input(conn, kind + 1, 1 if kind == X.ButtonPress else delete)
                conn.flush()
                record.append(next_frame(conn, at))
                if record[-1] is None:
                    raise RuntimeError("an input showed no frame in 30 s")
                cpu.append(cpu_seconds(proc.pid) - cpu0)
                time.sleep(INPUT_GAP_S)
                drain(conn)
    return clicks, deletes, cpu


def report_input(xvfb, build, baseline, runs, points=None):
    print("\na click that appends a point and the Delete that removes it: ms from the input to the "
          "frame that shows it (X DAMAGE reports) and the process's CPU ms from the input to that "
          "frame: the first of each kind, and the median (min to max) of the %d after it, pooled "
          "over %d runs; %.1f s between inputs; product level; this build and the baseline "
          "interleaved, their order alternating run by run. 2 cores: taskset -c 0,1 with "
          "LP_NUM_THREADS=2" % (INPUTS - 1, runs, INPUT_GAP_S))
    kinds = after_and_before(build, baseline)
    configs = [(n, cores) for cores in (None, 2) for n in (points or (100, 5000, 20000))]
    results = interleaved(kinds, configs, runs,
                          lambda path, n, cores: input_latency(xvfb, path, n, cores))
    for points, cores in configs:
        print("  %5d points, %s:" % (points, "2 cores" if cores else "all cores"))
        for name, _ in kinds:
            rs = results[((points, cores), name)]
            line = "    %-6s" % name
            for i, what in ((0, "click"), (1, "Delete")):
                shown = [[1000 * t for t in r[i]] for r in rs]
                cpu = [[1000 * c for c in r[2][i::2]] for r in rs]
                line += " %s first %s ms (CPU %s), later %s ms (CPU %s);" % (
                    what, spread([t[0] for t in shown], digits=0),
                    spread([c[0] for c in cpu], digits=0),
                    spread([t for ts in shown for t in ts[1:]], digits=0),
                    spread([c for cs in cpu for c in cs[1:]], digits=0))
            print(line)
            sys.stdout.flush()


def report_start(xvfb, build):
    print("\nstart-up: exec to the first frame swapped, s, median (min to max) of %d" %
          START_RUNS)
    for level in LEVELS:
        spans = []
        for _ in range(START_RUNS):
            t0 = time.monotonic()
            proc = probe(xvfb, os.path.join(build, "bench", "launch_probe"), level, 0)
            try:
                spans.append(first_swap(proc) - t0)
            finally:
                end_process(proc)
        print("  %-7s %s" % (level, spread(spans)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--baseline", help="another build directory with the benchmarks, whose "
                        "launch_probe is measured next to this one's")
    parser.add_argument("--only", help="comma-separated parts: frames, idle, drag, drags, start, "
                        "layer, dragstart, input")
    parser.add_argument("--runs", type=int, default=3,
                        help="runs of each drags, layer, dragstart and input configuration")
    parser.add_argument("--places", help="drags: only these dragged points (first,middle,last)")
    parser.add_argument("--points", help="idle, drags, dragstart, input: these point counts "
                        "(comma-separated) instead of each part's own; drags: the middle point "
                        "of the zigzag at 4x on all and on 2 cores")
    args = parser.parse_args()
    points = [int(n) for n in args.points.split(",")] if args.points else None
    build = os.path.abspath(args.build)
    baseline = args.baseline and os.path.abspath(args.baseline)
    parts = (args.only.split(",") if args.only
             else ["frames", "idle", "drag", "drags", "start", "layer"])
    xvfb = Xvfb()
    try:
        if "frames" in parts:
            report_frames(run_benchmarks(xvfb, build))
        if "idle" in parts:
            report_idle(xvfb, build, baseline, points)
        if "drag" in parts:
            report_drag(xvfb, build, baseline)
        if "drags" in parts:
            report_drags(xvfb, build, baseline, args.runs,
                         args.places.split(",") if args.places else None, points)
        if "start" in parts:
            report_start(xvfb, build)
        if "layer" in parts:
            report_layer(run_benchmarks(xvfb, build, "^keptLayer", args.runs), args.runs)
        if "dragstart" in parts:
            report_drag_start(xvfb, build, baseline, args.runs, points)
        if "input" in parts:
            report_input(xvfb, build, baseline, args.runs, points)
    finally:
        xvfb.close()


if __name__ == "__main__":
    main()
