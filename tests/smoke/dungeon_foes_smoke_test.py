#!/usr/bin/env python3
"""Foes in a dungeon room, in the real program on an X display: a slot saved
on level 1 resumes in the first room of dungeon 1, and with foes on (the
other smoke tests turn them off) that room holds its creatures. The same
room is opened twice, once without foes and once with them, the hero
standing still each time. With foes, the first picture differs from the
foe-less one where they stand; two pictures 2 s apart differ in more places
than the foe-less room's own flicker does (the foes move); and the log holds
none of the lines a creature's missing frame, unknown behaviour, flag or
other word, or missing mood leaves.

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

# Lines the game logs when a creature's data ask for what is not there (a
# tree's unknown node is named one way as the tree is read, another as it
# runs).
FAULT_LINES = ("Invisible RenderComponent", "Unrecognized behavior type", "unrecognized", "No mood function",
               "Unknown word", "Unknown flag word")

# The line the game logs when it builds an area, with its level.
AREA = re.compile(r"Creating area -?\d+,-?\d+,(-?\d+)")

# How far apart two pixels' channels must be, summed, to count as changed
# (the window's smoothing and the lights' slow breathing stay below it).
CHANGE = 90


# The play field's rows: the head-up display below them shows the
# hearts and the map's blinking mark.
FIELD_ROWS = 190


def changed(a, b):
    """The places of the play field where two pictures differ clearly."""
    return {(x, y) for y, (ra, rb) in enumerate(zip(a[:FIELD_ROWS], b[:FIELD_ROWS]))
            for x, (pa, pb) in enumerate(zip(ra, rb)) if sum(abs(u - v) for u, v in zip(pa, pb)) > CHANGE}


class DungeonFoesSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def open_room(self, settings, name):
        """Opens the first room of dungeon 1 with those settings: two
        pictures 2 s apart and the log; the program is closed after."""
        slot = "megaSeed  %s\npositions  ,\np  0,0,1\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (settings, encoded))
        log_path = os.path.join(self.root, "Log.txt")
        if os.path.exists(log_path):
            os.remove(log_path)
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        # The room's light settles as the head-up display comes in, later
        # on a busy machine and in a busier room: the pictures wait for it.
        deadline = time.monotonic() + 60
        while run_start.hearts(self.shot(name + "-waiting")[2]) < 40:
            self.assertLess(time.monotonic(), deadline, "no hearts on the head-up display after 60 s")
            time.sleep(0.25)
        time.sleep(1.0)
        first = self.shot(name + "-a")[2]
        time.sleep(2.0)
        second = self.shot(name + "-b")[2]
        log = self.log()
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertEqual([int(z) for z in AREA.findall(log)], [1], "not opened on level 1")
        return first, second, log

    def test_the_foes_of_dungeon_ones_first_room_are_drawn_and_move(self):
        quiet_a, quiet_b, _ = self.open_room(run_start.SETTINGS, "quiet")
        foes_a, foes_b, log = self.open_room(run_start.SETTINGS.replace("\tnoFoes  1\n", ""), "foes")

        standing = changed(quiet_a, foes_a) | changed(quiet_b, foes_b)
        # The room's drifting motes alone make about a hundred changed
        # pixels between two runs and some seventy between two pictures of
        # one; a foe of the room covers some eighty and moves a body's width.
        self.assertGreater(len(standing), 200, "the room looks the same with foes as without")
        flicker = changed(quiet_a, quiet_b)
        moved = changed(foes_a, foes_b) - flicker
        self.assertGreater(len(moved), 120, "nothing moved in 2 s but what moves without foes")
        # What moved is where foes stood in one picture or the other.
        self.assertGreater(len(moved & standing), len(moved) // 2, "the changes are not where the foes stand")
        faults = [line for line in log.splitlines() if any(fault in line for fault in FAULT_LINES)]
        self.assertEqual(faults, [])


if __name__ == "__main__":
    unittest.main()
