"""The tool's keys under other keyboard layouts, and the keypad's Delete: the letter keys act by
what they type in the current layout, the bracket keys by where [ and ] are on a US layout.

Usage: keyboard_test.py TOOL
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import Tool, ToolTestCase, Xvfb, run_tests  # noqa: E402

WHITE = (255, 255, 255)
RED = (255, 0, 0)
# X keycodes of keys by their place on a US keyboard, whatever they type.
US_BRACKETLEFT, US_BRACKETRIGHT = 34, 35
KEYPAD_DECIMAL = 91  # types KP_Delete while Num Lock is off, KP_Decimal while it is on

# setxkbmap's arguments; keys, by what they type there, that must do nothing.
LAYOUTS = [
    # The keys at the US c and o places type j and r; [ is typed at the US - place.
    ("Dvorak", ["-layout", "us", "-variant", "dvorak"], ["j", "r", "bracketleft"]),
    # The keys at the US [ and ] places type udiaeresis and plus; [ and ] need AltGr.
    ("German", ["-layout", "de"], ["bracketleft", "bracketright", "y"]),
]


def dark(pixel):
    return max(pixel) < 64


def edge_at_half_width_40(pixels):
    """The top long edge of the segment from (100, 100) to (300, 100), in one column: centred on
    y = 60 at half width 40, on y = 59 or above at any wider half width passed on the way."""
    rows = [y for y in range(40, 75) if dark(pixels[y][200])]
    return bool(rows) and sum(rows) / len(rows) >= 59.5


class LayoutTest(unittest.TestCase):
    def test_letters_by_what_they_type_brackets_by_us_place(self):
        for name, layout, idle_keys in LAYOUTS:
            with self.subTest(name):
                xvfb = Xvfb()
                self.addCleanup(xvfb.close)
                xvfb.run("setxkbmap", *layout)
                t = Tool(xvfb, ToolTestCase.TOOL)
                self.addCleanup(t.close)
                t.click(100, 100)
                t.click(300, 100)
                both = t.wait_for(lambda p: dark(p[50][200]))  # the outline's top edge
                self.assertTrue(dark(both[50][200]) and dark(both[100][200]))

                t.key(*idle_keys)
                t.key("c", "o")  # both layers off: only the discs
                bare = t.wait_for(lambda p: p[100][200] == WHITE and p[50][200] == WHITE)
                self.assertEqual((bare[100][200], bare[50][200]), (WHITE, WHITE),
                                 "c and o did not switch both layers off")
                t.key("c", "o")
                self.assertTrue(t.wait_for(lambda p: p == both) == both,
                                "not back to both layers at the same half width")

                t.press_keycodes(*[US_BRACKETLEFT] * 10)
                self.assertTrue(edge_at_half_width_40(t.wait_for(edge_at_half_width_40)),
                                "the key at the US [ place did not narrow the strip")
                t.press_keycodes(*[US_BRACKETRIGHT] * 10)
                self.assertTrue(t.wait_for(lambda p: p == both) == both,
                                "the key at the US ] place did not widen it back")
                t.key("Escape")
                self.assertEqual(t.wait_exit(), 0)


class KeypadDeleteTest(ToolTestCase):
    def test_keypad_delete_removes_the_last_point_while_num_lock_is_off(self):
        t = self.tool
        t.key("c", "o")  # only the control points
        t.click(100, 100)
        t.click(300, 300)
        t.wait_shows(lambda p: p[300][300] == RED, "the point placed at (300, 300)")
        t.press_keycodes(KEYPAD_DECIMAL)
        pixels = t.wait_for(lambda p: p[300][300] == WHITE)
        self.assertEqual((pixels[300][300], pixels[100][100]), (WHITE, RED))

        t.key("Num_Lock")  # now the key types the decimal point: no command
        t.press_keycodes(KEYPAD_DECIMAL)
        t.click(400, 400)
        pixels = t.wait_for(lambda p: p[400][400] == RED)
        self.assertEqual((pixels[400][400], pixels[100][100]), (RED, RED))


if __name__ == "__main__":
    run_tests()
