#!/usr/bin/env python3
"""The item box in the real program on an X display: the hero of the crash
test takes the stash of the start area's wrecked bike, and the box of the
item opens across the middle of the window, holding the game until a
button is let go after its least showing time; then it closes and play
goes on. And the sword, as a new user finds it: a game saved in the sword
cave opens there; the hero walks up to the sword in its stone and lifts
it, the item box tells of it until a key closes it, the head-up display's
first slot shows it and the save file holds it. Keys go to the focused
window through xdotool.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crash_smoke_test as crash  # noqa: E402
import run_flow_smoke_test as run_flow  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402

ITEM_BEGIN = re.compile(r"\] Flux item, ")
ITEM_DONE = re.compile(r"\] Flux item done")
LIFT = re.compile(r"\] Flux liftSword, ")
LIFT_BOX = re.compile(r"\] Flux phase now 20,")
LIFT_DONE = re.compile(r"\] Flux liftSword done")
# The sword cave's place in the world, as the save file writes it.
SWORD_CAVE = "0,0,-1"
# The sword lies in the middle of the cave, x 210 in the window.
SWORD_X = 210
# The head-up display's first slot: its item's picture is centred at x 170,
# 19 pixels over the bottom of the window.
SLOT_0 = (163, 178, 213, 229)


def box_rows(rows):
    """How many rows of the picture are dark from edge to edge of the area,
    as the box is (its warm dark grey over the scene at the opacity it
    breathes through); letters and pictures in it break a few rows only."""
    count = 0
    for row in rows:
        dark = sum(1 for (r, g, b) in row[:run_start.AREA_WIDTH] if max(r, g, b) <= 75)
        if dark >= 0.95 * run_start.AREA_WIDTH:
            count += 1
    return count


class ItemBoxSmoke(crash.CrashSmoke):
    test_the_sword_opens_the_wreck_and_the_hero_takes_its_stash = None

    def test_taking_the_stash_opens_the_item_box_until_a_button_closes_it(self):
        self.take_the_stash()
        self.wait_for_match(ITEM_BEGIN, 20)
        time.sleep(1.5)  # the box has opened and may be dismissed
        shown = box_rows(self.shot("item-box")[2])
        self.assertGreaterEqual(shown, 6, "no box across the window")
        opened = len(ITEM_BEGIN.findall(self.log()))
        self.assertEqual(len(ITEM_DONE.findall(self.log())), opened - 1, "the box closed by itself")

        # The a key (Return) closes it; play goes on without it.
        self.key("Return")
        deadline = time.monotonic() + 20
        while len(ITEM_DONE.findall(self.log())) < opened and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(len(ITEM_DONE.findall(self.log())), opened, "the key did not close the box")
        time.sleep(1.0)
        self.assertLess(box_rows(self.shot("item-closed")[2]), shown - 4, "the box is still shown")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


def sword_pixels(rows, box):
    """Pixels of the box (x0, x1, y0, y1) in the sword picture's light
    metal: near white, or the blade's blue-grey."""
    x0, x1, y0, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if min(rows[y][x]) >= 225 or (170 <= rows[y][x][0] <= 200 and 180 <= rows[y][x][1] <= 205
                                               and 195 <= rows[y][x][2] <= 220))


class SwordCaveSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        # A slot saved in the sword cave before the sword was taken: the
        # game opens there again.
        slot = "megaSeed  %s\npositions  ,\np  %s\n" % (run_start.SEED, SWORD_CAVE)
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def test_the_hero_lifts_the_sword_from_its_stone_and_keeps_it(self):
        self.start()
        opened = self.wait_for_match(run_start.OPEN_LINE)
        self.assertEqual(tuple(opened.group(2, 3, 4)), ("0", "0", "-1"), "the game did not open in the sword cave")
        self.wait_for_match(run_start.OPEN_DONE)
        at = self.place()
        self.assertIsNotNone(self.look_for_hero("cave"), "the hero is not on the screen")
        before = self.shot("before")[2]
        self.assertLess(sword_pixels(before, SLOT_0), 4, "the first slot shows a picture before the sword")
        self.assertNotRegex(self.log(), LIFT, "the sword was lifted before the hero reached it")

        # Into the sword's column (its cloak a pixel left of where it
        # stands), then up to the stone.
        self.assertLess(abs(at[0] - SWORD_X), 120, "the hero does not start in the cave's middle: %s" % (at,))
        self.walk_to(0, SWORD_X - 2, SWORD_X + 3)
        self.hold_while("Up", lambda: self.wait_for_match(LIFT, 10))

        # The lift, its scene and light show, then the box of the sword.
        self.wait_for_match(LIFT_BOX, 60)
        time.sleep(1.5)  # the box has opened and may be dismissed
        shown = box_rows(self.shot("sword-box")[2])
        self.assertGreaterEqual(shown, 6, "no box across the window")
        self.assertNotRegex(self.log(), LIFT_DONE, "the box closed by itself")

        # A key closes it.
        self.key("Return")
        self.wait_for_match(LIFT_DONE, 20)

        # The display comes back with the sword on its first slot; it fades
        # out again later, so pictures are taken until it shows.
        seen = 0
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and seen < 8:
            seen = sword_pixels(self.shot("after-sword")[2], SLOT_0)
        self.assertGreaterEqual(seen, 8, "the first slot does not show the sword")
        # The lift took the stone's trigger too: the hero, standing where
        # it lifted the sword, does not lift it again.
        self.assertEqual(len(LIFT.findall(self.log())), 1, "the sword was lifted again:\n" + self.log())

        # The item box saved the game: the slot holds the sword, on the a
        # button, in the cave.
        with open(os.path.join(self.root, "Saves.txt")) as saves:
            slot = run_flow.decode(run_flow.slot_lines(saves.read())["0"])
        self.assertRegex(slot, r"\n\tsword  [1-9]", slot)
        self.assertRegex(slot, r"(^|\n)A  sword\n", slot)
        self.assertRegex(slot, r"(^|\n)p  %s\n" % SWORD_CAVE, slot)

        # Play goes on: the hero, left at the stone, walks away from it (by
        # its places logged after the lift and where the walk stopped).
        self.assertIsNotNone(self.look_for_hero("lifted"), "the hero is not on the screen after the lift")
        lifted = self.next_place(0, 10, "after liftSword")
        self.assertIsNotNone(lifted, "no place of the hero after the lift:\n" + self.log())
        away = self.walk_by("Down", 10)
        self.assertGreaterEqual(lifted[1] - away[1], 10, "the hero is held at the stone")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
