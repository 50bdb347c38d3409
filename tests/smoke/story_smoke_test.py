#!/usr/bin/env python3
"""The first morning of a new game, in the real program on an X display: a
slot as a new game leaves it (its seed, nothing visited, the companion in
the inventory) opens into play with the hero lying at the start. A moment
after the doors part, the companion's speech box shows its first line and
play waits; the pause menu hides the box and gives it back, play still
waiting; Return completes and advances the lines, the box closes, play
goes on and the hero stands (the hearts show). A few seconds later the
companion remarks on the paths in a box that does not stop play. Walked
north off the start area, the hero arrives in the land beyond home, where
the companion remarks on it again, play going on.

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
import run_start_smoke_test as start  # noqa: E402

WAITS = start.front.STORY_WAITS
GOES_ON = start.front.STORY_GOES_ON
# Fewer pixels of the hearts' red than the head-up display's hearts show.
HEARTS = 40
LINE = re.compile(r"Story (dialogue|comment): (.*)")
# The companion's box shows its words in near-white ("textColor" F4F1E6)
# drawn with a black outline; how see-through the box is depends on the
# line's kind and the hour. The painted ground has white of its own (the
# shore's foam, bright sand), but never beside a grey that dark.
WORDS = 60
# The first row of the head-up display's map (window rows, 240 high).
HUD_TOP = 200


def light(r, g, b):
    """The near-white of the speech box's words and the menus' entries."""
    return r >= 235 and g >= 230 and b >= 215


def box_mask(rows):
    """Where the speech box's words are in the picture: near-white pixels
    with a dark, colourless outline pixel beside them."""
    height, width = len(rows), len(rows[0])

    def outline(r, g, b):
        return max(r, g, b) < 70 and max(r, g, b) - min(r, g, b) <= 20

    found = set()
    for y, row in enumerate(rows):
        for x, (r, g, b) in enumerate(row):
            if light(r, g, b) and any(
                    outline(*rows[yy][xx])
                    for yy in range(max(0, y - 1), min(height, y + 2))
                    for xx in range(max(0, x - 1), min(width, x + 2))):
                found.add((x, y))
    return found


def box_pixels(rows):
    """How many pixels of the speech box's words the picture shows."""
    return len(box_mask(rows))


def brightness(rows):
    return sum(sum(p) for row in rows for p in row)


def new_light(before, after):
    """Pixels near-white in after that were not in before."""
    return sum(1 for rb, ra in zip(before, after) for pb, pa in zip(rb, ra) if light(*pa) and not light(*pb))


# Window rows below the pause menu's last entry (240 high).
BELOW_MENU = 180


class SpeechSmoke(start.RunStartSmoke):
    # Only the story's own cases run here.
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def read_through(self):
        """Return completes a line still being written, then advances, until
        the last line's press lets play go on."""
        for _ in range(8):
            if GOES_ON in self.log():
                break
            self.tap("Return", 0.3)
            time.sleep(0.7)
        self.wait_for(GOES_ON, 10)


