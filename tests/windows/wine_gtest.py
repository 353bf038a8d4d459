"""Runs a GoogleTest program built for Windows under Wine, and passes only if it ran and passed.

Wine's exit code alone proves nothing: a program Wine cannot start at all (a missing DLL, say)
may end with a code that a test runner takes for success. So the program's own summary must show
that it ran tests and that all of them passed.

Usage: wine_gtest.py PREFIX PROGRAM [ARGS...]
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine  # noqa: E402

TIMEOUT = 240


def verdict(returncode, output):
    """None if the run passed, else why not."""
    ran = re.search(r"^\[==========\] (\d+) tests? from .* ran\.", output, re.M)
    passed = re.search(r"^\[  PASSED  \] (\d+) tests?\.", output, re.M)
    if returncode != 0:
        return f"exit code {returncode}"
    if not ran or not passed:
        return "no GoogleTest summary: the program did not run its tests"
    if int(ran.group(1)) == 0 or passed.group(1) != ran.group(1):
        return f"{passed.group(1)} of {ran.group(1)} tests passed"
    if re.search(r"^\[  FAILED  \]", output, re.M):
        return "a test failed"
    return None


def main():
    prefix, program = os.path.abspath(sys.argv[1]), sys.argv[2]
    proc = subprocess.Popen(["wine", program, *sys.argv[3:]], env=wine.wine_env(prefix),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, errors="replace")
    try:
        output, _ = proc.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        output, _ = proc.communicate()
        print(output)
        print(f"wine_gtest: {program} did not end within {TIMEOUT} s")
        return 1
    print(output)
    why = verdict(proc.returncode, output)
    if why:
        print(f"wine_gtest: {program} failed under Wine: {why}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
