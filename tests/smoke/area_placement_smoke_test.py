#!/usr/bin/env python3
"""Where the area lies in the window, in the real program on an X display: a
saved slot of a fixed seed opens straight into play (the setting
"skipMenu"); once the doors have parted, the start area fills the window
from edge to edge, no column of it black, side by side stone tiles meet
without ground between them, and the hero lies at its start in the window's
middle column. Pictures are read back from xwd dumps.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402


# A tile's width in the window, where the area's 21 tiles fill 420 pixels.
TILE_WIDTH = 20


def stone(pixel):
    """The start area's cool grey stone (its mountains), against its warm
    sandy ground; dark outlines are neither."""
    r, g, b = pixel
    return max(pixel) > 60 and r - b <= 12


def ground(pixel):
    r, g, b = pixel
    return max(pixel) > 60 and r - b >= 18


def tile_joins(rows):
    """Where two tiles meet at a tile boundary of the upper half, with stone
    three pixels into each: (how many such places, the (column, row) of those
    where the two columns on the boundary show ground)."""
    joins, gaps = 0, []
    for y in range(len(rows) // 2):
        row = rows[y]
        for edge in range(TILE_WIDTH, len(row) - 2, TILE_WIDTH):
            if stone(row[edge - 3]) and stone(row[edge + 2]):
                joins += 1
                if ground(row[edge - 1]) and ground(row[edge]):
                    gaps.append((edge, y))
    return joins, gaps


class AreaPlacementSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def test_the_start_area_fills_the_window_around_the_hero(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.5)
        width, height, rows = self.shot("placed")
        dark = [x for x in range(width) if run_start.lit(rows, x, x + 1) == 0]
        self.assertEqual(dark, [], "black columns where the area should be")
        # The area's north rows show at the top as its south rows at the bottom.
        for y in (0, height - 1):
            unlit = sum(1 for pixel in rows[y] if max(pixel) < 8)
            self.assertLess(unlit, width // 10, "row %d is mostly black" % y)
        # Side by side stone tiles meet without ground showing between them.
        joins, gaps = tile_joins(rows)
        self.assertGreater(joins, 40, "too few side by side stone tiles to judge their joins")
        self.assertEqual(gaps, [], "ground shows between side by side stone tiles at (column, row)")
        # The hero starts on the area's middle column, which is the window's.
        hero = run_start.hero(rows)
        self.assertIsNotNone(hero, "the hero is not on the screen")
        self.assertAlmostEqual(hero[0], width / 2, delta=12)

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    unittest.main()
