#!/usr/bin/env python3
"""Night in the real program on an X display: a saved slot of a fixed seed
whose clock stands at noon, and the same slot at midnight (the setting
"skipMenu" opens straight into play). At midnight the ground beside the
light around the hero keeps its daytime colour and is brighter than ground
far from it, which takes the night's blue and is darker than at noon.
Pictures are read back from xwd dumps.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

# Game seconds into the slot's clock: a day lasts 600 and starts at 0.0675
# of it, so these stand at a quarter of the day (noon) and three quarters.
NOON = 109.5
MIDNIGHT = 409.5
# Ground far from the hero's light, in the start area's south-east.
FAR = (320, 200)


def patch(rows, x, y, r=3):
    """The mean colour of a square of 2r + 1 pixels around (x, y)."""
    pixels = [rows[j][i] for j in range(y - r, y + r + 1) for i in range(x - r, x + r + 1)]
    return tuple(sum(p[c] for p in pixels) / len(pixels) for c in range(3))


def brightness(colour):
    r, g, b = colour
    return 0.299 * r + 0.587 * g + 0.114 * b


class NightSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def opened_at(self, seconds):
        """The picture of the start area two seconds after the doors open on
        a fresh slot whose clock stands at the given game seconds."""
        slot = "megaSeed  %s\npositions  ,\ntime  %s\n" % (run_start.SEED, seconds)
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))
        if os.path.exists(os.path.join(self.root, "Log.txt")):
            os.remove(os.path.join(self.root, "Log.txt"))
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(2.0)
        rows = self.shot("at-%d" % seconds)[2]
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        return rows

    def test_at_midnight_only_the_ground_near_the_light_keeps_its_colour(self):
        noon = self.opened_at(NOON)
        hero = run_start.hero(noon)  # at night the land is as blue as the cloak
        self.assertIsNotNone(hero, "the hero is not on the screen at noon")
        near = (int(hero[0]), int(hero[1]) + 16)  # the ground at its feet
        midnight = self.opened_at(MIDNIGHT)

        near_noon, near_night = patch(noon, *near), patch(midnight, *near)
        far_noon, far_night = patch(noon, *FAR), patch(midnight, *FAR)
        self.assertGreater(brightness(near_night), brightness(far_night) + 30,
                           "at midnight the lit ground %s is not brighter than the far ground %s" %
                           (near_night, far_night))
        self.assertGreater(brightness(far_noon), brightness(far_night) + 20,
                           "the far ground is as bright at midnight %s as at noon %s" % (far_night, far_noon))
        self.assertGreater(far_night[2] - far_night[0], far_noon[2] - far_noon[0] + 40,
                           "the far ground did not take the night's blue")
        self.assertGreater(brightness(near_night), 0.85 * brightness(near_noon),
                           "the lit ground lost its colour at night: %s against %s" % (near_night, near_noon))


if __name__ == "__main__":
    unittest.main()
