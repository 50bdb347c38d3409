#!/usr/bin/env python3
"""Buying in the real program on an X display: a saved slot of seed BADGER
in the store of level -5 with 12 diamonds, its bomb bag and compass already
owned, so the left stand offers a bomb pack for 10 and the middle one a life
for 2. The game resumes with the hero before the middle stand: its question
comes at once, and a yes buys the life. The items for sale hang in their
holders on the back wall, over the wall. Keys go to the focused window
through xdotool.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

QUESTION = '"Save", "Don\'t Save"'
OFFERED = re.compile(r"\] Offered (\w+) for (\d+) diamonds")
# A loaded machine may take a minute and more to start, build the world and
# the store before the first stand answers (over 60 s at a load of 43).
FIRST_ANSWER_SECONDS = 240
# The left stand's middle on the screen: the store fills the window one
# world unit a pixel, its stands at x 120, 212 and 300.
LEFT_STAND = 120


def bluish(rows, x, y):
    """Pixels bluer than red in a box around (x, y) of the picture."""
    return sum(1 for row in rows[y - 15:y + 15] for (r, g, b) in row[x - 12:x + 12] if b > r + 10)


class ShopSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        slot = ("megaSeed  %s\npositions  ,\nitems\n\tvoz  2\n\tdiamond  12\n\tbombContainer13  1\n"
                "\tcompass12  1\nhp  12\np  0,0,-5\n" % run_start.SEED)
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def matches(self, pattern):
        return pattern.findall(self.log())

    def buy(self, count):
        """Says yes to the count-th purchase question once it shows."""
        self.wait_for_menu(QUESTION, count)
        time.sleep(0.5)
        self.key("Return")

    def test_standing_before_a_stand_asks_and_a_yes_buys(self):
        self.start()
        offered = self.wait_for_match(OFFERED, FIRST_ANSWER_SECONDS)
        self.assertEqual(offered.groups(), ("life", "2"), "the middle stand offers a life")
        # The bomb pack hangs in its holder on the back wall, 90 units over
        # its stand: its blue shows there over the wall's yellow.
        start = self.shot("start")[2]
        self.assertGreater(bluish(start, LEFT_STAND, 240 - 70 - 90), 20, "no bomb pack over the left stand")
        self.assertEqual(bluish(start, LEFT_STAND - 70, 240 - 70 - 90), 0, "the bare wall is not blue")
        self.buy(1)
        self.wait_for_match(re.compile(r"Picked up life"), 20)
        self.assertEqual(self.matches(OFFERED), [("life", "2")], "one question, for what the hero stands before")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
