#!/usr/bin/env python3
"""The start area's dressing as a player sees it, in the real program on an X
display: a game root whose "Saves.txt" holds a fresh slot and the setting
"skipMenu" opens straight into play over the first overworld area, whose
style paints a dirt texture and hangs fog over it. Once the doors have
parted, the ground is the painted texture: grain from game pixel to game
pixel, no clear colour showing through, and the texels the game logs of its
painted buffer's middle rows show at their places in the window. The fog is
the overworld's, motes above the scene and none below, and 2 s later the
picture has moved on. Started again with the setting "noFog", the same
ground shows and no fog is made.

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

GROUND_LINE = re.compile(r"Ground painted for area (-?\d+) (-?\d+) (-?\d+): (\d+)x(\d+), checksum ([0-9a-f]{8}), "
                         r"rows (\d+) (\d+) (\d+) every 8th texel:((?: [0-9a-f]{6})+)")
FOG_LINE = re.compile(r"Fog of area (-?\d+) (-?\d+) (-?\d+): (\d+) lower and (\d+) upper motes")
# The painted texture reaches past the window by these margins (west, south).
MARGIN_X = 4
MARGIN_Y = 16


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


def changed(a, b):
    return sum(1 for r, s in zip(a, b) for p, q in zip(r, s) if p != q)


def painted(log, area):
    """The last ground painted for the area: its logged texels as (texture
    x, texture row, (r, g, b)); None when there is none."""
    found = None
    for match in GROUND_LINE.finditer(log):
        if tuple(int(v) for v in match.group(1, 2, 3)) == area:
            found = match
    if found is None:
        return None
    rows = [int(found.group(k)) for k in (7, 8, 9)]
    values = found.group(10).split()
    per_row = len(values) // 3
    return [(8 * (i % per_row), rows[i // per_row], (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16)))
            for i, h in enumerate(values)]


def texel_likeness(rows, step, texels):
    """How the picture's pixels at the places of the logged texels inside
    the window compare with them, by brightness (the sum of the channels):
    the median difference and the correlation. Texture rows count from the
    south; the window's from the top."""
    painted_sums = []
    seen_sums = []
    for tx, ty, colour in texels:
        x = tx - MARGIN_X
        y = 239 - (ty - MARGIN_Y)
        if 0 <= x < 420 and 0 <= y < 240:
            painted_sums.append(sum(colour))
            seen_sums.append(sum(rows[y * step + step // 2][x * step + step // 2]))
    if len(painted_sums) < 2:
        return None, 0.0
    differences = sorted(abs(a - b) for a, b in zip(painted_sums, seen_sums))
    n = len(painted_sums)
    mean_a = sum(painted_sums) / n
    mean_b = sum(seen_sums) / n
    spread = (sum((a - mean_a) ** 2 for a in painted_sums) * sum((b - mean_b) ** 2 for b in seen_sums)) ** 0.5
    together = sum((a - mean_a) * (b - mean_b) for a, b in zip(painted_sums, seen_sums))
    return differences[n // 2], together / spread if spread else 0.0


class GroundSmoke(run_start.RunStartSmoke):
    # The other cases run in their own files.
    test_a_new_user_reaches_a_new_game = None
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def look(self, name):
        """One start: the area opened, a picture 1 s after the doors have
        gone, one 2 s later, and the log; the game then closed."""
        self.start()
        opening = self.wait_for_match(run_start.OPEN_LINE)
        area = tuple(int(v) for v in opening.group(2, 3, 4))
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.0)
        width, height, rows = self.shot(name)
        time.sleep(2.0)
        _, _, later = self.shot(name + "-later")
        log = self.log()
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        step = max(1, min(width // 420, height // 240))
        return area, step, rows, later, log

    def restart_with(self, settings):
        """The same fresh slot again, with these settings, and a new log."""
        self.settings = settings
        slot = "megaSeed  %s\npositions  ,\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (self.settings, encoded))
        os.remove(os.path.join(self.root, "Log.txt"))

    def assert_painted_ground_shows(self, rows, step, ground, log):
        """The logged texels show at their places: the picture is lit and
        shaded over them and things stand on some, so it is judged by
        brightness, within 8 a channel on the median, and by following the
        rows' rise and fall (the clear colour, a flat colour or a picture
        ten rows off does neither: measured, 15 and 0.65 in place, 33 and
        37 ten rows off)."""
        self.assertIsNotNone(ground, "no painted ground logged for the start area:\n" + log)
        median, correlation = texel_likeness(rows, step, ground)
        self.assertIsNotNone(median, "the painted row lies outside the window")
        self.assertLessEqual(median, 24, "the picture is not the painted ground at its place (median difference %d)"
                             % median)
        self.assertGreater(correlation, 0.5, "the picture does not follow the painted rows (%.2f)" % correlation)

    def test_the_start_area_shows_its_painted_ground_under_drifting_fog(self):
        area, step, rows, later, log = self.look("ground")
        self.assertEqual(area[2], 0, "the start area is on the overworld")
        self.assertEqual(black(band(rows)), 0, "the clear colour shows through the ground")
        self.assertGreater(grain(band(rows), step), 0.5, "the ground is flat colour, not its painted texture")

        self.assert_painted_ground_shows(rows, step, painted(log, area), log)

        fogs = [m for m in FOG_LINE.finditer(log) if tuple(int(v) for v in m.group(1, 2, 3)) == area]
        self.assertTrue(fogs, "no fog over the start area:\n" + log)
        self.assertEqual(int(fogs[-1].group(4)), 0, "the overworld has no motes below the scene")
        self.assertGreater(int(fogs[-1].group(5)), 0, "the overworld's motes above the scene are missing")
        self.assertGreater(changed(rows, later), len(rows) * len(rows[0]) // 200, "nothing drifted in 2 s")

        # The same start with the setting "noFog": no fog, the same ground.
        self.restart_with(self.settings + "\tnoFog  1\n")
        area, step, rows, later, log = self.look("ground-no-fog")
        self.assertFalse([m for m in FOG_LINE.finditer(log) if tuple(int(v) for v in m.group(1, 2, 3)) == area],
                         "fog made with the setting noFog")
        self.assert_painted_ground_shows(rows, step, painted(log, area), log)


if __name__ == "__main__":
    unittest.main()
