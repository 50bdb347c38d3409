#!/usr/bin/env python3
"""How a run is paused, saved, quit and started, in the real program on an
X display:

- from a saved slot ("skipMenu" opens straight into play) the start key
  pauses under the pause menu; "continue" lets the hero walk again and
  leaves "Saves.txt" as it was; "save and quit" writes the slot and shows
  the title;
- a new user goes from the title's slot A through the mode screen (one
  life) and the letter grid ("ABCDEF") into play; saving and quitting shows
  slot A in the permadeath colour on the title, and slot A continues the
  same world.

Keys go to the focused window through xdotool; pictures are read back from
xwd dumps.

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
import story_smoke_test as story  # noqa: E402

PAUSE_ENTRIES = run_start.PAUSE_ENTRIES
CONFIRM_ENTRIES = '"Are you sure?", "No", "Yes"'
PERMADEATH = (179, 85, 77)
SEED_LINE = re.compile(r"Menu: the seed reads (\S*)")
BACK_TO_TITLE = "Title: back from the game"
DEATH_LINE = re.compile(r"\] Death( \(permadeath\))?$", re.M)
DEATH_ENTRIES = '"Continue", "Quit to Title"'


def slot_lines(text):
    """The slot lines of a save file, by slot number."""
    lines = {}
    for line in text.splitlines():
        match = re.match(r"([012])\s+(\S+)$", line)
        if match:
            lines[match.group(1)] = match.group(2)
    return lines


def decode(encoded):
    return base64.urlsafe_b64decode(encoded + "=" * (-len(encoded) % 4)).decode()


class RunFlowSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def wait_count(self, text, count, seconds=60):
        """Waits until the log holds the text count times."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.log().count(text) >= count:
                return
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.fail("%r not %d times after %d s:\n%s" % (text, count, seconds, self.log()))

    def type_seed(self, seed):
        """Picks the letters on the grid one by one; a letter that came out
        wrong is taken back with the back key and picked again."""
        for _ in range(3 * len(seed)):
            typed = SEED_LINE.findall(self.log())
            have = typed[-1] if typed else ""
            if have == seed:
                return
            if not seed.startswith(have):
                lines = len(SEED_LINE.findall(self.log()))
                self.tap("q")
                time.sleep(1.0)
                continue
            self.move_to(seed[len(have)])
            lines = len(SEED_LINE.findall(self.log()))
            self.key("Return")
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and len(SEED_LINE.findall(self.log())) == lines:
                time.sleep(0.1)
        self.fail("the seed %s could not be typed:\n%s" % (seed, self.log()))

    def saves(self):
        with open(os.path.join(self.root, "Saves.txt")) as f:
            return f.read()

    def wake(self):
        """Once the doors have parted, the wake key stands the hero up: it
        is pressed again while no hearts show (the hero takes no input in
        the doors' last moments), so the first press need not wait those
        out."""
        self.wait_for_match(run_start.OPEN_DONE)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            self.key("Right")
            shown = time.monotonic() + 2
            while time.monotonic() < shown and run_start.hearts(self.shot("awake")[2]) == 0:
                time.sleep(0.2)
            if run_start.hearts(self.shot("awake")[2]) > 0:
                break
        self.assertGreater(run_start.hearts(self.shot("awake")[2]), 0, "no hearts after the wake key")
        time.sleep(1.5)  # the stand-up ends

    def companion_wakes_the_hero(self):
        """A new game's first area: the doors part and the companion wakes
        the hero, its lines waiting for Return; then the hero stands up
        (its hearts show)."""
        self.wait_for_match(run_start.OPEN_DONE)
        self.wait_for(story.WAITS, 30)
        for _ in range(8):
            if story.GOES_ON in self.log():
                break
            self.tap("Return", 0.3)
            time.sleep(0.7)
        self.wait_for(story.GOES_ON, 10)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and run_start.hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        self.assertGreater(run_start.hearts(self.shot("awake")[2]), 0, "no hearts after the companion's lines")
        time.sleep(1.5)  # the stand-up ends

    def walks_right(self):
        # Looked for over a few pictures, as the walks do: on a loaded
        # machine the one picture taken right after the pause menu closed
        # showed no hero.
        before = self.look_for_hero("before-walk", 5.0)
        self.assertIsNotNone(before, "the hero is not on the screen")
        after = self.walk("Right", lambda at: at[0] - before[0] >= 10)
        return after[0] - before[0]

    def test_pause_resumes_without_saving_then_saves_and_quits_to_the_title(self):
        self.start()
        self.wake()
        saved = self.saves()

        # The start key pauses: the pause menu, the screen dimmed.
        _, _, playing = self.shot("playing")
        self.pause(1)
        # The dim layer fades in over 1 s; a loaded machine draws slowly.
        deadline = time.monotonic() + 10
        paused = self.shot("paused")[2]
        while time.monotonic() < deadline and story.brightness(paused) >= story.brightness(playing):
            time.sleep(0.2)
            paused = self.shot("paused")[2]
        self.assertLess(story.brightness(paused), story.brightness(playing), "the paused game is not dimmed")

        # Continue: play goes on, the hero walks, nothing was saved.
        self.tap("Return")
        self.wait_for("Pause: the menu closed with 0")
        self.wait_for("Flux pause done")
        time.sleep(0.5)
        self.assertGreaterEqual(self.walks_right(), 10, "the hero does not walk after continue:\n" + self.log())
        self.assertEqual(self.saves(), saved, "continue wrote the save file")

        # Back out of the menu: also continue, also nothing saved.
        self.pause(2)
        self.tap("q")
        self.wait_for_match(re.compile(r"Pause: the menu closed with 0[\s\S]*Pause: the menu closed with 0"))
        time.sleep(0.5)
        self.assertEqual(self.saves(), saved, "backing out wrote the save file")

        # Save and quit: the slot is written, the title shows.
        self.pause(3)
        self.choose("Save and Quit")
        self.wait_for("Pause: the menu closed with 1")
        self.wait_for("GameScene::clearScene()")
        self.wait_for(BACK_TO_TITLE)
        slot = decode(slot_lines(self.saves())["0"])
        self.assertIn("megaSeed  " + run_start.SEED, slot)
        self.assertRegex(slot, r"\ntime  \d+\.\d+", "the play time was saved")
        self.assertNotEqual(self.saves(), saved)

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())

    def test_quitting_to_the_desktop_asks_first_then_saves_and_ends_the_program(self):
        self.start()
        self.wake()
        saved = self.saves()
        self.pause(1)
        self.choose("Quit")
        self.wait_for_menu(CONFIRM_ENTRIES)
        # "No" (selected first) leads back to the pause menu.
        self.tap("Return")
        self.wait_for_menu(PAUSE_ENTRIES, 2)
        self.assertEqual(self.saves(), saved, "no wrote the save file")
        self.choose("Quit")
        self.wait_for_menu(CONFIRM_ENTRIES, 2)
        self.choose("Yes")
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Pause: the menu closed with 2", self.log())
        self.assertIn("Game exiting cleanly", self.log())
        slot = decode(slot_lines(self.saves())["0"])
        self.assertRegex(slot, r"\ntime  \d+\.\d+", "the play time was saved")

    def test_after_a_death_in_a_regular_run_continue_rebuilds_the_area(self):
        # Dungeon one's first room with its foes on: the hero stands still
        # until they have taken its three hearts.
        slot = "megaSeed  %s\npositions  ,\np  0,0,1\nhp  12\n" % run_start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS.replace("\tnoFoes  1\n", ""), encoded))
        self.start()
        self.wait_for_match(run_start.OPEN_DONE)
        died = self.wait_for_match(DEATH_LINE, 240)
        self.assertIsNone(died.group(1), "a regular run died as a permadeath one")
        self.wait_for_menu(DEATH_ENTRIES)
        # The menu takes no input for its first 2.6 s: Return is pressed
        # until the answer is taken.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and "Death: continue" not in self.log():
            self.tap("Return")
            time.sleep(0.5)
        self.wait_for("Death: continue")
        self.wait_count("Flux open done", 2, 90)
        after = self.log().split("Death: continue", 1)[1]
        self.assertIn("Mega seed: " + run_start.SEED, after, "not the same world:\n" + self.log())
        self.assertRegex(after, r"Creating area -?\d+,-?\d+,1\n", "not back in the dungeon:\n" + self.log())
        slot = decode(slot_lines(self.saves())["0"])
        self.assertRegex(slot, r"\ntime  \d+\.\d+", "the death did not save")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and run_start.hearts(self.shot("continued")[2]) == 0:
            time.sleep(0.2)
        self.assertGreater(run_start.hearts(self.shot("continued")[2]), 0, "no hearts after continue")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())

    def test_a_big_bomb_with_no_foe_left_ends_the_companion_and_leaves_its_remains(self):
        # A slot whose hero woke long ago and walks with the companion,
        # holding big bombs on its a button; no foes are made.
        slot = ("megaSeed  %s\np  7,0,0\npositions  ,\nitems\n\tvoz  2\n\tsuperBomb  2\n"
                "\tsuperBombContainer1  1\nA  superBomb\nhp  12\n"
                "story  wakeUp firstSteps leaveHome farAfield cactus1\n" % run_start.SEED)
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))
        self.start()
        self.wake()
        self.key("Return")
        self.wait_for_match(re.compile(r"SuperBomb \d+ set down at"), 20)
        self.wait_for("Flux vozDeath, ", 30)
        # The companion floats down and dies; its remains show as an item,
        # which Return puts away.
        self.wait_for("Flux phase now 20", 60)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and "Flux vozDeath done" not in self.log():
            self.tap("Return")
            time.sleep(0.7)
        self.wait_for("Flux vozDeath done")
        # After the fall, the farewell and the remains' item box.
        self.assertIn("Flux vozDeath, 2 phases", self.log())
        after = self.log().split("Flux vozDeath, 2 phases", 1)[1]
        self.assertEqual(re.findall(r"Flux phase now (\d+)", after)[:2], ["39", "20"],
                         "the farewell, the remains:\n" + self.log())

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())

    def test_a_new_permadeath_game_from_the_title_is_saved_and_continued(self):
        # A game root without a slot or "skipMenu", its controls bound.
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\n" + front.BINDINGS)
        self.start()
        self.open_title_menu()
        self.wait_for_match(re.compile(r'Menu: entries "New Game", "New Game", "New Game"'))

        # Slot A, one life, then the letters A to F on the grid.
        self.tap("Return")
        self.wait_for_match(re.compile(r'Menu: entries "Regular", "One Life"'))
        self.choose("One Life")
        self.wait_for_match(re.compile(r'Menu: entries "A", "B", "C"'))
        self.type_seed("ABCDEF")
        # The sixth letter moved the cursor to "OK".
        self.wait_for("Menu: the cursor is on OK")
        self.tap("Return")
        self.wait_for("Menu: a new game in slot 0 with the seed ABCDEF")
        self.wait_for("Generation: ", seconds=60)
        self.wait_for("Mega seed: ABCDEF", seconds=90)
        slot = decode(slot_lines(self.saves())["0"])
        self.assertIn("mode  permadeath", slot)

        # A new game opens with the opening sequence, skipped by holding a.
        self.wait_for("Flux intro, ", seconds=60)
        self.hold_until("Return", "Flux intro done", seconds=60)

        # Into play: the doors part and the companion wakes the hero; then
        # the hero walks.
        self.companion_wakes_the_hero()
        self.assertGreaterEqual(self.walks_right(), 10, "the hero does not walk:\n" + self.log())

        # Save and quit to the title: slot A reads ABCDEF in the permadeath
        # colour.
        self.pause(1)
        self.choose("Save and Quit")
        self.wait_for("Pause: the menu closed with 1")
        self.wait_for(BACK_TO_TITLE)
        slot = decode(slot_lines(self.saves())["0"])
        self.assertIn("mode  permadeath", slot)
        self.assertIn("megaSeed  ABCDEF", slot)
        opened = len(re.findall(r"Title: the menu opens", self.log()))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and len(re.findall(r"Title: the menu opens", self.log())) == opened:
            self.key("Return")
            time.sleep(1.0)
        self.wait_for_match(re.compile(r'Menu: entries "ABCDEF", "New Game", "New Game"'))

        def permadeath_pixels():
            _, _, rows = self.shot("title-slots")
            return sum(1 for row in rows for (r, g, b) in row
                       if abs(r - PERMADEATH[0]) <= 24 and abs(g - PERMADEATH[1]) <= 24 and
                       abs(b - PERMADEATH[2]) <= 24)

        # The entries fade in; a loaded machine draws slowly.
        deadline = time.monotonic() + 10
        near = permadeath_pixels()
        while near <= 20 and time.monotonic() < deadline:
            time.sleep(0.2)
            near = permadeath_pixels()
        self.assertGreater(near, 20, "no text in the permadeath colour on the title")

        # Slot A again continues the same world with the doors opening.
        self.tap("Return")
        self.wait_for("Title: starting the saved game of slot 0")
        self.wait_count("Flux open done", 2, 90)
        again = self.log().split("Title: starting the saved game of slot 0", 1)[1]
        self.assertIn("Mega seed: ABCDEF", again, "the same world again:\n" + self.log())

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())


if __name__ == "__main__":
    unittest.main()
