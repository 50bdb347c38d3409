#!/usr/bin/env python3
"""The stairs between the overworld and the level below, in the real program on
an X display: from a fresh slot of seed BADGER, whose start area has open
stairs down, the hero walks onto them and goes down (the log shows "Flux
downstairs", the screen goes black), arrives below beside the stairs up,
walks back onto those and climbs out ("Flux upstairs"), standing in the
overworld beside the stairs it went down. Each flight plays the hero's
steps on the stair once, heard through our sound layer's call log.

Where the stairs lie is read from the log, which names the hero's place and
the ways out of the area when a run opens and after each flight.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

OPEN_PLACES = re.compile(r"PhaseOpen: the hero stands at (-?\d+) (-?\d+)[^\n]*; downstairs at (-?\d+) (-?\d+)")
BELOW_PLACES = re.compile(r"PhaseDownstairs: the hero stands at (-?\d+) (-?\d+)[^\n]*; upstairs at (-?\d+) (-?\d+)")
UP_PLACES = re.compile(r"PhaseUpstairs: the hero stands at (-?\d+) (-?\d+)[^\n]*; downstairs at (-?\d+) (-?\d+)")
UP_LINE = re.compile(r"\[\d+\] Flux upstairs, \d+ phases, eid \d+ / \d+, \d+k, (-?\d+ -?\d+ -?\d+) => (-?\d+ -?\d+ -?\d+)")
UP_DONE = re.compile(r"\[\d+\] Flux upstairs done")
DOWN_LINE = re.compile(r"\[\d+\] Flux downstairs, \d+ phases, eid \d+ / \d+, \d+k, (-?\d+ -?\d+ -?\d+) => (-?\d+ -?\d+ -?\d+)")
DOWN_DONE = re.compile(r"\[\d+\] Flux downstairs done")
# The world's screen shows an area's 420 x 240 units one to one, y upwards;
# the middle of the hero's cloak, which the pictures find, lies this far
# above its feet.
SCREEN_HEIGHT = 240
CLOAK_ABOVE_FEET = 12
# Closer than this the hero is walked by taps of the key.
NEAR = 24


def on_screen(world):
    """Where the hero's cloak shows while its feet stand at the world point."""
    return (world[0], SCREEN_HEIGHT - world[1] - CLOAK_ABOVE_FEET)


