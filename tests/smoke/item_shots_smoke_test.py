#!/usr/bin/env python3
"""The palm's bolt and the ghost sword's blade in the real program on an X
display: a saved slot of seed BADGER at noon whose hero holds the item on
its a button (the setting "skipMenu" opens straight into play). Once the
hero is up and has walked west, the a key fires: the palm's bolt when the
key is let go, the ghost blade with a swing of the drawn sword. The log
says the shot left facing west, and while it flies its pale light shows
west of the hero, beyond the reach of the hero's own pose, where there was
none before.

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
import front_smoke_test as front  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402
import sword_smoke_test as sword  # noqa: E402

BOLT = re.compile(r"Palm bolt (\d+) fired facing (\d+) from \((-?\d+), (-?\d+)\)")
BLADE = re.compile(r"Ghost sword (\d+) launched facing (\d+), power ([\d.]+)")
WEST = 2


def pale_pixels(rows, at):
    """Pixels of near-white light (the bolt's core, the blade's edge) in a
    band west of the hero's middle: from the window's west edge to 24
    screen pixels west of it (the charged pose and the swing reach less
    far), 32 above to 24 below. The whole way west, so that a shot in its
    short flight is seen in as many pictures as the machine can take."""
    x, y = int(at[0]), int(at[1])
    count = 0
    for row in rows[max(y - 32, 0):max(y + 24, 0)]:
        for (r, g, b) in row[:max(x - 24, 0)]:
            if min(r, g, b) >= 200:
                count += 1
    return count


class ShotSmoke(sword.SwordSmoke):
    test_the_a_key_draws_the_sword_then_swings_it = None
    # The slot's items, one "key  count" a line, and the item on the a button.
    items = None
    button = None

    def setUp(self):
        run_start.RunStartSmoke.setUp(self)
        # Noon, as the top hat's slot: the dawn's blue tints everything.
        lines = "".join("\t%s  1\n" % item for item in self.items)
        slot = ("megaSeed  %s\npositions  ,\ntime  109.5\nitems\n%sA  %s\n" % (run_start.SEED, lines, self.button))
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def face_west(self):
        """Wakes the hero and walks it west, which gives it its facing;
        where it stands then, and the most pale light seen west of it in
        three pictures (water and foam move)."""
        self.start()
        self.wake()
        start = run_start.hero(self.shot("awake")[2])
        self.assertIsNotNone(start, "no hero on the screen")
        at = self.walk("Left", lambda now: now[0] < start[0] - 24, 10)
        self.assertIsNotNone(at, "the hero left the screen")
        before = max(pale_pixels(self.shot("before")[2], at) for _ in range(3))
        return at, before

    def dump(self, seconds):
        """Dumps the window as fast as the machine allows for that long, and
        reads the pictures only afterwards: a shot flies for about a second
        across the band, and reading a picture takes longer than taking it."""
        paths = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            path = os.path.join(self.root, "flight%d.xwd" % len(paths))
            subprocess.run(["xwd", "-silent", "-id", self.win, "-out", path], env=self.env, check=True)
            paths.append(path)
        return paths

    @staticmethod
    def most_pale(paths, at):
        return max(pale_pixels(front.read_xwd(path)[2], at) for path in paths)

    def close(self):
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


class PalmSmoke(ShotSmoke):
    items = ["palm"]
    button = "palm"

    def test_a_released_palm_fires_a_bolt_that_shows_in_flight(self):
        at, before = self.face_west()
        self.assertNotRegex(self.log(), BOLT, "a bolt before any press")
        # Held, the palm charges; let go, it fires, and the bolt flies for
        # three seconds.
        self.key("Return")
        pictures = self.dump(3.5)
        fired = self.wait_for_match(BOLT, 20)
        self.assertEqual(int(fired.group(2)), WEST, "fired the way the hero faces")
        seen = self.most_pale(pictures, at)
        self.assertGreater(seen, before + 8, "no bolt drawn in flight west of the hero (%d pictures):\n%s"
                           % (len(pictures), self.log()))
        self.assertEqual(len(BOLT.findall(self.log())), 1, "one press, one bolt:\n" + self.log())
        self.close()


class GhostBladeSmoke(ShotSmoke):
    items = ["sword", "ghostSword"]
    button = "sword"

    def test_a_swing_with_the_ghost_sword_sends_a_blade_that_shows_in_flight(self):
        at, before = self.face_west()
        self.assertNotRegex(self.log(), BLADE, "a blade before any press")
        # The first press draws the sword, and may swing it while still
        # down; a later press swings. The blade flies for a second, so the
        # window is dumped while the key is down.
        pictures = []
        for _ in range(3):
            pictures = self.hold_while("Return", lambda: self.dump(2.0))
            time.sleep(0.3)
            if BLADE.search(self.log()):
                break
        launched = self.wait_for_match(BLADE, 5)
        self.assertEqual(int(launched.group(2)), WEST, "sent the way the hero faces")
        # At full health the blade has its whole power: a second's flight.
        self.assertAlmostEqual(float(launched.group(3)), 1.0, places=2)
        seen = self.most_pale(pictures, at)
        self.assertGreater(seen, before + 8, "no ghost blade drawn in flight west of the hero (%d pictures):\n%s"
                           % (len(pictures), self.log()))
        self.close()


if __name__ == "__main__":
    unittest.main()
