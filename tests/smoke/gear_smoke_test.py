#!/usr/bin/env python3
"""The gear screen in the real program on an X display, tried as a new user
would: a saved slot holding two equippable items ("skipMenu" opens straight
into play); releasing select (Tab) slides the play view up and shows the
gear screen below it; holding an item's equipment button (x: the "z" key)
until the bar fills puts it on that slot; select closes the screen and the
head-up display shows the item in that slot; "save and quit" keeps it in
"Saves.txt".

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
import run_flow_smoke_test as run_flow  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402

EQUIPPED = re.compile(r"Gear: slot 2 now holds (\d+)")
ITEM_KEYS = {16: "tophat", 53: "lighter"}
# Slot 2 of the head-up display (x 230, 19 pixels over the bottom), with its
# button picture to the left.
SLOT_BOX = (212, 242, 208, 234)


def changed(a, b, box):
    """Pixels of the box (x0, x1, y0, y1) that differ between two pictures."""
    x0, x1, y0, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if sum(abs(p - q) for p, q in zip(a[y][x], b[y][x])) > 60)


class GearSmoke(run_flow.RunFlowSmoke):
    def setUp(self):
        super().setUp()
        slot = "megaSeed  %s\npositions  ,\nitems\n\ttophat  1\n\tlighter  1\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def test_select_opens_the_gear_screen_a_held_button_equips_and_the_save_keeps_it(self):
        self.start()
        self.wake()
        _, _, playing = self.shot("playing")

        # Select opens the screen; after its 0.618 s slide it shows, play
        # paused. A loaded machine draws the slide slowly: pictures are
        # taken until it has come in (or 15 s pass).
        opened = len(self.log())
        self.key("Tab")
        self.wait_for("Gear: the screen opens")
        # Play stops under the screen: its transition takes the input lock.
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and "(Flux begin)" not in self.log()[opened:]:
            time.sleep(0.05)
        self.assertIn("(Flux begin)", self.log()[opened:], "play went on under the gear screen")
        height, width = len(playing), len(playing[0])
        deadline = time.monotonic() + 15
        moved = 0
        while time.monotonic() < deadline and moved <= width * height // 4:
            time.sleep(0.3)
            moved = changed(playing, self.shot("gear")[2], (0, width, 0, height))
        self.assertGreater(moved, width * height // 4, "the gear screen did not slide in")
        entries = run_start.MENU_LINE.findall(self.log()[opened:])
        self.assertTrue(entries, "the gear screen listed no entries:\n" + self.log())
        # The two items (pictures, no text) come before the map's markers.
        self.assertTrue(entries[0].startswith('"", ""'), entries)
        self.assertNotIn("Flux gear done", self.log()[opened:], "the screen closed by itself")

        # Holding x until the bar is full (0.5 s) equips the selected item on
        # slot 2 as the key is let go.
        subprocess.run(["xdotool", "keydown", "z"], env=self.env, check=True)
        time.sleep(3.0)
        subprocess.run(["xdotool", "keyup", "z"], env=self.env, check=True)
        self.wait_for("Gear: slot 2 now holds", seconds=20)
        item = int(EQUIPPED.findall(self.log())[-1])
        self.assertIn(item, ITEM_KEYS, "slot 2 got %d:\n%s" % (item, self.log()))
        time.sleep(1.0)

        # Select closes it; the item's picture shows in the display's slot 2.
        self.key("Tab")
        self.wait_for("Flux gear done")
        # The display fades in after the transition and hides again later.
        shown = 0
        deadline = time.monotonic() + 8
        while time.monotonic() < deadline and shown <= 10:
            _, _, after = self.shot("after-gear")
            shown = changed(playing, after, SLOT_BOX)
        self.assertGreater(shown, 10, "no picture in the display's slot 2")

        # Save and quit: the slot's letter keeps the item.
        self.pause(1)
        time.sleep(1.0)
        self.choose("Save and Quit")
        self.wait_for(run_flow.BACK_TO_TITLE)
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())
        slot = run_flow.decode(run_flow.slot_lines(self.saves())["0"])
        self.assertRegex(slot, r"(^|\n)X  %s\n" % ITEM_KEYS[item], slot)


# Only this file's case runs here; the inherited ones run in their own files.
for _name in dir(run_flow.RunFlowSmoke):
    if _name.startswith("test_"):
        setattr(GearSmoke, _name, None)


if __name__ == "__main__":
    unittest.main()
