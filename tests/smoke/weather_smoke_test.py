#!/usr/bin/env python3
"""Rain in the real program on an X display: a saved slot of the start seed
with four bosses defeated, which brings the stormy weather, opens straight
into play ("skipMenu"). The log reports the rain over the first area, and
the window's pictures show bright drops that move down the window from one
picture to the next. Pictures are read back from xwd dumps. The storm's
rain loop is heard through our sound layer's call log (HALVARON_SOUND_CALLS):
it starts silent and fades in over the build's 1.618 s; walked north into
the next area, the first loop fades out over as long and stops while the
next area's own fades in.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import random
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import music_smoke_test as music  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402

RAIN = re.compile(r"Rain over (-?\d+ -?\d+ -?\d+): (\d+) drops")
# The storm's loop of the shared profile, and the fades an area's build
# gives the shared loops.
RAIN_LOOP = "Rain4.ogg"
LOOP_FADE = 1.618


def drops(rows, width):
    """The set of (x, y) of the pale, bright pixels the drops leave over the
    area (the start area shows little else that pale: the lightest grains
    of its sand lie just below 160 and cross as the light over them
    drifts, so the bar is set above them)."""
    found = set()
    for y, row in enumerate(rows):
        for x, (r, g, b) in enumerate(row[:min(width, run_start.AREA_WIDTH)]):
            if min(r, g, b) >= 160 and max(r, g, b) - min(r, g, b) <= 90:
                found.add((x, y))
    return found


def best_shift(before, after):
    """The shift (dx, dy) in pixels, dy down, that lays the most of 200
    pixels of before onto pixels of after; the count it lays and the
    median count over all shifts tried (what chance alone lays). Standing
    still, or nearly, is no shift: the lightest grains of the painted
    ground lie right at the drops' paleness, so where the light over them
    drifts by a step or a few (a mote passing, a splash fading, the
    hero's light still gliding in after the doors open) they turn pale or
    stop being so in place, and those are no drops; a drop falls much
    further between two pictures."""
    sample = random.Random(1).sample(sorted(before), min(200, len(before)))
    counts = []
    for dy in range(-30, 201):
        for dx in range(-80, 81):
            if abs(dx) <= 4 and abs(dy) <= 4:
                continue
            counts.append((sum(1 for (x, y) in sample if (x + dx, y + dy) in after), dx, dy))
    counts.sort()
    hits, dx, dy = counts[-1]
    return dx, dy, hits, counts[len(counts) // 2][0]


class WeatherSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        # Four bosses down: the storm, the fourth weather.
        slot = "megaSeed  %s\npositions  ,\nbosses  1,1,1,1,0,0,0,0,0,0,0\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))
        self.calls_file = os.path.join(self.root, "sound-calls.txt")
        self.env["HALVARON_SOUND_CALLS"] = self.calls_file

    def rain_loop(self, calls):
        """The starts of the rain loop and its volumes, as (seconds, value)
        after each start, and the times it was stopped."""
        starts, volumes, stops = [], [], []
        for at, call in calls:
            if call == "System::playSound %s Loop Group paused" % RAIN_LOOP:
                starts.append(at)
                volumes.append([])
            elif call.startswith("Channel::setVolume %s " % RAIN_LOOP) and volumes:
                volumes[-1].append((at, float(call.split()[-1])))
            elif call == "Channel::stop %s" % RAIN_LOOP:
                stops.append(at)
        return starts, volumes, stops

    def wait_for_full_rain(self, count):
        """Waits until the count-th rain loop has faded in to full."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            starts, volumes, _ = self.rain_loop(music.timed_calls_in(self.calls_file))
            if len(starts) >= count and any(v == 1.0 for _, v in volumes[count - 1]):
                return
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.2)
        self.fail("rain loop %d never reached full:\n%s" % (count, "\n".join(
            c for _, c in music.timed_calls_in(self.calls_file) if RAIN_LOOP in c)))

    def test_rain_falls_over_the_first_area(self):
        self.start()
        rain = self.wait_for_match(RAIN)
        self.assertGreater(int(rain.group(2)), 50, "a storm brings many drops")
        self.wait_for_match(run_start.OPEN_DONE)
        time.sleep(1.5)  # the doors have parted

        pictures = []
        for i in range(4):
            # A sanitized frame on a loaded machine can outlast a window
            # dump, so a picture the same as the one before shows no new
            # frame yet: dump again until the game has drawn one.
            deadline = time.monotonic() + 20
            while True:
                width, _, rows = self.shot("rain%d" % i)
                seen = drops(rows, width)
                if not pictures or seen != pictures[-1] or time.monotonic() > deadline:
                    break
            pictures.append(seen)
        # What is pale in every picture is the ground and the walls; the
        # rest is drops.
        still = set.intersection(*pictures)
        moving = [seen - still for seen in pictures]
        for i, seen in enumerate(moving):
            self.assertGreater(len(seen), 100, "few drops in picture %d" % i)
        # From one picture to the next the drops lie further down the
        # window, all by about the same shift, far above chance. On the
        # painted sand the splashes fading in place and the grains at the
        # drops' paleness can drown that shift between two pictures taken
        # at unlucky moments, and a pair of pictures then shows only a few
        # dozen pale pixels moved alike by chance (31 was seen), so the
        # clearest common shift of all is asked to be a fall (drops lay
        # 44 to 100 where they were seen to fall).
        shifts = [best_shift(before, after) for before, after in zip(moving, moving[1:])]
        clear = [(hits, dx, dy) for dx, dy, hits, chance in shifts if hits > max(30, 10 * chance)]
        self.assertTrue(clear, "no common shift of the drops: %r" % shifts)
        _, dx, dy = max(clear)
        self.assertGreater(dy, 0, "the drops do not fall (shift %d, %d): %r" % (dx, dy, shifts))

        # The storm is heard: the loop starts silent with the build and
        # rises step by step to full over no less than the build's fade (the
        # fade counts frame time; its first frame may have begun before it).
        self.wait_for_full_rain(1)
        starts, volumes, stops = self.rain_loop(music.timed_calls_in(self.calls_file))
        self.assertEqual(len(starts), 1, "one rain loop for one area")
        self.assertEqual(stops, [])
        rising = volumes[0]
        self.assertEqual(rising[0][1], 0.0, "the loop does not start silent: %r" % rising)
        values = [v for _, v in rising[:[v for _, v in rising].index(1.0) + 1]]
        self.assertEqual(values, sorted(values), "the rain falls while it fades in: %r" % rising)
        self.assertGreaterEqual(len(set(values)), 4, "the rain jumps to full: %r" % rising)
        full_at = next(at for at, v in rising if v == 1.0)
        self.assertGreaterEqual(full_at - starts[0] + music.FRAME_CAP, LOOP_FADE, rising)

        # Into the next area: its build fades the first loop out over as
        # long and stops it, and starts its own, which fades in.
        self.stand_up()
        self.walk_off_north()
        self.wait_for_done(1)
        self.wait_for_full_rain(2)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not self.rain_loop(music.timed_calls_in(self.calls_file))[2]:
            time.sleep(0.2)
        starts, volumes, stops = self.rain_loop(music.timed_calls_in(self.calls_file))
        self.assertEqual(len(starts), 2, "one more rain loop for the next area")
        self.assertEqual(len(stops), 1, "the first loop is not stopped once")
        self.assertGreaterEqual(stops[0] - starts[1] + music.FRAME_CAP, LOOP_FADE,
                                "the first loop stopped before its fade out ended")
        full_at = next(at for at, v in volumes[1] if v == 1.0)
        self.assertGreaterEqual(full_at - starts[1] + music.FRAME_CAP, LOOP_FADE, volumes[1])
        failed = [c for _, c in music.timed_calls_in(self.calls_file)
                  if c.endswith((" refused", " no free channel")) or " failed " in c]
        self.assertEqual(failed, [])

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    unittest.main()
