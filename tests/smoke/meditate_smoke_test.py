#!/usr/bin/env python3
"""The meditate item in the real program on an X display: a saved slot whose
hero holds it on its a button (the setting "skipMenu" opens straight into
play, "noFoes" leaves the start area cleared). Once the hero is up, a press
of the a key sits it down: the log tells the situation the press decided
(the start area hides nothing, so no reveal). Keys go to the focused window
through xdotool.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402
import sword_smoke_test as sword  # noqa: E402

SEATED = re.compile(r"Meditation on slot A: seated after ([\d.]+) s, cooldown ([\d.]+) s, reveal (yes|no), "
                    r"story (yes|no)")


class MeditateSmoke(sword.SwordSmoke):
    test_the_a_key_draws_the_sword_then_swings_it = None

    def setUp(self):
        run_start.RunStartSmoke.setUp(self)
        slot = "megaSeed  %s\npositions  ,\nitems\n\tmeditate  1\nA  meditate\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def test_the_a_key_sits_the_hero_down_to_meditate(self):
        self.start()
        self.wake()

        self.key("Return")
        seated = self.wait_for_match(SEATED, 20)
        # The hero's own sitting down: three frames of 0.0618 s; no story at
        # the start, so the cooldown is the sitting alone.
        self.assertAlmostEqual(float(seated.group(1)), 3 * 0.0618, places=2)
        self.assertAlmostEqual(float(seated.group(2)), 3 * 0.0618, places=2)
        self.assertEqual(seated.group(4), "no")
        # The hidden hearts are not looked for: the sitting down lasts 0.19 s,
        # and a key that a loaded machine delivers across two slow frames
        # counts as held that long, which stands the hero up again (any item
        # or direction button held wakes a seated hero once its cooldown
        # ends) and brings the hearts back.
        # The seed's start area hides no secret: the press decides no reveal.
        self.assertEqual(seated.group(3), "no")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
