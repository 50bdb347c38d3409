#!/usr/bin/env python3
"""The meditate item in the real program on an X display: a saved slot whose
hero holds it on its a button (the setting "skipMenu" opens straight into
play, "noFoes" leaves the area cleared). Once the hero is up, a press of the
a key sits it down: the log tells the situation the press decided. In the
world's start area nothing is hidden, so nothing is revealed; in the first
room of the second dungeon level, saved as the place to resume, a bombable
wall hides the way north, and the meditation shows it: the wall turns
see-through while the walls beside it stay as they were. Keys go to the
focused window through xdotool.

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

SEATED = re.compile(r"Meditation on slot A: seated after ([\d.]+) s, cooldown ([\d.]+) s, reveal (yes|no), "
                    r"story (yes|no)")


def sit_until(smoke, seated, then, tries=4, seconds=20):
    """Sits the hero down with the a key until the log shows then after a
    sitting; the log's last seated match. A seated hero stands up again at
    a button still held once its short sitting ends, and a hero that stands
    before the meditation has run its course cancels it; on a loaded
    machine the key's release can reach the game a frame too late however
    soon it is sent. So the key is only tapped, each tap again until the
    hero sits, and a sitting that never led to then is tried again (a few
    times: a game that never gets there still fails)."""
    for _ in range(tries):
        sat = len(seated.findall(smoke.log()))
        deadline = time.monotonic() + seconds
        while len(seated.findall(smoke.log())) == sat:
            smoke.assertLess(time.monotonic(), deadline, "the a key did not sit the hero:\n" + smoke.log())
            smoke.assertIsNone(smoke.process.poll(), "the game ended:\n" + smoke.log())
            smoke.tap("Return", 0.1, 0)
            wait_until = time.monotonic() + 1.0
            while len(seated.findall(smoke.log())) == sat and time.monotonic() < wait_until:
                time.sleep(0.05)
        match = list(seated.finditer(smoke.log()))[-1]
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if then.search(smoke.log()[match.end():]):
                return match
            smoke.assertIsNone(smoke.process.poll(), "the game ended:\n" + smoke.log())
            time.sleep(0.1)
    smoke.fail("no %r after %d sittings:\n%s" % (then.pattern, tries, smoke.log()))


class MeditateSmoke(sword.SwordSmoke):
    test_the_a_key_draws_the_sword_then_swings_it = None

    def setUp(self):
        run_start.RunStartSmoke.setUp(self)
        slot = "megaSeed  %s\npositions  ,\nitems\n\tmeditate  1\nA  meditate\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def test_the_a_key_sits_the_hero_down_to_meditate(self):
        self.start()
        self.wake()

        self.key("Return")
        seated = self.wait_for_match(SEATED, 20)
        # The hero's own sitting down: three frames of 0.0618 s; no story at
        # the start, so the cooldown is the sitting alone.
        self.assertAlmostEqual(float(seated.group(1)), 3 * 0.0618, places=2)
        self.assertAlmostEqual(float(seated.group(2)), 3 * 0.0618, places=2)
        self.assertEqual(seated.group(4), "no")
        # The hidden hearts are not looked for: the sitting down lasts 0.19 s,
        # and a key that a loaded machine delivers across two slow frames
        # counts as held that long, which stands the hero up again (any item
        # or direction button held wakes a seated hero once its cooldown
        # ends) and brings the hearts back.
        # The seed's start area hides no secret: the press decides no reveal.
        self.assertEqual(seated.group(3), "no")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


REVEALED = re.compile(r"Meditation reveals the secrets")
# The second dungeon level's first room of the seed: its north wall hides a
# bombable door in its middle. The room is drawn with its north wall along
# the top of the window.
SECRET_ROOM = "3,0,2"
# Screen boxes (x0, x1, y0, y1) in the north wall: the hidden door's middle,
# and the plain wall on either side of it.
DOOR_BOX = (185, 235, 2, 28)
WALL_BOXES = ((140, 175, 2, 28), (245, 280, 2, 28))


def box_change(a, b, box):
    """The mean change of the channels between two pictures in a box."""
    x0, x1, y0, y1 = box
    total = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            total += sum(abs(p - q) for p, q in zip(a[y][x], b[y][x]))
    return total / (3.0 * (x1 - x0) * (y1 - y0))


class MeditateRevealSmoke(sword.SwordSmoke):
    test_the_a_key_draws_the_sword_then_swings_it = None

    def setUp(self):
        run_start.RunStartSmoke.setUp(self)
        slot = ("megaSeed  %s\npositions  ,\np  %s\nitems\n\tmeditate  1\nA  meditate\n"
                % (run_start.SEED, SECRET_ROOM))
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def test_meditation_shows_the_wall_that_hides_a_door(self):
        self.start()
        opening = self.wait_for_match(run_start.OPEN_LINE)
        self.assertEqual(" ".join(opening.group(2, 3, 4)), SECRET_ROOM.replace(",", " "), "resumed in that room")
        self.wake()
        # The hero's light still glides in after the doors open, at a pace
        # set by the frame rate: the picture to compare with is the first
        # that holds still for a second.
        before = self.shot("before")[2]
        deadline = time.monotonic() + 20
        while True:
            time.sleep(1.0)
            still = self.shot("still")[2]
            if box_change(before, still, DOOR_BOX) < 5 or time.monotonic() > deadline:
                break
            before = still
        self.assertLess(box_change(before, still, DOOR_BOX), 5, "the wall keeps changing on its own")

        seated = sit_until(self, SEATED, REVEALED)
        self.assertEqual(seated.group(3), "yes", "the room hides a secret: the press decides a reveal")
        self.assertEqual(seated.group(4), "no")

        # The psychedelic spell first shakes every colour for three seconds;
        # then the hidden door's wall fades to see-through over five, and
        # the wall beside it stays.
        door = walls = 0
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            after = self.shot("after")[2]
            door = box_change(before, after, DOOR_BOX)
            walls = max(box_change(before, after, box) for box in WALL_BOXES)
            if door >= 9 and door >= walls + 6:
                break
            time.sleep(0.3)
        self.assertGreaterEqual(door, 9, "the hidden door's wall did not change")
        self.assertGreaterEqual(door, walls + 6, "the wall beside the door changed as much")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
