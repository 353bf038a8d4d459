"""Renders a representative polyline in the real tool under Xvfb and writes docs/screenshot.png."""

import os
import subprocess
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests", "window"))
from xsession import Tool, Xvfb  # noqa: E402

# Five points: a gentle bend, a sharp turn back and an open end, with both layers on.
POINTS = [(60, 400), (150, 170), (300, 330), (330, 110), (450, 240)]


def main(tool, out):
    xvfb = Xvfb()
    try:
        t = Tool(xvfb, tool)
        try:
            t.key(*["bracketleft"] * 20)  # half width 30 keeps the strip inside the window
            for x, y in POINTS:
                t.click(x, y)
            # Input is handled in order: once the last point's disc shows, so does the rest.
            last_x, last_y = POINTS[-1]
            t.wait_for(lambda p: any(p[last_y + dy][last_x + dx] == (255, 0, 0)
                                     for dx in range(-4, 5) for dy in range(-4, 5)))
            xwd = subprocess.run(["xwd", "-id", t.window, "-silent"], env=xvfb.env, check=True,
                                 capture_output=True).stdout
            os.makedirs(os.path.dirname(out), exist_ok=True)
            subprocess.run(["convert", "xwd:-", "-strip", out], input=xwd, check=True)
            t.key("Escape")
            t.wait_exit()
        finally:
            t.close()
    finally:
        xvfb.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
