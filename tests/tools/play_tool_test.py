#!/usr/bin/env python3
"""The play tool in the real game (an X display of its own): a short plan is
recorded and its recording replays to its end; a plan whose wait is never
met fails at its line, and one that starts where a replay would put the hero
elsewhere is refused; a recording whose first change of area was planted
elsewhere is reported diverging at that very step, with both areas.

Environment: HALVARON_PLAY (the built tool), HALVARON_SOURCE_DIR; DISPLAY
(run under scripts/with-xvfb.sh)."""
import os
import re
import subprocess
import tempfile
import unittest

TOOL = os.environ.get("HALVARON_PLAY", "")
SOURCE = os.environ.get("HALVARON_SOURCE_DIR", "")
AREA = re.compile(r"(?<![,\w])(\d+),(-?\d+),(-?\d+),(-?\d+) ")


def run(*args):
    done = subprocess.run([TOOL] + list(args), capture_output=True, text=True, timeout=600)
    return done.returncode, done.stdout + done.stderr


@unittest.skipUnless(TOOL and SOURCE, "HALVARON_PLAY and HALVARON_SOURCE_DIR are not set")
class PlayTool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, text):
        with open(self.path(name), "w") as out:
            out.write(text)
        return self.path(name)

    def test_a_recorded_plan_replays_to_its_end_and_an_unmet_wait_fails_at_its_line(self):
        plan = self.write("walk.plan", "seed BADGER\nwait 1\npress down\nwait 1.5\nrelease down\nwait 0.5\n")
        status, said = run("record", plan, self.path("walk.txt"))
        self.assertEqual(status, 0, said)
        with open(self.path("walk.txt")) as recorded:
            text = recorded.read()
        self.assertRegex(text, r"playback  \d+,\d+,-?\d+,0 \d+,0,down \d+,0,~down ")
        self.assertRegex(text, r"endTick  \d+")
        status, said = run("replay", self.path("walk.txt"))
        self.assertEqual(status, 0, said)
        self.assertIn("replayed", said)

        never = self.write("never.plan", "seed BADGER\nwait 0.5\nuntil area 9,9,9 within 1.5\n")
        status, said = run("record", never, self.path("never.txt"))
        self.assertEqual(status, 1, said)
        self.assertIn(never + ":3: not met within 1.5 s", said)
        self.assertFalse(os.path.exists(self.path("never.txt")), "a failed plan writes no recording")

        # A start inside a level would replay from its doorway, elsewhere
        # than it was recorded: the plan is refused before it runs.
        self.write("store.start", "megaSeed  BADGER\npositions  ,\np  0,0,-5\n")
        store = self.write("store.plan", "start store.start\nwait 0.5\n")
        status, said = run("record", store, self.path("store.txt"))
        self.assertEqual(status, 1, said)
        self.assertIn(store + ": the start area 0,0,-5 replays with the hero 78 lower", said)
        self.assertFalse(os.path.exists(self.path("store.txt")))

    def test_a_planted_area_is_reported_at_its_step(self):
        with open(os.path.join(SOURCE, "assets", "data", "Saves-attract0.txt")) as source:
            text = source.read()
        areas = list(AREA.finditer(text))
        self.assertGreaterEqual(len(areas), 2, "the recording leaves its first area")
        second = areas[1]
        tick, x, y, z = (int(v) for v in second.groups())
        planted = "%d,%d,%d,%d " % (tick, x + 7, y, z)
        tampered = text[:second.start()] + planted + text[second.end():]
        status, said = run("replay", self.write("tampered.txt", tampered))
        self.assertEqual(status, 1, said)
        self.assertIn("diverged at step %d: area expected %d,%d,%d, met %d,%d,%d" %
                      (tick, x + 7, y, z, x, y, z), said)


if __name__ == "__main__":
    unittest.main()
