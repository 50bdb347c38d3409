#!/usr/bin/env python3
"""The stairs between a dungeon and the overworld, in the real program on an X
display: a slot saved in the first dungeon opens at its entrance; the hero
walks onto the entrance's stairs and climbs out (the screen goes black, the
log shows "Flux upstairs"), stands in the overworld beside the stairs, and
walks back down them ("Flux downstairs"), arriving below again.

Where the stairs lie is read from the log, which names the hero's place and
the way out when a run opens and when the hero has climbed out.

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

OPEN_PLACES = re.compile(r"PhaseOpen: the hero stands at (-?\d+) (-?\d+), the area's way out at (-?\d+) (-?\d+)")
UP_PLACES = re.compile(r"PhaseUpstairs: the hero stands at (-?\d+) (-?\d+), the stairs at (-?\d+) (-?\d+)")
UP_LINE = re.compile(r"\[\d+\] Flux upstairs, \d+ phases, eid \d+ / \d+, \d+k, (-?\d+ -?\d+ -?\d+) => (-?\d+ -?\d+ -?\d+)")
UP_DONE = re.compile(r"\[\d+\] Flux upstairs done")
DOWN_LINE = re.compile(r"\[\d+\] Flux downstairs, \d+ phases, eid \d+ / \d+, \d+k, (-?\d+ -?\d+ -?\d+) => (-?\d+ -?\d+ -?\d+)")
DOWN_DONE = re.compile(r"\[\d+\] Flux downstairs done")
# The world's screen shows an area's 420 x 240 units one to one, y upwards;
# the middle of the hero's cloak, which the pictures find, lies this far
# above its feet.
SCREEN_HEIGHT = 240
CLOAK_ABOVE_FEET = 12


def on_screen(world):
    """Where the hero's cloak shows while its feet stand at the world point."""
    return (world[0], SCREEN_HEIGHT - world[1] - CLOAK_ABOVE_FEET)


class StairsSmoke(run_start.RunStartSmoke):
    # The start's own case runs in its own file.
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        # A slot saved in the first dungeon: the game resumes at its
        # entrance.
        slot = "megaSeed  %s\npositions  ,\np  0,0,1\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\n\tskipMenu  1\n0  %s\n" % encoded)

    def hero_now(self, name):
        rows = self.shot(name)[2]
        return run_start.hero(rows)

    def approach(self, target, done, seconds=60):
        """Walks the hero towards the screen point target, one axis at a
        time (the one farther off first, the other when that one is stuck),
        until done() holds; whether it did."""
        deadline = time.monotonic() + seconds
        at = self.hero_now("approach")
        self.assertIsNotNone(at, "the hero is not on the screen:\n" + self.log())
        stuck = set()
        while time.monotonic() < deadline:
            if done():
                return True
            dx, dy = target[0] - at[0], target[1] - at[1]
            axes = sorted([("x", dx), ("y", dy)], key=lambda a: -abs(a[1]))
            axes = [a for a in axes if abs(a[1]) > 2 and a[0] not in stuck] or axes
            axis, d = axes[0]
            name = ("Right" if d > 0 else "Left") if axis == "x" else ("Down" if d > 0 else "Up")
            start = at
            subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
            try:
                moved_at = time.monotonic()
                while time.monotonic() < deadline and not done():
                    now = self.hero_now("walking")
                    if now is None:
                        break
                    if abs(now[0] - at[0]) + abs(now[1] - at[1]) >= 1:
                        moved_at = time.monotonic()
                    at = now
                    left = (target[0] - at[0]) if axis == "x" else (target[1] - at[1])
                    if abs(left) <= 2 or (left > 0) != (d > 0) or time.monotonic() - moved_at > 1.5:
                        break
            finally:
                subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)
            time.sleep(0.2)
            if done():
                return True
            now = self.hero_now("walked")
            if now is None:
                # The screen went dark: a transition has begun.
                time.sleep(0.5)
                continue
            progress = abs(now[0] - start[0]) if axis == "x" else abs(now[1] - start[1])
            if progress < 2:
                stuck.add(axis)
            else:
                stuck.discard(axis)
            if len(stuck) == 2:
                stuck.clear()
            at = now
        return done()

    def test_the_hero_climbs_out_of_a_dungeon_and_goes_back_down(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        places = self.wait_for_match(OPEN_PLACES, 10)
        stairs_world = (int(places.group(3)), int(places.group(4)))
        self.assertIn("Flux open, ", self.log())

        # A wake key stands it up, and the hearts show.
        self.key("Right")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and run_start.hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        time.sleep(1.5)
        at = self.hero_now("standing")
        self.assertIsNotNone(at, "the hero is not on the screen:\n" + self.log())
        target = on_screen(stairs_world)

        # Onto the stairs: the screen goes black and the hero climbs out.
        climbed = self.approach(target, lambda: UP_LINE.search(self.log()) is not None)
        self.assertTrue(climbed, "the hero did not reach the stairs at %s (screen %s):\n%s"
                        % (stairs_world, target, self.log()))
        up = UP_LINE.search(self.log())
        self.assertEqual(up.group(1), "2 1 1", "the climb starts at the dungeon's entrance")
        self.assertTrue(up.group(2).endswith(" 0"), "the climb leads to the overworld: " + up.group(2))
        went_black = False
        while not UP_DONE.search(self.log()):
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            width, _, rows = self.shot("climbing")
            if run_start.black(rows, 0, width):
                went_black = True
        self.assertTrue(went_black, "the screen did not go black on the way up")

        # In the overworld, beside the stairs, on the screen.
        beside = self.wait_for_match(UP_PLACES, 10)
        stairs_world = (int(beside.group(3)), int(beside.group(4)))
        time.sleep(0.5)
        arrived = None
        deadline = time.monotonic() + 5
        while arrived is None and time.monotonic() < deadline:
            arrived = self.hero_now("overworld")
        self.assertIsNotNone(arrived, "the hero is not on the screen in the overworld:\n" + self.log())
        stairs_screen = on_screen(stairs_world)
        self.assertLess(abs(arrived[0] - stairs_screen[0]) + abs(arrived[1] - stairs_screen[1]), 80,
                        "the hero does not stand beside the stairs at %s: %s" % (stairs_screen, arrived))

        # And back down them.
        went_down = self.approach(stairs_screen, lambda: DOWN_LINE.search(self.log()) is not None)
        self.assertTrue(went_down, "the hero did not go down the stairs at %s:\n%s" % (stairs_screen, self.log()))
        down = DOWN_LINE.search(self.log())
        self.assertEqual(down.group(1), up.group(2))
        self.assertEqual(down.group(2), "2 1 1", "the stairs lead back to the entrance")
        self.wait_for_match(DOWN_DONE, 60)

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.log())


if __name__ == "__main__":
    unittest.main()
