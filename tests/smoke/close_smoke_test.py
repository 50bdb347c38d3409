#!/usr/bin/env python3
"""The story's close, in the real program on an X display: a saved slot
whose hero stands at the top floor of the tower, every earlier beat of the
story behind it, the companion and every smith part with it. The setting
"skipMenu" opens straight into play, "noFoes" leaves the rooms empty. The
hero walks three rooms to the great mind's room (each steered by the slide
the log reports, the walls stopping it where the route turns). There the
companion speaks (Return reads the lines); a press of the a key (Return,
the meditate item on it) sits the hero down; when the meditation ends the
companion's last lines come, the tower rises in its own scene, and only
once that scene is over does the close begin: the letterbox bars close
over the area, and its second step brings the first caption into the
lower one. A held a key skips the rest, as a player may; the ending
follows, and the credits begin with the game's tally. Pictures are read
back from xwd dumps; with HALVARON_SHOTS set, one of each stage and the
game's log are kept there for review. SIGTERM ends the game.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import meditate_smoke_test as meditate  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402
import story_smoke_test as story  # noqa: E402

# A world whose tower top (level 98) leads from its first room (1,3), where
# a saved game resumes, through two plain rooms to the great mind's room:
# north to 1,2 (down the screen), west through its left opening to 0,2,
# then through that room's top opening to 0,3. Most seeds put a puzzle room
# on the way.
SEED = "RAAPAA"
START = "1,3,98"
ROUTE = ["1 3 98 => 1 2 98", "1 2 98 => 0 2 98", "0 2 98 => 0 3 98"]
# Every beat of the story before the great mind's, as a game that got this
# far has them marked.
MARKS = ("wakeUp firstSteps leaveHome cactus1 farAfield firstDungeon swordFound lockedDoor bossRoom bossDown "
         "firstGuardianDown vozScan evilAwakening1 evilAwakening2 trip1 tripRoad velle1 velle2 velle3a velle4 "
         "shipCutscene1 shipBridge1 smith1 smith2 smith3 smith4 smith5 zero1 zero2 zero2a towerPreview1 "
         "towerPreview2 refill1")
SLIDE = re.compile(r"\[\d+\] Flux slide, \d+ phases, eid \d+ / \d+, \d+k, (-?\d+ -?\d+ -?\d+ => -?\d+ -?\d+ -?\d+)")
SEATED = re.compile(r"Meditation on slot A: seated after [\d.]+ s, cooldown [\d.]+ s, reveal (?:yes|no), "
                    r"story yes")
# The tower's scene is a cut-scene transition, and the ending the next one
# after the close: neither has a word of its own in the log.
NAMELESS = re.compile(r"\[(\d+)\] Flux , \d+ phases")
NAMELESS_DONE = re.compile(r"\[(\d+)\] Flux  done")
OUTRO_LINE = re.compile(r"\[(\d+)\] Flux outro, \d+ phases")
OUTRO_DONE = re.compile(r"\[(\d+)\] Flux outro done")
STEP_LINE = "Cutscenes: step %d of 15, scene %s"
TALLY = re.compile(r"\[\d+\] Seed (\S+), time \S+ \(\d+%\), map \d+%, items \d+%, score \d+")
ROLL_BEGINS = "Credits: the roll begins"
# The tally's four rows of words and figures.
TALLY_ROWS = 200
# The window is 240 pixels high at 240p; the letterbox leaves a picture of
# 160 between two bars of 40, and the caption stands in the lower one.
LOWER_BAR = (204, 236)
# The pixels of a caption's letters there: a short caption of one line
# shows a few hundred.
CAPTION = 80


def caption(rows):
    """Bright pixels in the lower letterbox bar: the caption's letters."""
    return sum(1 for row in rows[LOWER_BAR[0]:LOWER_BAR[1]] for pixel in row if min(pixel) > 110)


def bright(rows):
    """Pixels of the picture bright in every channel: letters."""
    return sum(1 for row in rows for pixel in row if min(pixel) > 150)


