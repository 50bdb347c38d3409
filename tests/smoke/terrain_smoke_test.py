#!/usr/bin/env python3
"""The start area as a player sees it, in the real program on an X display: a
game root whose "Saves.txt" holds a fresh slot and the setting "skipMenu"
opens straight into play over the first overworld area. Once the doors have
parted, the window shows the overworld style's own terrain colours (the
textures of assets/art/32/terrain/style-0.gen, under any lighting) more than
a foreign style's, and no 16 x 16 block is pure white, the mark of a frame
drawn from a placeholder pixel. Every sprite the area builds finds its
frames: the log names no invisible sprite. A slot saved on level 1 opens
into the first room of dungeon 1, which shows no pure white block and no
invisible sprite either.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import front_smoke_test as front  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TERRAIN = os.path.join(SOURCE, "assets", "art", "32", "terrain")
NOISE = re.compile(r"^noise \S+\n(?:[^\n]+\n)*?from #(\w{6})\w*\nto #(\w{6})", re.M)


def style_colours(letter):
    """The colours of a style's terrain textures: each noise's two ends and
    its middle."""
    with open(os.path.join(TERRAIN, "style-%s.gen" % letter)) as f:
        text = f.read()
    colours = []
    for start, end in NOISE.findall(text):
        a = [int(start[i:i + 2], 16) for i in (0, 2, 4)]
        b = [int(end[i:i + 2], 16) for i in (0, 2, 4)]
        colours += [a, b, [(x + y) / 2 for x, y in zip(a, b)]]
    return colours


def matches(rows, colours, tolerance=20):
    """Pixels whose colour is one of the colours made lighter or darker (the
    masks' shading and the lighting scale a texel, they do not turn it)."""
    count = 0
    seen = {}
    for row in rows:
        for pixel in row:
            if pixel in seen:
                count += seen[pixel]
                continue
            hit = 0
            for c in colours:
                norm = sum(v * v for v in c)
                if norm == 0:
                    continue
                k = sum(p * v for p, v in zip(pixel, c)) / norm
                if 0.4 <= k <= 1.6 and max(abs(p - k * v) for p, v in zip(pixel, c)) <= tolerance:
                    hit = 1
                    break
            seen[pixel] = hit
            count += hit
    return count


def white_blocks(rows, size=16):
    """The 16 x 16 blocks (on the window's grid) whose pixels are all white."""
    found = []
    for y in range(0, len(rows) - size + 1, size):
        for x in range(0, len(rows[0]) - size + 1, size):
            if all(min(rows[y + j][x + i]) >= 250 for j in range(size) for i in range(size)):
                found.append((x, y))
    return found


# The line the game logs when it builds an area, with its place.
AREA = re.compile(r"Creating area (-?\d+),(-?\d+),(-?\d+)")


class TerrainSmoke(run_start.RunStartSmoke):
    # The other cases run in their own files.
    test_a_new_user_reaches_a_new_game = None
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def test_the_start_area_shows_its_styles_terrain(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.0)
        width, height, rows = self.shot("terrain")
        self.assertEqual(white_blocks(rows), [], "pure white 16 x 16 blocks in the start area")
        own = matches(rows, style_colours("0"))
        self.assertGreater(own, width * height // 20, "the overworld's terrain colours are missing")
        for foreign in ("2", "6", "8"):
            self.assertGreater(own, matches(rows, style_colours(foreign)),
                               "the start area looks more like style %s than its own" % foreign)
        self.assertEqual(self.invisible_sprites(), [], "the start area builds sprites without frames")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())

    def invisible_sprites(self):
        return sorted(set(line.split("] ")[-1] for line in self.log().splitlines()
                          if "Invisible RenderComponent" in line))

    def test_the_first_room_of_dungeon_one_shows_its_terrain(self):
        # A slot saved somewhere on level 1 resumes at that level's start.
        slot = "megaSeed  %s\npositions  ,\np  0,0,1\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (self.settings, encoded))
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        self.assertEqual([int(z) for _, _, z in AREA.findall(self.log())], [1], "not opened on level 1")
        time.sleep(1.0)
        width, height, rows = self.shot("dungeon")
        self.assertEqual(white_blocks(rows), [], "pure white 16 x 16 blocks in dungeon 1's first room")
        lit = sum(1 for row in rows for pixel in row if max(pixel) > 40)
        self.assertGreater(lit, width * height // 2, "dungeon 1's first room is mostly dark")
        self.assertEqual(self.invisible_sprites(), [], "dungeon 1's first room builds sprites without frames")
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())

if __name__ == "__main__":
    unittest.main()
