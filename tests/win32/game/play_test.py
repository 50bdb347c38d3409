#!/usr/bin/env python3
"""Halvaron.exe under Wine, played as a new user plays it: from the preview
and the skipped intro to the title, the binding panel's twelve keys, slot A,
the regular mode and a seed typed on the letter grid, the opening skipped
into the first area, where the companion wakes the hero and the hero walks
while right is held (its place in two pictures); closing the window ends the
program cleanly with exit code 0. Exits 77 when Wine cannot run it here.

Environment: as tests/win32/game/wine_game.py says."""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_game  # noqa: E402

SEED = "ABCDEF"


class PlayUnderWine(wine_game.WineGame):
    def test_a_new_user_goes_from_the_title_into_play_and_walks(self):
        self.launch()
        self.win = self.window()
        subprocess.run(["xdotool", "windowfocus", self.win], env=self.env, check=True)
        subprocess.run(["xdotool", "mousemove", "--window", self.win, "10", "10"], env=self.env, check=True)
        self.open_title_menu()
        self.wait_for("Controls: hold a key for menuUp of player 1")
        self.bind_twelve_keys()

        # Slot A, the regular mode, the seed's letters and "OK".
        self.wait_for_match(re.compile(r'Menu: entries "New Game", "New Game", "New Game"'))
        time.sleep(1.0)
        self.tap("Return")
        self.wait_for_match(re.compile(r'Menu: entries "Regular", "One Life"'))
        time.sleep(1.0)
        self.choose("Regular")
        self.wait_for_match(re.compile(r'Menu: entries "A", "B", "C"'))
        time.sleep(1.0)
        self.type_seed(SEED)
        time.sleep(0.5)
        self.tap("Return")
        self.wait_for("Menu: a new game in slot 0 with the seed " + SEED)
        self.wait_for("Mega seed: " + SEED, seconds=180)

        # The opening, skipped by holding a, hands over to the first area.
        self.wait_for("Flux intro, ", seconds=120)
        self.hold_until("Return", "Flux intro done", seconds=120)
        self.companion_wakes_the_hero()
        self.assertGreaterEqual(self.walks_right(), 10, "the hero does not walk:\n" + self.log())
        self.close()


if __name__ == "__main__":
    wine_game.main()
