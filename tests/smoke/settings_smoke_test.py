#!/usr/bin/env python3
"""The settings and the achievements as a player meets them, in the real
program on an X display: from the title's slot menu the settings hub opens;
on its graphics page the left key steps the window from 240p to 420p, which
shows the restart notice; leaving to the slots keeps the choice in
"Saves.txt"; the hub's achievements screen lists what the community service
(run from a service file) holds, the unlocked one in the highlight colour;
and the next launch opens an 840 x 480 window.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import interface_smoke_test as interface  # noqa: E402

# The colour of an unlocked achievement's row.
SATURATED = (253, 177, 59)
SLOTS = 'Menu: entries "New Game", "New Game", "New Game", "Settings", "Quit"'
HUB = 'Menu: entries "Graphics", "Sound", "Controls", "Achievements", "Leaderboards"'
GRAPHICS = 'Menu: entries "Window < '
COMMUNITY = ("user\t76561197960287930\tTester\n"
             "achievement\tsword\tBlade\tFind the sword\t0\t1\t1700000000\n"
             "achievement\tTavrik\tOld Friend\tMeet him\t0\t0\t0\n")


class SettingsSmoke(interface.InterfaceHarness):
    def setUp(self):
        # The interface cases' root: a small window, the keys bound.
        super().setUp()
        self.community = os.path.join(self.root, "community.txt")
        with open(self.community, "w") as out:
            out.write(COMMUNITY)
        self.env["HALVARON_COMMUNITY_FILE"] = self.community

    def count(self, text):
        return self.log().count(text)

    def step(self, name, line):
        """A short tap, then the log must show the line once more than
        before: a menu moves once on a release."""
        before = self.count(line)
        self.tap(name, 0.2)
        self.wait_for_count(line, before)

    def enter(self, entry, line):
        """Steers the cursor to the entry and confirms it (a slow frame can
        turn one press into two moves, so presses are not counted); then
        the log must show the line once more than before."""
        before = self.count(line)
        self.choose(entry)
        self.wait_for_count(line, before)

    def wait_for_count(self, line, before):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.count(line) <= before:
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.assertGreater(self.count(line), before, "no %r:\n%s" % (line, self.log()))

    def saved_setting(self, name):
        with open(os.path.join(self.root, "Saves.txt")) as f:
            match = re.search(r"\n\t%s  (\S+)\n" % name, f.read())
        return match.group(1) if match else None

    def test_a_window_size_chosen_in_the_settings_lasts_and_achievements_show(self):
        self.start()
        self.open_title_menu()
        self.wait_for(SLOTS)
        self.assertNotIn("Controls: hold a key", self.log(), "bound keys need no panel")
        time.sleep(1.0)

        # The slots' fourth entry opens the hub, its first the graphics.
        self.enter("Settings", HUB)
        time.sleep(1.0)
        self.step("Return", GRAPHICS)
        time.sleep(1.0)
        self.tap("Left", 0.2)
        self.wait_for("Settings: windowSize is 420p, from the next start on")
        # Back to the hub, back to the slots, which write the settings.
        self.step("q", HUB)
        time.sleep(1.0)
        self.step("q", SLOTS)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.saved_setting("windowSize") != "420p":
            time.sleep(0.1)
        self.assertEqual(self.saved_setting("windowSize"), "420p")
        self.assertEqual(self.saved_setting("windowRatio"), "auto", "written at the page's first visit")

        # The achievements: the list of the service's answer, the unlocked
        # one in the highlight colour.
        time.sleep(1.0)
        self.enter("Settings", HUB)
        time.sleep(1.0)
        self.enter("Achievements", 'Menu: entries "BLADE IN HAND", "OLD FRIEND", "Back", "Reset"')
        time.sleep(1.5)
        width, height, rows = self.shot("achievements")
        highlighted = sum(1 for row in rows for pixel in row
                          if all(abs(a - b) <= 30 for a, b in zip(pixel, SATURATED)))
        self.assertGreater(highlighted, 20, "the unlocked achievement is not drawn in its colour")
        self.step("q", HUB)
        self.stop()

        # The next launch makes the window of the chosen size.
        self.start()
        info = subprocess.run(["xwininfo", "-id", self.win], env=self.env, capture_output=True, text=True,
                              check=True).stdout
        size = (int(re.search(r"Width: (\d+)", info).group(1)), int(re.search(r"Height: (\d+)", info).group(1)))
        self.assertEqual(size, (840, 480), info)
        self.stop()


if __name__ == "__main__":
    unittest.main()
