#!/usr/bin/env python3
"""The sword in the real program on an X display: a saved slot whose hero
holds the sword on its a button (the setting "skipMenu" opens straight into
play). Once the hero is up, the first press of the a key draws the sword and
every later press swings it, one swing a press; the log says each. Keys go to the focused window through xdotool.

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

DRAWN = re.compile(r"Sword drawn on slot A")
SWING = re.compile(r"Sword swing (\d+), cooldown ([\d.]+) s")


class SwordSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        # The fresh slot of the run-start test, with a sword on the a button.
        slot = "megaSeed  %s\npositions  ,\nitems\n\tsword  1\nA  sword\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\n\tskipMenu  1\n0  %s\n" % encoded)

    def test_the_a_key_draws_the_sword_then_swings_it(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.0)
        # A wake key stands the hero up; the hearts show once it is up.
        self.key("Right")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and run_start.hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        time.sleep(1.5)  # the stand-up ends
        self.assertNotRegex(self.log(), SWING, "a swing before any press")

        self.key("Return")
        self.wait_for_match(DRAWN, 20)
        self.assertNotRegex(self.log(), SWING, "drawing the sword is no swing")

        self.key("Return")
        swing = self.wait_for_match(SWING, 20)
        self.assertEqual(int(swing.group(1)), 1)
        self.assertAlmostEqual(float(swing.group(2)), 0.6, places=2)

        # A held key swings once per press; a new press after the cooldown
        # swings again.
        self.hold("Return", 2.0)
        counts = [int(m.group(1)) for m in SWING.finditer(self.log())]
        self.assertEqual(max(counts), 2, "one press, one swing:\n" + self.log())
        time.sleep(0.7)
        self.key("Return")
        self.wait_for_match(re.compile(r"Sword swing 3,"), 20)

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.log())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
