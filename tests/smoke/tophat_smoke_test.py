#!/usr/bin/env python3
"""The top hat in the real program on an X display: a saved slot of seed
BADGER whose hero holds the top hat on its a button (the setting "skipMenu"
opens straight into play). Once the hero is up and has walked west, a press
of the a key throws the hat: the log says it was thrown facing west, and
while it flies its dark felt shows west of where the hero stands, where
there was none before.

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
import sword_smoke_test as sword  # noqa: E402

THROWN = re.compile(r"Top hat (\d+) thrown facing (\d+) from \((-?\d+), (-?\d+)\)")
WEST = 2


def felt_pixels(rows, x0, x1):
    """Pixels of the hat's dark violet felt (#3c3448) between screen
    columns x0 and x1, the whole height."""
    count = 0
    for row in rows:
        for (r, g, b) in row[max(x0, 0):max(x1, 0)]:
            if abs(r - 0x3c) <= 6 and abs(g - 0x34) <= 6 and abs(b - 0x48) <= 6:
                count += 1
    return count


class TophatSmoke(sword.SwordSmoke):
    test_the_a_key_draws_the_sword_then_swings_it = None

    def setUp(self):
        run_start.RunStartSmoke.setUp(self)
        # Noon, as the bomb's slot: the dawn's blue tints everything.
        slot = ("megaSeed  %s\npositions  ,\ntime  109.5\nitems\n\ttophat  1\nA  tophat\n" % run_start.SEED)
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def test_a_thrown_hat_shows_in_flight(self):
        self.start()
        self.wake()
        start = run_start.hero(self.shot("awake")[2])
        self.assertIsNotNone(start, "no hero on the screen")
        # A walk west gives the hero its facing.
        at = self.walk("Left", lambda now: now[0] < start[0] - 24, 10)
        self.assertIsNotNone(at, "the hero left the screen")
        x = int(at[0])
        before = felt_pixels(self.shot("before")[2], x - 120, x - 4)

        self.key("Return")
        thrown = self.wait_for_match(THROWN, 20)
        self.assertEqual(int(thrown.group(2)), WEST, "thrown the way the hero faces")
        # The hat flies out for a second of the game's clock and back: the
        # most felt seen west of the hero in the pictures of its flight.
        seen = 0
        deadline = time.monotonic() + 6
        while time.monotonic() < deadline and seen <= before + 15:
            seen = max(seen, felt_pixels(self.shot("flight")[2], x - 120, x - 4))
        self.assertGreater(seen, before + 15, "no hat drawn in flight west of the hero")
        self.assertEqual(len(THROWN.findall(self.log())), 1, "one press, one hat:\n" + self.log())

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
