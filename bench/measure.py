"""Runs the frame benchmarks, the idle-loop and the start-up measurements on a private Xvfb
display and prints every figure as median (min to max).

Usage: measure.py BUILD_DIR
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "window"))
from xsession import Xvfb, end_process  # noqa: E402

LEVELS = {"none": "0", "product": "6"}  # probe argument: the benchmark's aa argument
IDLE_SECONDS = 10.0
IDLE_RUNS = 3
START_RUNS = 15


def spread(values, unit="", digits=3):
    f = "%%.%df%s" % (digits, unit)
    return "%s (%s to %s)" % (f % statistics.median(values), f % min(values), f % max(values))


def run_benchmarks(xvfb, build):
    out = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
    try:
        subprocess.run([os.path.join(build, "bench", "frame_bench"),
                        "--benchmark_repetitions=10",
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


def cpu_per_frame(runs, name, counter):
    return statistics.median(b[counter] for b in runs[name])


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


def cpu_seconds(pid):
    """CPU time of the whole process, all its threads."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def probe(xvfb, build, level, points):
    return subprocess.Popen([os.path.join(build, "bench", "launch_probe"), level, str(points)],
                            env=xvfb.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)


def first_swap(proc):
    line = proc.stdout.readline()
    if not line.startswith("first swap"):
        raise RuntimeError("the probe reported no frame")
    return float(line.split()[2])


def loop_line(proc):
    """The probe's next 60-frame report: frames, frame CPU, thread CPU, monotonic clock."""
    line = proc.stdout.readline()
    if not line.startswith("frames"):
        raise RuntimeError("the probe stopped reporting frames")
    f = line.split()
    return int(f[1]), float(f[3]), float(f[5]), float(f[7])


def report_idle(xvfb, build, runs):
    print("\nidle loop over %.0f s, share of one core, median (min to max) of %d. Process: all "
          "threads, the driver's rasterizer threads included, next to 60 x the frame (drawFrame "
          "+ flush + swap) measured back to back. Loop: the window thread's CPU outside its "
          "frames (from drawFrame to the end of the swap), measured in the idle run itself" %
          (IDLE_SECONDS, IDLE_RUNS))
    for level, aa in LEVELS.items():
        for points in (0, 20):
            process, main, loop, in_frames, rate = [], [], [], [], []
            for _ in range(IDLE_RUNS):
                proc = probe(xvfb, build, level, points)
                try:
                    t0 = first_swap(proc) + 2.0  # past start-up
                    while True:
                        n0, f0, c0, m0 = loop_line(proc)
                        if m0 >= t0:
                            break
                    p0 = cpu_seconds(proc.pid)
                    while True:
                        n1, f1, c1, m1 = loop_line(proc)
                        if m1 >= m0 + IDLE_SECONDS:
                            break
                    p1 = cpu_seconds(proc.pid)
                finally:
                    end_process(proc)
                span = m1 - m0
                process.append((p1 - p0) / span)
                main.append((c1 - c0) / span)
                in_frames.append((f1 - f0) / span)
                loop.append(((c1 - c0) - (f1 - f0)) / span)
                rate.append((n1 - n0) / span)
            name = "batchedSwapped/points:%d/aa:%s/min_time:0.500/real_time" % (points, aa)
            wall = 60 * statistics.median(times(runs, name)) / 1000
            frame_process = 60 * cpu_per_frame(runs, name, "process_cpu_ms") / 1000
            print("  %-7s %2d points: %s frames a second; 60 x frame wall %.3f" % (
                level, points, spread(rate, digits=1), wall))
            print("      process: idle %s, 60 x frame %.3f, beyond %.3f" % (
                spread(process), frame_process, statistics.median(process) - frame_process))
            print("      window thread: idle %s, in frames %s, loop %s" % (
                spread(main), spread(in_frames), spread(loop, digits=4)))


def report_start(xvfb, build):
    print("\nstart-up: exec to the first frame swapped, s, median (min to max) of %d" %
          START_RUNS)
    for level in LEVELS:
        spans = []
        for _ in range(START_RUNS):
            t0 = time.monotonic()
            proc = probe(xvfb, build, level, 0)
            try:
                spans.append(first_swap(proc) - t0)
            finally:
                end_process(proc)
        print("  %-7s %s" % (level, spread(spans)))


def main(build):
    xvfb = Xvfb()
    try:
        runs = run_benchmarks(xvfb, build)
        report_frames(runs)
        report_idle(xvfb, build, runs)
        report_start(xvfb, build)
    finally:
        xvfb.close()


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
