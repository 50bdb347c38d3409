#!/usr/bin/env python3
"""The first creature a player meets, in the real program on an X display: a
saved slot of seed BADGER opens straight into play; the hero wakes and
walks north out of the start area into the meadow above it (7 1 0), where
the pale blob lives. Before that, the start area's squirrel shows on the
sand and is somewhere else within 6 s. Its own colours show in the window, and two pictures
2 s apart show the meadow's creatures in another place. The log holds no line of a behaviour
word the interpreter does not know, nor of a creature's frame missing.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

# The pale blob's body and highlight, and the hopper's fur (Creatures.art,
# Creatures.gen); the window's smoothing blends edges, so a little margin.
CREATURE_COLOURS = [(0x8c, 0xcf, 0x8c), (0xc4, 0xec, 0xc4), (0x9a, 0x70, 0x48), (0xc4, 0x9a, 0x6c)]


def creature_pixels(rows):
    """The places of pixels in a creature's own colours."""
    found = set()
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            for colour in CREATURE_COLOURS:
                if all(abs(a - b) <= 6 for a, b in zip(pixel, colour)):
                    found.add((x, y))
                    break
    return found


def squirrels(rows):
    """The boxes (x, y, width, height) of the squirrel-sized patches of its
    reddish-brown fur on the open sand north of the start area's shore and
    clear of the hero (the torch's flame and the reeds by the water are
    other sizes or elsewhere)."""
    step = max(1, min(len(rows[0]) // 420, len(rows) // 240))
    fur = set()
    for y in range(30 * step, 150 * step, step):
        for x in range(100 * step, 330 * step, step):
            r, g, b = rows[y][x]
            if 50 <= r <= 170 and r >= 1.6 * g and g >= 1.45 * b:
                fur.add((x // step, y // step))
    boxes = []
    seen = set()
    for start in sorted(fur):
        if start in seen:
            continue
        seen.add(start)
        todo, patch = [start], []
        while todo:
            x, y = todo.pop()
            patch.append((x, y))
            for dx in (-2, -1, 0, 1, 2):
                for dy in (-2, -1, 0, 1, 2):
                    near = (x + dx, y + dy)
                    if near in fur and near not in seen:
                        seen.add(near)
                        todo.append(near)
        xs = [p[0] for p in patch]
        ys = [p[1] for p in patch]
        width, height = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        if len(patch) >= 30 and 9 <= width <= 14 and 7 <= height <= 12:
            boxes.append((min(xs), min(ys), width, height))
    return boxes


def moved_by(a, b):
    """How far apart the middles of two boxes (x, y, width, height) lie, in
    the larger of the two directions."""
    return max(abs((a[0] + a[2] / 2) - (b[0] + b[2] / 2)), abs((a[1] + a[3] / 2) - (b[1] + b[3] / 2)))


class CreaturesSmoke(run_start.RunStartSmoke):
    # The creatures are what this test looks for.
    settings = run_start.SETTINGS.replace("\tnoFoes  1\n", "")
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def test_the_start_areas_creatures_are_drawn_and_move(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.0)
        # The start area's squirrel shows on the sand and scurries about. It
        # sits for up to 2.5 s between scurries, so two pictures 2 s apart
        # can both fall inside one sit: it is watched for 6 s instead, and
        # must show somewhere else in one of the pictures (its idle frames
        # alone shift its fur's box by a pixel).
        before = squirrels(self.shot("squirrel-a")[2])
        self.assertEqual(len(before), 1, "no squirrel (or more than one) on the start area's sand: %s" % before)
        seen = []
        deadline = time.monotonic() + 6.0
        while time.monotonic() < deadline:
            time.sleep(1.0)
            after = squirrels(self.shot("squirrel-b")[2])
            seen.append(after)
            if len(after) == 1 and moved_by(before[0], after[0]) >= 4:
                break
        else:
            self.fail("the squirrel sat still for 6 s: first %s, then %s" % (before, seen))
        # Woken, the hero walks north up the start area's valley (the route
        # of the run-start smoke test) into the neighbour.
        self.key("Right")
        time.sleep(3.0)
        at = run_start.hero(self.shot("standing")[2])
        self.assertIsNotNone(at, "the hero is not on the screen")
        self.walk_off_north()
        self.wait_for_match(run_start.SLIDE_DONE)
        time.sleep(1.0)
        first = creature_pixels(self.shot("creatures-a")[2])
        time.sleep(2.0)
        second = creature_pixels(self.shot("creatures-b")[2])
        self.assertGreater(len(first), 20, "no creature drawn in the meadow")
        self.assertGreater(len(second), 20, "no creature drawn in the meadow")
        moved = len(first ^ second)
        self.assertGreater(moved, 20, "the creatures stood still for 2 s")

        log = self.log()
        for line in ("Behavior type", "Unrecognized behavior"):
            self.assertNotIn(line, log)
        # The creatures' own frames are all found (other art may still lack
        # some: only these names are checked here).
        self.assertIsNone(re.search(r"Invisible RenderComponent due to missing sprite '(Blob|Butterfly|Hopper|Squirrel|"
                                    r"Fly|Frog|Bird)", log),
                          log)
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    unittest.main()
