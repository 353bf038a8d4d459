"""Runs one test program on a private Xvfb display, ended by its process id afterwards.

Usage: run_with_xvfb.py PROGRAM [ARGS...]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from xsession import Xvfb  # noqa: E402


def main(argv):
    xvfb = Xvfb()
    try:
        env = dict(xvfb.env)
        # The GL driver keeps allocations until exit; the project's own code is leak-checked
        # in the tests that need no driver.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        return subprocess.run(argv, env=env, timeout=600).returncode
    finally:
        xvfb.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