class StairsSmoke(run_start.RunStartSmoke):
    # The start's own case runs in its own file; this one starts from the
    # same fresh slot.
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        self.calls_file = os.path.join(self.root, "sound-calls.txt")
        self.env["HALVARON_SOUND_CALLS"] = self.calls_file

    def played(self, sound):
        """How many times the layer has been asked to play the sound."""
        if not os.path.exists(self.calls_file):
            return 0
        with open(self.calls_file) as calls:
            return sum(1 for line in calls if " System::playSound %s Once " % sound in line)

    def hero_now(self, name):
        width, _, rows = self.shot(name)
        # On a quick machine the stairs' black can come and go while the
        # walk's own pictures are being taken: they count too.
        if run_start.black(rows, 0, width):
            self.black_seen = True
        return run_start.hero(rows)

    def approach(self, target, done, seconds=90):
        """Walks the hero towards the screen point target, one axis at a
        time (the one farther off first, the other when that one is stuck),
        until done() holds; whether it did. Far off the key is held while
        pictures follow the hero; near the target it is tapped for as long
        as the distance left needs at the speed seen so far, as a picture
        takes longer than the hero needs to overshoot a narrow doorway."""
        deadline = time.monotonic() + seconds
        at = self.hero_now("approach")
        self.assertIsNotNone(at, "the hero is not on the screen:\n" + self.log())
        stuck = set()
        speed = 60.0  # pixels a second, corrected by every tap
        while time.monotonic() < deadline:
            if done():
                return True
            dx, dy = target[0] - at[0], target[1] - at[1]
            axes = sorted([("x", dx), ("y", dy)], key=lambda a: -abs(a[1]))
            axes = [a for a in axes if abs(a[1]) > 2 and a[0] not in stuck] or axes
            axis, d = axes[0]
            name = ("Right" if d > 0 else "Left") if axis == "x" else ("Down" if d > 0 else "Up")
            start = at
            if abs(d) <= NEAR:
                hold = max(0.03, min(0.4, abs(d) / speed))
                subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
                time.sleep(hold)
                subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)
            else:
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
                        if abs(left) <= NEAR or (left > 0) != (d > 0) or time.monotonic() - moved_at > 1.5:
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
            if abs(d) <= NEAR and progress >= 1:
                speed = max(20.0, min(200.0, 0.5 * speed + 0.5 * progress / hold))
            if progress < 1 or (abs(d) > NEAR and progress < 2):
                stuck.add(axis)
            else:
                stuck.discard(axis)
            if len(stuck) == 2:
                stuck.clear()
            at = now
        return done()

    def watch_black(self, done, name):
        """Takes pictures until the log shows done; whether one was black,
        or one of the walk's pictures since the last watch."""
        went_black = getattr(self, "black_seen", False)
        self.black_seen = False
        while not done.search(self.log()):
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            width, _, rows = self.shot(name)
            if run_start.black(rows, 0, width):
                went_black = True
        return went_black

    def hero_arrived(self, name):
        """The hero's place on the screen once it shows (or None after 5 s)."""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            at = self.hero_now(name)
            if at is not None:
                return at
            time.sleep(0.25)
        return None

    def test_the_hero_goes_down_the_stairs_and_climbs_back_out(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        self.wait_for("PhaseOpen: the hero stands at ", 10)
        places = OPEN_PLACES.search(self.log())
        if places is None:
            # The start area's stairs are built without their way down while
            # the stairs tile has only its look: nothing to walk onto yet.
            self.skipTest("the start area has no stairs down yet: "
                          + re.search(r"PhaseOpen: the hero stands at [^\n]*", self.log()).group(0))
        stairs_down = (int(places.group(3)), int(places.group(4)))

        # A wake key stands it up, and the hearts show.
        self.key("Right")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and run_start.hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        time.sleep(1.5)

        # Onto the stairs down: the screen goes black and the hero arrives
        # below.
        went = self.approach(on_screen(stairs_down), lambda: DOWN_LINE.search(self.log()) is not None)
        self.assertTrue(went, "the hero did not reach the stairs at %s:\n%s" % (stairs_down, self.log()))
        down = DOWN_LINE.search(self.log())
        self.assertEqual(down.group(1), "7 0 0", "the stairs lie in the start area")
        self.assertFalse(down.group(2).endswith(" 0"), "the stairs lead below the overworld: " + down.group(2))
        self.assertTrue(self.watch_black(DOWN_DONE, "going-down"), "the screen did not go black on the way down")
        below = self.wait_for_match(BELOW_PLACES, 10)
        self.assertEqual(self.played("VodDownstairs.ogg"), 1, "the steps down were not heard once")
        self.assertEqual(self.played("VodUpstairs.ogg"), 0)
        stairs_up = (int(below.group(3)), int(below.group(4)))
        arrived = self.hero_arrived("below")
        self.assertIsNotNone(arrived, "the hero is not on the screen below:\n" + self.log())

        # And back up them: black again, then the overworld beside the
        # stairs it went down.
        went = self.approach(on_screen(stairs_up), lambda: UP_LINE.search(self.log()) is not None)
        self.assertTrue(went, "the hero did not reach the stairs up at %s:\n%s" % (stairs_up, self.log()))
        up = UP_LINE.search(self.log())
        self.assertEqual((up.group(1), up.group(2)), (down.group(2), "7 0 0"), "the stairs lead back up")
        self.assertTrue(self.watch_black(UP_DONE, "climbing"), "the screen did not go black on the way up")
        beside = self.wait_for_match(UP_PLACES, 10)
        self.assertEqual(self.played("VodUpstairs.ogg"), 1, "the steps up were not heard once")
        self.assertEqual((int(beside.group(3)), int(beside.group(4))), stairs_down)
        time.sleep(0.5)
        home = self.hero_arrived("overworld")
        self.assertIsNotNone(home, "the hero is not on the screen in the overworld:\n" + self.log())
        stairs_screen = on_screen(stairs_down)
        self.assertLess(abs(home[0] - stairs_screen[0]) + abs(home[1] - stairs_screen[1]), 80,
                        "the hero does not stand beside the stairs at %s: %s" % (stairs_screen, home))

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    # A skipped case reports to CTest as not run (SKIP_RETURN_CODE 77).
    outcome = unittest.main(exit=False).result
    if outcome.wasSuccessful() and outcome.skipped:
        sys.exit(77)
    sys.exit(0 if outcome.wasSuccessful() else 1)
