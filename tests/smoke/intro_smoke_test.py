#!/usr/bin/env python3
"""The opening sequence of a new game as a player meets it, in the real
program on an X display: a player with bound controls goes through the
preview and the title's intro to the slots and starts a new game; when the world is made the sequence begins on a black
cover that clears over its first scene, the far star with the date's title;
a few scenes on, the companion keeps watch at the ship's round window;
holding a (Return) skips the rest, after which the doors open on the start area
with the hero in it. Pictures are read back from xwd dumps; SIGTERM ends the
game. Two controllers of the community service (run from a service file)
are connected: the game starts on the intro without the preview that asks
for one, switches them to the menu's action set while the title's menu is
up and back to the in-game set once play begins.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import front_smoke_test as front  # noqa: E402

OPEN_LINE = re.compile(r"\] Flux open, \d+ phases, eid (\d+) ")
# The service's action sets take handles in the order the file names them.
COMMUNITY = ("user\t76561197960287930\tTester\n"
             "actionset\tInGameControls\tup,down,left,right,A,B\n"
             "actionset\tMenuControls\tmenu_up,menu_down,menu_left,menu_right,menu_A,menu_B\n"
             "controller\t4101\n"
             "controller\t4102\n")
IN_GAME_SET, MENU_SET = "1", "2"
ACTIVATED = re.compile(r"\] Activated action set (\w+) for (\w+)")


def lit(rows):
    """Pixels clearly brighter than the cover's near black."""
    return sum(1 for row in rows for pixel in row if max(pixel) > 40)


def hull(rows):
    """Share of the picture in the window's hull plating: dark slate blue
    (the cool night watch) or dark warm brown (the second look)."""
    n = 0
    for row in rows:
        for (r, g, b) in row:
            if 18 <= r <= 64 and 24 <= g <= 70 and 34 <= b <= 90 and b >= r + 8:
                n += 1
            elif 34 <= r <= 90 and 28 <= g <= 74 and 22 <= b <= 60 and r >= b + 8:
                n += 1
    return n / float(sum(len(row) for row in rows))


def copper(rows):
    """Pixels of the companion's copper shell in the middle of the picture."""
    h, w = len(rows), len(rows[0])
    return sum(1 for row in rows[h * 3 // 8:h * 5 // 8] for (r, g, b) in row[w * 3 // 8:w * 5 // 8]
               if r >= 150 and 80 <= g <= 190 and b <= 120 and r - b >= 60)


class IntroSmoke(front.FrontEndSmoke):
    # The front end's own case runs in its own file.
    test_a_new_user_reaches_a_new_game = None

    def setUp(self):
        super().setUp()
        # A player whose controls are bound: the title's menu opens on the
        # slots, not on the binding panel.
        with open(os.path.join(self.root, "Saves.txt"), "a") as out:
            out.write(front.BINDINGS)
        community = os.path.join(self.root, "community.txt")
        with open(community, "w") as out:
            out.write(COMMUNITY)
        self.env["HALVARON_COMMUNITY_FILE"] = community

    def open_title_menu(self):
        """With controllers connected the launch goes straight to the
        intro, whose first 0.909 s swallow keys, and a held key skips it to
        the title's menu."""
        intro = self.wait_for("Music starting event:/TitleTheme")
        self.at(2.0, intro)
        self.hold_until("Return", "Intro: skipped, on to the title")
        self.assertNotIn("Preview:", self.log())
        self.open_menu_after_skip()

    def wait_for_action_set(self, expected, seconds=30):
        """Waits until each of the two controllers was last switched to the
        set; fails naming what each was switched to last."""
        deadline = time.monotonic() + seconds
        while True:
            last = dict((controller, handle) for handle, controller in ACTIVATED.findall(self.log()))
            if len(last) == 2 and set(last.values()) == {expected}:
                return
            if time.monotonic() > deadline:
                self.fail("the controllers' last sets are %r, not %s:\n%s" % (last, expected, self.log()))
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)

    def test_the_opening_shows_its_first_scene_and_a_hold_skips_to_the_doors(self):
        self.launch()
        self.win = self.window()
        subprocess.run(["xdotool", "windowfocus", "--sync", self.win], env=self.env, check=True)
        subprocess.run(["xdotool", "mousemove", "--window", self.win, "10", "10"], env=self.env, check=True)
        self.open_title_menu()
        self.wait_for_action_set(MENU_SET)
        self.start_suggested_game()
        self.wait_for("Generation: done, the game scene starts with the intro", seconds=90)
        begun = self.wait_for("Flux intro, ", seconds=30)

        # The cover hides everything at first and clears over the first
        # step (5.625 s of the game's time, which a sanitized build on a busy
        # machine may take longer to reach), showing the star, its glows and
        # the date's title.
        self.at(0.1, begun)
        _, _, cover = self.shot("intro-cover")
        self.at(3.0, begun)
        deadline = time.monotonic() + 30
        while True:
            _, _, scene = self.shot("intro-scene")
            if lit(scene) > lit(cover) + 200 or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        self.assertGreater(lit(scene), lit(cover) + 200,
                           "the first scene did not come through the cover:\n" + self.log())
        self.assertNotIn("Flux intro done", self.log())

        # From the fourth step the companion stands at the ship's window: a
        # ring of hull plating hides most of the picture, the stars pass in
        # its glass and he keeps watch in the middle.
        deadline = time.monotonic() + 90
        window = None
        while time.monotonic() < deadline and "Flux intro done" not in self.log():
            _, _, rows = self.shot("intro-window")
            if hull(rows) > 0.3 and copper(rows) > 40:
                window = rows
                break
            time.sleep(0.5)
        self.assertIsNotNone(window, "no picture of the companion at the window:\n" + self.log())

        # Holding a for the hold time skips the rest: the sequence ends and
        # the doors open on the start area with the hero in it.
        self.hold_until("Return", "Flux open, ", seconds=60)
        self.assertIn("Flux intro done", self.log())
        opening = OPEN_LINE.search(self.log())
        self.assertIsNotNone(opening, self.log())
        self.assertNotEqual(opening.group(1), "0", "the opening is about the hero")
        opened = self.wait_for("Flux open done", seconds=60)
        self.wait_for_action_set(IN_GAME_SET, seconds=5)
        self.at(1.0, opened)
        _, _, area = self.shot("start-area")
        self.assertGreater(len({pixel for row in area for pixel in row}), 40, "no area behind the doors")
        self.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
