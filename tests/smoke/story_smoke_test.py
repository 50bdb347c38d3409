#!/usr/bin/env python3
"""The first morning of a new game, in the real program on an X display: a
slot as a new game leaves it (its seed, nothing visited, the companion in
the inventory) opens into play with the hero lying at the start. A moment
after the doors part, the companion's speech box shows its first line and
play waits; Return completes and advances the lines, the box closes, play
goes on and the hero stands (the hearts show). A few seconds later the
companion remarks on the paths in a box that does not stop play.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as start  # noqa: E402

WAITS = "Input lock count 1 (story dialogue)"
GOES_ON = "(story input)"
LINE = re.compile(r"Story (dialogue|comment): (.*)")
# The companion's box colour (its profile's "boxColor" 16363C), with some
# room for the frame's tint.
BOX = (0x16, 0x36, 0x3C)


def box_pixels(rows):
    """Pixels of the speech box's colour in the picture."""
    return sum(1 for row in rows for (r, g, b) in row
               if abs(r - BOX[0]) <= 10 and abs(g - BOX[1]) <= 12 and abs(b - BOX[2]) <= 12)


class StorySmoke(start.RunStartSmoke):
    # Only this file's own case runs here.
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        # As a new game writes the slot: the companion travels with the hero.
        slot = "megaSeed  %s\npositions  ,\nitems\n\tvoz  2\nhp  12\n" % start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (self.settings, encoded))

    def lines(self, kind):
        return [text for k, text in LINE.findall(self.log()) if k == kind]

    def test_the_companion_wakes_the_hero_and_remarks_on_the_paths(self):
        self.start()
        done = self.wait_for_match(start.OPEN_DONE)
        opened = time.monotonic()
        self.assertGreater(int(done.group(1)), 0, "the area was built")

        # A moment after the doors part the companion speaks and play waits.
        waited = self.wait_for(WAITS, 30)
        self.assertGreaterEqual(waited - opened, 1.0, "the companion spoke before its delay:\n" + self.log())
        said = self.lines("dialogue")
        self.assertTrue(said and said[0].startswith("Voz: Up already?"), self.log())
        time.sleep(1.0)
        rows = self.shot("dialogue")[2]
        self.assertGreater(box_pixels(rows), 300, "no speech box on the screen:\n" + self.log())
        self.assertEqual(start.hearts(rows), 0, "the head-up display shows while the companion speaks")
        self.assertNotIn(GOES_ON, self.log(), "play went on before a key")

        # Return completes a line still being written, then advances; the
        # last line's press lets play go on.
        for _ in range(8):
            if GOES_ON in self.log():
                break
            self.tap("Return", 0.3)
            time.sleep(0.7)
        self.wait_for(GOES_ON, 10)
        said = self.lines("dialogue")
        self.assertEqual(len(said), 2, "both lines were said:\n" + self.log())
        self.assertTrue(said[1].startswith("Voz: Your grandfather's house"), said)

        # The box closes and the hero stands up: the hearts show.
        deadline = time.monotonic() + 15
        rows = self.shot("after")[2]
        while time.monotonic() < deadline and (start.hearts(rows) == 0 or box_pixels(rows) > 100):
            time.sleep(0.3)
            rows = self.shot("after")[2]
        self.assertGreater(start.hearts(rows), 0, "the hero did not stand:\n" + self.log())
        self.assertLessEqual(box_pixels(rows), 100, "the speech box stayed")
        ended = time.monotonic()

        # Some seconds on, the companion remarks on the paths without
        # stopping play.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not self.lines("comment"):
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        remarked = time.monotonic()
        said = self.lines("comment")
        self.assertTrue(said and said[0].startswith("Voz: The paths here"), self.log())
        self.assertGreaterEqual(remarked - ended, 2.0, "the remark came at once:\n" + self.log())
        time.sleep(1.0)
        rows = self.shot("comment")[2]
        self.assertGreater(box_pixels(rows), 300, "no box for the remark")
        self.assertEqual(self.log().count(WAITS), 1, "the remark stopped play:\n" + self.log())
        self.assertNotIn("Story.txt: node", self.log(), "the shipped script has problems")

        start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
