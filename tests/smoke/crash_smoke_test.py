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
import subprocess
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

    def walk_until_stopped(self, name, seconds=20):
        """Holds the key until the hero has not moved on the screen for a
        second (or the time runs out); its place after letting go."""
        subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
        try:
            deadline = time.monotonic() + seconds
            last, since = None, time.monotonic()
            while time.monotonic() < deadline:
                at = run_start.hero(self.shot("walking")[2])
                if at != last:
                    last, since = at, time.monotonic()
                elif time.monotonic() - since > 1.0:
                    break
        finally:
            subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)
        time.sleep(0.5)
        return run_start.hero(self.shot(name.lower())[2])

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
        # The hero walks into its column and south until it stands just
        # north of it, facing it. The wreck does not stop a walking hero, and
        # a key let go when a picture shows the hero close enough is let go
        # late on a loaded machine: the hero goes south in steps, each
        # held until a picture shows it has moved.
        wreck_x = int(built.group(1)) * 20 + 10
        wreck_y = 240 - int(built.group(2)) * 12 - 8
        # The home wreck is drawn as the crashed bike, its red hull on its
        # side, not a stand-in.
        self.assertGreater(hull(self.shot("wreck")[2], wreck_x, wreck_y), 20, "no red hull where the wreck lies")
        before = self.look_for_hero("standing")
        self.assertIsNotNone(before, "the hero is not on the screen")
        self.steer(before, wreck_x - 3, wreck_x + 3)
        above = self.look_for_hero("column")
        for _ in range(40):
            if above is None or above[1] >= wreck_y - 20:
                break
            start_y = above[1]
            self.hold_while("Down", lambda: self.wait_for_hero(lambda at: at[1] - start_y >= 0.5, 0.6))
            time.sleep(0.2)
            above = self.look_for_hero("down")
        self.assertIsNotNone(above, "the hero left the screen")
        # A blow to the south reaches the wreck only from 22 px north of
        # where it is drawn or nearer: a hero seen at 23 (y 149 against 172)
        # swung thirteen times at the air, one at 22 opened it.
        self.assertTrue(wreck_y - 22 <= above[1] <= wreck_y - 4,
                        "the hero is not just north of the wreck at %d: %s" % (wreck_y, above))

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
            self.fail("the wreck drawn at %d,%d gave nothing up; the hero stands at %s (it stood at %s before "
                      "swinging):\n%s" % (wreck_x, wreck_y, at, above, self.log()))
        self.assertEqual(given.group(1), "diamondStash2")

        # The stash rises over the wreck: the hero walks into it and takes it.
        self.walk_until_stopped("Down", 5)
        taken = self.wait_for_match(TAKEN, 20)
        self.assertEqual(taken.group(1), "diamondStash2")

    def test_the_sword_opens_the_wreck_and_the_hero_takes_its_stash(self):
        self.take_the_stash()
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
