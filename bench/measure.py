"""Measures the tool on a private Xvfb display and prints each figure as median (min to max) with
the ratios docs/performance.md gives: the machine sets the times, the design sets the ratios.

Usage: measure.py BUILD_DIR [--baseline OTHER_BUILD_DIR] [--only PART,...] [--runs N]

frames: a whole frame drawn batched against every line and disc drawn on its own (frame_bench).
idle: the CPU of the idle tool against the same tool presenting every frame.
drags: the CPU of a presented frame while a point is dragged, at 20,000 points against 100.
input: from a click that appends a point, and from the Delete that removes it, to the frame that
shows it, at 20,000 points against 100.
start: from exec to the first frame, with 4x multisampling and without.

"2 cores": the probe pinned with taskset to the first two, llvmpipe told to use two threads.
With --baseline, the probes of the other build run interleaved with this one's, their order
turned run by run, for comparing a change on a shared machine.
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

TITLE = "^Quadstrip from polyline$"
SETTLE_S = 2.0  # past start-up, before anything is measured
IDLE_S = 10.0
DRAG_S = 4.0
INPUTS = 8
INPUT_GAP_S = 0.6  # long enough for a whole frame of 20,000 points between two inputs
START_RUNS = 15
CORES = [("all cores", None), ("2 cores", 2)]


def spread(values, digits=1):
    f = "%%.%df" % digits
    return "%s (%s to %s)" % (f % statistics.median(values), f % min(values), f % max(values))


def ratio(a, b):
    return "%.2f" % (statistics.median(a) / statistics.median(b))


def cpu_seconds(pid):
    """CPU time of the whole process, all its threads (llvmpipe's included)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def probe(xvfb, path, level, points, extra=(), cores=None):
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


def report_line(proc):
    """The probe's next 60-frame report: frames, swaps (every frame when it presents every
    frame) and at (the monotonic clock)."""
    line = proc.stdout.readline()
    if not line.startswith("frames"):
        raise RuntimeError("the probe stopped reporting frames")
    f = line.split()
    report = {f[i]: float(f[i + 1]) for i in range(0, len(f) - 1, 2)}
    report.setdefault("swaps", report["frames"])
    return report


def window_of(xvfb):
    return xvfb.run("xdotool", "search", "--sync", "--onlyvisible", "--name", TITLE).split()[0]


def cpu_run(xvfb, path, level, points, seconds, extra=(), cores=None, during=None):
    """{share, swaps, ms_per_swap}: the process's share of one core, its presented frames a
    second and its CPU ms a presented frame over seconds, from SETTLE_S after its first frame;
    during() starts input meanwhile and returns its process."""
    proc = probe(xvfb, path, level, points, extra, cores)
    helper = None
    try:
        settled = first_swap(proc) + SETTLE_S
        if during is not None:
            helper = during()
        r0 = report_line(proc)
        while r0["at"] < settled:
            r0 = report_line(proc)
        p0 = cpu_seconds(proc.pid)
        r1 = report_line(proc)
        while r1["at"] < r0["at"] + seconds:
            r1 = report_line(proc)
        p1 = cpu_seconds(proc.pid)
    finally:
        if helper is not None:
            end_process(helper)
            # A button left held in the server would make the next run's press no press.
            xvfb.run("xdotool", "mouseup", "1", check=False)
        end_process(proc)
    span, swaps = r1["at"] - r0["at"], r1["swaps"] - r0["swaps"]
    return {"share": (p1 - p0) / span, "swaps": swaps / span,
            "ms_per_swap": 1000 * (p1 - p0) / max(swaps, 1)}


def builds(build, baseline):
    kinds = [("this build", os.path.join(build, "bench", "launch_probe"))]
    if baseline:
        kinds.append(("baseline", os.path.join(baseline, "bench", "launch_probe")))
    return kinds


def interleaved(kinds, configs, runs, measure):
    """{(config, kind): [measure(path, *config) run by run]}, the kinds' order turned each run so
    that none always goes first."""
    results = {}
    for r in range(runs):
        for config in configs:
            for name, path in kinds[r % len(kinds):] + kinds[:r % len(kinds)]:
                results.setdefault((config, name), []).append(measure(path, *config))
    return results


def report_frames(xvfb, build, repetitions=10):
    out = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
    try:
        subprocess.run([os.path.join(build, "bench", "frame_bench"),
                        "--benchmark_filter=^(straight|batched)/",
                        "--benchmark_repetitions=%d" % repetitions,
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_out_format=json", "--benchmark_out=" + out],
                       env=xvfb.env, check=True, stdout=subprocess.DEVNULL, timeout=3000)
        with open(out) as f:
            report = json.load(f)
    finally:
        os.unlink(out)
    runs = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "iteration":
            runs.setdefault(b["run_name"], []).append(b["real_time"])
    print("\nwhole frame of the zigzag, drawFrame to glFinish, 512 x 512, ms of %d:" % repetitions)
    for aa, label in (("6", "4x"), ("0", "no multisampling")):
        for points in (100, 1000):
            key = "/points:%d/aa:%s/min_time:0.500/real_time" % (points, aa)
            s, b = runs["straight" + key], runs["batched" + key]
            print("  %-16s %4d points: each on its own %s, batched %s; each on its own / batched "
                  "%s" % (label, points, spread(s, 2), spread(b, 2), ratio(s, b)))


def report_idle(xvfb, kinds, runs):
    print("\nidle over %.0f s, share of one core, 4x, %d runs:" % (IDLE_S, runs))
    configs = [(points, every) for points in (0, 100) for every in (False, True)]
    results = interleaved(kinds, configs, runs, lambda path, points, every: cpu_run(
        xvfb, path, "product", points, IDLE_S, ("every-frame",) if every else ()))
    for name, _ in kinds:
        for points in (0, 100):
            quiet = [r["share"] for r in results[((points, False), name)]]
            every = [r["share"] for r in results[((points, True), name)]]
            print("  %s, %3d points: as it runs %s, presenting every frame %s; every frame / as "
                  "it runs %s" % (name, points, spread(quiet, 4), spread(every, 4),
                                   ratio(every, quiet)))


def drag_round(xvfb, x, y, seconds):
    """Presses at (x, y) and drags round a circle of radius 40 through it, toward the window's
    middle, a move every 80th of a second (so that every frame moves), for seconds."""
    side = 1 if x < 256 else -1
    window = window_of(xvfb)
    moves = []
    for i in range(int(seconds * 80)):
        angle = 2 * math.pi * i / 160
        moves += ["mousemove", "--window", window,
                  str(round(x + side * 40 * (1 - math.cos(angle)))),
                  str(round(y + 40 * math.sin(angle))), "sleep", "0.0125"]
    return subprocess.Popen(["xdotool", "mousemove", "--window", window, str(round(x)),
                             str(round(y)), "mousedown", "1"] + moves + ["mouseup", "1"],
                            env=xvfb.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def middle_point(points):
    """Where scenes::zigzag puts its middle point, in window pixels."""
    index = points // 2
    amplitude = 432.0 / (points - 1)
    return 40.0 + 432.0 * index / (points - 1), 256.0 + (0.5 if index % 2 else -0.5) * amplitude


def report_drags(xvfb, kinds, runs):
    print("\ndragging the middle point of the zigzag over %.0f s, 4x, %d runs: CPU ms of the "
          "whole process a presented frame, presented frames a second:" % (DRAG_S, runs))
    configs = [(points, cores) for _, cores in CORES for points in (100, 20000)]

    def dragged(path, points, cores):
        x, y = middle_point(points)
        return cpu_run(xvfb, path, "product", points, DRAG_S, cores=cores,
                       during=lambda: drag_round(xvfb, x, y, DRAG_S + 30.0))

    results = interleaved(kinds, configs, runs, dragged)
    for name, _ in kinds:
        for label, cores in CORES:
            ms = {n: [r["ms_per_swap"] for r in results[((n, cores), name)]] for n in (100, 20000)}
            fps = [r["swaps"] for r in results[((20000, cores), name)]]
            if min(fps) == 0:
                raise RuntimeError("a drag presented no frame")
            print("  %s, %s: 100 points %s ms, 20,000 points %s ms at %s fps; 20,000 / 100 %s"
                  % (name, label, spread(ms[100]), spread(ms[20000]), spread(fps),
                     ratio(ms[20000], ms[100])))


@contextlib.contextmanager
def watched(xvfb, path, points, cores):
    """The probe with points, settled: (conn, origin), conn a connection of our own with a DAMAGE
    report on the tool's window, origin the window's place on the screen."""
    proc = probe(xvfb, path, "product", points, (), cores)
    conn = None
    try:
        settled = first_swap(proc) + SETTLE_S
        while time.monotonic() < settled:
            time.sleep(0.05)
        conn = connect(xvfb.display)
        window = conn.create_resource_object("window", int(window_of(xvfb)))
        conn.damage_query_version()
        window.damage_create(damage.DamageReportRawRectangles)
        yield conn, conn.screen().root.translate_coords(window, 0, 0)
    finally:
        if conn is not None:
            conn.close()
        end_process(proc)


def next_frame(conn, since, timeout=30.0):
    """Seconds from since to the first DAMAGE report after it."""
    while time.monotonic() < since + timeout:
        while conn.pending_events():
            if conn.next_event().type == conn.extension_event.DamageNotify:
                return time.monotonic() - since
        time.sleep(0.0005)
    raise RuntimeError("an input showed no frame in %.0f s" % timeout)


def settle_and_drain(conn):
    time.sleep(INPUT_GAP_S)
    while conn.pending_events():
        conn.next_event()


def input_latency(xvfb, path, points, cores):
    """Seconds from each of INPUTS clicks in the empty half above the zigzag, and from the Delete
    after each, to the frame that shows it: ([clicks], [deletes])."""
    with watched(xvfb, path, points, cores) as (conn, origin):
        delete = conn.keysym_to_keycode(0xFFFF)  # XK_Delete
        clicks, deletes = [], []
        for k in range(INPUTS):
            xtest.fake_input(conn, X.MotionNotify, x=origin.x + 60 + 30 * k,
                             y=origin.y + 80 + 5 * k)
            conn.sync()
            settle_and_drain(conn)
            for kind, detail, shown in ((X.ButtonPress, 1, clicks),
                                        (X.KeyPress, delete, deletes)):
                at = time.monotonic()
                xtest.fake_input(conn, kind, detail)
                xtest.fake_input(conn, kind + 1, detail)  # the release
                conn.flush()
                shown.append(next_frame(conn, at))
                settle_and_drain(conn)
    return clicks, deletes


def report_input(xvfb, kinds, runs):
    print("\nfrom the input to the frame that shows it (X DAMAGE), 4x, ms: the first after the "
          "start, then the later ones pooled over %d runs:" % runs)
    configs = [(points, cores) for _, cores in CORES for points in (100, 20000)]
    results = interleaved(kinds, configs, runs, lambda path, points, cores: input_latency(
        xvfb, path, points, cores))
    for name, _ in kinds:
        for label, cores in CORES:
            for i, what in ((0, "click"), (1, "Delete")):
                shown = {n: [[1000 * t for t in r[i]] for r in results[((n, cores), name)]]
                         for n in (100, 20000)}
                later = {n: [t for ts in shown[n] for t in ts[1:]] for n in shown}
                print("  %s, %s, %-6s: 100 points first %s, later %s; 20,000 points first %s, "
                      "later %s; later, 20,000 / 100 %s" % (
                          name, label, what, spread([t[0] for t in shown[100]], 0),
                          spread(later[100], 0), spread([t[0] for t in shown[20000]], 0),
                          spread(later[20000], 0), ratio(later[20000], later[100])))


def report_start(xvfb, build):
    print("\nfrom exec to the first frame, ms, %d runs:" % START_RUNS)
    spans = {}
    for level in ("none", "product"):
        spans[level] = []
        for _ in range(START_RUNS):
            t0 = time.monotonic()
            proc = probe(xvfb, os.path.join(build, "bench", "launch_probe"), level, 0)
            try:
                spans[level].append(1000 * (first_swap(proc) - t0))
            finally:
                end_process(proc)
    print("  no multisampling %s, 4x %s; 4x / none %s" % (
        spread(spans["none"], 0), spread(spans["product"], 0),
        ratio(spans["product"], spans["none"])))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--baseline", help="another build with the benchmarks, measured "
                        "interleaved with this one in idle, drags and input")
    parser.add_argument("--only", help="comma-separated parts: frames, idle, drags, input, start")
    parser.add_argument("--runs", type=int, default=3, help="runs of idle, drags and input")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    kinds = builds(build, args.baseline and os.path.abspath(args.baseline))
    parts = args.only.split(",") if args.only else ["frames", "idle", "drags", "input", "start"]
    xvfb = Xvfb()
    try:
        print("machine: %d cores, %s" % (os.cpu_count(), xvfb.run(
            "sh", "-c", "glxinfo -B 2>/dev/null | grep 'OpenGL renderer' || true").strip()))
        for part in parts:
            sys.stdout.flush()
            if part == "frames":
                report_frames(xvfb, build)
            elif part == "idle":
                report_idle(xvfb, kinds, args.runs)
            elif part == "drags":
                report_drags(xvfb, kinds, args.runs)
            elif part == "input":
                report_input(xvfb, kinds, args.runs)
            elif part == "start":
                report_start(xvfb, build)
            else:
                parser.error("no part %r" % part)
    finally:
        xvfb.close()


if __name__ == "__main__":
    main()
