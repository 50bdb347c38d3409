#!/usr/bin/env python3
"""The title's attract mode in the real program on an X display: a testing
release opens on the title; left untouched past its idle time, it plays the
first recorded game by itself. Pictures 5 s apart show the hero in different
places; the recording's own pause at its end brings back the intro, whose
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
        places = []
        for i in range(4):
            if i > 0:
                time.sleep(5.0)
            # The slides are counted on both sides of the picture: one that
            # begins while a slow picture is taken may already hide the hero.
            slides_before = self.log().count("Flux slide,")
            at = start.look_for_hero(self.shot, "attract-%d" % i, 3.0)
            slides_after = self.log().count("Flux slide,")
            places.append((at, slides_before, slides_after))
        for (before, slides_before, _), (after, _, slides_after) in zip(places, places[1:]):
            # A picture taken during a slide may show the hero nowhere.
            walked = before is not None and after is not None and \
                math.hypot(after[0] - before[0], after[1] - before[1]) >= 8
            self.assertTrue(walked or slides_after > slides_before,
                            "the hero stood still for 5 s of the recording: %r\n%s" % (places, self.log()))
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
        time.sleep(3.0)
        self.assertNotIn(PAUSED, self.log())
        self.key("Return")
        self.wait_for(PAUSED, seconds=20)
        self.back_to_the_title()
        self.stop()


if __name__ == "__main__":
    unittest.main()
