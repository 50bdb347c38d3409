#!/usr/bin/env python3
"""A new world from the first seed the title offers, in the real program on
an X display: a game root whose "Saves.txt" holds a fresh slot of that seed
and the setting "skipMenu" opens on the start area, and once the doors have
parted the window shows ground in the overworld's own dirt and grass
colours (World.txt), not the clear colour.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive), HALVARON_SOURCE_DIR; DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

SOURCE = os.environ.get("HALVARON_SOURCE_DIR", "")
# A pixel "is" a ground colour when each channel lies this close: the
# overworld's light and the colour mixing between tiles move it a little.
NEAR = 40


def data_file(name):
    with open(os.path.join(SOURCE, "assets", "data", name)) as f:
        return f.read()


def first_seed():
    return next(line.strip() for line in data_file("Seeds.txt").splitlines() if line.strip())


def overworld_ground_colours():
    """The dirt and grass colours of the overworld's style, its own and
    those of its terrain styles."""
    colours = []
    inside = False
    for line in data_file("World.txt").splitlines():
        if line and not line[0].isspace() and not line.startswith("//"):
            inside = line.strip() == "overworld"
            continue
        match = re.match(r"\s+(dirt|grass)\s+([0-9a-fA-F]{6})\s*$", line)
        if inside and match:
            value = match.group(2)
            colours.append(tuple(int(value[i:i + 2], 16) for i in (0, 2, 4)))
    return colours


class SeedStartSmoke(run_start.RunStartSmoke):
    # The run-start case runs in its own file.
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        run_start.SEED = first_seed()
        super().setUp()

    def test_the_first_offered_seed_opens_on_ground_in_the_overworld_colours(self):
        colours = overworld_ground_colours()
        self.assertGreaterEqual(len(colours), 2, "the overworld names its dirt and grass")
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.0)
        width, height, rows = self.shot("ground")

        def ground(pixel):
            return any(all(abs(pixel[c] - colour[c]) <= NEAR for c in range(3)) for colour in colours)

        total = width * height
        on_ground = sum(1 for row in rows for pixel in row if ground(pixel))
        clear = sum(1 for row in rows for pixel in row if max(pixel) < 8)
        self.assertGreater(on_ground, total // 4,
                           "%d of %d pixels near the overworld's dirt or grass %s" % (on_ground, total, colours))
        self.assertLess(clear, total // 4, "%d of %d pixels are the clear colour" % (clear, total))

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    unittest.main()
