#!/usr/bin/env python3
"""Rain in the real program on an X display: a saved slot of the start seed
with four bosses defeated, which brings the stormy weather, opens straight
into play ("skipMenu"). The log reports the rain over the first area, and
the window's pictures show bright drops that move down the window from one
picture to the next. Pictures are read back from xwd dumps.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import random
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

RAIN = re.compile(r"Rain over (-?\d+ -?\d+ -?\d+): (\d+) drops")


def drops(rows, width):
    """The set of (x, y) of the pale, bright pixels the drops leave over the
    area (the start area shows little else that pale: the lightest grains
    of its sand lie just below 160 and cross as the light over them
    drifts, so the bar is set above them)."""
    found = set()
    for y, row in enumerate(rows):
        for x, (r, g, b) in enumerate(row[:min(width, run_start.AREA_WIDTH)]):
            if min(r, g, b) >= 160 and max(r, g, b) - min(r, g, b) <= 90:
                found.add((x, y))
    return found


def best_shift(before, after):
    """The shift (dx, dy) in pixels, dy down, that lays the most of 200
    pixels of before onto pixels of after; the count it lays and the
    median count over all shifts tried (what chance alone lays). Standing
    still, or nearly, is no shift: the lightest grains of the painted
    ground lie right at the drops' paleness, so where the light over them
    drifts by a step (a mote passing, a splash fading) they turn pale or
    stop being so in place, and those are no drops."""
    sample = random.Random(1).sample(sorted(before), min(200, len(before)))
    counts = []
    for dy in range(-30, 201):
        for dx in range(-80, 81):
            if abs(dx) <= 1 and abs(dy) <= 1:
                continue
            counts.append((sum(1 for (x, y) in sample if (x + dx, y + dy) in after), dx, dy))
    counts.sort()
    hits, dx, dy = counts[-1]
    return dx, dy, hits, counts[len(counts) // 2][0]


class WeatherSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        # Four bosses down: the storm, the fourth weather.
        slot = "megaSeed  %s\npositions  ,\nbosses  1,1,1,1,0,0,0,0,0,0,0\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def test_rain_falls_over_the_first_area(self):
        self.start()
        rain = self.wait_for_match(RAIN)
        self.assertGreater(int(rain.group(2)), 50, "a storm brings many drops")
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.5)  # the doors have parted

        pictures = []
        for i in range(4):
            # A sanitized frame on a loaded machine can outlast a window
            # dump, so a picture the same as the one before shows no new
            # frame yet: dump again until the game has drawn one.
            deadline = time.monotonic() + 20
            while True:
                width, _, rows = self.shot("rain%d" % i)
                seen = drops(rows, width)
                if not pictures or seen != pictures[-1] or time.monotonic() > deadline:
                    break
            pictures.append(seen)
        # What is pale in every picture is the ground and the walls; the
        # rest is drops.
        still = set.intersection(*pictures)
        moving = [seen - still for seen in pictures]
        for i, seen in enumerate(moving):
            self.assertGreater(len(seen), 100, "few drops in picture %d" % i)
        # From one picture to the next the drops lie further down the
        # window, all by about the same shift, far above chance. On the
        # painted sand the splashes fading in place and the grains at the
        # drops' paleness can drown that shift between two pictures taken
        # at unlucky moments, so one clear fall is asked for, and every
        # clear common shift must be a fall.
        shifts = [best_shift(before, after) for before, after in zip(moving, moving[1:])]
        clear = [(dx, dy) for dx, dy, hits, chance in shifts if hits > max(30, 10 * chance)]
        self.assertTrue(clear, "no common shift of the drops: %r" % shifts)
        for dx, dy in clear:
            self.assertGreater(dy, 0, "the drops do not fall (shift %d, %d): %r" % (dx, dy, shifts))

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    unittest.main()
