#!/usr/bin/env python3
"""Night in the real program on an X display: a saved slot of a fixed seed
whose clock stands at noon, and the same slot at midnight (the setting
"skipMenu" opens straight into play). At midnight the ground beside a light
(the one around the hero, and the lamps on the two pillars by the start
area's door) keeps its daytime colour, while ground far from every light
loses it: it takes the night's blue and is darker than at noon.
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
# Sand far from every light, west of the hero and south-west of the door's
# lamps (the start area's south-east is deep water, which is no ground to
# judge the night by, and the hero's settled light reaches far enough east
# to keep much of the sand's colour there).
FAR = [(x, y) for y in (100, 110) for x in (40, 50, 60)]
# The two pillars flanking the start area's door, each carrying a lamp on
# its top: the columns of their shafts, and a row across the shafts.
PILLARS = (110, 150)
SHAFT_ROW = 76
# The ground between them, below the door, where their two lights overlap.
BETWEEN_PILLARS = [(x, y) for y in range(66, 83, 2) for x in range(120, 141, 2)]
# The ground on each pillar's outer side, lit by its own lamp alone (the
# other lamp's light barely reaches there), so that one lamp out shows.
OUTER_SIDES = {"left": [(x, y) for y in range(66, 83, 2) for x in range(94, 105, 2)],
               "right": [(x, y) for y in range(66, 83, 2) for x in range(156, 167, 2)]}


def patch(rows, x, y, r=3):
    """The mean colour of a square of 2r + 1 pixels around (x, y)."""
    pixels = [rows[j][i] for j in range(y - r, y + r + 1) for i in range(x - r, x + r + 1)]
    return tuple(sum(p[c] for p in pixels) / len(pixels) for c in range(3))


def change(day, night):
    """How far a place's colour at night lies from its colour at noon."""
    return sum((a - b) ** 2 for a, b in zip(day, night)) ** 0.5


def blue_shift(day, night):
    """How much bluer than red a place is at night than at noon."""
    return (night[2] - night[0]) - (day[2] - day[0])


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
        # window's middle while the hero is near it, and glides there from
        # where the doors opened (the window's bottom middle) at a pace set
        # by the frame rate: judge the lit ground where it keeps its noon
        # colour best within 60 pixels of the hero's feet (ground that is
        # bright by day, so that a dark shadow, dark at any hour, does not
        # count).
        feet = (int(hero[0]), int(hero[1]) + 16)
        height, width = len(midnight), len(midnight[0])
        candidates = [(x, y) for y in range(feet[1] - 60, feet[1] + 61, 4)
                      for x in range(feet[0] - 60, feet[0] + 61, 4)
                      if 3 <= x < width - 3 and 3 <= y < height - 3 and
                      (x - feet[0]) ** 2 + (y - feet[1]) ** 2 <= 60 ** 2]
        near = min((p for p in candidates if brightness(patch(noon, *p)) >= 100),
                   key=lambda p: change(patch(noon, *p), patch(midnight, *p)))

        near_noon, near_night = patch(noon, *near), patch(midnight, *near)
        self.assertLess(change(near_noon, near_night), 25,
                        "the lit ground lost its colour at night: %s at %s against %s at noon" %
                        (near_night, near, near_noon))
        # Medians over a few places, so that a fly or a creature crossing
        # one does not decide.
        far_change = statistics.median(change(patch(noon, *p), patch(midnight, *p)) for p in FAR)
        far_darker = statistics.median(brightness(patch(noon, *p)) - brightness(patch(midnight, *p)) for p in FAR)
        far_blue = statistics.median(blue_shift(patch(noon, *p), patch(midnight, *p)) for p in FAR)
        self.assertGreater(far_change, change(near_noon, near_night) + 40,
                           "the far ground kept its colour as the lit ground did: it moved %.0f" % far_change)
        self.assertGreater(far_darker, 20, "the far ground is as bright at midnight as at noon")
        self.assertGreater(far_blue, 40, "the far ground did not take the night's blue")

        # Beside the door's lamps. The same ground mirrored across the hero
        # lies as near the hero's own light and far from every other one, at
        # every moment of the light's glide from where the doors opened
        # towards the window's middle (it rises along the middle column), so
        # it keeps less of its colour and takes the night's blue: the lamps
        # are what light theirs. Each place is judged against its own noon,
        # since the two grounds differ in colour by day; the mirrored ones
        # by their median, so that a creature wandering there does not decide.
        for x in PILLARS:
            self.assertLess(brightness(patch(noon, x, SHAFT_ROW, 1)), 70,
                            "no pillar's dark shaft at column %d of the start area" % x)
        for side, places in OUTER_SIDES.items():
            kept = min(places, key=lambda p: change(patch(noon, *p), patch(midnight, *p)))
            self.assertLess(change(patch(noon, *kept), patch(midnight, *kept)), 25,
                            "the ground beside the %s pillar lost its colour at night: %s at %s against %s "
                            "(its lamp is out)" % (side, patch(midnight, *kept), kept, patch(noon, *kept)))
        lamp = min(BETWEEN_PILLARS, key=lambda p: change(patch(noon, *p), patch(midnight, *p)))
        lamp_noon, lamp_night = patch(noon, *lamp), patch(midnight, *lamp)
        mirrored = [(2 * feet[0] - x, y) for x, y in BETWEEN_PILLARS]
        mirror_change = statistics.median(change(patch(noon, *p), patch(midnight, *p)) for p in mirrored)
        mirror_blue = statistics.median(blue_shift(patch(noon, *p), patch(midnight, *p)) for p in mirrored)
        mirror = "%d..%d, %d..%d" % (mirrored[-1][0], mirrored[0][0], mirrored[0][1], mirrored[-1][1])
        self.assertLess(change(lamp_noon, lamp_night), 25,
                        "the ground beside the door's lamps lost its colour at night: %s at %s against %s" %
                        (lamp_night, lamp, lamp_noon))
        self.assertGreater(mirror_change, change(lamp_noon, lamp_night) + 30,
                           "at midnight the ground at %s away from the door's lamps kept its colour (it moved %.0f) "
                           "as the ground %s at %s beside them did" % (mirror, mirror_change, lamp_night, lamp))
        self.assertGreater(mirror_blue, blue_shift(lamp_noon, lamp_night) + 30,
                           "only the ground away from the door's lamps should take the night's blue: %.0f at %s, "
                           "%.0f beside them" % (mirror_blue, mirror, blue_shift(lamp_noon, lamp_night)))


if __name__ == "__main__":
    unittest.main()
