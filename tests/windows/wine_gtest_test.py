"""wine_gtest.py passes a GoogleTest program only if it ran under Wine and all its tests passed:
a program that Wine cannot start, or that runs no test, fails.

Usage: wine_gtest_test.py PREFIX GTEST_PROGRAM
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX = PROGRAM = None


def run_wine_gtest(program, *args):
    return subprocess.run([sys.executable, os.path.join(HERE, "wine_gtest.py"), PREFIX, program,
                           *args], capture_output=True, text=True, timeout=300)


class WineGtestTest(unittest.TestCase):
    def test_verdicts(self):
        scratch = tempfile.mkdtemp(prefix="kelpwise-wine-gtest-")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        truncated = os.path.join(scratch, "truncated.exe")
        with open(PROGRAM, "rb") as whole, open(truncated, "wb") as part:
            part.write(whole.read(4096))
        not_windows = os.path.join(scratch, "not_windows.exe")
        shutil.copy(sys.executable, not_windows)
        cases = [
            ("the program itself", PROGRAM, [], 0),
            ("a program Wine cannot load", truncated, [], 1),
            # Wine hands a Linux program to Linux, and returns its 0.
            ("a Linux program exiting 0", not_windows, ["-c", "pass"], 1),
            # GoogleTest itself returns 0 when no test matches.
            ("no test run", PROGRAM, ["--gtest_filter=NoSuchTest.*"], 1),
        ]
        for name, program, args, expected in cases:
            with self.subTest(name):
                run = run_wine_gtest(program, *args)
                self.assertEqual(run.returncode, expected, run.stdout + run.stderr)


if __name__ == "__main__":
    PREFIX, PROGRAM = sys.argv[1], os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
