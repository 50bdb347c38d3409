#!/usr/bin/env python3
"""The sword in the real program on an X display: a saved slot whose hero
holds the sword on its a button (the setting "skipMenu" opens straight into
play). Once the hero is up, the first press of the a key draws the sword and
every later press swings it, one swing a press however long the key is
held; the log says each. Keys go to the focused window through xdotool.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

DRAWN = re.compile(r"Sword drawn on slot A")
SWING = re.compile(r"Sword swing (\d+), cooldown ([\d.]+) s")


class SwordSmoke(run_start.RunStartSmoke):
    def hold(self, name, seconds):
        """Holds the key for a while, then lets go and gives the last steps
        time to reach the game."""
        subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
        time.sleep(seconds)
        subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)
        time.sleep(0.5)

    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        # The fresh slot of the run-start test, with a sword on the a button.
        slot = "megaSeed  %s\npositions  ,\nitems\n\tsword  1\nA  sword\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def swings(self):
        """The count of the last swing the log reports (0 for none)."""
        counts = [int(m.group(1)) for m in SWING.finditer(self.log())]
        return max(counts) if counts else 0

    def wake(self):
        """Once the area is open, a wake key stands the hero up; waits until
        the hearts show and the stand-up has ended."""
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.0)
        self.key("Right")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and run_start.hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        time.sleep(1.5)  # the stand-up ends

    def test_the_a_key_draws_the_sword_then_swings_it(self):
        self.start()
        self.wake()
        self.assertNotRegex(self.log(), SWING, "a swing before any press")

        # The first press draws the sword. The hero's profile has no
        # unsheathing animation yet, so nothing locks the input while it is
        # drawn: the same press, still down on the next step, may swing too.
        self.key("Return")
        self.wait_for_match(DRAWN, 20)
        time.sleep(1.0)
        first = self.swings()
        self.assertLessEqual(first, 1, "one press, at most one swing")

        # Every later press swings, once per press however long it is held.
        self.key("Return")
        swing = self.wait_for_match(re.compile(r"Sword swing %d, cooldown ([\d.]+) s" % (first + 1)), 20)
        self.assertAlmostEqual(float(swing.group(1)), 0.6, places=2)
        time.sleep(0.7)
        self.hold("Return", 2.0)
        self.assertEqual(self.swings(), first + 2, "a held key swung more than once:\n" + self.log())

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
