#!/usr/bin/env python3
"""A bomb in the real program on an X display: a saved slot of seed BADGER
whose hero holds a bomb bag and three bombs on its a button (the setting
"skipMenu" opens straight into play). A press of the a key sets one bomb down
at the hero's feet; the hero walks away, the bomb shows where it was set, its
fuse burns and it blows with a white flash, its picture is gone after the
blast, and once the smoke has cleared a scorch mark lies where it was. The
log says where it was set down and when it blew.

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
import sword_smoke_test as sword  # noqa: E402

SET = re.compile(r"Bomb (\d+) set down at \((-?\d+), (-?\d+)\)")


def shell_pixels(rows, x, half=24):
    """Pixels of the bomb shell's dark violet grey in the columns around
    screen x (the whole height: where a world point is drawn depends on its
    height as well)."""
    count = 0
    for row in rows:
        for (r, g, b) in row[max(x - half, 0):x + half]:
            if abs(r - 0x34) <= 6 and abs(g - 0x30) <= 6 and abs(b - 0x3c) <= 6:
                count += 1
    return count


def scorch_pixels(rows, x, half=12):
    """Pixels of a scorch mark's dark brown in the columns around screen x:
    dark and warm (the bomb shell is bluish, the sand much lighter)."""
    return sum(1 for row in rows for (r, g, b) in row[max(x - half, 0):x + half]
               if max(r, g, b) < 90 and r >= g >= b and r - b >= 20)


def flash_pixels(rows, x, half=40):
    """Near-white pixels in the columns around screen x: the blast's flash
    lights the sand under it to white (the fuse's own small flash, on the
    shell alone, makes a few dozen)."""
    return sum(1 for row in rows for (r, g, b) in row[max(x - half, 0):x + half] if min(r, g, b) >= 235)


# More near-white pixels than the shell's own flash ever makes.
FLASH = 150


class BombSmoke(sword.SwordSmoke):
    test_the_a_key_draws_the_sword_then_swings_it = None

    def setUp(self):
        run_start.RunStartSmoke.setUp(self)
        # Once the bomb lies at flash_x, every shot taken (the walk's too:
        # on a loaded machine the walk may outlast the fuse) keeps the most
        # near-white pixels seen around it.
        self.flash_x = None
        self.flash = 0
        # The slot's clock stands at noon: the dawn's blue light of a fresh
        # slot tints the walls like the hero's cloak.
        slot = ("megaSeed  %s\npositions  ,\ntime  109.5\nitems\n\tbomb  3\n\tbombContainer1  1\nA  bomb\n"
                % run_start.SEED)
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def shot(self, name):
        taken = super().shot(name)
        if self.flash_x is not None:
            self.flash = max(self.flash, flash_pixels(taken[2], self.flash_x))
        return taken

    def test_a_dropped_bomb_shows_then_blows(self):
        self.start()
        self.wake()
        start = run_start.hero(self.shot("awake")[2])
        self.assertIsNotNone(start, "no hero on the screen")
        before_rows = self.shot("before")[2]

        self.key("Return")
        made = self.wait_for_match(SET, 20)
        bomb = made.group(1)
        # The columns where the bomb lies: its world x is its screen x (one
        # game pixel a unit, the start area's view at the origin). The hero's
        # cloak is found by its blue, which a crystal at the top edge can
        # share when the view moves.
        x = int(made.group(2))
        self.flash_x = x
        before = shell_pixels(before_rows, x)
        # The hero walks off the bomb so that it shows, held for a second at
        # a time (no picture is waited for while the fuse burns).
        away = self.walk_by("Left", 40, seconds=1.0)
        self.assertLess(away[0], x - 40, "the hero did not walk off the bomb")
        bomb_rows = self.shot("bomb")[2]
        shown = shell_pixels(bomb_rows, x)
        self.assertGreater(shown, before + 10, "no bomb drawn where the hero stood")

        # The blast's flash: shots as fast as they come until it shows or
        # well after the log reports the blast (the frame that first draws
        # it may take seconds on a loaded machine; the flash lasts 0.6 s of
        # the game's clock however long that frame took).
        exploded = re.compile(r"Bomb %s exploded at" % bomb)
        blown = None
        start = time.monotonic()
        while self.flash <= FLASH and time.monotonic() < (blown or start + 20) + 10:
            self.shot("flash")
            if blown is None and exploded.search(self.log()):
                blown = time.monotonic()
        self.assertGreater(self.flash, FLASH, "no white flash where the bomb blew")
        self.wait_for_match(exploded, 20)
        # The shell is hidden, then removed, on the game's clock: a slow
        # frame on a busy machine stretches that in wall-clock time.
        deadline = time.monotonic() + 10
        after = shell_pixels(self.shot("after")[2], x)
        while time.monotonic() < deadline and after >= shown - 10:
            time.sleep(0.5)
            after = shell_pixels(self.shot("after")[2], x)
        self.assertLess(after, shown - 10, "the bomb still shows after its blast")
        time.sleep(7.0)  # the smoke rises and fades over 7 s; the mark stays
        scorch = scorch_pixels(self.shot("scorch")[2], x)
        self.assertGreater(scorch, scorch_pixels(bomb_rows, x) + 20, "no scorch mark where the bomb blew")
        self.assertEqual(len(SET.findall(self.log())), 1, "one press, one bomb:\n" + self.log())

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
