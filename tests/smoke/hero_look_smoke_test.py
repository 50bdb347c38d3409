#!/usr/bin/env python3
"""How the hero looks in the real program on an X display, from a saved slot
whose hero holds the sword on its a button and a cup on its b button (the
setting "skipMenu" opens straight into play):
- the head-up display's caption shows with the first pings and is gone a
  few seconds after the last one;
- drawing the sword dresses the hero in its drawn-blade skin, and putting it
  away (the cup's button sheathes it first) in the sheathed skin;
- the hero's shadow darkens the ground beside its feet and goes along when
  it walks.
Keys go to the focused window through xdotool; pictures are read back from
xwd dumps.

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
import run_start_smoke_test as run_start  # noqa: E402

DRAWN = re.compile(r"Sword drawn on slot A")


def near(rows, at, half):
    """The (x, y, pixel) of a square of 2 * half around a point."""
    x0, y0 = int(at[0]), int(at[1])
    for y in range(max(y0 - half, 0), min(y0 + half, len(rows))):
        row = rows[y]
        for x in range(max(x0 - half, 0), min(x0 + half, len(row))):
            yield x, y, row[x]


def blade(rows, at):
    """Pixels of the drawn blade's bluish white around the hero."""
    return sum(1 for _, _, (r, g, b) in near(rows, at, 16) if min(r, g, b) > 180 and b >= r)


def caption(shot):
    """Pixels of the caption's light grey letters where it stands, over the
    hearts at the lower right, in a shot's (width, height, rows)."""
    width, height, rows = shot
    return sum(1 for y in range(height - 40, height - 20) for x in range(width - 90, width)
               if abs(rows[y][x][0] - rows[y][x][1]) < 12 and abs(rows[y][x][1] - rows[y][x][2]) < 12 and
               rows[y][x][0] > 110)


def shaded(rows, other, at, half=20):
    """Ground pixels near a point that this picture shows clearly darker than
    the other, in the same hue: a shadow here that is not there."""
    count = 0
    for x, y, (r, g, b) in near(rows, at, half):
        r2, g2, b2 = other[y][x]
        if r2 < 60 or g2 < 40 or b2 < 20:
            continue
        darker = r2 - r >= 20 and g2 - g >= 15
        same_hue = abs(r / max(g, 1) - r2 / g2) < 0.2 and abs(g / max(b, 1) - g2 / b2) < 0.35
        if darker and same_hue:
            count += 1
    return count


class HeroLookSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        slot = ("megaSeed  %s\npositions  ,\nitems\n\tsword  1\n\tcup  1\nA  sword\nB  cup\n" % run_start.SEED)
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def wake(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.0)
        self.assertEqual(caption(self.shot("lying")), 0, "the caption shows before any ping")
        self.key("Right")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and run_start.hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        time.sleep(1.5)  # the stand-up ends

    def test_caption_sword_skins_and_shadow(self):
        self.wake()

        # The wake pinged the display: the caption shows, and with no key
        # pressed it fades out five seconds later, over two more.
        self.assertGreater(caption(self.shot("pinged")), 10, "no caption after the wake's ping")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and caption(self.shot("fading")) > 0:
            time.sleep(0.5)
        self.assertEqual(caption(self.shot("faded")), 0, "the caption stays on screen:\n" + self.log())

        # The sword: sheathed on the back at first, drawn with a press of a.
        # Facing south, the hero shows the blade in its hand when drawn.
        start = run_start.hero(self.shot("up")[2])
        self.assertIsNotNone(start, "the hero is not on the screen")
        # Short presses, each seen before the next: a key held until a picture
        # shows the hero moved lets a fast build walk it tens of pixels on
        # between two pictures, here into the wreck to the south, whose light
        # parts read as a blade.
        at = start
        for _ in range(20):
            self.hold_for("Down", 0.15)
            time.sleep(0.3)
            at = self.look_for_hero("down")
            self.assertIsNotNone(at, "the hero left the screen")
            if at[1] - start[1] >= 4:
                break
        self.assertGreaterEqual(at[1] - start[1], 4, "the hero did not step south")
        self.assertEqual(blade(self.shot("sheathed")[2], at), 0, "the blade shows before it is drawn")
        self.key("Return")
        self.wait_for_match(DRAWN, 20)
        time.sleep(1.5)
        self.assertGreater(blade(self.shot("drawn")[2], at), 0, "no blade in the hero's hand")
        # The cup's button puts the sword away before anything else.
        self.key("q")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and blade(self.shot("putting-away")[2], at) > 0:
            time.sleep(0.3)
        self.assertEqual(blade(self.shot("put-away")[2], at), 0, "the blade stays in the hero's hand")
        self.assertNotIn("Invisible RenderComponent due to missing sprite 'Vod", self.log())

        # The shadow: beside the hero's feet the ground is darker than the
        # same place once the hero has walked on; at the new place likewise.
        first_rows = self.shot("standing")[2]
        first = run_start.hero(first_rows)
        second = self.walk("Right", lambda now: now[0] - first[0] >= 48)
        self.assertGreaterEqual(second[0] - first[0], 40, "the hero did not walk east")
        second_rows = self.shot("walked")[2]
        feet_first = (first[0], first[1] + 6)
        feet_second = (second[0], second[1] + 6)
        left_behind = shaded(first_rows, second_rows, feet_first)
        came_along = shaded(second_rows, first_rows, feet_second)
        self.assertGreater(left_behind, 8, "no shadow beside the hero where it stood")
        self.assertGreater(came_along, 8, "the shadow did not follow the hero")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    unittest.main()
