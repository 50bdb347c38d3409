#!/usr/bin/env python3
"""The start area heard through our sound layer's call log, in the real
program on an X display (the layer appends every call to the file that
HALVARON_SOUND_CALLS names): once the doors part, the area's music event is
made and started once and its intensity rises step by step to full; the
music's clock starts again with it and steps in quarter bars of the tempo
the log names, never faster; waking and walking play their sounds; walked
north into the land beyond home, the same music goes on (not started again)
and the new area gives it its notes. The start area's butterfly is heard
where it flies, and its loop ends with the area. Nothing fails to load.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as start  # noqa: E402

# "<layer ms> <call>" as the sound layer writes it.
CALL = re.compile(r"(\d+(?:\.\d+)?) (.*)")
MUSIC = "event:/Home"
# The loop of the butterfly every area has; it follows the butterfly.
FLUTTER = "ButterflyFlutter.ogg"
# The widest pan of a sound beside the hero.
WIDEST_PAN = 0.618
# The zone's tempo as the game logs it when it enters the zone.
TEMPO = re.compile(r"Music tempo (\S+) bpm, (\S+) beats a bar: steps of (\S+) s")
# The longest frame the game's clocks count (a longer one counts as this).
FRAME_CAP = 0.25


def timed_calls_in(path):
    """The calls the layer has written to path so far as (seconds on its
    clock, call); none while it has written nothing."""
    if not os.path.exists(path):
        return []
    with open(path) as calls:
        found = [CALL.fullmatch(line) for line in calls.read().splitlines()]
    return [(float(m.group(1)) / 1000, m.group(2)) for m in found]


class MusicSmoke(start.RunStartSmoke):
    # Only this file's own case runs here.
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        self.calls_file = os.path.join(self.root, "sound-calls.txt")
        self.env["HALVARON_SOUND_CALLS"] = self.calls_file

    def calls(self):
        """The layer's calls so far, without their times."""
        return [call for _, call in self.timed_calls()]

    def timed_calls(self):
        """The layer's calls so far as (seconds on its clock, call)."""
        return timed_calls_in(self.calls_file)

    def intensities(self, calls):
        prefix = "EventInstance::setParameterValue %s Intensity " % MUSIC
        return [float(call[len(prefix):]) for call in calls if call.startswith(prefix)]

    def test_the_start_area_plays_its_music_and_keeps_it_beyond_home(self):
        self.start()
        self.wait_for_match(start.OPEN_DONE)
        self.assertIn("Music starting %s" % MUSIC, self.log())
        # The music fades in on the clock's quarter bars: wait for full.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and 1.0 not in self.intensities(self.calls()):
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.2)
        calls = self.calls()
        self.assertEqual(calls.count("EventDescription::createInstance %s" % MUSIC), 1, "\n".join(calls))
        self.assertEqual(calls.count("EventInstance::start %s" % MUSIC), 1, "\n".join(calls))
        rising = self.intensities(calls)
        self.assertLess(rising[0], 0.01, "the music does not start silent: %r" % rising)
        self.assertEqual(rising[-1], 1.0, rising)
        self.assertEqual(rising, sorted(rising), "the intensity falls while it fades in")
        self.assertGreaterEqual(len(set(rising)), 5, "the music jumps to full: %r" % rising)
        made = calls.index("EventDescription::createInstance %s" % MUSIC)
        self.assertGreater(calls.index("EventInstance::start %s" % MUSIC), made)

        # The wake key stands the hero up with its sound; steps sound as it
        # walks north off the edge.
        self.stand_up()
        before = len(self.calls())
        self.walk_off_north()
        self.wait_for_done(1)
        time.sleep(2.0)
        calls = self.calls()
        self.assertIn("System::playSound VodWakeUp.ogg Once Group paused", calls[:before])
        steps = [c for c in calls[before:] if re.fullmatch(r"System::playSound Foot\w+[LR]\.ogg Once Group paused", c)]
        self.assertGreaterEqual(len(steps), 4, "no footsteps on the way north:\n" + "\n".join(calls[before:]))

        # Beyond home the same music plays on: not made or started again,
        # and the new area gives it its notes.
        self.assertEqual(calls.count("EventInstance::start %s" % MUSIC), 1, "the music started again")
        self.assertEqual(calls.count("EventDescription::createInstance %s" % MUSIC), 1)
        self.assertNotIn("EventInstance::stop %s" % MUSIC, " ".join(calls))
        notes = [c for c in calls[before:] if c.startswith("EventInstance::setParameterValue %s Note1 " % MUSIC)]
        self.assertTrue(notes, "the land beyond home gives the music no notes")
        # The start area's music starts at once as the doors' phase builds
        # the area, and its clock starts again with it: each step hands the
        # music fresh "Rand1" to "Rand3" values (in the next frame). The
        # clock counts frame time, at most FRAME_CAP a frame, so it never
        # runs ahead of the layer's clock by more than the part of the
        # starting frame before the start; on a loaded machine it runs
        # behind, so only that bound holds, not a grid in wall time.
        tempo = TEMPO.search(self.log())
        self.assertIsNotNone(tempo, "no tempo in the log:\n" + self.log())
        bpm, beats, step = (float(v) for v in tempo.groups())
        self.assertAlmostEqual(step, 60 / bpm * beats / 4, places=3)
        timed = self.timed_calls()
        started = next(t for t, c in timed if c == "EventDescription::createInstance %s" % MUSIC)
        steps = [t for t, c in timed if c.startswith("EventInstance::setParameterValue %s Rand1 " % MUSIC)]
        self.assertGreaterEqual(len(steps), 3, "the music's clock does not step")
        for n, at in enumerate(steps, 1):
            self.assertGreaterEqual(at - started + FRAME_CAP, n * step,
                                    "step %d came %.3f s after the music started" % (n, at - started))

        # The start area's butterfly is heard where it flies: its loop starts
        # silent, then each frame its volume follows its distance from the
        # hero (full at the hero, nothing from 330 units on) and its pan its
        # side; leaving the area fades it out and stops it, and the next
        # area's butterfly starts its own.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and "Channel::stop %s" % FLUTTER not in self.calls():
            time.sleep(0.2)
        calls = self.calls()
        started = [n for n, c in enumerate(calls) if c == "System::playSound %s Loop Group paused" % FLUTTER]
        self.assertEqual(len(started), 2, "a butterfly's loop an area")
        first = calls[started[0]:started[1]]
        volumes = [float(c.split()[-1]) for c in first if c.startswith("Channel::setVolume %s " % FLUTTER)]
        pans = [float(c.split()[-1]) for c in first if c.startswith("Channel::setPan %s " % FLUTTER)]
        self.assertEqual(volumes[0], 0.0, "the loop does not start silent")
        self.assertTrue(all(0.0 <= v <= 1.0 for v in volumes), volumes)
        self.assertGreater(max(volumes), 0.2, "the butterfly is never near enough to hear")
        self.assertGreaterEqual(len(set(volumes)), 10, "the loop's volume does not follow the butterfly")
        self.assertTrue(all(abs(p) <= WIDEST_PAN + 1e-6 for p in pans), pans)
        self.assertGreaterEqual(len(set(pans)), 10, "the loop's pan does not follow the butterfly")
        after = calls[started[1]:]
        self.assertIn("Channel::stop %s" % FLUTTER, after, "the first area's loop plays on")

        failed = [c for c in calls if c.endswith((" refused", " no free channel")) or " failed " in c]
        self.assertEqual(failed, [])

        start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
