#!/usr/bin/env python3
"""The start area's dressing as a player sees it, in the real program on an X
display: a game root whose "Saves.txt" holds a fresh slot and the setting
"skipMenu" opens straight into play over the first overworld area, whose
style paints a dirt texture and hangs fog over it. Once the doors have
parted, the ground is the painted texture (grain from game pixel to game
pixel, not one flat colour a tile, and no clear colour showing through), and
2 s later the picture has moved on (the fog drifts over everything).

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402


def band(rows):
    """The rows of open ground around the hero's start, above the chasm
    the start area has in its south."""
    height = len(rows)
    return rows[height * 3 // 10:height * 11 // 20]


def grain(rows, step):
    """The share of horizontally neighbouring game pixels (step window
    pixels apart) whose colours differ."""
    width = len(rows[0])
    differ = 0
    pairs = 0
    for y in range(0, len(rows), step):
        row = rows[y]
        for x in range(step, width - step, step):
            pairs += 1
            differ += 1 if row[x] != row[x - step] else 0
    return differ / max(pairs, 1)


def black(rows):
    """Pixels of the clear colour (pure black) in the picture."""
    return sum(1 for row in rows for pixel in row if max(pixel) == 0)


class GroundSmoke(run_start.RunStartSmoke):
    # The other cases run in their own files.
    test_a_new_user_reaches_a_new_game = None
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def test_the_start_area_shows_its_painted_ground_under_drifting_fog(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.0)
        width, height, rows = self.shot("ground")
        # The window shows the 420 x 240 game picture scaled by whole pixels.
        step = max(1, min(width // 420, height // 240))
        self.assertEqual(black(band(rows)), 0, "the clear colour shows through the ground")
        self.assertGreater(grain(band(rows), step), 0.5, "the ground is flat colour, not its painted texture")

        time.sleep(2.0)
        _, _, later = self.shot("ground-later")
        changed = sum(1 for a, b in zip(rows, later) for p, q in zip(a, b) if p != q)
        self.assertGreater(changed, width * height // 200, "nothing drifted in 2 s")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    unittest.main()
