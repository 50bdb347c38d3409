#!/usr/bin/env python3
"""The story's close, its ending and the credits, in the real program on an X
display: a saved slot of seed BADGER opens with the development switch
"skipToOutro" on, so the close follows the doors at once. It opens between
letterbox bars without a caption; its second step shows the first caption
in the lower bar; holding a (Return) for the hold time skips the rest, and
the ending follows: the tally, then the credits rolling upwards over the
slideshow of areas. A close reached by the switch records nothing. Pictures
are read back from xwd dumps; SIGTERM ends the game.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_start_smoke_test as run_start  # noqa: E402

OUTRO_LINE = re.compile(r"\[\d+\] Flux outro, \d+ phases")
STEP_LINE = "Cutscenes: step %d of 15, scene %s"
# The window is 240 pixels high at 240p; the letterbox leaves a picture of
# 160 between two bars of 40, and the caption stands in the lower one.
LOWER_BAR = (204, 236)
# How far the roll may move its rows between two pictures, in pixels.
MAX_SHIFT = 80


def caption(rows):
    """Bright pixels in the lower letterbox bar: the caption's letters."""
    return sum(1 for row in rows[LOWER_BAR[0]:LOWER_BAR[1]] for pixel in row if min(pixel) > 110)


def letters(rows):
    """Where the credits' letters may be: bright pixels of white, grey or
    gold (the three colours of the roll), as a set of (x, y)."""
    found = set()
    for y, row in enumerate(rows):
        for x, (r, g, b) in enumerate(row):
            if min(r, g, b) > 100 and max(r, g, b) - min(r, g, b) < 70:
                found.add((x, y))
    return found


def rise(before, after):
    """The upward shift (in pixels) that best carries the letters of the
    first picture onto those of the second, and how many it carries. Places
    lit in both pictures are left out: what stays put is not the roll."""
    a, b = letters(before), letters(after)
    moved = b - a
    best, carried = 0, 0
    for k in range(1, MAX_SHIFT):
        n = sum(1 for (x, y) in moved if (x, y + k) in a)
        if n > carried:
            best, carried = k, n
    return best, carried


class CloseSmoke(run_start.RunStartSmoke):
    # The start's own case runs in its own file; this one starts from the
    # same saved slot, with the close's switch on.
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None
    settings = run_start.SETTINGS + "\tskipToOutro  1\n"

    def test_the_close_shows_its_caption_and_a_skip_leads_to_the_rolling_credits(self):
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        self.wait_for("PhaseOpen: a development switch starts the close next")
        self.wait_for_match(OUTRO_LINE, seconds=30)
        self.wait_for(STEP_LINE % (1, "brain"))

        # The first step has no caption, and the bars are still sliding in
        # over the area; the second brings the first caption, full from 1.4 s
        # into the step, in the lower bar, which has closed over the area.
        _, _, first = self.shot("close-first-step")
        second = self.wait_for(STEP_LINE % (2, "brain"), seconds=60)
        self.at(1.2, second)
        deadline = time.monotonic() + 10
        shown, rows = 0, first
        while shown < caption(first) + 40 and time.monotonic() < deadline:
            _, _, rows = self.shot("close-caption")
            shown = caption(rows)
            time.sleep(0.3)
        self.assertGreaterEqual(shown, caption(first) + 40, "no caption in the lower bar:\n" + self.log())
        bar = sum(1 for pixel in rows[-1] if max(pixel) < 20)
        self.assertGreater(bar, 0.9 * len(rows[-1]), "the lower bar has not closed over the area")
        self.assertIn("PhaseOpen: a development switch", self.log())
        self.assertNotIn("Flux outro done", self.log())

        # A full hold skips the rest; the ending follows with the credits.
        self.hold_until("Return", "Flux outro done", seconds=60)
        self.wait_for("Flux phase now 33", seconds=30)
        self.wait_for("The close was reached by a development switch: nothing is recorded", seconds=10)

        # After the tally the roll rises at 32 pixels a second.
        rolling = self.wait_for("Credits: the roll begins", seconds=120)
        self.at(3.0, rolling)
        _, _, before = self.shot("credits-a")
        time.sleep(1.0)
        _, _, after = self.shot("credits-b")
        shift, carried = rise(before, after)
        self.assertGreaterEqual(shift, 4, "the credits did not rise (%d, %d pixels)" % (shift, carried))
        self.assertGreaterEqual(carried, 40, "too few letters rose (%d by %d)" % (carried, shift))
        self.assertNotIn("Credits: the roll has ended", self.log())

        self.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
