#!/usr/bin/env python3
"""The area's light beams in the real program on an X display: a fresh slot
of seed BADGER opens straight into play ("skipMenu"). When the start area is
built its sunbeams start breathing with the music, and the log says where
each one stands and between which opacities it breathes. The window's
pictures, read back from xwd dumps over two breaths, brighten and darken
where the beam with the widest swing stands.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

BEAM = re.compile(r"Light beam (\d+) at (-?\d+),(-?\d+) breathes (\d+)-(\d+) every ([\d.]+) s")
HEIGHT = 240


def brightness(rows, x, y, half=3):
    """The mean of the channels over a small square around screen (x, y)."""
    total, count = 0, 0
    for row in rows[max(y - half, 0):y + half + 1]:
        for pixel in row[max(x - half, 0):x + half + 1]:
            total += sum(pixel)
            count += 3
    return total / count if count else 0.0


class LightBeamsSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def test_the_start_areas_beams_breathe_on_screen(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        beams = [(int(m.group(2)), int(m.group(3)), int(m.group(4)), int(m.group(5)), float(m.group(6)))
                 for m in BEAM.finditer(self.log())]
        self.assertTrue(beams, "the start area made no breathing beam:\n" + self.log())
        for (_, _, low, high, period) in beams:
            self.assertLessEqual(low, high)
            self.assertGreater(period, 0.0)
        # The beam that swings the most, where it stands in the window (y up
        # in the world, down in the picture).
        x, y, low, high, period = max(beams, key=lambda b: b[3] - b[2])
        self.assertGreaterEqual(high - low, 10, "no beam swings enough to be seen: %s" % beams)
        sx, sy = min(max(x, 4), run_start.AREA_WIDTH - 5), min(max(HEIGHT - y, 4), HEIGHT - 5)

        time.sleep(2.0)  # the doors have parted; the hero lies still
        # Beside the beam, in the same rows, the area's own light (its
        # atmosphere breathes too) is nearly the same: the difference
        # between the two is the beam's own breath.
        cx = sx + 24 if sx + 30 < run_start.AREA_WIDTH else sx - 24
        seen, beside = [], []
        deadline = time.monotonic() + 2 * period + 0.5
        while time.monotonic() < deadline:
            rows = self.shot("beam")[2]
            seen.append(brightness(rows, sx, sy))
            beside.append(brightness(rows, cx, sy))
            time.sleep(0.05)
        self.assertGreater(len(seen), 6, "too few pictures to follow a breath")
        own = [a - b for a, b in zip(seen, beside)]
        self.assertGreater(max(own) - min(own), 2.0,
                           "the beam at %d,%d does not breathe: %s beside %s" % (sx, sy, seen, beside))

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.log())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
