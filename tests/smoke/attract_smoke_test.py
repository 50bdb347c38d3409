#!/usr/bin/env python3
"""The title's attract mode in the real program on an X display: a testing
release opens on the title; left untouched past its idle time, it plays the
first recorded game by itself, whose hero walks from place to place (the
places the game logs where its walks stop); the recording's own pause at its end brings back the intro, whose
skip leads to the title. A second start: a quit key (Return, bound to a)
pressed during the playback ends it the same way.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import math
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import front_smoke_test as front  # noqa: E402
import interface_smoke_test as interface  # noqa: E402
import run_start_smoke_test as start  # noqa: E402

PLAYING = "Attract mode: playing Saves-attract0.txt"
OPENED = "Flux open done"
PAUSED = "Flux pause,"
TITLE_MUSIC = "Music starting event:/TitleTheme"


class AttractSmoke(interface.InterfaceHarness):
    def setUp(self):
        super().setUp()
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\ntestRelease  %s\n%s" %
                      (interface.revision(), front.BINDINGS))

    def walks(self, count, seconds):
        """The places where the recording's walks ended since the
        playback's area opened: those of walks that stopped 8 world units
        or more from the hero's place logged before, and those where a walk
        off an area's edge slid the hero into the next; waits until there
        are count (or the time runs out)."""
        deadline = time.monotonic() + seconds
        while True:
            log = self.log()
            opened = log.find(OPENED)
            found = []
            last = None
            for x, y, _, area, why in start.PLACE_LINE.findall(log[opened:] if opened >= 0 else ""):
                here = (float(x), float(y), area)
                walked = last is not None and why == "after a walk" and area == last[2] and \
                    math.hypot(here[0] - last[0], here[1] - last[1]) >= 8
                if walked or (last is not None and why == "after slide" and area != last[2]):
                    found.append(here)
                last = here
            if len(found) >= count or time.monotonic() > deadline:
                return found
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.2)

    def back_to_the_title(self):
        """After the playback's pause: the intro comes back (its music
        starts again), and a key held past its first moments skips it on to
        the title."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            log = self.log()
            if log.count(TITLE_MUSIC, log.index(PAUSED)) > 0:
                break
            time.sleep(0.1)
        else:
            self.fail("the intro did not come back after the pause:\n" + self.log())
        # The intro's keys are taken from 0.909 s after its music starts.
        self.at(1.0, time.monotonic())
        self.press_until("Return", "Intro: skipped, on to the title", seconds=30)

    def test_idle_title_plays_a_recording_that_moves_and_ends_at_its_pause(self):
        self.start()
        self.wait_for("Title: the menu opens", seconds=60)
        self.wait_for(PLAYING, seconds=30)
        self.wait_for(OPENED, seconds=30)
        # The recorded hero walks about: the game logs where each walk of it
        # stops, and where it stands after each slide it walked into; three
        # of them, walks 8 world units or more from where it stood.
        self.assertGreaterEqual(len(self.walks(3, 60)), 3,
                                "the hero of the recording did not walk:\n" + self.log())
        # The recording's own start press at its end pauses, and the pause
        # ends the playback: the intro comes back, then the title.
        self.wait_for(PAUSED, seconds=180)
        self.back_to_the_title()
        self.assertEqual(self.log().count(PLAYING), 1)
        self.stop()

    def test_a_quit_key_during_the_playback_ends_it(self):
        self.start()
        self.wait_for(PLAYING, seconds=90)
        self.wait_for(OPENED, seconds=30)
        # The playback is under way: its hero has walked.
        self.assertTrue(self.walks(1, 60), "the hero of the recording did not walk:\n" + self.log())
        self.assertNotIn(PAUSED, self.log())
        self.key("Return")
        self.wait_for(PAUSED, seconds=20)
        self.back_to_the_title()
        self.stop()


if __name__ == "__main__":
    unittest.main()
