#!/usr/bin/env python3
"""Night in the real program on an X display: a saved slot of a fixed seed
whose clock stands at noon, and the same slot at midnight (the setting
"skipMenu" opens straight into play). At midnight the ground beside a light
(the one around the hero, and the lamps on the two pillars by the start
area's door) keeps its daytime colour and is brighter than ground far from
every light, which takes the night's blue and is darker than at noon.
Pictures are read back from xwd dumps.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import statistics
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

# Game seconds into the slot's clock: a day lasts 600 and starts at 0.0675
# of it, so these stand at a quarter of the day (noon) and three quarters.
NOON = 109.5
MIDNIGHT = 409.5
# Ground far from the hero's light, east of it (the start area's
# south-east is deep water, which is no ground to judge the night by).
FAR = (300, 110)
# The two pillars flanking the start area's door, each carrying a lamp on
# its top: the columns of their shafts, and a row across the shafts.
PILLARS = (110, 150)
SHAFT_ROW = 76
# The ground between them, below the door, where their two lights overlap.
BETWEEN_PILLARS = [(x, y) for y in range(66, 83, 2) for x in range(120, 141, 2)]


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

    def test_at_midnight_only_the_ground_near_a_light_keeps_its_colour(self):
        noon = self.opened_at(NOON)
        hero = run_start.hero(noon)  # at night the land is as blue as the cloak
        self.assertIsNotNone(hero, "the hero is not on the screen at noon")
        midnight = self.opened_at(MIDNIGHT)
        # The light's pool follows the hero but is drawn towards the
        # window's middle while the hero is near it: judge the lit ground
        # at the pool's brightest point within 60 pixels of the hero's feet.
        feet = (int(hero[0]), int(hero[1]) + 16)
        height, width = len(midnight), len(midnight[0])
        candidates = [(x, y) for y in range(feet[1] - 60, feet[1] + 61, 4)
                      for x in range(feet[0] - 60, feet[0] + 61, 4)
                      if 3 <= x < width - 3 and 3 <= y < height - 3 and
                      (x - feet[0]) ** 2 + (y - feet[1]) ** 2 <= 60 ** 2]
        near = max(candidates, key=lambda p: brightness(patch(midnight, *p)))

        near_noon, near_night = patch(noon, *near), patch(midnight, *near)
        far_noon, far_night = patch(noon, *FAR), patch(midnight, *FAR)
        self.assertGreater(brightness(near_night), brightness(far_night) + 30,
                           "at midnight the lit ground %s at %s is not brighter than the far ground %s" %
                           (near_night, near, far_night))
        self.assertGreater(brightness(far_noon), brightness(far_night) + 20,
                           "the far ground is as bright at midnight %s as at noon %s" % (far_night, far_noon))
        self.assertGreater(far_night[2] - far_night[0], far_noon[2] - far_noon[0] + 40,
                           "the far ground did not take the night's blue")
        self.assertGreater(brightness(near_night), 0.85 * brightness(near_noon),
                           "the lit ground lost its colour at night: %s against %s" % (near_night, near_noon))

        # Beside the door's lamps. The same ground mirrored across the hero
        # lies as near the hero's own light and far from every other one: it
        # takes the night's blue, so the lamps are what light theirs. (Its
        # colour is the median over the mirrored places, so that a creature
        # wandering there does not decide it.)
        for x in PILLARS:
            self.assertLess(brightness(patch(noon, x, SHAFT_ROW, 1)), 70,
                            "no pillar's dark shaft at column %d of the start area" % x)
        lamp = max(BETWEEN_PILLARS, key=lambda p: brightness(patch(midnight, *p)))
        lamp_noon, lamp_night = patch(noon, *lamp), patch(midnight, *lamp)
        mirrored = [patch(midnight, 2 * feet[0] - x, y) for x, y in BETWEEN_PILLARS]
        mirror_night = tuple(statistics.median(c[i] for c in mirrored) for i in range(3))
        mirror = "%d..%d, %d..%d" % (2 * feet[0] - BETWEEN_PILLARS[-1][0], 2 * feet[0] - BETWEEN_PILLARS[0][0],
                                     BETWEEN_PILLARS[0][1], BETWEEN_PILLARS[-1][1])
        self.assertGreater(brightness(lamp_night), brightness(mirror_night) + 15,
                           "at midnight the ground %s at %s beside the door's lamps is not brighter than the ground "
                           "%s at %s away from them" % (lamp_night, lamp, mirror_night, mirror))
        self.assertGreater(brightness(lamp_night), 0.85 * brightness(lamp_noon),
                           "the ground beside the door's lamps lost its colour at night: %s against %s" %
                           (lamp_night, lamp_noon))
        self.assertGreater(mirror_night[2] - mirror_night[0], lamp_night[2] - lamp_night[0] + 40,
                           "only the ground away from the door's lamps should take the night's blue: %s at %s, "
                           "%s beside them" % (mirror_night, mirror, lamp_night))


if __name__ == "__main__":
    unittest.main()