class CloseSmoke(story.SpeechSmoke):
    def setUp(self):
        super().setUp()
        slot = ("megaSeed  %s\np  %s\npositions  ,\nitems\n\tvoz  2\n\tsword  1\n\tmeditate  1\n"
                "\tdroidsmith  5\nA  meditate\nhp  12\nstory  %s\n" % (SEED, START, MARKS))
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (self.settings, encoded))
        keep = os.environ.get("HALVARON_SHOTS")
        if keep:
            os.makedirs(keep, exist_ok=True)

    def tearDown(self):
        # The log goes with the pictures kept for review.
        keep = os.environ.get("HALVARON_SHOTS")
        if keep:
            with open(os.path.join(keep, "close-Log.txt"), "w") as out:
                out.write(self.log())
        super().tearDown()

    def lines(self):
        return [text for kind, text in story.LINE.findall(self.log()) if kind == "dialogue"]

    def wait_for_line(self, start, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not any(s.startswith(start) for s in self.lines()):
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.assertTrue(any(s.startswith(start) for s in self.lines()), "no %r:\n%s" % (start, self.log()))

    def wait_for_count(self, pattern, count, seconds):
        """Polls the log until the regex matches count times; the last match."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = list(pattern.finditer(self.log()))
            if len(found) >= count:
                return found[count - 1]
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.fail("fewer than %d of %r after %d s:\n%s" % (count, pattern.pattern, seconds, self.log()))

    def hold_keys(self, keys, until):
        """Holds the keys together until until() returns; what it returned."""
        for key in keys:
            subprocess.run(["xdotool", "keydown", key], env=self.env, check=True)
        try:
            return until()
        finally:
            for key in reversed(keys):
                subprocess.run(["xdotool", "keyup", key], env=self.env, check=True)

    def leave_by(self, keys, leg):
        """Holds the keys until the slide of the route's leg (0 based)
        begins, then waits for the new room to be current."""
        slide = self.hold_keys(keys, lambda: self.wait_for_count(SLIDE, leg + 1, 30))
        self.assertEqual(slide.group(1), ROUTE[leg], "the hero left by another way:\n" + self.log())
        self.wait_for_done(leg + 1, 30)

    def until_held(self, keys, tries=15):
        """Holds the keys together a second at a time until the hero no
        longer moves: it has walked into what ends this part of the route.
        Each hold is ended by the place the game logs where the walk
        stopped; a hold that logs no walk, or one that ends where the last
        one did, found the hero held. Its place."""
        at = self.place()
        for _ in range(tries):
            count = len(self.places())
            self.hold_keys(keys, lambda: time.sleep(1.0))
            now = self.next_place(count, 3)
            if now is None or (abs(now[0] - at[0]) < 1 and abs(now[1] - at[1]) < 1):
                return at
            at = now
        self.fail("the hero never stopped walking %s: at %s\n%s" % ("+".join(keys), at, self.log()))

    def read_on(self):
        """Return reads the lines of a box until play goes on again: one
        more release of the story's input lock than before."""
        released = self.log().count(story.GOES_ON)
        for _ in range(8):
            if self.log().count(story.GOES_ON) > released:
                return
            self.tap("Return", 0.3)
            time.sleep(0.7)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.log().count(story.GOES_ON) <= released:
            time.sleep(0.1)
        self.assertGreater(self.log().count(story.GOES_ON), released, "play did not go on:\n" + self.log())

    def test_the_last_meditation_leads_through_the_tower_rising_to_the_close_and_the_credits(self):
        self.start()
        opening = self.wait_for_match(run_start.OPEN_LINE)
        self.assertEqual(" ".join(opening.group(2, 3, 4)), START.replace(",", " "), "resumed in the tower's top")
        self.wait_for_match(run_start.OPEN_DONE)

        # The way to the great mind: down out of the first room; down the
        # next room's middle until the block in it stops the hero, then west
        # out of its left opening; up and west in the third room, which runs
        # the hero along its top wall into the opening there.
        # Each walk is steered by the places the game logs where it stops,
        # not by pictures: on a busy machine a picture shows where the hero
        # was a slow frame ago.
        self.leave_by(["Down"], 0)
        self.until_held(["Down"])
        self.leave_by(["Left"], 1)
        # Up and left until the top wall holds the hero, at the corner right
        # of the opening (the diagonal does not turn that corner), a step
        # down off the wall, left until under the opening (x 180 to 240),
        # and up through it.
        self.until_held(["Up", "Left"])
        self.assertIsNotNone(self.step("Down", 0.15), "the hero did not step down off the wall:\n" + self.log())
        self.walk_to(0, 200, 222)
        self.leave_by(["Up"], 2)
        self.assertIn("Creating area 0,3,98", self.log())

        # The companion speaks of the mind; play waits for the lines.
        self.wait_for_line("Voz: There it is.")
        self.shot("close-1-the-mind")
        self.read_on()

        # The a key sits the hero before the mind (tapped, as a key still
        # held stands a seated hero up again), and the meditation ends
        # with the companion's last lines.
        meditate.sit_until(self, SEATED, re.compile(r"Story dialogue: Voz: It is quiet\."), seconds=60)
        self.wait_for_line("Voz: It is quiet.", 10)
        self.shot("close-2-last-lines")
        self.read_on()
        self.assertIsNone(OUTRO_LINE.search(self.log()), "the close came before the tower's scene")

        # The tower rises in its own scene, and the close waits for its end.
        scene = self.wait_for_match(NAMELESS, 60)
        self.at(8.0, time.monotonic())
        self.shot("close-3-tower-rising")
        outro = self.wait_for_match(OUTRO_LINE, 120)
        done = NAMELESS_DONE.search(self.log())
        self.assertIsNotNone(done, "the close began while the tower's scene ran:\n" + self.log())
        self.assertLess(int(scene.group(1)), int(done.group(1)))
        self.assertLessEqual(int(done.group(1)), int(outro.group(1)))
        # The scene lasts 24 s of the game's steps (60 a second).
        self.assertGreaterEqual(int(done.group(1)) - int(scene.group(1)), 23 * 60)

        # The close: the letterbox bars close over the area, and the
        # second step brings the first caption into the lower bar.
        # The pictures are taken while the second step lasts: one counts
        # when the log still shows no third step after it was taken, so
        # the caption it shows is the second step's, however slowly a
        # loaded machine draws.
        self.wait_for(STEP_LINE % (1, "brain"))
        self.wait_for(STEP_LINE % (2, "brain"), seconds=60)
        deadline = time.monotonic() + 60
        shown, closed, third = 0, False, False
        while not (closed and shown >= CAPTION) and not third and time.monotonic() < deadline:
            _, _, rows = self.shot("close-4-caption")
            third = STEP_LINE % (3, "bridge") in self.log()
            if not third:
                shown = caption(rows)
                closed = sum(1 for pixel in rows[-1] if max(pixel) < 20) > 0.9 * len(rows[-1])
        self.assertTrue(closed, "the lower bar has not closed over the area during the second step")
        self.assertGreaterEqual(shown, CAPTION, "no caption in the lower bar during the second step:\n" + self.log())

        # A held a key skips the rest of the close; the ending follows.
        self.hold_keys(["Return"], lambda: self.wait_for_match(OUTRO_DONE, 30))
        self.assertNotIn(STEP_LINE % (15, "bellatrix"), self.log(), "the close played to its end, not skipped")
        ending = self.wait_for_count(NAMELESS, 2, 30)
        self.assertGreater(int(ending.group(1)), int(outro.group(1)))
        self.shot("close-5-ending")

        # The credits begin with the game's tally: its rows of words and
        # figures come up over the dark.
        # The rows come up one after another (the last fully shown 14.5 s
        # of the game's clock after the tally line, all four for 12 s
        # more), and a loaded machine's clock runs slower than the wall's:
        # the pictures are taken until they show, and one counts while the
        # log shows the credits' roll, whose own letters follow the tally,
        # not yet begun after it was taken.
        tally = self.wait_for_match(TALLY, 60)
        self.assertEqual(tally.group(1), SEED)
        deadline = time.monotonic() + 120
        shown = 0
        while shown < TALLY_ROWS and time.monotonic() < deadline:
            time.sleep(0.2)
            _, _, rows = self.shot("close-6-tally")
            if ROLL_BEGINS in self.log():
                break
            shown = bright(rows)
        self.assertGreaterEqual(shown, TALLY_ROWS, "the tally's rows do not show:\n" + self.log())
        self.assertNotIn("Story.txt: node", self.log(), "the shipped script has problems")

        self.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