class StorySmoke(SpeechSmoke):
    def setUp(self):
        super().setUp()
        # As a new game writes the slot: the companion travels with the hero.
        slot = "megaSeed  %s\npositions  ,\nitems\n\tvoz  2\nhp  12\n" % start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (self.settings, encoded))

    def lines(self, kind):
        return [text for k, text in LINE.findall(self.log()) if k == kind]

    def test_the_companion_wakes_the_hero_and_remarks_on_the_paths_and_the_land(self):
        self.start()
        done = self.wait_for_match(start.OPEN_DONE)
        opened = time.monotonic()
        self.assertGreater(int(done.group(1)), 0, "the area was built")

        # A moment after the doors part the companion speaks and play waits.
        waited = self.wait_for(WAITS, 30)
        self.assertGreaterEqual(waited - opened, 1.0, "the companion spoke before its delay:\n" + self.log())
        said = self.lines("dialogue")
        self.assertTrue(said and said[0].startswith("Voz: Up already?"), self.log())
        # The box fades in over a few frames, and a loaded machine draws
        # slowly: pictures are taken until it shows (or 10 s pass).
        deadline = time.monotonic() + 10
        rows = self.shot("dialogue")[2]
        while time.monotonic() < deadline and box_pixels(rows) <= WORDS:
            time.sleep(0.3)
            rows = self.shot("dialogue")[2]
        self.assertGreater(box_pixels(rows), WORDS, "no speech box on the screen:\n" + self.log())
        # The companion's own sprite has a few pixels of the hearts' red.
        self.assertLess(start.hearts(rows), HEARTS, "the head-up display shows while the companion speaks")
        self.assertNotIn(GOES_ON, self.log(), "play went on before a key")

        # The start key pauses: the pause menu's white entries show over the
        # dimmed game (it fades in, and a loaded machine draws slowly), and
        # the speech box is not drawn over it.
        words = box_mask(rows)
        self.pause(1)

        def menu_shown(paused):
            return new_light(rows, paused) > 100 and \
                brightness(paused[BELOW_MENU:]) < 0.9 * brightness(rows[BELOW_MENU:])

        deadline = time.monotonic() + 15
        paused = self.shot("paused")[2]
        while time.monotonic() < deadline and not menu_shown(paused):
            time.sleep(0.3)
            paused = self.shot("paused")[2]
        self.assertTrue(menu_shown(paused), "no dimmed pause menu on the screen:\n" + self.log())
        kept = len(words & box_mask(paused))
        self.assertLess(kept, len(words) // 5, "the speech box shows over the pause menu (%d of %d pixels of its "
                        "words)" % (kept, len(words)))
        # Continue: the same box is back, and play still waits for the line.
        self.tap("Return")
        self.wait_for("Pause: the menu closed with 0")
        self.wait_for("Flux pause done")
        deadline = time.monotonic() + 10
        back = set()
        while time.monotonic() < deadline and len(words & back) < len(words) * 4 // 5:
            time.sleep(0.3)
            back = box_mask(self.shot("resumed")[2])
        self.assertGreaterEqual(len(words & back), len(words) * 4 // 5, "the speech box did not come back")
        time.sleep(1.0)
        self.assertNotIn(GOES_ON, self.log(), "play went on after the pause without a key")
        self.assertEqual(len(self.lines("dialogue")), 1, "the menu's key advanced the line:\n" + self.log())

        # Return completes a line still being written, then advances; the
        # last line's press lets play go on.
        self.read_through()
        said = self.lines("dialogue")
        self.assertEqual(len(said), 2, "both lines were said:\n" + self.log())
        self.assertTrue(said[1].startswith("Voz: Your grandfather's house"), said)

        # The box closes and the hero stands up: the hearts show.
        deadline = time.monotonic() + 15
        rows = self.shot("after")[2]
        while time.monotonic() < deadline and (start.hearts(rows) < HEARTS or box_pixels(rows) >= WORDS // 2):
            time.sleep(0.3)
            rows = self.shot("after")[2]
        self.assertGreaterEqual(start.hearts(rows), HEARTS, "the hero did not stand:\n" + self.log())
        self.assertLess(box_pixels(rows), WORDS // 2, "the speech box stayed")
        ended = time.monotonic()

        # Some seconds on, the companion remarks on the paths without
        # stopping play.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not self.lines("comment"):
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        remarked = time.monotonic()
        said = self.lines("comment")
        self.assertTrue(said and said[0].startswith("Voz: The paths here"), self.log())
        self.assertGreaterEqual(remarked - ended, 2.0, "the remark came at once:\n" + self.log())
        deadline = time.monotonic() + 10
        rows = self.shot("comment")[2]
        while time.monotonic() < deadline and box_pixels(rows) <= WORDS:
            time.sleep(0.3)
            rows = self.shot("comment")[2]
        self.assertGreater(box_pixels(rows), WORDS, "no box for the remark")
        self.assertEqual(self.log().count(WAITS), 1, "the remark stopped play:\n" + self.log())
        self.assertNotIn("Story.txt: node", self.log(), "the shipped script has problems")

        # North up the start area's valley (the route of the start-area run)
        # and off its edge: the land beyond home.
        at = start.hero(self.shot("before-north")[2])
        self.assertIsNotNone(at, "the hero is not on the screen")
        self.walk_off_north()
        self.wait_for_done(1)
        arrived = time.monotonic()
        deadline = time.monotonic() + 30
        beyond = "Voz: The house is behind us now."
        while time.monotonic() < deadline and not any(s.startswith(beyond) for s in self.lines("comment")):
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.assertTrue(any(s.startswith(beyond) for s in self.lines("comment")),
                        "no remark beyond home:\n" + self.log())
        self.assertGreaterEqual(time.monotonic() - arrived, 1.0, "the remark came before its wait")
        deadline = time.monotonic() + 10
        rows = self.shot("beyond-home")[2]
        while time.monotonic() < deadline and box_pixels(rows) <= WORDS:
            time.sleep(0.3)
            rows = self.shot("beyond-home")[2]
        self.assertGreater(box_pixels(rows), WORDS, "no box for the remark beyond home")
        self.assertEqual(self.log().count(WAITS), 1, "the remark beyond home stopped play:\n" + self.log())

        start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


class StoryRoadSmoke(SpeechSmoke):
    """The long road, in the real program: a slot whose hero woke long ago,
    has seen 30 places of the land and carries the top hat (and the
    companion). Down the start area's stairs, the fade from the land takes
    the detour to the trip levels instead of the stairs' level, and there
    the companion speaks: a speech box that holds play until Return."""

    def setUp(self):
        super().setUp()
        seen = " ".join("%d,%d,0" % (x, y) for y in range(2) for x in range(15))
        slot = ("megaSeed  %s\np  7,0,0\npositions  %s\nitems\n\tvoz  2\n\ttophat  1\nhp  12\n"
                "story  wakeUp firstSteps leaveHome farAfield cactus1\n" % (start.SEED, seen))
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (self.settings, encoded))

        # The places seen light up the map in the window's lower left in
        # blues the hero finder would take for the cloak: it looks above
        # the head-up display only, while this test runs.
        finder = start.hero
        start.hero = lambda rows: finder(rows[:HUD_TOP])
        self.addCleanup(setattr, start, "hero", finder)

    def lines(self, kind):
        return [text for k, text in LINE.findall(self.log()) if k == kind]

    def edge_to(self, at, x, margin):
        """Brings the hero's middle within margin of screen x by short
        presses, looking after each: a long walk overshoots while a loaded
        machine takes its pictures."""
        for _ in range(80):
            if abs(at[0] - x) <= margin:
                return at
            name = "Right" if at[0] < x else "Left"
            subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
            time.sleep(0.15 if abs(at[0] - x) > 20 else 0.05)
            subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)
            time.sleep(0.2)
            now = start.hero(self.shot("edge")[2])
            self.assertIsNotNone(now, "the hero left the screen")
            at = now
        self.fail("the hero could not be brought to x %d: %s" % (x, at))

    def test_the_stairs_lead_onto_the_long_road_where_the_companion_speaks(self):
        self.start()
        self.wait_for_match(start.OPEN_DONE)
        time.sleep(1.0)
        self.key("Right")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and start.hearts(self.shot("awake")[2]) < HEARTS:
            time.sleep(0.2)
        time.sleep(1.5)  # the stand-up ends
        at = start.hero(self.shot("standing")[2])
        self.assertIsNotNone(at, "the hero is not on the screen")

        # This seed's start area has its stairs down between two pillars
        # up and to the left of the hero's start (screen x 130): under
        # them, then north into the door.
        at = self.edge_to(at, 130, 5)
        self.hold_while("Up", lambda: self.wait_for("Flux downstairs", 20))

        road = "Voz: The long road."
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not any(s.startswith(road) for s in self.lines("dialogue")):
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.assertTrue(any(s.startswith(road) for s in self.lines("dialogue")),
                        "the companion did not speak on the long road:\n" + self.log())
        self.assertIn("Creating area", self.log())
        self.assertRegex(self.log(), r"Creating area -?\d+,-?\d+,-66", "the detour went to the trip levels")
        # Play waits for the line (the detour's own lock is held as well).
        self.wait_for("(story dialogue)", 10)
        deadline = time.monotonic() + 10
        rows = self.shot("road")[2]
        while time.monotonic() < deadline and box_pixels(rows) <= WORDS:
            time.sleep(0.3)
            rows = self.shot("road")[2]
        self.assertGreater(box_pixels(rows), WORDS, "no speech box on the long road:\n" + self.log())

        # Return completes and advances the two lines; play goes on.
        self.read_through()
        said = self.lines("dialogue")
        self.assertTrue(said[-1].startswith("Voz: Stay close."), said)
        self.assertNotIn("Story.txt: node", self.log(), "the shipped script has problems")

        start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())

if __name__ == "__main__":
    unittest.main()
