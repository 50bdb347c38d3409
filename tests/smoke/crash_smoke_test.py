#!/usr/bin/env python3
"""The crashed bike of the start area in the real program on an X display:
a saved slot of seed BADGER whose hero holds the sword on its a button (the
setting "skipMenu" opens straight into play). The start area builds the
wreck south of the hero holding its stash; the hero walks south until it
stands just north of the wreck, swings the sword at it until it gives the stash up, and the
stash is picked up. Keys go to the focused window through xdotool.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402
import sword_smoke_test as sword  # noqa: E402

BUILT = re.compile(r"Bike crash at (\d+),(\d+) holds (\w+)")
GIVEN = re.compile(r"bikeCrash gives up (\w+)")
TAKEN = re.compile(r"Picked up (diamondStash\d)")


def hull(rows, x, y):
    """Pixels of the wreck's red hull in a box around its foot (x, y): red
    well above both green and blue, which neither the meadow's greens and
    browns nor the hero's cloak are."""
    return sum(1 for row in rows[max(y - 24, 0):y + 6] for (r, g, b) in row[max(x - 24, 0):x + 24]
               if r > 90 and r > 1.8 * g and r > 1.8 * b)


class CrashSmoke(sword.SwordSmoke):
    test_the_a_key_draws_the_sword_then_swings_it = None

    def take_the_stash(self):
        """From the start: the hero walks to the wreck, opens it with the
        sword and walks into the stash it gives up."""
        self.start()
        self.wake()
        built = self.wait_for_match(BUILT, 5)
        self.assertEqual(built.group(3), "diamondStash2", "the home wreck holds the second stash")

        # The wreck lies a few tiles south of the start, one column east. The
        # area fills the window one world unit a pixel, tiles 20 wide and
        # rows 12 high counted up from the window's bottom, so the wreck's
        # tile gives where it is drawn (about x 230, y 172 for tile 11,5).
        tile_x, tile_y = int(built.group(1)), int(built.group(2))
        wreck_x = tile_x * 20 + 10
        wreck_y = 240 - tile_y * 12 - 8
        # The home wreck is drawn as the crashed bike, its red hull on its
        # side, not a stand-in.
        self.assertGreater(hull(self.shot("wreck")[2], wreck_x, wreck_y), 20, "no red hull where the wreck lies")
        # The hero walks into the wreck's column, then south until it stands
        # just north of it, facing it, steered by the places the game logs
        # where each walk stops. A blow to the south reaches the wreck only
        # from 17 world units north of its row or nearer (its cloak seen 22
        # pixels above where the wreck is drawn; at 23 it swung thirteen
        # times at the air, at 22 it opened it).
        foot = (wreck_x, tile_y * 12)
        self.walk_to(0, foot[0] - 3, foot[0] + 3)
        above = self.walk_to(1, foot[1] + 4, foot[1] + 12, approach="Down")
        self.assertTrue(abs(above[0] - foot[0]) <= 3, "the hero left the wreck's column going south: %s" % (above,))
        # The picture agrees with the log: the hero shows where it stands.
        seen = self.look_for_hero("above")
        self.assertIsNotNone(seen, "the hero is not on the screen")
        expected = run_start.cloak_at(above)
        self.assertTrue(abs(seen[0] - expected[0]) <= 3 and abs(seen[1] - expected[1]) <= 3,
                        "the hero shows at %s, not where it stands (%s)" % (seen, expected))

        # The first press draws the sword; later ones swing at the wreck
        # until it gives its stash up.
        self.key("Return")
        self.wait_for_match(sword.DRAWN, 20)
        for _ in range(12):
            if GIVEN.search(self.log()):
                break
            self.key("Return")
            time.sleep(1.0)
        try:
            given = self.wait_for_match(GIVEN, 5)
        except self.failureException:
            # Where the hero stood when its blows found nothing says whether
            # it was out of reach or the wreck took no hurt.
            at = run_start.hero(self.shot("swung")[2])
            self.fail("the wreck drawn at %d,%d gave nothing up; the hero shows at %s (it stood at %s, its cloak at "
                      "%s, before swinging):\n%s" % (wreck_x, wreck_y, at, above, expected, self.log()))
        self.assertEqual(given.group(1), "diamondStash2")

        # The stash rises over the wreck: the hero walks into it and takes it.
        taken = self.hold_while("Down", lambda: self.wait_for_match(TAKEN, 20))
        self.assertEqual(taken.group(1), "diamondStash2")

    def test_the_sword_opens_the_wreck_and_the_hero_takes_its_stash(self):
        self.take_the_stash()
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
