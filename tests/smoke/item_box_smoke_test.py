#!/usr/bin/env python3
"""The item box in the real program on an X display: the hero of the crash
test takes the stash of the start area's wrecked bike, and the box of the
item opens across the middle of the window, holding the game until a
button is let go after its least showing time; then it closes and play
goes on. Keys go to the focused window through xdotool.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crash_smoke_test as crash  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402

ITEM_BEGIN = re.compile(r"\] Flux item, ")
ITEM_DONE = re.compile(r"\] Flux item done")


def box_rows(rows):
    """How many rows of the picture are dark from edge to edge of the area,
    as the box is (its warm dark grey over the scene at the opacity it
    breathes through); letters and pictures in it break a few rows only."""
    count = 0
    for row in rows:
        dark = sum(1 for (r, g, b) in row[:run_start.AREA_WIDTH] if max(r, g, b) <= 75)
        if dark >= 0.95 * run_start.AREA_WIDTH:
            count += 1
    return count


class ItemBoxSmoke(crash.CrashSmoke):
    test_the_sword_opens_the_wreck_and_the_hero_takes_its_stash = None

    def test_taking_the_stash_opens_the_item_box_until_a_button_closes_it(self):
        self.take_the_stash()
        self.wait_for_match(ITEM_BEGIN, 20)
        time.sleep(1.5)  # the box has opened and may be dismissed
        shown = box_rows(self.shot("item-box")[2])
        self.assertGreaterEqual(shown, 6, "no box across the window")
        opened = len(ITEM_BEGIN.findall(self.log()))
        self.assertEqual(len(ITEM_DONE.findall(self.log())), opened - 1, "the box closed by itself")

        # The a key (Return) closes it; play goes on without it.
        self.key("Return")
        deadline = time.monotonic() + 20
        while len(ITEM_DONE.findall(self.log())) < opened and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(len(ITEM_DONE.findall(self.log())), opened, "the key did not close the box")
        time.sleep(1.0)
        self.assertLess(box_rows(self.shot("item-closed")[2]), shown - 4, "the box is still shown")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
